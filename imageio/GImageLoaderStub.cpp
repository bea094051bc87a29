/*
 * Makes codecs for a few formats from a table of facts instead of a class for each format.
 * CreateStubLoader looks up the format's row and lets its kind letter choose one of three classes,
 * whose constructors keep the row's facts and fill in the format's default settings.
 */
#include "imageio/GImageLoaderStub.h"

#include "imageio/GImage.h"

namespace {

// name, extensions, kind, keeps alpha, keeps layers, writable, load set, save set, kit type
const GImageLoaderStubInfo kStubs[] = {
    {ImageFormatWMF, "Windows Metafile", "wmf;emf", 'K', false, false, false, false, false, 3},
    {ImageFormatICO, "Windows Icon", "ico", 'K', false, false, true, false, false, 2},
    {ImageFormatGIF, "CompuServe GIF", "gif", 'K', false, false, true, false, true, 1},
    {ImageFormatPCD, "Kodak Photo CD", "pcd", 'F', false, false, false, true, false, 0},
};

// The default settings of the formats, as the finished codecs start with them.
void SetDefaultParams(GImageFormat format, GParamSet& load, GParamSet& save)
{
    // GIF has only save settings and PCD only load settings, in step with the load set and save
    // set flags of their table rows. Other formats leave both sets untouched.
    switch (format) {
    case ImageFormatGIF:
        save.SetInt("Compression", 1);
        break;
    case ImageFormatPCD:
        load.SetBool("LimitResolution", false);
        load.SetInt("Resolution", 3);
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
    // Null means the format has no row. A found pointer refers to the static table, so it needs no
    // release.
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

void GImageLoaderStubKit::AddEncodingLimits(const GImage& image, GEncodingLimits& limits) const
{
    // The GIF limit is added whatever the image holds, even without layers.
    if (m_info.format == ImageFormatGIF) {
        limits.push_back({GEncodingLimit::Max256Colours, 1});
        return;
    }
    if (m_info.format != ImageFormatICO || image.GetLayers().empty())
        return;
    const GLayerDesc& desc = image.GetLayers()[0];
    // Only the first layer is measured. A 255 x 255 icon adds nothing, while 256 x 16 adds one
    // limit.
    if (desc.width > 255 || desc.height > 255)
        limits.push_back({GEncodingLimit::Max255Side, 0});
}

GImageLoader* CreateStubLoader(GImageFormat format)
{
    const GImageLoaderStubInfo* info = FindStubInfo(format);
    if (!info)
        return nullptr;
    // Any letter other than 'S' or 'F' gives the kit class, so a wrong letter in the table raises
    // no error here.
    switch (info->kind) {
    case 'S': return new GImageLoaderStubStream(*info);
    case 'F': return new GImageLoaderStubFile(*info);
    default: return new GImageLoaderStubKit(*info);
    }
}
