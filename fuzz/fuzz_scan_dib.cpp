// A block handed to the scanner client's receiver as the image message: its header may claim any
// size, bit count and table; the receiver checks it against the block before drawing it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzScanHost.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::ScanFuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    lwfuzz::ScanFuzzHost& host = lwfuzz::ScanFuzzHost::Get();
    PImport client;
    host.client = &client;
    HGLOBAL block = size ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
    if (block) {
        std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
    }
    TMessage message{LW::kScannerImageMessage, reinterpret_cast<WPARAM>(block), 0, 0};
    client.OnImageReceived(message);
    host.client = nullptr;
    return 0;
}
