#include "platform/vcl/SysUtils.h"

namespace {

// The length of the folder part: up to and including the last '\' or ':'.
std::size_t FolderLength(const std::string& name)
{
    const std::size_t at = name.find_last_of("\\:");
    return at == std::string::npos ? 0 : at + 1;
}

} // namespace

AnsiString ExtractFilePath(const AnsiString& fileName)
{
    return AnsiString(fileName.str().substr(0, FolderLength(fileName.str())));
}

AnsiString ExtractFileName(const AnsiString& fileName)
{
    return AnsiString(fileName.str().substr(FolderLength(fileName.str())));
}
