/*
 * Builds the sorted list of face names from the font table and, when a GUI application can be had,
 * the installed families. Names that differ only in case collapse to one; the stable sort lets the
 * table's spelling win.
 */
#include "platform/win32/WinFontList.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinPath.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

std::vector<std::string> lwplatform::FaceNames()
{
    std::vector<std::string> faces = gdi::TableFaceNames();
    if (EnsureGuiApplication())
        for (const QString& family : QFontDatabase::families())
            faces.push_back(family.toStdString());
    std::stable_sort(faces.begin(), faces.end(),
                     [](const std::string& a, const std::string& b) { return FoldCase(a) < FoldCase(b); });
    faces.erase(std::unique(faces.begin(), faces.end(),
                            [](const std::string& a, const std::string& b) { return EqualsNoCase(a, b); }),
                faces.end());
    return faces;
}
