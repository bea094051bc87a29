/*
 * Fills the system's file-dialog record from the component's fields, runs the open or save dialog
 * and reads the answer back. Both Execute methods end in Run, where the flag picks the system
 * call. The filter goes in through RecordFilter, the chosen names come out through AnswerPaths,
 * and the fields are written after OK alone.
 */
#include "platform/vcl/Dialogs.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// "A|a|B|b" as the record's "A\0a\0B\0b\0\0".
std::string RecordFilter(const std::string& filter)
{
    std::string out = filter;
    for (char& c : out)
        if (c == '|')
            c = '\0';
    out.push_back('\0');
    out.push_back('\0');
    return out;
}

// The answer's names as full paths: one path, or the folder followed by names.
std::vector<std::string> AnswerPaths(const char* p)
{
    std::vector<std::string> parts;
    // The names stand one after another, each ended by a zero, and an empty name ends the list.
    // C:\pics, a.bmp and b.bmp are three parts and become two paths; a single part is already a
    // full path.
    while (*p) {
        parts.emplace_back(p);
        p += parts.back().size() + 1;
    }
    if (parts.size() <= 1)
        return parts;
    const std::string folder = parts[0];
    const std::string sep = !folder.empty() && folder.back() == '\\' ? "" : "\\";
    std::vector<std::string> out;
    for (std::size_t i = 1; i < parts.size(); ++i)
        out.push_back(folder + sep + parts[i]);
    return out;
}

} // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

bool TOpenDialog::Execute()
{
    return Run(false);
}

bool TSaveDialog::Execute()
{
    return Run(true);
}

bool TOpenDialog::Run(bool save)
{
    const std::size_t size = (Options & ofAllowMultiSelect) ? 65536 : MAX_PATH;
    std::vector<char> buffer(size, '\0');
    // Copying at most size - 1 characters leaves the buffer's last zero in place, so a long name
    // stays terminated.
    std::strncpy(buffer.data(), FileName.c_str(), size - 1);
    const std::string filter = RecordFilter(Filter.c_str());
    OPENFILENAMEA o{};
    o.lStructSize = OPENFILENAME_SIZE_A;
    o.hwndOwner = GetActiveWindow();
    o.lpstrFilter = Filter.IsEmpty() ? nullptr : filter.c_str();
    o.nFilterIndex = static_cast<DWORD>(FilterIndex);
    o.lpstrFile = buffer.data();
    o.nMaxFile = static_cast<DWORD>(size);
    o.lpstrInitialDir = InitialDir.IsEmpty() ? nullptr : InitialDir.c_str();
    o.lpstrTitle = Title.IsEmpty() ? nullptr : Title.c_str();
    o.lpstrDefExt = DefaultExt.IsEmpty() ? nullptr : DefaultExt.c_str();
    // In the Explorer style several names come separated by zeros, the form AnswerPaths reads.
    o.Flags = Options | OFN_EXPLORER;
    const BOOL ok = save ? GetSaveFileNameA(&o) : GetOpenFileNameA(&o);
    if (!ok)
        return false;
    const std::vector<std::string> paths = AnswerPaths(buffer.data());
    m_files.Clear();
    for (const std::string& p : paths)
        m_files.Add(p);
    FileName = paths.empty() ? std::string() : paths.front();
    FilterIndex = static_cast<int>(o.nFilterIndex);
    return true;
}
