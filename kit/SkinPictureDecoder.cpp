#include "kit/SkinPictureDecoder.h"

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

int DecodeSkinPicture(GStream& stream, GImageFormat format, LW::Picture*& picture)
{
    picture = nullptr;
    const SkinPictureDecoder& decoder = InstalledDecoder();
    if (decoder)
        return decoder(stream, format, picture);
    return DecodePictureStreamWithPool(stream, format, picture);
}

int DecodePictureStreamWithPool(GStream& stream, GImageFormat format, LW::Picture*& picture)
{
    picture = nullptr;
    if (LoaderSrv* service = GetCurrentLoaderSrv())
        return service->LoadStream(stream, format, picture);
    LoaderSrv service;
    return service.LoadStream(stream, format, picture);
}
