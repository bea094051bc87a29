#include "libs/GCL/GFileName.h"

#include "platform/win32/WinFile.h"

const GString& GFileName::PathSeparator()
{
    static const GString separator("\\");
    return separator;
}

const GString& GFileName::ExtensionSeparator()
{
    static const GString separator(".");
    return separator;
}

namespace {

// Start of the last path element: behind the last backslash, or 0.
int NameStart(const GString& path)
{
    return path.ReverseFind(GFileName::PathSeparator()) + 1;
}

}  // namespace

GString GFileName::GetPath() const
{
    const int slash = ReverseFind(PathSeparator());
    if (slash < 0)
        return GString("");
    return Left(slash + 1);
}

GString GFileName::GetName(bool withExtension) const
{
    const int slash = ReverseFind(PathSeparator());
    if (slash < 0)
        return *this;
    GString name = Mid(slash + 1);
    if (withExtension || GetExtension().IsEmpty())
        return name;
    return name.Left(name.ReverseFind(ExtensionSeparator()));
}

void GFileName::SetName(const GString& name, bool keepExtension)
{
    GString text = GetPath() + name;
    if (keepExtension)
        text += ExtensionSeparator() + GetExtension();
    GString::operator=(text);
}

GString GFileName::GetExtension() const
{
    // Only the last path element can carry an extension: a dot in a folder name does not count.
    const GString name = Mid(NameStart(*this));
    const int dot = name.ReverseFind(ExtensionSeparator());
    if (dot < 0)
        return GString("");
    return name.Mid(dot + 1).ToLower();
}

void GFileName::SetExtension(const GString& extension)
{
    // The last path element is split at its dots: without a dot (or only a trailing one) the
    // extension is appended, otherwise the last piece is replaced. An empty element stays empty.
    const int start = NameStart(*this);
    const GString name = Mid(start);
    GStringVector pieces = name.Split(ExtensionSeparator());
    if (pieces.empty())
        return;
    if (pieces.size() == 1) {
        GString::operator+=(ExtensionSeparator() + extension);
        return;
    }
    pieces.back() = extension;
    GString::operator=(Left(start) + pieces.Join(ExtensionSeparator()));
}

GFileName GFileName::WithSeparator() const
{
    GFileName copy(*this);
    copy.AddSeparator();
    return copy;
}

void GFileName::AddSeparator()
{
    if (IsEmpty() || (*this)[GetLength() - 1] != '\\')
        GString::operator+=('\\');
}

bool GFileName::FileExists() const
{
    const DWORD attributes = GetFileAttributesA(c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool GFileName::DirExists() const
{
    const DWORD attributes = GetFileAttributesA(c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool GFileName::Delete() const
{
    return DeleteFileA(c_str()) != FALSE;
}

bool GFileName::SetCurrentDir() const
{
    return SetCurrentDirectoryA(c_str()) != FALSE;
}
