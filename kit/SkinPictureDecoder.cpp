#include "kit/SkinPictureDecoder.h"

#include "document/Picture.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"

namespace {

SkinPictureDecoder& InstalledDecoder()
{
    static SkinPictureDecoder decoder;
    return decoder;
}

} // namespace

void SetSkinPictureDecoder(SkinPictureDecoder decoder)
{
    InstalledDecoder() = std::move(decoder);
}

std::unique_ptr<LW::Picture> DecodeSkinPicture(GStream& stream, GImageFormat format)
{
    const SkinPictureDecoder& decoder = InstalledDecoder();
    if (decoder)
        return decoder(stream, format);
    return DecodePictureStreamWithPool(stream, format);
}

std::unique_ptr<LW::Picture> DecodePictureStreamWithPool(GStream& stream, GImageFormat format)
{
    if (LoaderSrv* service = GetCurrentLoaderSrv())
        return service->LoadStream(stream, format);
    LoaderSrv service;
    return service.LoadStream(stream, format);
}
