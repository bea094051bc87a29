/*
 * Keeps one codec per picture format in a map and serves the other calls from that map. The
 * constructor registers the codecs, and Find is the lookup behind the questions about a single
 * format, with Ask as the shared path of the yes/no ones. The registered codecs also hold the
 * current settings: CreateLoader makes a new codec of the same class and copies those settings
 * into it. The dialog filters come from a walk over the map in BuildFilter, which takes each
 * entry's text from GetFilter.
 */
#include "imageio/GImageLoaderPool.h"

#include "imageio/GImage.h"
#include "imageio/GImageLoader.h"
#include "imageio/GImageLoaderBMP.h"
#include "imageio/GImageLoaderGIF.h"
#include "imageio/GImageLoaderICO.h"
#include "imageio/GImageLoaderJPEG.h"
#include "imageio/GImageLoaderPCD.h"
#include "imageio/GImageLoaderKVB.h"
#include "imageio/GImageLoaderLBM.h"
#include "imageio/GImageLoaderPCX.h"
#include "imageio/GImageLoaderPNG.h"
#include "imageio/GImageLoaderPNM.h"
#include "imageio/GImageLoaderPSD.h"
#include "imageio/GImageLoaderRAS.h"
#include "imageio/GImageLoaderTGA.h"
#include "imageio/GImageLoaderTIFF.h"
#include "imageio/GImageLoaderVMI.h"
#include "imageio/GImageLoaderWMF.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GStringVector.h"

namespace {

// A codec of the format's class with its own default settings.
GImageLoader* NewLoaderOfFormat(GImageFormat format)
{
    // Both the constructor and CreateLoader build through this switch, so a format has one class
    // in both places. A number without a case gives null, which Register ignores and CreateLoader
    // passes on to its caller.
    switch (format) {
    case ImageFormatBMP: return new GImageLoaderBMP();
    case ImageFormatJPEG: return new GImageLoaderJPG();
    case ImageFormatKVB: return new GImageLoaderKVB();
    case ImageFormatVMI: return new GImageLoaderVMI();
    case ImageFormatPPM: return new GImageLoaderPPM();
    case ImageFormatPGM: return new GImageLoaderPGM();
    case ImageFormatPBM: return new GImageLoaderPBM();
    case ImageFormatRAS: return new GImageLoaderRAS();
    case ImageFormatPNG: return new GImageLoaderPNG();
    case ImageFormatTIFF: return new GImageLoaderTIF();
    case ImageFormatPCD: return new GImageLoaderPCD();
    case ImageFormatGIF: return new GImageLoaderGIF();
    case ImageFormatICO: return new GImageLoaderICO();
    case ImageFormatWMF: return new GImageLoaderWMF();
    case ImageFormatPCX: return new GImageLoaderPCX();
    case ImageFormatPSD: return new GImageLoaderPSD();
    case ImageFormatLBM: return new GImageLoaderLBM();
    case ImageFormatTGA: return new GImageLoaderTGA();
    default: return nullptr;
    }
}

} // namespace

GImageLoaderPool::GImageLoaderPool(const GString&) : GPtrOwnerMap<GImageFormat, GImageLoader*>(true)
{
    // The order of this list does not show later, because the map sorts by format number. A new
    // format needs an entry here as well as a case in NewLoaderOfFormat: with the case alone,
    // CreateLoader finds nothing registered and returns null.
    const GImageFormat order[] = {
        ImageFormatJPEG, ImageFormatKVB, ImageFormatVMI, ImageFormatPNG, ImageFormatLBM, ImageFormatRAS,
        ImageFormatPCX,  ImageFormatICO, ImageFormatGIF, ImageFormatBMP, ImageFormatWMF, ImageFormatTIFF,
        ImageFormatTGA,  ImageFormatPSD, ImageFormatPCD, ImageFormatPBM, ImageFormatPGM, ImageFormatPPM,
    };
    for (GImageFormat format : order)
        Register(NewLoaderOfFormat(format));
}

GImageLoaderPool::~GImageLoaderPool() = default;

void GImageLoaderPool::Register(GImageLoader* loader)
{
    if (!loader)
        return;
    // The key comes from the codec itself, so an entry's number and its codec's GetFormat agree.
    const GImageFormat format = loader->GetFormat();
    auto found = find(format);
    // Replacing a codec deletes the old one, so pointers obtained earlier from Find, GetLoadParams
    // or GetSaveParams for this format must not be used afterwards.
    if (found != end()) {
        delete found->second;
        found->second = loader;
        return;
    }
    emplace(format, loader);
}

// The codec returned still belongs to the pool, and callers must not delete it.
GImageLoader* GImageLoaderPool::Find(GImageFormat format) const
{
    const auto found = find(format);
    return found == end() ? nullptr : found->second;
}

GImageLoader* GImageLoaderPool::CreateLoader(GImageFormat format) const
{
    const GImageLoader* registered = Find(format);
    if (!registered)
        return nullptr;
    GImageLoader* loader = NewLoaderOfFormat(format);
    if (!loader)
        return nullptr;
    // These assignments replace the defaults the new codec was constructed with. Without them,
    // settings changed through GetLoadParams or GetSaveParams would not reach the codec that does
    // the work.
    loader->GetLoadParams() = registered->GetLoadParams();
    loader->GetSaveParams() = registered->GetSaveParams();
    return loader;
}

GImageLoader* GImageLoaderPool::CreateLoaderForFile(const GString& fileName) const
{
    const GString extension = GFileName(fileName).GetExtension().ToLower();
    if (extension.IsEmpty())
        return nullptr;
    // The list is split before comparing, so an extension has to equal a whole entry: with
    // "ras;rast;sun", "rast" matches and "ra" does not. Only the file's extension is lower-cased,
    // so the codecs must give their lists in lower case.
    for (const auto& entry : *this) {
        if (entry.second->GetExtensions().Split(";").Contains(extension))
            return CreateLoader(entry.first);
    }
    return nullptr;
}

GImage* GImageLoaderPool::NewImage()
{
    return new GImage(this);
}

ImageFormatVector GImageLoaderPool::GetFormats() const
{
    ImageFormatVector formats;
    for (const auto& entry : *this)
        formats.push_back(entry.first);
    return formats;
}

// The address points into the registered codec, so it stays valid only as long as that codec
// remains in the pool.
GParamSet* GImageLoaderPool::GetLoadParams(GImageFormat format) const
{
    GImageLoader* loader = Find(format);
    return loader ? &loader->GetLoadParams() : nullptr;
}

GParamSet* GImageLoaderPool::GetSaveParams(GImageFormat format) const
{
    GImageLoader* loader = Find(format);
    return loader ? &loader->GetSaveParams() : nullptr;
}

bool GImageLoaderPool::GetName(GImageFormat format, GString& name) const
{
    const GImageLoader* loader = Find(format);
    // The out value is written in both cases, so nothing from an earlier call remains in it.
    name = loader ? loader->GetName() : GString("Unknown");
    return loader != nullptr;
}

bool GImageLoaderPool::GetExtensions(GImageFormat format, GString& extensions) const
{
    const GImageLoader* loader = Find(format);
    extensions = loader ? loader->GetExtensions() : GString("Unknown");
    return loader != nullptr;
}

// Separates two answers: the return value says whether the format has a codec, and value carries
// what the codec replied. The query runs only when there is a codec, so the lambdas below need no
// null check.
template <class Query>
bool GImageLoaderPool::Ask(GImageFormat format, bool& value, Query query) const
{
    const GImageLoader* loader = Find(format);
    value = loader ? query(*loader) : false;
    return loader != nullptr;
}

bool GImageLoaderPool::IsReadable(GImageFormat format, bool& value) const
{
    return Ask(format, value, [](const GImageLoader& l) { return l.IsReadable(); });
}

bool GImageLoaderPool::IsWritable(GImageFormat format, bool& value) const
{
    return Ask(format, value, [](const GImageLoader& l) { return l.IsWritable(); });
}

bool GImageLoaderPool::HasSaveParams(GImageFormat format, bool& value) const
{
    return Ask(format, value, [](const GImageLoader& l) { return l.HasSaveParams(); });
}

bool GImageLoaderPool::KeepsLayers(GImageFormat format, bool& value) const
{
    return Ask(format, value, [](const GImageLoader& l) { return l.KeepsLayers(); });
}

bool GImageLoaderPool::IsStreamBased(GImageFormat format, bool& value) const
{
    return Ask(format, value, [](const GImageLoader& l) { return l.IsStreamBased(); });
}

GString GImageLoaderPool::GetFilter(GImageFormat format) const
{
    const GImageLoader* loader = Find(format);
    if (!loader)
        return GString();
    GString patterns;
    // For "ras;rast;sun" the loop builds "*.ras;*.rast;*.sun", and the result is "Sun Rasterfile
    // (*.ras;*.rast;*.sun)|*.ras;*.rast;*.sun". Empty pieces are skipped, since they would add a
    // bare "*." pattern.
    for (const GString& extension : loader->GetExtensions().Split(";")) {
        if (extension.IsEmpty())
            continue;
        if (!patterns.IsEmpty())
            patterns += ";";
        patterns += "*.";
        patterns += extension;
    }
    return loader->GetName() + " (" + patterns + ")|" + patterns;
}

GString GImageLoaderPool::BuildFilter(bool writable, ImageFormatVector& formats) const
{
    // Anything the caller had in the vector is dropped, so positions in it count from the first
    // filter entry.
    formats.clear();
    GString filter;
    for (const auto& entry : *this) {
        const bool wanted = writable ? entry.second->IsWritable() : entry.second->IsReadable();
        if (!wanted)
            continue;
        if (!filter.IsEmpty())
            filter += "|";
        filter += GetFilter(entry.first);
        // Text and format are added in the same pass, so formats[n] belongs to filter entry n.
        // Each entry has a "|" of its own, so entry n is made of pieces 2n and 2n + 1 of the whole
        // string.
        formats.push_back(entry.first);
    }
    return filter;
}

GString GImageLoaderPool::GetOpenFilter(ImageFormatVector& formats) const
{
    return BuildFilter(false, formats);
}

GString GImageLoaderPool::GetSaveFilter(ImageFormatVector& formats) const
{
    return BuildFilter(true, formats);
}
