// The JPEG decoder the skinned-control library imports for its skin pictures: a record that the
// caller zeroes and initialises, a read of the picture's parameters, then a read of the whole
// picture into rows the caller allocates, and a free. Every call answers 0 on success.
#pragma once

struct JpegCoreProperties {
    // In: the Windows path of the JPEG file.
    const char* fileName;
    // Out of the parameter read: the picture's size.
    int jpegWidth;
    int jpegHeight;
    // In, for the whole read: the output rows. A negative height stores the rows bottom-up.
    int outWidth;
    int outHeight;
    int outChannels;  // 3
    int outColor;     // LWJPEG_COLOR_BGR
    int outPadBytes;  // bytes after each row's pixels
    unsigned char* outBuffer;
    // The decoder's own state; null outside Init..Free.
    void* state;
};

enum : int {
    LWJPEG_READ_PARAMS = 0,
    LWJPEG_READ_WHOLE = 2,
    LWJPEG_COLOR_BGR = 2,
};

// The largest picture the decoder reads (width x height), as the picture framework caps it.
constexpr long long kLwJpegMaxPixels = 1LL << 28;

extern "C" {
int LwJpegInit(JpegCoreProperties* properties);
int LwJpegRead(JpegCoreProperties* properties, int mode);
int LwJpegFree(JpegCoreProperties* properties);
}
