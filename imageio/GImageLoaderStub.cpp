#include "imageio/GImageLoaderStub.h"

#include "imageio/GImage.h"

namespace {

// name, extensions, kind, keeps alpha, keeps layers, writable, load set, save set, kit type
const GImageLoaderStubInfo kStubs[] = {
    {ImageFormatPCX, "ZSoft Paintbrush", "pcx", 'S', false, false, true, false, false, 0},
    {ImageFormatPSD, "Adobe Photoshop", "psd", 'S', true, true, true, false, true, 0},
    {ImageFormatLBM, "Amiga Interchange Format", "lbm;iff", 'S', false, false, false, false, false, 0},
    {ImageFormatTGA, "Truevision (Targa)", "tga", 'S', false, false, true, false, true, 0},
};

// The default settings of the formats, as the finished codecs start with them.
void SetDefaultParams(GImageFormat format, GParamSet& /*load*/, GParamSet& save)
{
    switch (format) {
    case ImageFormatPSD:
    case ImageFormatTGA:
        save.SetInt("Compression", 0);
        break;
    default:
        break;
    }
}

} // namespace

const GImageLoaderStubInfo* FindStubInfo(GImageFormat format)
{
    for (const GImageLoaderStubInfo& info : kStubs) {
        if (info.format == format)
            return &info;
    }
    return nullptr;
}

GImageLoaderStubStream::GImageLoaderStubStream(const GImageLoaderStubInfo& info) : m_info(info)
{
    SetDefaultParams(info.format, m_loadParams, m_saveParams);
}

GImageLoaderStubFile::GImageLoaderStubFile(const GImageLoaderStubInfo& info) : m_info(info)
{
    SetDefaultParams(info.format, m_loadParams, m_saveParams);
}

GImageLoaderStubKit::GImageLoaderStubKit(const GImageLoaderStubInfo& info) : m_info(info)
{
    SetDefaultParams(info.format, m_loadParams, m_saveParams);
}

void GImageLoaderStubKit::AddEncodingLimits(const GImage&, GEncodingLimits&) const {}

GImageLoader* CreateStubLoader(GImageFormat format)
{
    const GImageLoaderStubInfo* info = FindStubInfo(format);
    if (!info)
        return nullptr;
    switch (info->kind) {
    case 'S': return new GImageLoaderStubStream(*info);
    case 'F': return new GImageLoaderStubFile(*info);
    default: return new GImageLoaderStubKit(*info);
    }
}
