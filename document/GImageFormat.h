// GImageFormat: the one-byte number of a picture file format. Pictures remember the format they
// were loaded or saved in, thumbnails the format of their file; 0 means none.
#pragma once

#include <cstdint>

#include "libs/GCL/GVector.h"

using GImageFormat = std::uint8_t;

enum : GImageFormat {
    ImageFormatNone = 0,
    ImageFormatBMP = 1,
    ImageFormatWMF = 2,
    ImageFormatICO = 3,
    ImageFormatGIF = 4,
    ImageFormatJPEG = 5,
    ImageFormatKVB = 6,
    ImageFormatVMI = 7,
    ImageFormatPCD = 8,
    ImageFormatPCX = 9,
    ImageFormatPNG = 10,
    ImageFormatPPM = 11,
    ImageFormatPGM = 12,
    ImageFormatPBM = 13,
    ImageFormatPSD = 14,
    ImageFormatRAS = 15,
    ImageFormatLBM = 16,
    ImageFormatTGA = 17,
    ImageFormatTIFF = 18,
};

// The highest format number; every number from 1 to this one has a codec.
constexpr GImageFormat ImageFormatLast = ImageFormatTIFF;

using ImageFormatVector = GVector<GImageFormat>;
