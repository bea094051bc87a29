// The JPEG decoder over libjpeg-turbo's TurboJPEG interface. The file is read whole once (by the
// parameter read or the whole read, whichever comes first); corrupt data that the decoder can
// still finish (warnings such as a premature end of data) counts as decoded.
#include "platform/standins/ijl10/ijl10.h"

#include "platform/win32/WinFile.h"

#include <turbojpeg.h>

#include <cstdint>
#include <new>
#include <vector>

namespace {

constexpr int kFailed = -1;
// Skin pictures are small; a larger file is not taken.
constexpr DWORD kMaxFileBytes = 64u << 20;

struct DecoderState {
    // The bytes stay here from the first successful read until Free, so the whole read decodes the
    // same data the parameter read measured, even if the file on disk has changed since.
    std::vector<unsigned char> file;
    bool fileRead = false;
    int width = 0;
    int height = 0;
};

bool ReadWholeFile(const char* path, std::vector<unsigned char>* bytes)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // GetFileSize splits the size into two words, so a nonzero high word already means 4 GiB or
    // more. Exactly 64 MiB (67108864 bytes) passes; one byte more fails.
    bool ok = high == 0 && size != INVALID_FILE_SIZE && size <= kMaxFileBytes;
    if (ok) {
        bytes->resize(size);
        DWORD read = 0;
        // An empty file counts as read here, and ReadHeader turns it down afterwards. A short read
        // fails.
        ok = size == 0 || (ReadFile(file, bytes->data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    return ok;
}

bool ReadHeader(const JpegCoreProperties& properties, DecoderState& state)
{
    if (!state.fileRead) {
        if (!properties.fileName || !ReadWholeFile(properties.fileName, &state.file))
            return false;
        // Set only after a complete read, so a call that failed to read the file can be repeated.
        state.fileRead = true;
    }
    if (state.file.empty())
        return false;
    tjhandle handle = tjInitDecompress();
    if (!handle)
        return false;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    const int result = tjDecompressHeader3(handle, state.file.data(), static_cast<unsigned long>(state.file.size()),
                                           &width, &height, &subsampling, &colorspace);
    tjDestroy(handle);
    // The product is formed in 64 bits because two int sides can overflow 32. 16384 x 16384 is
    // exactly 2^28 and passes; 16385 x 16384 fails.
    if (result != 0 || width <= 0 || height <= 0
        || static_cast<long long>(width) * height > kLwJpegMaxPixels)
        return false;
    state.width = width;
    state.height = height;
    return true;
}

// Decode writes rows of the picture's own size into the caller's buffer, so the described output
// must agree with it exactly. The buffer's real length can't be checked here: the caller must
// provide pitch times height bytes.
bool OutputMatches(const JpegCoreProperties& p, const DecoderState& state)
{
    const int height = p.outHeight < 0 ? -p.outHeight : p.outHeight;
    return p.outBuffer && p.outWidth == state.width && height == state.height && p.outChannels == 3
        && p.outColor == LWJPEG_COLOR_BGR && p.outPadBytes >= 0 && p.outPadBytes < 4096;
}

bool Decode(const JpegCoreProperties& p, const DecoderState& state)
{
    tjhandle handle = tjInitDecompress();
    if (!handle)
        return false;
    // Bytes from one row to the next: a width of 101 with 1 pad byte gives 304.
    const int pitch = p.outWidth * 3 + p.outPadBytes;
    // The scan limit stops a progressive file with an excessive number of scans from holding the
    // decoder for very long.
    const int flags = TJFLAG_LIMITSCANS | (p.outHeight < 0 ? TJFLAG_BOTTOMUP : 0);
    int result = tjDecompress2(handle, state.file.data(), static_cast<unsigned long>(state.file.size()), p.outBuffer,
                               state.width, pitch, state.height, TJPF_BGR, flags);
    // The error class belongs to the handle, so it has to be asked for before tjDestroy.
    if (result != 0 && tjGetErrorCode(handle) == TJERR_WARNING)
        result = 0;
    tjDestroy(handle);
    return result == 0;
}

} // namespace

extern "C" int LwJpegInit(JpegCoreProperties* properties)
{
    if (!properties)
        return kFailed;
    properties->state = new (std::nothrow) DecoderState;
    return properties->state ? 0 : kFailed;
}

extern "C" int LwJpegRead(JpegCoreProperties* properties, int mode)
{
    if (!properties || !properties->state)
        return kFailed;
    auto& state = *static_cast<DecoderState*>(properties->state);
    // The header is parsed on both kinds of read, so a whole read also works without a parameter
    // read before it.
    if (!ReadHeader(*properties, state))
        return kFailed;
    if (mode == LWJPEG_READ_PARAMS) {
        properties->jpegWidth = state.width;
        properties->jpegHeight = state.height;
        return 0;
    }
    if (mode != LWJPEG_READ_WHOLE || !OutputMatches(*properties, state))
        return kFailed;
    return Decode(*properties, state) ? 0 : kFailed;
}

extern "C" int LwJpegFree(JpegCoreProperties* properties)
{
    if (!properties)
        return kFailed;
    delete static_cast<DecoderState*>(properties->state);
    // With the pointer cleared, a second Free does nothing and a later read fails instead of using
    // the deleted state.
    properties->state = nullptr;
    return 0;
}
