#include "imageio/GImageLoaderStub.h"

#include "imageio/GImage.h"

#include <array>

namespace {

// name, extensions, kind, keeps alpha, keeps layers, writable, load set, save set, kit type.
// Every format has its codec now; the table is empty until these placeholders are removed.
const std::array<GImageLoaderStubInfo, 0> kStubs{};

// The default settings of the formats, as the finished codecs start with them (none left).
void SetDefaultParams(GImageFormat, GParamSet&, GParamSet&) {}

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
