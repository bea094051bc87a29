// The scanner client's transfer loop against a source whose every answer comes from the input:
// image information, buffer sizes, pixel flavour container, palette, strip codes, the bytes each
// strip claims and holds, and the pending counts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzScanHost.h"

using namespace twain;

namespace {

// The pointer and size act as a cursor shared by all answers: each one takes bytes from the front,
// so the order of the client's requests decides what a given byte means.
struct FuzzSource {
    const std::uint8_t* data;
    std::size_t size;
    // Counts the DAT_PENDINGXFERS answers, resets included. The first three take a count of 0 to 2
    // from the input; from the fourth on the count is 0 and takes no byte, which keeps the source
    // from announcing images without end.
    int images = 0;

    TW_UINT16 Answer(TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF payload)
    {
        // Session set-up succeeds without using input, so the bytes are left for the answers that
        // describe and carry images.
        if (group == DG_CONTROL && (dat == DAT_PARENT || dat == DAT_IDENTITY || dat == DAT_USERINTERFACE))
            return TWRC_SUCCESS;
        if (group == DG_CONTROL && dat == DAT_CAPABILITY && msg == MSG_SET)
            return TWRC_SUCCESS;
        // Whatever event is passed in is claimed and answered as "transfer ready", so a single
        // message is enough to start the transfer.
        if (group == DG_CONTROL && dat == DAT_EVENT) {
            static_cast<TW_EVENT*>(payload)->TWMessage = MSG_XFERREADY;
            return TWRC_DSEVENT;
        }
        // One byte steers each answer below, and its bits mean different things per branch. A
        // request that matches none still uses it up before failing.
        const std::uint8_t fail = FuzzTake<std::uint8_t>(data, size);
        if (group == DG_IMAGE && dat == DAT_IMAGEINFO) {
            auto* info = static_cast<TW_IMAGEINFO*>(payload);
            // The remainder keeps its sign, so sizes run from -1024 to 1024: -2000 gives -975.
            // Zero and negative sizes reach the client, and the fields are filled even when the
            // answer is a failure.
            info->ImageWidth = FuzzTake<std::int16_t>(data, size) % 1025;
            info->ImageLength = FuzzTake<std::int16_t>(data, size) % 1025;
            info->BitsPerPixel = FuzzTake<std::int8_t>(data, size);
            info->PixelType = FuzzTake<std::int8_t>(data, size);
            return (fail & 1) ? TWRC_FAILURE : TWRC_SUCCESS;
        }
        if (group == DG_CONTROL && dat == DAT_SETUPMEMXFER) {
            static_cast<TW_SETUPMEMXFER*>(payload)->Preferred = FuzzTake<std::uint16_t>(data, size);
            return (fail & 1) ? TWRC_FAILURE : TWRC_SUCCESS;
        }
        if (group == DG_CONTROL && dat == DAT_CAPABILITY) {
            auto* cap = static_cast<TW_CAPABILITY*>(payload);
            if (fail & 1)
                return TWRC_FAILURE;
            cap->ConType = (fail & 2) ? TWON_ONEVALUE : FuzzTake<std::uint16_t>(data, size);
            // With bit 4 set the container holds 0 to 7 bytes, possibly too few for a TW_ONEVALUE;
            // a byte of 10 gives 2. At least one byte is allocated even when none is filled. Bit 8
            // instead gives a null container along with success.
            const std::size_t bytes = (fail & 4) ? FuzzTake<std::uint8_t>(data, size) % 8 : sizeof(TW_ONEVALUE);
            cap->hContainer = (fail & 8) ? nullptr : GlobalAlloc(GHND, std::max<std::size_t>(bytes, 1));
            if (cap->hContainer) {
                auto* bytesOut = static_cast<std::uint8_t*>(GlobalLock(cap->hContainer));
                for (std::size_t i = 0; i < bytes; ++i)
                    bytesOut[i] = FuzzTake<std::uint8_t>(data, size);
                GlobalUnlock(cap->hContainer);
            }
            return TWRC_SUCCESS;
        }
        if (group == DG_IMAGE && dat == DAT_PALETTE8) {
            auto* palette = static_cast<TW_PALETTE8*>(payload);
            // The colour count is independent of the bytes copied below, so it may claim up to
            // 65535 entries, far more than the table has.
            palette->NumColors = FuzzTake<std::uint16_t>(data, size);
            const std::size_t n = std::min(size, sizeof palette->Colors);
            std::memcpy(palette->Colors, data, n);
            data += n;
            size -= n;
            return (fail & 1) ? TWRC_FAILURE : TWRC_SUCCESS;
        }
        if (group == DG_IMAGE && dat == DAT_IMAGEMEMXFER) {
            auto* strip = static_cast<TW_IMAGEMEMXFER*>(payload);
            // The source writes no more than it was offered (a writer past that is no source we
            // can guard against); it may claim more.
            const std::uint32_t claim = FuzzTake<std::uint16_t>(data, size);
            // The copy is held to the claim, the client's buffer and the input left, while
            // BytesWritten reports the bare claim. With a claim of 500, a buffer of 200 and 80
            // bytes left, 80 are copied and 500 reported.
            const std::size_t n = std::min<std::size_t>({claim, strip->Memory.Length, size});
            std::memcpy(strip->Memory.TheMem, data, n);
            data += n;
            size -= n;
            strip->BytesWritten = claim;
            switch (fail % 4) {
            case 0:
                return TWRC_SUCCESS;
            case 1:
                return TWRC_XFERDONE;
            case 2:
                return TWRC_CANCEL;
            default:
                return TWRC_FAILURE;
            }
        }
        if (group == DG_CONTROL && dat == DAT_PENDINGXFERS) {
            auto* pending = static_cast<TW_PENDINGXFERS*>(payload);
            // A few images at most per input.
            pending->Count = ++images < 4 ? FuzzTake<std::uint8_t>(data, size) % 3 : 0;
            // A reset drops all pending images, so it overrides the count just taken.
            if (msg == MSG_RESET)
                pending->Count = 0;
            return (fail & 1) ? TWRC_FAILURE : TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::ScanFuzzHost::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    lwfuzz::ScanFuzzHost& host = lwfuzz::ScanFuzzHost::Get();
    // Declared before the client because the entry lambda holds it by reference: locals are
    // destroyed in reverse order, so it outlives the client.
    FuzzSource source{data, size};
    PImport client;
    client.SetEntryForTesting([&source](TW_IDENTITY*, TW_IDENTITY*, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg,
                                        TW_MEMREF payload) { return source.Answer(group, dat, msg, payload); });
    host.client = &client;
    if (client.AcquireScan()) {
        // The message's content does not matter, since the source claims any event.
        TMessage message{WM_MOUSEMOVE, 0, 0, 0};
        client.ProcessEvent(message);
    }
    // The host outlives this run but the client is a local, so the pointer is cleared before it
    // would dangle.
    host.client = nullptr;
    return 0;
}
