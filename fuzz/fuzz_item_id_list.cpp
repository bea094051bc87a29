// Fuzz target: the shell's walk over item-id lists of arbitrary bytes. A list carries no length of
// its own, so the input is followed by enough zero bytes to end any chain a count can reach; the
// walk, the copy and the path of the list must stay inside that, and a copy must give the same
// path. A path that comes out must make a list that gives the path again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/WinShellItems.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes.resize(size + 65536 + 2, 0);
    const auto* list = reinterpret_cast<LPCITEMIDLIST>(bytes.data());
    const UINT listSize = ILGetSize(list);
    if (listSize < 2 || listSize > bytes.size())
        std::abort();
    const std::string path = lwplatform::PathOfIdList(list);
    LPITEMIDLIST copy = ILClone(list);
    if (!copy || ILGetSize(copy) != listSize || lwplatform::PathOfIdList(copy) != path)
        std::abort();
    ILFree(copy);
    if (path.empty() || path.compare(0, lwplatform::DesktopFolder().size(), lwplatform::DesktopFolder()) == 0)
        return 0;
    LPITEMIDLIST again = lwplatform::MakeIdListOfPath(path);
    if (!again || lwplatform::PathOfIdList(again) != path)
        std::abort();
    ILFree(again);
    return 0;
}
