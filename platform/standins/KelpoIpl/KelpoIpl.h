// The image-processing library the skinned-control library imports for scaling its skin pictures.
// Pictures are described by an image header: 8-bit unsigned samples, pixel-interleaved, one
// (grey) or three (blue, green, red) channels, rows of rowStep bytes from data, the first row at
// the top or (origin bottom-left) at the bottom.
#pragma once

struct IplImageHeader {
    int size;              // the header's size as the library defines it (112)
    int id;
    int channels;          // 1 or 3
    int alphaChannel;
    int depth;             // IPL_DEPTH_8U
    char colorModel[4];    // "RGB" or "Gray"
    char channelSequence[4]; // "BGR" or "GRAY"
    int dataOrder;         // IPL_DATA_ORDER_PIXEL
    int origin;            // IPL_ORIGIN_TL or IPL_ORIGIN_BL
    int alignment;         // 4
    int width;
    int height;
    void* roi;
    void* maskRoi;
    void* imageId;
    void* tileInfo;
    int imageSize;
    unsigned char* data;
    int rowStep;
    int borderMode[4];
    int borderConst[4];
    unsigned char* dataOrigin;
};

enum : int {
    IPL_DEPTH_8U = 8,
    IPL_DATA_ORDER_PIXEL = 0,
    IPL_ORIGIN_TL = 0,
    IPL_ORIGIN_BL = 1,
    IPL_INTER_NN = 0,
    IPL_INTER_LINEAR = 1,
    IPL_INTER_CUBIC = 2,
    IPL_INTER_SUPER = 3,
};

extern "C" {
// Scales the whole source into the whole target; the scale factors are xDst / xSrc horizontally and
// yDst / ySrc vertically. Both headers must have the same channel count. 0 on success, -1 for
// headers it cannot use.
int iplResize(const IplImageHeader* source, IplImageHeader* target, int xDst, int xSrc, int yDst, int ySrc,
              int interpolation);
}
