// The program folder the build fills (build/app, beside the test executables' folder): the
// program's data files (skins, effect data, help pages) as the program itself reads them. Tests
// only read there; a test that needs to change such files copies them into a folder of its own.
#pragma once

#include <filesystem>
#include <string>

#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"

namespace lwtest {

// The host path, without a trailing separator.
inline std::string BuiltProgramFolderHost()
{
    return (std::filesystem::path(lwplatform::ProgramFolderHost()) / ".." / "app").lexically_normal().string();
}

// The Windows-form path, with a trailing backslash.
inline std::string BuiltProgramFolder()
{
    return lwplatform::FromHostPath(BuiltProgramFolderHost()) + "\\";
}

} // namespace lwtest
