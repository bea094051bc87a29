// The portable anymap codecs: bitmaps (P1 text, P4 binary; read only), greymaps (P2, P5) and
// pixmaps (P3, P6). Greymaps and pixmaps may have any maximum sample value from 1 to 65535 (two
// bytes a binary sample above 255); samples are scaled to 8 bits. The writers put the comment
// "# Created by Lumidar Well " into the header and write binary samples unless the save setting
// "BinaryEncoding" is false.
#pragma once

#include "imageio/GImageLoader.h"

// What distinguishes the three members of the family.
struct PnmKind {
    GImageFormat format;
    char textMagic;     // '1', '2', '3'
    char binaryMagic;   // '4', '5', '6'
    int channels;       // samples a pixel: 1 (PBM, PGM) or 3 (PPM)
    bool bitmap;        // PBM: one bit a pixel, 1 is black
    std::uint16_t colorMode;
};

// The shared reader and writer; the three codecs below only fill in their kind.
class GImageLoaderPNMBase : public GStreamImageLoader {
public:
    explicit GImageLoaderPNMBase(const PnmKind& kind) : m_kind(kind) {}
    GImageFormat GetFormat() const override { return m_kind.format; }
    bool CapabilityQuery2() const override { return true; }

protected:
    GImageStatus ReadStreamHeader(GStream& stream, GImage& image, ThumbnailRequest* request) override;
    GImageStatus ReadStreamPixels(GStream& stream, GImage& image) override;
    GImageStatus WriteStream(GStream& stream, GImage& image) override;

private:
    const PnmKind& m_kind;
};

class GImageLoaderPBM final : public GImageLoaderPNMBase {
public:
    GImageLoaderPBM();
    GString GetName() const override { return "Portable Bitmap"; }
    GString GetExtensions() const override { return "pbm"; }
    bool IsWritable() const override { return false; }
    // The save set exists but is empty.
    bool HasSaveParams() const override { return true; }
};

class GImageLoaderPGM final : public GImageLoaderPNMBase {
public:
    // Sets the default save setting "BinaryEncoding" true.
    GImageLoaderPGM();
    GString GetName() const override { return "Portable Greymap"; }
    GString GetExtensions() const override { return "pgm"; }
    bool IsWritable() const override { return true; }
    bool HasSaveParams() const override { return true; }
    // Grey only; the codec converts colour pictures itself.
    void AddEncodingLimits(const GImage& image, GEncodingLimits& limits) const override;
};

class GImageLoaderPPM final : public GImageLoaderPNMBase {
public:
    // Sets the default save setting "BinaryEncoding" true.
    GImageLoaderPPM();
    GString GetName() const override { return "Portable Pixmap"; }
    GString GetExtensions() const override { return "ppm"; }
    bool IsWritable() const override { return true; }
    bool HasSaveParams() const override { return true; }
};
