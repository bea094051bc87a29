/*
 * Checks the registry of image codecs: what it reports about each format, how a file name leads to
 * a codec, which default settings it holds and which file dialog filters it builds. The registered
 * codecs and their settings belong to a pool object, and each test makes its own, so a setting
 * changed in one test does not reach another. Codecs created from the pool are separate objects
 * that start with a copy of the registered settings at that moment. Unknown formats are expected
 * to give defined answers rather than stale output.
 */
#include "imageio/GImageLoaderPool.h"

#include "imageio/GImage.h"
#include "imageio/GImageLoader.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GStringVector.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One expected row per format. There is no column for readability, because the test demands it of
// every format.
struct FormatRow {
    GImageFormat format;
    const char* name;
    const char* extensions;
    bool streamBased;
    bool keepsAlpha;
    bool keepsLayers;
    bool writable;
    bool hasLoadParams;
    bool hasSaveParams;
};

// The capabilities every part of the program relies on, in format order.
const FormatRow kFormats[] = {
    {ImageFormatBMP, "Windows Bitmap", "bmp;dib;rle", true, true, false, true, true, true},
    {ImageFormatWMF, "Windows Metafile", "wmf;emf", false, false, false, false, false, false},
    {ImageFormatICO, "Windows Icon", "ico", false, true, false, true, false, false},
    {ImageFormatGIF, "CompuServe GIF", "gif", false, true, false, true, false, true},
    {ImageFormatJPEG, "JPEG-afbeelding", "jpg;jpe;jpeg;jfif", true, false, false, true, false, true},
    {ImageFormatKVB, "Oskiv Bitmap", "kvb", true, false, false, true, false, false},
    {ImageFormatVMI, "Oskiv Lumidar Well Image", "vmi", true, true, true, true, false, false},
    {ImageFormatPCD, "Kodak Photo CD", "pcd", false, false, false, false, true, false},
    {ImageFormatPCX, "ZSoft Paintbrush", "pcx", true, false, false, true, false, false},
    {ImageFormatPNG, "Portable Network Graphics", "png", false, true, false, true, false, false},
    {ImageFormatPPM, "Portable Pixmap", "ppm", true, false, false, true, false, true},
    {ImageFormatPGM, "Portable Greymap", "pgm", true, false, false, true, false, true},
    {ImageFormatPBM, "Portable Bitmap", "pbm", true, false, false, false, false, true},
    {ImageFormatPSD, "Adobe Photoshop", "psd", true, true, true, true, false, true},
    {ImageFormatRAS, "Sun Rasterfile", "ras;rast;sun", true, false, false, true, false, false},
    {ImageFormatLBM, "Amiga Interchange Format", "lbm;iff", true, false, false, false, false, false},
    {ImageFormatTGA, "Truevision (Targa)", "tga", true, true, false, true, false, true},
    {ImageFormatTIFF, "Tagged Image File Format", "tif;tiff", false, true, false, true, false, true},
};

} // namespace

TEST(GImageLoaderPool, HoldsEveryFormatInNumberOrder)
{
    GImageLoaderPool pool;
    const ImageFormatVector formats = pool.GetFormats();
    ASSERT_EQ(formats.size(), 18u);
    // Format numbers run from 1 to 18 without gaps, so index 0 must hold format 1. A new format
    // changes the count above, the table and the filter expectations further down.
    for (std::size_t i = 0; i < formats.size(); ++i)
        EXPECT_EQ(formats[i], i + 1);
}

TEST(GImageLoaderPool, CapabilitiesOfEveryFormat)
{
    GImageLoaderPool pool;
    for (const FormatRow& row : kFormats) {
        SCOPED_TRACE(row.name);
        const GImageLoader* loader = pool.Find(row.format);
        // A fatal check, because the pointer is dereferenced below.
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->GetFormat(), row.format);
        GString text;
        EXPECT_TRUE(pool.GetName(row.format, text));
        EXPECT_EQ(text, row.name);
        EXPECT_TRUE(pool.GetExtensions(row.format, text));
        EXPECT_EQ(text, row.extensions);
        bool value = false;
        // These queries answer twice: the return value says whether the format is known, and the
        // second argument receives the capability. Both are checked, since a known format may well
        // have the answer false.
        EXPECT_TRUE(pool.IsReadable(row.format, value));
        EXPECT_TRUE(value);
        EXPECT_TRUE(pool.IsWritable(row.format, value));
        EXPECT_EQ(value, row.writable);
        EXPECT_TRUE(pool.HasSaveParams(row.format, value));
        EXPECT_EQ(value, row.hasSaveParams);
        EXPECT_TRUE(pool.KeepsLayers(row.format, value));
        EXPECT_EQ(value, row.keepsLayers);
        EXPECT_TRUE(pool.IsStreamBased(row.format, value));
        EXPECT_EQ(value, row.streamBased);
        EXPECT_EQ(loader->KeepsAlpha(), row.keepsAlpha);
        EXPECT_EQ(loader->HasLoadParams(), row.hasLoadParams);
        EXPECT_TRUE(loader->CapabilityQuery2());
        // True for BMP alone; the other 17 formats must answer false.
        EXPECT_EQ(loader->CapabilityQuery1(), row.format == ImageFormatBMP);
        // A fresh codec of the format is of the same kind.
        std::unique_ptr<GImageLoader> fresh(pool.CreateLoader(row.format));
        // The caller owns the created codec, hence the unique_ptr, while the pointer from Find
        // stays with the pool and must not be deleted.
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->GetFormat(), row.format);
        EXPECT_EQ(fresh->IsStreamBased(), row.streamBased);
    }
}

TEST(GImageLoaderPool, FormatsWithoutCodec)
{
    GImageLoaderPool pool;
    // 0 and 19 are the direct neighbours of the valid range 1 to 18, which catches an index that
    // is off by one; 255 lies far outside.
    for (GImageFormat format : {GImageFormat{0}, GImageFormat{19}, GImageFormat{255}}) {
        // The cast makes the trace print a number even where the format type is a character-sized
        // integer.
        SCOPED_TRACE(int(format));
        // Starts with other text so that the test proves a failed lookup overwrites it with
        // "Unknown".
        GString text = "x";
        EXPECT_FALSE(pool.GetName(format, text));
        EXPECT_EQ(text, "Unknown");
        EXPECT_FALSE(pool.GetExtensions(format, text));
        EXPECT_EQ(text, "Unknown");
        // Set to true before each failing query, because the query must write false and not leave
        // the caller's old value in place.
        bool value = true;
        EXPECT_FALSE(pool.IsReadable(format, value));
        EXPECT_FALSE(value);
        value = true;
        EXPECT_FALSE(pool.IsWritable(format, value));
        EXPECT_FALSE(value);
        EXPECT_FALSE(pool.HasFormat(format));
        EXPECT_EQ(pool.CreateLoader(format), nullptr);
        // An unknown format gives a null set, unlike a known format without settings, which gives
        // an empty one. Callers have to tell the two apart before using the pointer.
        EXPECT_EQ(pool.GetLoadParams(format), nullptr);
        EXPECT_EQ(pool.GetSaveParams(format), nullptr);
        EXPECT_TRUE(pool.GetFilter(format).IsEmpty());
    }
}

TEST(GImageLoaderPool, LookupByExtension)
{
    struct Case {
        const char* file;
        GImageFormat format; // 0: no codec
    };
    // The extension is what follows the last dot of the last path component, compared whole and
    // without regard to case. So "archive.tar.pgm" is PGM, the dot in "C:\\dir.vmi\\photo" does
    // not count, and neither the shorter "jp" nor the longer "vmi2" matches.
    const Case cases[] = {
        {"photo.JPG", ImageFormatJPEG},
        {"photo.jpeg", ImageFormatJPEG},
        {"photo.jfif", ImageFormatJPEG},
        {"C:\\a.b\\photo.Jpe", ImageFormatJPEG},
        {"photo.tif", ImageFormatTIFF},
        {"photo.TIFF", ImageFormatTIFF},
        {"photo.emf", ImageFormatWMF},
        {"photo.dib", ImageFormatBMP},
        {"scan.RAST", ImageFormatRAS},
        {"layers.vmi", ImageFormatVMI},
        {"deluxe.iff", ImageFormatLBM},
        {"archive.tar.pgm", ImageFormatPGM},
        {"photo", 0},
        {"photo.", 0},
        {"C:\\dir.vmi\\photo", 0},
        {"photo.vmi2", 0},
        {"photo.jp", 0},
        {"", 0},
    };
    GImageLoaderPool pool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<GImageLoader> loader(pool.CreateLoaderForFile(c.file));
        if (c.format == 0) {
            EXPECT_EQ(loader, nullptr);
            // Without a codec there is nothing to dereference, so the checks below are skipped.
            continue;
        }
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->GetFormat(), c.format);
        EXPECT_NE(loader.get(), pool.Find(c.format)); // a fresh codec, never the registered one
    }
}

TEST(GImageLoaderPool, DefaultSettings)
{
    GImageLoaderPool pool;
    struct IntCase {
        GImageFormat format;
        const char* name;
        int value;
    };
    // The same setting name can have a different default per format: "Quality" is 75 for JPEG and
    // 95 for KVB.
    const IntCase ints[] = {
        {ImageFormatJPEG, "Quality", 75}, {ImageFormatKVB, "Quality", 95}, {ImageFormatGIF, "Compression", 1},
        {ImageFormatPSD, "Compression", 0}, {ImageFormatTGA, "Compression", 0}, {ImageFormatTIFF, "Compression", 0},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.name);
        int value = -1;
        ASSERT_TRUE(pool.GetSaveParams(c.format)->GetInt(c.name, value));
        EXPECT_EQ(value, c.value);
    }
    int resolution = 0;
    ASSERT_TRUE(pool.GetLoadParams(ImageFormatPCD)->GetInt("Resolution", resolution));
    EXPECT_EQ(resolution, 3);

    struct BoolCase {
        GImageFormat format;
        // Chooses which of the format's two sets holds the setting: true for the load settings,
        // false for the save settings.
        bool load;
        const char* name;
        bool value;
    };
    const BoolCase bools[] = {
        {ImageFormatJPEG, false, "Progressive", false}, {ImageFormatJPEG, false, "HoldExif", true},
        {ImageFormatKVB, false, "HoldExif", true},      {ImageFormatPPM, false, "BinaryEncoding", true},
        {ImageFormatPGM, false, "BinaryEncoding", true}, {ImageFormatPCD, true, "LimitResolution", false},
        {ImageFormatBMP, true, "DecodeAlpha", false},   {ImageFormatBMP, false, "EncodeAlpha", false},
    };
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.name);
        GParamSet* set = c.load ? pool.GetLoadParams(c.format) : pool.GetSaveParams(c.format);
        // Starts as the opposite of the expected value, so a getter that returns true without
        // writing anything fails the check.
        bool value = !c.value;
        ASSERT_TRUE(set->GetBool(c.name, value));
        EXPECT_EQ(value, c.value);
    }
    // Formats without settings have empty sets, never null.
    ASSERT_NE(pool.GetSaveParams(ImageFormatLBM), nullptr);
    EXPECT_EQ(pool.GetSaveParams(ImageFormatLBM)->GetCount(), 0);
    EXPECT_EQ(pool.GetLoadParams(ImageFormatVMI)->GetCount(), 0);
}

TEST(GImageLoaderPool, NewCodecsCopyTheRegisteredSettings)
{
    GImageLoaderPool pool;
    // Created before the change below, so that it can show that an existing codec keeps the old
    // quality of 75 when the registered value moves to 90.
    std::unique_ptr<GImageLoader> before(pool.CreateLoader(ImageFormatJPEG));
    // Changes the registered set itself, which is what later codecs and images copy from.
    pool.GetSaveParams(ImageFormatJPEG)->SetInt("Quality", 90);
    std::unique_ptr<GImageLoader> after(pool.CreateLoader(ImageFormatJPEG));
    int quality = 0;
    ASSERT_TRUE(after->GetSaveParams().GetInt("Quality", quality));
    EXPECT_EQ(quality, 90);
    ASSERT_TRUE(before->GetSaveParams().GetInt("Quality", quality));
    EXPECT_EQ(quality, 75);
    // A copy, not the same set: changing the new codec leaves the registered one alone.
    after->GetSaveParams().SetInt("Quality", 10);
    ASSERT_TRUE(pool.GetSaveParams(ImageFormatJPEG)->GetInt("Quality", quality));
    EXPECT_EQ(quality, 90);

    // The same through an image: its encoder set starts from the registered settings.
    std::unique_ptr<GImage> image(pool.NewImage());
    // The format comes first, as it decides which registered settings the image's encoder set is
    // filled from.
    image->SetFormat(ImageFormatJPEG);
    ASSERT_NE(image->GetEncoderParams(), nullptr);
    ASSERT_TRUE(image->GetEncoderParams()->GetInt("Quality", quality));
    EXPECT_EQ(quality, 90);
    // An image gives null where a format has no load settings, whereas the pool hands out an empty
    // set for such a format.
    EXPECT_EQ(image->GetDecoderParams(), nullptr); // JPEG has no load settings
}

TEST(GImageLoaderPool, Filters)
{
    GImageLoaderPool pool;
    // An entry is the name with its patterns in brackets, a bar, and the patterns again. Each
    // extension of "bmp;dib;rle" gets its own "*." in both places.
    EXPECT_EQ(pool.GetFilter(ImageFormatBMP), "Windows Bitmap (*.bmp;*.dib;*.rle)|*.bmp;*.dib;*.rle");
    EXPECT_EQ(pool.GetFilter(ImageFormatVMI), "Oskiv Lumidar Well Image (*.vmi)|*.vmi");

    ImageFormatVector formats;
    // The vector is an output that lists the formats in the order of the filter's entries, so that
    // an entry's position can be turned back into a format.
    const GString open = pool.GetOpenFilter(formats);
    EXPECT_EQ(formats, pool.GetFormats());
    // Two "|"-separated pieces per entry, in format order.
    const GStringVector pieces = open.Split("|");
    // 18 formats with two pieces each make 36, so there is no trailing bar that would add an empty
    // piece. The check is fatal because the indexes below depend on it.
    ASSERT_EQ(pieces.size(), 36u);
    EXPECT_EQ(pieces[0], "Windows Bitmap (*.bmp;*.dib;*.rle)");
    EXPECT_EQ(pieces[35], "*.tif;*.tiff");

    // The vector still holds the 18 formats from the open filter. The call has to replace them,
    // not append to them, for the comparison below to hold.
    const GString save = pool.GetSaveFilter(formats);
    // The 14 formats marked writable in the table above; WMF, PCD, PBM and LBM can only be read.
    // Both lists must change together when a format gains or loses saving.
    const ImageFormatVector writable = {ImageFormatBMP, ImageFormatICO, ImageFormatGIF, ImageFormatJPEG,
                                        ImageFormatKVB, ImageFormatVMI, ImageFormatPCX, ImageFormatPNG,
                                        ImageFormatPPM, ImageFormatPGM, ImageFormatPSD, ImageFormatRAS,
                                        ImageFormatTGA, ImageFormatTIFF};
    EXPECT_EQ(formats, writable);
    // Find gives -1 when the text does not occur, so neither read-only format may show up in the
    // save filter.
    EXPECT_EQ(save.Find("Metafile"), -1);
    EXPECT_EQ(save.Find("*.pbm"), -1);
    EXPECT_EQ(save.Split("|").size(), writable.size() * 2);
}
