// GImageLoaderPool: every picture format of the program, one registered codec per GImageFormat.
// It answers the capability questions of the file dialogs and the load/save service, keeps the
// current load and save settings of each format in the registered codecs' parameter sets, and
// makes fresh codecs (starting with copies of those sets) and GImages. Every walk over the pool
// goes in ascending format number.
#pragma once

#include "document/GImageFormat.h"
#include "libs/GCL/GPtrOwnerMap.h"
#include "libs/GCL/GString.h"

class GImage;
class GImageLoader;
class GParamSet;

class GImageLoaderPool : public GPtrOwnerMap<GImageFormat, GImageLoader*> {
public:
    // The name is not used.
    explicit GImageLoaderPool(const GString& name = GString());
    ~GImageLoaderPool() override;

    // A new codec of the format, with copies of the registered codec's sets; null for a number
    // without codec. Owned by the caller.
    GImageLoader* CreateLoader(GImageFormat format) const;
    // A new codec of the first format (in number order) whose extension list holds the file's
    // lower-cased extension; null when none does (or the name has no extension).
    GImageLoader* CreateLoaderForFile(const GString& fileName) const;
    // A new image on this pool, owned by the caller.
    GImage* NewImage();

    GImageLoader* Find(GImageFormat format) const;
    bool HasFormat(GImageFormat format) const { return Find(format) != nullptr; }
    ImageFormatVector GetFormats() const;

    // The registered codec's sets themselves (changes reach every later load and save); null for
    // a format without codec.
    GParamSet* GetLoadParams(GImageFormat format) const;
    GParamSet* GetSaveParams(GImageFormat format) const;

    // The codec's display name (extensions); "Unknown" and false for a format without codec.
    bool GetName(GImageFormat format, GString& name) const;
    bool GetExtensions(GImageFormat format, GString& extensions) const;

    // Capability queries: false (and false in the out value) for a format without codec.
    bool IsReadable(GImageFormat format, bool& value) const;
    bool IsWritable(GImageFormat format, bool& value) const;
    bool HasSaveParams(GImageFormat format, bool& value) const;
    bool KeepsLayers(GImageFormat format, bool& value) const;
    bool IsStreamBased(GImageFormat format, bool& value) const;

    // The file-dialog filter entry of one format: the display name, the patterns in brackets,
    // "|", the patterns ("Windows Bitmap (*.bmp;*.dib;*.rle)|*.bmp;*.dib;*.rle"); empty for a
    // format without codec.
    GString GetFilter(GImageFormat format) const;
    // The filter of every readable (writable) format in number order, entries joined by "|",
    // and the formats in entry order.
    GString GetOpenFilter(ImageFormatVector& formats) const;
    GString GetSaveFilter(ImageFormatVector& formats) const;

protected:
    // Takes the codec as the registered one of its format, replacing (and deleting) an earlier one.
    void Register(GImageLoader* loader);

private:
    template <class Query>
    bool Ask(GImageFormat format, bool& value, Query query) const;
    GString BuildFilter(bool writable, ImageFormatVector& formats) const;
};
