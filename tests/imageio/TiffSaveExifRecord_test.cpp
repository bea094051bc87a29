// A TIFF save carries the recorded values of a photo's EXIF record into the file's EXIF and GPS
// directories: what lies within the record's bytes goes, what lies outside is left out, and a
// damaged record never fails the save. The file is read back through libtiff.
#include "imageio/ExifTags.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPool.h"
#include "platform/win32/WinPath.h"
#include "tests/imageio/ImageTestSupport.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace imagetest;

namespace {

// Stores v low byte first, so 42 becomes 2A 00. The bytes at and at + 1 must already exist,
// because b is not grown here.
void PutU16OfTiffSaveExif(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The 32-bit counterpart: 250 becomes FA 00 00 00 in b[at] to b[at + 3].
void PutU32OfTiffSaveExif(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A little-endian record, from its length field on: the first directory points to an EXIF
// directory holding an exposure time of 1/250 s and to a GPS directory holding the latitude's
// reference "N" (in its entry) and the latitude 52 22 30 (three fractions after the directories).
constexpr std::size_t kGpsOffsetEntryOfTiffSaveExif = 8 + 8 + 2 + 12 + 8; // the GPS pointer's value
// The TIFF data start at byte 8 and the fractions 94 bytes further on, so they fill bytes 102 to
// 125, the last 24 of the record.
constexpr std::size_t kLatitudeValuesOfTiffSaveExif = 8 + 94;              // where the latitude's fractions lie
Bytes ExifRecordOfTiffSaveExif()
{
    // The length in the first two bytes stays 0 here; the test fills it in once the final size is
    // known. The zero fill also supplies the two zeros after "Exif" and each directory's closing
    // offset, where 0 means no further directory.
    Bytes b(8 + 118, 0);
    b[2] = 'E', b[3] = 'x', b[4] = 'i', b[5] = 'f';
    const std::size_t t = 8; // the TIFF data
    b[t] = 'I', b[t + 1] = 'I';
    PutU16OfTiffSaveExif(b, t + 2, 42);
    PutU32OfTiffSaveExif(b, t + 4, 8);
    // Offsets, both at and those stored as value, count from the TIFF data at t, not from the
    // record's start.
    auto entry = [&](std::size_t at, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        PutU16OfTiffSaveExif(b, t + at, tag);
        PutU16OfTiffSaveExif(b, t + at + 2, type);
        PutU32OfTiffSaveExif(b, t + at + 4, count);
        PutU32OfTiffSaveExif(b, t + at + 8, value);
    };
    // This directory takes 2 + 2 * 12 + 4 = 30 bytes, 8 to 37, so the EXIF directory starts at 38.
    // That one takes 18 and ends at 55, its fraction fills 56 to 63, and the GPS directory runs
    // from 64 to 93. An added entry moves everything behind it, so the later offsets and the
    // constants above must then be worked out again.
    PutU16OfTiffSaveExif(b, t + 8, 2);
    entry(10, 34665, TIFF_LONG, 1, 38);
    entry(22, 34853, TIFF_LONG, 1, 64);
    PutU16OfTiffSaveExif(b, t + 38, 1);
    entry(40, 33434, TIFF_RATIONAL, 1, 56);
    PutU32OfTiffSaveExif(b, t + 56, 1);
    PutU32OfTiffSaveExif(b, t + 60, 250);
    PutU16OfTiffSaveExif(b, t + 64, 2);
    // Two characters, the N and its terminating zero, fit the entry's 4-byte value field, so no
    // offset is needed.
    entry(66, 1, TIFF_ASCII, 2, 'N');
    entry(78, 2, TIFF_RATIONAL, 3, 94);
    const std::uint32_t latitude[] = {52, 22, 30};
    for (std::size_t i = 0; i < 3; ++i) {
        PutU32OfTiffSaveExif(b, t + 94 + 8 * i, latitude[i]);
        PutU32OfTiffSaveExif(b, t + 98 + 8 * i, 1);
    }
    return b;
}

// The values of one field of the directory the file stands at, as doubles; none when it is absent.
std::optional<std::vector<double>> NumbersOfTiffSaveExif(TIFF* tif, ttag_t tag)
{
    const TIFFField* field = TIFFFieldWithTag(tif, tag);
    if (!field)
        return std::nullopt;
    // TIFFGetField takes untyped variable arguments, so the pointers passed must match the
    // library's own declaration of the field: whether it returns a count, how wide that count is,
    // and whether the values are float or double.
    const bool passCount = TIFFFieldPassCount(field) != 0;
    const int count = TIFFFieldReadCount(field);
    const bool doubles = TIFFFieldSetGetSize(field) == 8;
    std::vector<double> values;
    if (!passCount && count == 1) {
        if (doubles) {
            double v = 0;
            if (!TIFFGetField(tif, tag, &v))
                return std::nullopt;
            values.push_back(v);
        } else {
            float v = 0;
            if (!TIFFGetField(tif, tag, &v))
                return std::nullopt;
            values.push_back(v);
        }
        return values;
    }
    void* data = nullptr;
    int n = count;
    // Fields marked TIFF_VARIABLE2 return a 32-bit count, the other counted ones a 16-bit count.
    if (passCount && count == TIFF_VARIABLE2) {
        std::uint32_t got = 0;
        if (!TIFFGetField(tif, tag, &got, &data))
            return std::nullopt;
        n = static_cast<int>(got);
    } else if (passCount) {
        std::uint16_t got = 0;
        if (!TIFFGetField(tif, tag, &got, &data))
            return std::nullopt;
        n = got;
    } else if (!TIFFGetField(tif, tag, &data)) {
        return std::nullopt;
    }
    // A field that passes no count can still have a negative marker as its read count; it is
    // treated as absent.
    if (!data || n <= 0)
        return std::nullopt;
    // The array belongs to the TIFF handle, so the values are copied before the caller closes it.
    for (int i = 0; i < n; ++i)
        values.push_back(doubles ? static_cast<const double*>(data)[i] : static_cast<const float*>(data)[i]);
    return values;
}

struct SavedRecordOfTiffSaveExif {
    std::optional<std::vector<double>> exposure;
    std::string latitudeRef;
    std::optional<std::vector<double>> latitude;
    // Set when the main directory holds a GPS pointer, even if the directory behind it cannot be
    // read.
    bool gpsDirectory = false;
};

SavedRecordOfTiffSaveExif ReadBackOfTiffSaveExif(const std::string& host)
{
    SavedRecordOfTiffSaveExif saved;
    TIFF* tif = TIFFOpen(host.c_str(), "r");
    if (!tif) {
        ADD_FAILURE() << "the saved file does not open";
        return saved;
    }
    // Both pointers are fetched first: reading the EXIF directory makes it the current one, and
    // the GPS pointer stands in the main directory.
    toff_t exifAt = 0, gpsAt = 0;
    const bool exif = TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifAt) != 0;
    saved.gpsDirectory = TIFFGetField(tif, TIFFTAG_GPSIFD, &gpsAt) != 0;
    if (exif && TIFFReadEXIFDirectory(tif, exifAt))
        saved.exposure = NumbersOfTiffSaveExif(tif, EXIFTAG_EXPOSURETIME);
    if (saved.gpsDirectory && TIFFReadGPSDirectory(tif, gpsAt)) {
        char* ref = nullptr;
        if (TIFFGetField(tif, GPSTAG_LATITUDEREF, &ref) && ref)
            saved.latitudeRef = ref;
        saved.latitude = NumbersOfTiffSaveExif(tif, GPSTAG_LATITUDE);
    }
    TIFFClose(tif);
    return saved;
}

TEST(TiffSaveExifRecord, ValuesWithinTheRecordGoAndTheRestIsLeftOut)
{
    const GFileName folder = MakeTestFolder();
    const struct {
        const char* name;
        std::size_t cutAt;        // the record's length (0: whole)
        std::uint32_t gpsOffset;  // where the GPS directory is said to be (0: where it is)
        bool latitude;
        bool gpsDirectory;
    } cases[] = {
        {"whole", 0, 0, true, true},
        {"cut inside the latitude", kLatitudeValuesOfTiffSaveExif + 12, 0, false, true},
        {"GPS directory beyond the end", 0, 5000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes record = ExifRecordOfTiffSaveExif();
        // The pointer is patched and the record cut before the length is written, so that the
        // length states the final size.
        if (c.gpsOffset != 0)
            PutU32OfTiffSaveExif(record, kGpsOffsetEntryOfTiffSaveExif, c.gpsOffset);
        if (c.cutAt != 0)
            record.resize(c.cutAt);
        // The length is big-endian, unlike the TIFF data, and counts its own two bytes: 126 gives
        // 00 7E.
        record[0] = static_cast<std::uint8_t>(record.size() >> 8);
        record[1] = static_cast<std::uint8_t>(record.size());
        ExifTags exif;
        ASSERT_TRUE(exif.ReadBlock(record.data(), static_cast<std::uint32_t>(record.size())));

        std::vector<std::uint32_t> pixels(8 * 6, 0xFF336699u);
        GLayerDesc layer;
        layer.width = 8;
        layer.height = 6;
        layer.bitsPerPixel = 32;
        layer.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        GImageLoaderPool pool;
        std::unique_ptr<GImage> image(pool.NewImage());
        image->SetFormat(ImageFormatTIFF);
        image->AddLayer(layer);
        image->SetExif(&exif);
        const GFileName file = folder + "saved.tif";
        const GImageStatus status = image->Save(file);
        // The local record is detached before the assertion, which can leave the test early.
        image->SetExif(nullptr);
        ASSERT_EQ(status, ImgOk);

        const SavedRecordOfTiffSaveExif saved = ReadBackOfTiffSaveExif(lwplatform::ToHostPath(file.c_str()));
        // The exposure is expected in every case: its fraction, in bytes 64 to 71, lies before the
        // cut and does not depend on the GPS pointer.
        ASSERT_TRUE(saved.exposure.has_value());
        ASSERT_EQ(saved.exposure->size(), 1u);
        EXPECT_NEAR((*saved.exposure)[0], 0.004, 1e-7);
        EXPECT_EQ(saved.gpsDirectory, c.gpsDirectory);
        if (c.gpsDirectory) {
            EXPECT_EQ(saved.latitudeRef, "N");
        }
        EXPECT_EQ(saved.latitude.has_value(), c.latitude);
        // The EXPECT above does not stop the test, so the optional is checked again before it is
        // dereferenced.
        if (c.latitude && saved.latitude) {
            ASSERT_EQ(saved.latitude->size(), 3u);
            EXPECT_NEAR((*saved.latitude)[0], 52, 1e-6);
            EXPECT_NEAR((*saved.latitude)[1], 22, 1e-6);
            EXPECT_NEAR((*saved.latitude)[2], 30, 1e-6);
        }
    }
}

} // namespace
