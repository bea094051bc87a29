// Steps between folders in normalized Windows form as the file and folder dialogs walk them, where
// "" stands for the drives level above every root.
#pragma once

#include <string>

namespace lwplatform {

// A drive's root ("C:\").
inline bool IsDriveRoot(const std::string& path)
{
    return path.size() == 3 && path[1] == ':' && path[2] == '\\';
}

// The folder holding the path: "" for a root or a path without a separator.
inline std::string ParentFolder(const std::string& path)
{
    if (path.empty() || IsDriveRoot(path))
        return std::string();
    const std::size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos)
        return std::string();
    return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}

// The name inside the folder; at the drives level the name itself (a drive).
inline std::string JoinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

} // namespace lwplatform
