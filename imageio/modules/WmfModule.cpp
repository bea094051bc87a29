// liblwwmf.so: libwmf's entries for the Windows metafile reader (imageio/WmfLibrary.h).
#include "imageio/WmfLibrary.h"

extern "C" __attribute__((visibility("default"))) const void* LwWmfModule()
{
    static const WmfLibrary library{
        sizeof(WmfLibrary),
        &::wmf_api_create,
        &::wmf_api_destroy,
        &::wmf_bbuf_input,
        &::wmf_scan,
        &::wmf_play,
        &::wmf_gd_function,
        &::wmf_gd_image_pixels,
        &::wmf_ipa_bmp_color,
    };
    return &library;
}
