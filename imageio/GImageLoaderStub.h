// Codecs of formats whose reading and writing is not built yet. Each states its format's final
// name, extensions, capabilities, default settings and encoding limits, so the pool's order,
// filters and settings are those of the finished program; its read and write operations answer
// that the codec cannot do them (5 header, 3 pixels, 4 write), so probing passes over it.
#pragma once

#include "imageio/GImageLoader.h"

// The fixed answers of one format.
struct GImageLoaderStubInfo {
    GImageFormat format;
    const char* name;
    const char* extensions;
    char kind;          // 'S' stream-based, 'F' file-based, 'K' kit-based
    bool keepsAlpha;
    bool keepsLayers;
    bool writable;
    bool hasLoadParams;
    bool hasSaveParams;
    int kitType;        // kit-based only
};

// The answers of a format that has a stub, null for the others.
const GImageLoaderStubInfo* FindStubInfo(GImageFormat format);

class GImageLoaderStubStream final : public GStreamImageLoader {
public:
    explicit GImageLoaderStubStream(const GImageLoaderStubInfo& info);
    GImageFormat GetFormat() const override { return m_info.format; }
    GString GetName() const override { return m_info.name; }
    GString GetExtensions() const override { return m_info.extensions; }
    bool KeepsAlpha() const override { return m_info.keepsAlpha; }
    bool KeepsLayers() const override { return m_info.keepsLayers; }
    bool CapabilityQuery2() const override { return true; }
    bool HasLoadParams() const override { return m_info.hasLoadParams; }
    bool IsWritable() const override { return m_info.writable; }
    bool HasSaveParams() const override { return m_info.hasSaveParams; }

private:
    const GImageLoaderStubInfo& m_info;
};

class GImageLoaderStubFile final : public GFileImageLoader {
public:
    explicit GImageLoaderStubFile(const GImageLoaderStubInfo& info);
    GImageFormat GetFormat() const override { return m_info.format; }
    GString GetName() const override { return m_info.name; }
    GString GetExtensions() const override { return m_info.extensions; }
    bool CapabilityQuery2() const override { return true; }
    bool HasLoadParams() const override { return m_info.hasLoadParams; }
    bool IsWritable() const override { return m_info.writable; }
    bool HasSaveParams() const override { return m_info.hasSaveParams; }

private:
    const GImageLoaderStubInfo& m_info;
};

class GImageLoaderStubKit final : public GCxImageLoader {
public:
    explicit GImageLoaderStubKit(const GImageLoaderStubInfo& info);
    GImageFormat GetFormat() const override { return m_info.format; }
    GString GetName() const override { return m_info.name; }
    GString GetExtensions() const override { return m_info.extensions; }
    bool IsWritable() const override { return m_info.writable; }
    bool HasSaveParams() const override { return m_info.hasSaveParams; }
    int GetKitType() const override { return m_info.kitType; }
    void AddEncodingLimits(const GImage& image, GEncodingLimits& limits) const override;

private:
    const GImageLoaderStubInfo& m_info;
};

// A new stub codec of the format (with its default settings), null when it has none.
GImageLoader* CreateStubLoader(GImageFormat format);
