// Layered document codec: flat and layered round trips, the written form (records, names,
// resources, PackBits packets, the merged image), files checked by and taken from ImageMagick, the
// colour modes and channel layouts read, the canvas of files whose layers do not start with it,
// and the refusals of damaged files.
#include "imageio/GImageLoaderPSD.h"

#include "PNMOracle.h"
#include "document/Blend.h"
#include "imageio/GImageLoaderPool.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace pnmoracle;

namespace {

constexpr const char* kConvertPSD = "/usr/bin/convert";
constexpr const char* kIdentify = "/usr/bin/identify";

// Only the low 16 bits are kept, so callers may pass a negative number converted to unsigned: -1
// is stored as FF FF.
void PutBE16PSD(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// The shifts run 24, 16, 8, 0, high byte first: 300 << 16 is stored as 01 2C 00 00.
void PutBE32PSD(Bytes& b, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The second argument must not be b itself, since a vector may not be given its own range to
// insert.
void Append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// Takes the characters by length and adds neither a terminator nor a length field; where the
// format wants one, the caller writes it.
void Append(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// ---- Files built byte by byte -------------------------------------------------------------

// A channel's data: the compression field and the rows.
Bytes RawChannel(const Bytes& values)
{
    // The big-endian compression number 0. Raw rows need no table, as each is simply as long as
    // the layer is wide.
    Bytes b = {0, 0};
    Append(b, values);
    return b;
}

// The rows come already packed. Compression number 1 is followed by the lengths of all rows, 16
// bits each, and only then by the rows: {FF 1} and {01 2 3} become 00 01, 00 02, 00 03, FF 01, 01
// 02 03.
Bytes PackedChannel(const std::vector<Bytes>& rows)
{
    Bytes b = {0, 1};
    for (const Bytes& r : rows)
        PutBE16PSD(b, static_cast<unsigned>(r.size()));
    for (const Bytes& r : rows)
        Append(b, r);
    return b;
}

// The rows as one zlib stream (compression 2), or their differences of neighbouring samples as
// one (compression 3); `cut` bytes are taken off the stream's end.
Bytes ZipChannel(const std::vector<Bytes>& rows, bool predicted, std::size_t cut = 0)
{
    // With prediction the first sample of each row stays as it is and the others become the
    // difference from their left neighbour, modulo 256: the row 255, 3 is stored as 255, 4,
    // because 3 - 255 = -252 wraps to 4.
    Bytes plain;
    for (const Bytes& r : rows)
        for (std::size_t x = 0; x < r.size(); ++x)
            plain.push_back(predicted && x > 0 ? static_cast<std::uint8_t>(r[x] - r[x - 1]) : r[x]);
    // compressBound gives the largest size the stream can take, so compress2 cannot fail for lack
    // of room. The call then replaces size with the real length.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9), Z_OK);
    // Trims the spare room and the requested cut in one step. The minimum keeps the unsigned
    // subtraction from wrapping when cut exceeds the stream.
    packed.resize(size - std::min<std::size_t>(cut, size));
    Bytes b = {0, static_cast<std::uint8_t>(predicted ? 3 : 2)};
    Append(b, packed);
    return b;
}

// One channel of a layer record. MakePsd writes its id and length into the record's table and its
// data behind all the records. The data includes the two compression bytes, except where a test
// leaves even those out.
struct PsdChannel {
    // 0, 1 and 2 are red, green and blue, -1 is the transparency. Negative ids are stored as
    // 16-bit two's complement, -1 as FF FF.
    std::int16_t id;
    Bytes data;
    long length = -1; // the stored byte length, when not the data's
};

// The defaults describe a valid, shown, fully opaque layer of one pixel without channels, so a
// test sets just the fields it is about. The two overrides make lengths lie without changing the
// bytes that are written.
struct PsdRecord {
    // Bottom and right are exclusive: width is right - left and height is bottom - top, so bottom
    // = 0 beside top = 0 makes an empty layer.
    std::int32_t top = 0, left = 0, bottom = 1, right = 1;
    std::vector<PsdChannel> channels;
    std::string key = "norm";
    std::uint8_t opacity = 255;
    // The value 2 hides the layer; 1 protects its transparency and leaves it shown.
    std::uint8_t flags = 0;
    // Stored behind a single length byte, so it must not exceed 255 bytes.
    std::string name;
    Bytes mask;
    Bytes more;              // additional information after the padded name
    long extraLength = -1;   // the stored extra data length, when not the real one
};

// A whole file for MakePsd; the defaults give a flat 8-bit RGB picture of one pixel. The merged
// image has no default and must be filled by the test, without its compression number, which has a
// field of its own.
struct PsdSpec {
    std::uint16_t channels = 3;
    std::uint32_t width = 1, height = 1;
    std::uint16_t depth = 8, mode = 3;
    Bytes colourData;
    Bytes resources;
    bool layered = false;
    std::vector<PsdRecord> records;
    // Negative counts are legal in the format, so INT_MIN marks "not set" here where the lengths
    // can use -1.
    int count = INT_MIN;     // the stored count, when not the number of records
    long infoLength = -1;    // the stored layer info length, when not the real one
    Bytes afterInfo;         // global mask information and further data of the section
    std::uint16_t compression = 0;
    Bytes merged;
};

// Writes the sections in file order: a header of 26 bytes, colour mode data, resources, layer
// section, merged image. With the first two sections empty, the length fields stand at offsets 26,
// 30 and 34, and the merged image's compression number at 38. DamagedFiles patches and cuts files
// by these offsets, so the order and sizes must stay.
Bytes MakePsd(const PsdSpec& s)
{
    Bytes out;
    Append(out, std::string("8BPS"));
    PutBE16PSD(out, 1);
    out.insert(out.end(), 6, 0);
    PutBE16PSD(out, s.channels);
    // The format stores the height before the width.
    PutBE32PSD(out, s.height);
    PutBE32PSD(out, s.width);
    PutBE16PSD(out, s.depth);
    PutBE16PSD(out, s.mode);
    PutBE32PSD(out, static_cast<std::uint32_t>(s.colourData.size()));
    Append(out, s.colourData);
    PutBE32PSD(out, static_cast<std::uint32_t>(s.resources.size()));
    Append(out, s.resources);
    if (!s.layered) {
        PutBE32PSD(out, 0);
    } else {
        Bytes info;
        // The mask leaves the 16-bit two's complement form: a count of -4 is stored as FF FC.
        PutBE16PSD(info, static_cast<unsigned>(s.count == INT_MIN ? static_cast<int>(s.records.size()) : s.count) & 0xFFFF);
        for (const PsdRecord& r : s.records) {
            for (std::int32_t v : {r.top, r.left, r.bottom, r.right})
                PutBE32PSD(info, static_cast<std::uint32_t>(v));
            PutBE16PSD(info, static_cast<unsigned>(r.channels.size()));
            for (const PsdChannel& c : r.channels) {
                PutBE16PSD(info, static_cast<std::uint16_t>(c.id));
                // The stored length counts the compression field too, so RawChannel({1}) has
                // length 3. A length set by the test replaces the number only; all the data still
                // follows.
                PutBE32PSD(info, static_cast<std::uint32_t>(c.length >= 0 ? c.length : static_cast<long>(c.data.size())));
            }
            Append(info, std::string("8BIM"));
            Append(info, r.key);
            // Opacity, clipping, flags and a filler byte, in this order; clipping and filler are
            // 0.
            info.insert(info.end(), {r.opacity, 0, r.flags, 0});
            Bytes extra;
            PutBE32PSD(extra, static_cast<std::uint32_t>(r.mask.size()));
            Append(extra, r.mask);
            PutBE32PSD(extra, 0);
            extra.push_back(static_cast<std::uint8_t>(r.name.size()));
            Append(extra, r.name);
            // Pads the length byte and the name together to a multiple of 4: "abc" takes 1 + 3 = 4
            // bytes and no padding, "whole" takes 6 and gets 2, an empty name takes 1 and gets 3.
            extra.insert(extra.end(), (4 - (r.name.size() + 1) % 4) % 4, 0);
            Append(extra, r.more);
            PutBE32PSD(info, static_cast<std::uint32_t>(r.extraLength >= 0 ? r.extraLength : static_cast<long>(extra.size())));
            Append(info, extra);
        }
        // Channel data stands behind the last record, not inside the records: all channels of
        // record 0, then all of record 1, and so on. A reader finds a channel only by adding up
        // the lengths of those before it.
        for (const PsdRecord& r : s.records)
            for (const PsdChannel& c : r.channels)
                Append(info, c.data);
        Bytes section;
        // An override changes just this number. With infoLength 0 the layer count is still
        // written, and its two bytes become further data of the section that a reader has to pass
        // over.
        PutBE32PSD(section, static_cast<std::uint32_t>(s.infoLength >= 0 ? s.infoLength : static_cast<long>(info.size())));
        Append(section, info);
        Append(section, s.afterInfo);
        PutBE32PSD(out, static_cast<std::uint32_t>(section.size()));
        Append(out, section);
    }
    PutBE16PSD(out, s.compression);
    Append(out, s.merged);
    return out;
}

// A resolution block of the image resources, with a name of the given length.
Bytes ResolutionBlock(unsigned xDpi, unsigned yDpi, unsigned nameLength = 0)
{
    Bytes b;
    Append(b, std::string("8BIM"));
    PutBE16PSD(b, 1005);
    b.push_back(static_cast<std::uint8_t>(nameLength));
    b.insert(b.end(), nameLength, 'n');
    // The length byte and the name together take an even number of bytes: no name gives 1 + 0 and
    // one zero more, a name of 3 gives 4 and none.
    if (nameLength % 2 == 0)
        b.push_back(0);
    // Two groups of 8 bytes: a 16.16 fixed-point number and two 16-bit units each.
    PutBE32PSD(b, 16);
    // 0x8000 in the low half is a fraction of one half, so 300 is stored as 300.5 dpi. The
    // Resolution test expects 300 back, which shows that the reader drops the fraction.
    PutBE32PSD(b, xDpi << 16 | 0x8000);
    PutBE16PSD(b, 1);
    PutBE16PSD(b, 2);
    PutBE32PSD(b, yDpi << 16);
    PutBE16PSD(b, 1);
    PutBE16PSD(b, 2);
    return b;
}

// ---- Reading ------------------------------------------------------------------------------

struct Layered {
    // Both statuses start at 0xFF. After a refused header, pixels keeps that value, as the pixel
    // read is not attempted.
    GImageStatus header = 0xFF;
    GImageStatus pixels = 0xFF;
    std::uint16_t colorMode = 0;
    std::uint32_t xDpi = 0, yDpi = 0;
    // Descriptions and pictures share their index: layers[n] holds the pixels of descs[n].
    std::vector<GLayerDesc> descs;
    std::vector<Picture> layers;
};

// Header read, then every description's pixels into zeroed memory, as the framework does.
Layered DecodePsd(const Bytes& bytes)
{
    Layered out;
    GImageLoaderPSD codec;
    GImage image(nullptr);
    GMemStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    GImageSource source;
    source.stream = &stream;
    out.header = codec.ReadHeader(source, image, nullptr);
    if (out.header != ImgOk)
        return out;
    out.colorMode = image.GetColorMode();
    out.xDpi = image.GetXResolution();
    out.yDpi = image.GetYResolution();
    for (GLayerDesc& desc : image.GetLayers()) {
        // desc.pixels points into the Picture added here. When out.layers grows, the Pictures must
        // be moved, not copied: a moved vector keeps its buffer and thus the address, a copied one
        // would leave the earlier descriptions with dangling pointers.
        out.layers.push_back({static_cast<int>(desc.width), static_cast<int>(desc.height),
                              std::vector<std::uint32_t>(static_cast<std::size_t>(desc.PixelCount()), 0u)});
        desc.pixels = reinterpret_cast<std::uint8_t*>(out.layers.back().pixels.data());
        desc.bitsPerPixel = 32;
    }
    // A second stream over the same bytes, so the pixel read cannot lean on the position at which
    // the header read stopped. The codec and the image are the same objects as before and carry
    // what the header read found.
    GMemStream again(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    source.stream = &again;
    out.pixels = codec.ReadPixels(source, image);
    for (const GLayerDesc& desc : image.GetLayers()) {
        out.descs.push_back(desc);
        // The copies handed out lose their pixel pointers; the pixels are reached through
        // out.layers.
        out.descs.back().pixels = nullptr;
    }
    return out;
}

// ---- Writing ------------------------------------------------------------------------------

struct TestLayer {
    // Not explicit and with defaults behind the picture, so that a braced picture alone makes a
    // shown, opaque layer at the origin without a name. Position comes before name, visibility,
    // transparency and mode.
    TestLayer(Picture p, int px = 0, int py = 0, std::string n = "", bool shown = true, int t = 0, unsigned mode = 0)
        : picture(std::move(p)), x(px), y(py), name(std::move(n)), visible(shown), transparency(t), blendMode(mode)
    {
    }
    Picture picture;
    int x, y;
    std::string name;
    bool visible;
    // In per cent, the reverse of opacity: 0 is opaque, 100 lets the layer vanish.
    int transparency;
    unsigned blendMode;
};

// The first layer is the background and gives the canvas its size. The status comes back through
// the reference, and the bytes returned are those written up to the end or up to the failure.
Bytes EncodeLayers(const std::vector<TestLayer>& layers, bool packBits, GImageStatus& status,
                   std::uint32_t xDpi = 0, std::uint32_t yDpi = 0, std::size_t capacity = 1u << 22)
{
    GImageLoaderPSD codec;
    codec.GetSaveParams().SetInt("Compression", packBits ? 1 : 0);
    GImage image(nullptr);
    std::vector<std::vector<std::uint32_t>> copies;
    copies.reserve(layers.size());
    for (const TestLayer& l : layers) {
        // The description needs writable memory while the caller's layers are const, so the writer
        // works on a copy. The copies must live until Write returns, which is why they are held
        // outside the loop.
        copies.push_back(l.picture.pixels);
        GLayerDesc desc;
        desc.width = static_cast<std::uint32_t>(l.picture.width);
        desc.height = static_cast<std::uint32_t>(l.picture.height);
        desc.x = l.x;
        desc.y = l.y;
        desc.name = l.name.c_str();
        desc.visible = l.visible ? 1 : 0;
        desc.transparency = l.transparency;
        desc.blendMode = l.blendMode;
        desc.bitsPerPixel = 32;
        desc.pixels = reinterpret_cast<std::uint8_t*>(copies.back().data());
        image.AddLayer(desc);
    }
    image.SetResolution(xDpi, yDpi);
    // The buffer has its full size from the start, so a small capacity gives a stream that fills
    // up, as WriterRefusalsAndNameCuts needs.
    Bytes out(capacity);
    GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
    GImageSource target;
    target.stream = &stream;
    status = codec.Write(target, image);
    // Cuts the buffer back to the stream's position, so that file.size() is the written length the
    // layout tests compare with.
    out.resize(static_cast<std::size_t>(stream.Tell()));
    return out;
}

// The picture with its alpha bytes from a pattern, so transparency shows in the layers.
Picture WithAlpha(Picture p, unsigned seed)
{
    // Replaces only the top byte. The alpha runs 40, 40 + seed, 40 + 2 * seed and so on modulo
    // 256, so the first pixel has 40 for any seed.
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = (p.pixels[i] & 0x00FFFFFFu) | static_cast<std::uint32_t>((i * seed + 40) & 255) << 24;
    return p;
}

// The merged image the writer must produce: the background with the visible layers blended on.
Picture Compose(const std::vector<TestLayer>& layers)
{
    // Needs at least one layer. The background is taken as it is; its position, visibility and
    // transparency play no part.
    Picture merged = layers[0].picture;
    for (std::size_t n = 1; n < layers.size(); ++n) {
        const TestLayer& l = layers[n];
        if (!l.visible)
            continue;
        for (int y = 0; y < l.picture.height; ++y) {
            for (int x = 0; x < l.picture.width; ++x) {
                const int cx = l.x + x, cy = l.y + y;
                // Parts of a layer outside the canvas add nothing: a layer of 6 x 4 at (36, 27) on
                // a canvas of 40 x 30 contributes 4 columns and 3 rows.
                if (cx < 0 || cy < 0 || cx >= merged.width || cy >= merged.height)
                    continue;
                std::uint32_t& under = merged.pixels[static_cast<std::size_t>(cy) * merged.width + cx];
                // The blend comes from document/Blend.h and not from a formula in the test, so a
                // change there moves this expectation as well.
                under = BlendPixelRGB(under, l.picture.At(x, y), static_cast<unsigned char>(l.blendMode), l.transparency);
            }
        }
    }
    // A merged image of three channels has no place for alpha, so the comparison is made with
    // every pixel opaque.
    return Opaque(merged);
}

// ---- Parsing what the writer wrote ---------------------------------------------------------

class BigEndian {
public:
    // Keeps a reference to the bytes, not a copy, so the vector must outlive the reader. Starting
    // at an offset lets a test jump straight to the channel data or the merged image.
    explicit BigEndian(const Bytes& b, std::size_t at = 0) : m_b(b), m_at(at) {}
    // at() throws when the position is past the end, so a file that is too short ends the test
    // with an exception instead of a stray read.
    std::uint32_t U8() { return m_b.at(m_at++); }
    std::uint32_t U16() { return (U8() << 8) | U8(); }
    std::uint32_t U32() { return (U16() << 16) | U16(); }
    std::string Text(std::size_t n)
    {
        std::string s(m_b.begin() + static_cast<long>(m_at), m_b.begin() + static_cast<long>(m_at + n));
        m_at += n;
        return s;
    }
    void Skip(std::size_t n) { m_at += n; }
    std::size_t At() const { return m_at; }

private:
    const Bytes& m_b;
    std::size_t m_at;
};

// Holds the numbers as stored, not translated: opacity 0 to 255, the four-letter key instead of a
// blend mode, and for each channel its id and byte length.
struct WrittenRecord {
    std::int32_t top, left, bottom, right;
    std::vector<std::pair<std::int16_t, std::uint32_t>> channels;
    std::string key;
    std::uint32_t opacity, flags, extraLength;
    std::uint32_t nameLength;
    std::string nameField;
};

struct WrittenFile {
    std::uint32_t channels, height, width, depth, mode;
    std::uint32_t resourcesLength;
    Bytes resources;
    std::uint32_t sectionLength = 0;
    std::uint32_t infoLength = 0;
    int count = 0;
    std::vector<WrittenRecord> records;
    // Offsets count from the start of the file, so BigEndian can be set on them directly. This one
    // stays 0 when there is no layer section.
    std::size_t channelDataAt = 0;
    std::size_t mergedAt = 0; // the merged image's compression field
};

// Follows the form our own writer gives and is no general reader: it takes mask and blending
// ranges to be empty and nothing to stand behind the name. The expectations inside are not fatal;
// they mark the calling test as failed and the parse goes on.
WrittenFile ParseWritten(const Bytes& file)
{
    WrittenFile w;
    BigEndian in(file);
    EXPECT_EQ(in.Text(4), "8BPS");
    EXPECT_EQ(in.U16(), 1u);
    in.Skip(6);
    w.channels = in.U16();
    w.height = in.U32();
    w.width = in.U32();
    w.depth = in.U16();
    w.mode = in.U16();
    EXPECT_EQ(in.U32(), 0u); // colour mode data
    w.resourcesLength = in.U32();
    // The raw bytes are kept so that a test can compare the whole section at once.
    w.resources.assign(file.begin() + static_cast<long>(in.At()), file.begin() + static_cast<long>(in.At() + w.resourcesLength));
    in.Skip(w.resourcesLength);
    w.sectionLength = in.U32();
    // Computed before anything inside the section is read, so mergedAt is right even when the
    // records are not walked.
    const std::size_t sectionEnd = in.At() + w.sectionLength;
    if (w.sectionLength != 0) {
        w.infoLength = in.U32();
        // The cast to 16 bits with a sign turns FF FE into -2.
        w.count = static_cast<std::int16_t>(in.U16());
        // With a negative count the loop does not run: records stays empty and channelDataAt
        // points just behind the count. Tests of such files may use the count and mergedAt, but
        // not the records.
        for (int i = 0; i < w.count; ++i) {
            WrittenRecord r;
            r.top = static_cast<std::int32_t>(in.U32());
            r.left = static_cast<std::int32_t>(in.U32());
            r.bottom = static_cast<std::int32_t>(in.U32());
            r.right = static_cast<std::int32_t>(in.U32());
            const std::uint32_t n = in.U16();
            for (std::uint32_t c = 0; c < n; ++c) {
                const auto id = static_cast<std::int16_t>(in.U16());
                r.channels.emplace_back(id, in.U32());
            }
            EXPECT_EQ(in.Text(4), "8BIM");
            r.key = in.Text(4);
            r.opacity = in.U8();
            EXPECT_EQ(in.U8(), 0u);
            r.flags = in.U8();
            EXPECT_EQ(in.U8(), 0u);
            r.extraLength = in.U32();
            EXPECT_EQ(in.U32(), 0u); // mask data
            EXPECT_EQ(in.U32(), 0u); // blending ranges
            r.nameLength = in.U8();
            // In our files the length byte covers the padding as well, so this field holds the
            // name with its zeros and the next record follows directly.
            r.nameField = in.Text(r.nameLength);
            w.records.push_back(r);
        }
        w.channelDataAt = in.At();
    }
    w.mergedAt = sectionEnd;
    return w;
}

} // namespace

TEST(PSDCodec, Identity)
{
    GImageLoaderPSD codec;
    EXPECT_EQ(codec.GetFormat(), ImageFormatPSD);
    EXPECT_EQ(std::string(codec.GetName().c_str()), "Adobe Photoshop");
    EXPECT_EQ(std::string(codec.GetExtensions().c_str()), "psd");
    EXPECT_TRUE(codec.KeepsAlpha());
    EXPECT_TRUE(codec.KeepsLayers());
    EXPECT_TRUE(codec.IsWritable());
    EXPECT_TRUE(codec.HasSaveParams());
    // Starts at -1 so that the 0 expected below is known to be the stored default, raw planes.
    std::int32_t compression = -1;
    EXPECT_TRUE(codec.GetSaveParams().GetInt("Compression", compression));
    EXPECT_EQ(compression, 0);
}

TEST(PSDCodec, FlatRoundTrips)
{
    // The width of 300 exceeds the 128 bytes one PackBits packet can cover, so its rows need
    // several packets. The last picture has transparent pixels and takes the way through a layer
    // record.
    for (const Picture& source : {MakePicture(1, 1, 2), MakePicture(37, 5, 3), MakePicture(300, 4, 4, 2),
                                  WithAlpha(MakePicture(20, 6, 5), 7)}) {
        for (bool packBits : {false, true}) {
            SCOPED_TRACE(std::to_string(source.width) + (packBits ? " PackBits" : " raw"));
            GImageStatus status = 0xFF;
            // The two resolutions differ, so a mix-up of x and y would be seen.
            const Bytes file = EncodeLayers({{source}}, packBits, status, 300, 150);
            ASSERT_EQ(status, ImgOk);
            const Layered d = DecodePsd(file);
            ASSERT_EQ(d.header, ImgOk);
            ASSERT_EQ(d.pixels, ImgOk);
            EXPECT_EQ(d.colorMode, 24);
            EXPECT_EQ(d.xDpi, 300u);
            EXPECT_EQ(d.yDpi, 150u);
            ASSERT_EQ(d.layers.size(), 1u);
            // An opaque single layer is stored as the merged image alone; one with transparent
            // pixels also as a layer record, so that its transparency comes back.
            EXPECT_EQ(d.layers[0], source);
        }
    }
}

TEST(PSDCodec, LayeredRoundTrips)
{
    // The layers test the edges: one inside the canvas, a hidden one that starts at negative
    // coordinates and has a name of 70 bytes, and one without a name whose 3 x 2 pixels at (7, 6)
    // reach beyond the 9 x 7 canvas.
    const std::vector<TestLayer> layers = {
        {WithAlpha(MakePicture(9, 7, 11), 3)},
        {WithAlpha(MakePicture(4, 3, 12), 5), 2, 3, "Eins", true, 50, 3},
        {WithAlpha(MakePicture(6, 5, 13, 2), 9), -2, -1, std::string(70, 'x'), false, 25, 12},
        {WithAlpha(MakePicture(3, 2, 14), 11), 7, 6, "", true, 100, 1},
    };
    for (bool packBits : {false, true}) {
        SCOPED_TRACE(packBits ? "PackBits" : "raw");
        GImageStatus status = 0xFF;
        const Bytes file = EncodeLayers(layers, packBits, status);
        ASSERT_EQ(status, ImgOk);
        const Layered d = DecodePsd(file);
        ASSERT_EQ(d.header, ImgOk);
        ASSERT_EQ(d.pixels, ImgOk);
        ASSERT_EQ(d.descs.size(), layers.size());
        // The background: canvas-sized at the origin, plain, its transparent pixels kept.
        EXPECT_EQ(d.layers[0], layers[0].picture);
        EXPECT_STREQ(d.descs[0].name.c_str(), "");
        struct Expected {
            const char* name;
            int visible;
            unsigned blendMode;
        };
        // What changes on the way: the mode 1 of the last layer comes back as 0, a missing name
        // becomes one with the record's number, and the null entry stands for the long name, of
        // which 63 bytes remain.
        const Expected expected[] = {{"", 1, 0}, {"Eins", 1, 3}, {nullptr, 0, 12}, {"Objekt 3", 1, 0}};
        for (std::size_t n = 1; n < layers.size(); ++n) {
            SCOPED_TRACE(n);
            const GLayerDesc& desc = d.descs[n];
            EXPECT_EQ(desc.x, layers[n].x);
            EXPECT_EQ(desc.y, layers[n].y);
            EXPECT_EQ(desc.visible, expected[n].visible);
            EXPECT_EQ(desc.transparency, layers[n].transparency);
            EXPECT_EQ(desc.blendMode, expected[n].blendMode);
            EXPECT_EQ(std::string(desc.name.c_str()), expected[n].name ? expected[n].name : std::string(63, 'x'));
            // Pixels outside the canvas come back too, since a record stores the layer's whole
            // rectangle. Only the merged image is clipped.
            EXPECT_EQ(d.layers[n], layers[n].picture);
        }
    }
}

TEST(PSDCodec, BlendModesAndTransparenciesRoundTrip)
{
    // 101 one-pixel layers: layer i has transparency i - 1 and blend mode (i - 1) mod 19.
    std::vector<TestLayer> layers = {{MakePicture(2, 2, 1)}};
    // All whole transparencies are passed through once, and modes 0 to 18 at least five times
    // each.
    for (int t = 0; t <= 100; ++t)
        layers.push_back({MakePicture(1, 1, 2), 0, 0, "L", true, t, static_cast<unsigned>(t % 19)});
    GImageStatus status = 0xFF;
    const Layered d = DecodePsd(EncodeLayers(layers, false, status));
    ASSERT_EQ(status, ImgOk);
    ASSERT_EQ(d.header, ImgOk);
    ASSERT_EQ(d.descs.size(), layers.size());
    // Modes the format has no key for are written as normal.
    const unsigned kept[19] = {0, 0, 0, 3, 0, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0, 0, 0};
    for (int t = 0; t <= 100; ++t) {
        SCOPED_TRACE(t);
        // 101 transparencies go into 256 opacity levels, so each must come back exact in spite of
        // rounding: 50 is stored as 127, from 127.5, and must be read as 50 again. The index is t
        // + 1 because description 0 is the background.
        EXPECT_EQ(d.descs[static_cast<std::size_t>(t) + 1].transparency, t);
        EXPECT_EQ(d.descs[static_cast<std::size_t>(t) + 1].blendMode, kept[t % 19]);
    }
}

// Checks the file through ParseWritten and fixed numbers, not through our reader, so an error made
// alike on both sides would still show.
TEST(PSDCodec, WrittenLayout)
{
    const std::vector<TestLayer> layers = {
        {MakePicture(4, 3, 21)},
        {WithAlpha(MakePicture(2, 2, 22), 13), 1, 1, "Eins", true, 50, 12},
        {WithAlpha(MakePicture(1, 1, 23), 13), 0, 0, "", false, 0, 1},
    };
    GImageStatus status = 0xFF;
    const Bytes file = EncodeLayers(layers, false, status, 300, 150);
    ASSERT_EQ(status, ImgOk);
    const WrittenFile w = ParseWritten(file);
    // Three channels because the background is opaque; a transparent one adds a fourth, as
    // MergedImageCarriesTheTransparency shows.
    EXPECT_EQ(w.channels, 3u);
    EXPECT_EQ(w.height, 3u);
    EXPECT_EQ(w.width, 4u);
    EXPECT_EQ(w.depth, 8u);
    EXPECT_EQ(w.mode, 3u);
    // One resolution block: 300 and 150 dpi as 16.16 fixed point, units 1.
    Bytes resolution;
    Append(resolution, std::string("8BIM"));
    PutBE16PSD(resolution, 1005);
    // An empty name: its length byte 0 and one padding byte.
    PutBE16PSD(resolution, 0);
    PutBE32PSD(resolution, 16);
    for (std::uint32_t dpi : {300u, 150u}) {
        PutBE32PSD(resolution, dpi << 16);
        PutBE16PSD(resolution, 1);
        PutBE16PSD(resolution, 1);
    }
    EXPECT_EQ(w.resources, resolution);
    // The layer section: lengths that match, the count, one record a description.
    EXPECT_EQ(w.infoLength, w.sectionLength - 4);
    EXPECT_EQ(w.count, 3);
    ASSERT_EQ(w.records.size(), 3u);
    const WrittenRecord& background = w.records[0];
    EXPECT_EQ((std::vector<std::int32_t>{background.top, background.left, background.bottom, background.right}),
              (std::vector<std::int32_t>{0, 0, 3, 4}));
    // Each plane takes 2 bytes of compression field and 4 x 3 samples, 14 in all. An opaque
    // background gets no transparency channel.
    EXPECT_EQ(background.channels, (std::vector<std::pair<std::int16_t, std::uint32_t>>{{0, 14}, {1, 14}, {2, 14}}));
    const WrittenRecord& eins = w.records[1];
    EXPECT_EQ((std::vector<std::int32_t>{eins.top, eins.left, eins.bottom, eins.right}), (std::vector<std::int32_t>{1, 1, 3, 3}));
    // 2 + 2 x 2 = 6 bytes a channel. This layer has transparent pixels, so channel -1 is there and
    // comes first.
    EXPECT_EQ(eins.channels, (std::vector<std::pair<std::int16_t, std::uint32_t>>{{-1, 6}, {0, 6}, {1, 6}, {2, 6}}));
    EXPECT_EQ(eins.key, "smud");
    // A transparency of 50 leaves 255 * 50 / 100 = 127.5, cut to 127.
    EXPECT_EQ(eins.opacity, 127u);
    EXPECT_EQ(eins.flags, 0u);
    // Name field: a length byte and the name padded so the two take a multiple of 4 bytes.
    EXPECT_EQ(eins.nameLength, 7u);
    EXPECT_EQ(eins.nameField, std::string("Eins\0\0\0", 7));
    // The other 9 bytes are the mask length, the ranges length and the name's length byte: 4 + 4 +
    // 1.
    EXPECT_EQ(eins.extraLength, 7u + 9u);
    const WrittenRecord& hidden = w.records[2];
    // Mode 1 has no key in the format and is stored as normal.
    EXPECT_EQ(hidden.key, "norm");
    EXPECT_EQ(hidden.opacity, 255u);
    EXPECT_EQ(hidden.flags, 2u);
    // The length byte and three zeros. The writer stores no substitute name; the numbered name
    // seen in the round trip is made when reading.
    EXPECT_EQ(hidden.nameLength, 3u);

    // Channel data in record order: the hidden layer's alpha channel comes last but three.
    BigEndian data(file, w.channelDataAt);
    // Skips the background's three channels of 14 bytes and the second layer's four of 6, 66
    // bytes, to reach the hidden layer's transparency channel.
    data.Skip(3 * 14 + 4 * 6);
    EXPECT_EQ(data.U16(), 0u);
    EXPECT_EQ(data.U8(), layers[2].picture.pixels[0] >> 24);
    // The merged image: raw planes of the background with the visible layer blended on; the
    // hidden one left out.
    EXPECT_EQ(data.At() + 9, w.mergedAt);
    BigEndian merged(file, w.mergedAt);
    EXPECT_EQ(merged.U16(), 0u);
    const Picture expected = Compose(layers);
    // Planes, not pixels: all of red, then all of green, then all of blue, each starting over at
    // the first pixel.
    for (int shift : {16, 8, 0}) {
        for (std::uint32_t v : expected.pixels)
            EXPECT_EQ(merged.U8(), (v >> shift) & 255u);
    }
    // Nothing may follow the blue plane, not even padding.
    EXPECT_EQ(merged.At(), file.size());

    // Without a resolution the resource section is empty; one layer has no layer section.
    const Bytes plain = EncodeLayers({{MakePicture(2, 2, 1)}}, false, status);
    ASSERT_EQ(status, ImgOk);
    const WrittenFile p = ParseWritten(plain);
    EXPECT_EQ(p.resourcesLength, 0u);
    EXPECT_EQ(p.sectionLength, 0u);
    // Header, three empty section lengths, the compression field and 2 x 2 pixels of 3 bytes: 52
    // bytes.
    EXPECT_EQ(plain.size(), 26u + 4 + 4 + 4 + 2 + 12);
}

// The packets are compared byte for byte. A head byte n up to 127 is followed by n + 1 literal
// bytes; one above 128 repeats the next byte 257 - n times, so 0xFF means twice and 0x81 means 128
// times.
TEST(PSDCodec, PackBitsPackets)
{
    // One-row pictures whose red plane is the row: the merged image's red row as written.
    struct Case {
        const char* what;
        Bytes row;
        Bytes packed;
    };
    Bytes counting(200);
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<std::uint8_t>(i);
    // 0x7F announces 128 literals and 0x47, 71 + 1, the remaining 72. No two neighbours in the
    // counting row are equal, so no repeat packet interrupts them.
    Bytes literals = {0x7F};
    literals.insert(literals.end(), counting.begin(), counting.begin() + 128);
    literals.push_back(0x47);
    literals.insert(literals.end(), counting.begin() + 128, counting.end());
    Bytes pairs, pairsPacked;
    for (int i = 0; i < 100; ++i) {
        // In each group the 1 needs a literal packet of 2 bytes and the pair a repeat packet of 2
        // bytes, so 300 bytes grow to 400.
        pairs.insert(pairs.end(), {1, 2, 2});
        pairsPacked.insert(pairsPacked.end(), {0x00, 1, 0xFF, 2});
    }
    const std::vector<Case> cases = {
        {"one byte", {5}, {0x00, 5}},
        {"single bytes before pairs: the longest packing, 4 bytes for 3", pairs, pairsPacked},
        {"two different", {5, 6}, {0x01, 5, 6}},
        {"two equal", {5, 5}, {0xFF, 5}},
        {"a literal stops before a pair", {5, 6, 6}, {0x00, 5, 0xFF, 6}},
        {"a literal takes a last byte", {5, 6, 5}, {0x02, 5, 6, 5}},
        {"128 equal", Bytes(128, 9), {0x81, 9}},
        {"129 equal", Bytes(129, 9), {0x81, 9, 0x00, 9}},
        {"130 equal", Bytes(130, 9), {0x81, 9, 0xFF, 9}},
        {"200 different: literals of 128 and 72", counting, literals},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Green and blue are 0, so the red row is the only one that varies, and it comes first
        // behind the length table.
        Picture p{static_cast<int>(c.row.size()), 1, {}};
        for (std::uint8_t v : c.row)
            p.pixels.push_back(Rgb(v, 0, 0));
        GImageStatus status = 0xFF;
        const Bytes file = EncodeLayers({{p}}, true, status);
        ASSERT_EQ(status, ImgOk);
        const WrittenFile w = ParseWritten(file);
        BigEndian merged(file, w.mergedAt);
        EXPECT_EQ(merged.U16(), 1u);
        // With one row, the table has three entries of 16 bits: red is checked here, and the 4
        // bytes skipped next are those of green and blue.
        EXPECT_EQ(merged.U16(), c.packed.size()); // red, then green and blue
        merged.Skip(4);
        const std::size_t at = merged.At();
        EXPECT_EQ(Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + c.packed.size())), c.packed);
        // Every packet decodes back.
        const Layered d = DecodePsd(file);
        ASSERT_EQ(d.pixels, ImgOk);
        EXPECT_EQ(d.layers[0], p);
    }
}

TEST(PSDCodec, WriterRefusalsAndNameCuts)
{
    GImageStatus status = 0xFF;
    // Without a layer there is no canvas size; the write is refused before the first byte.
    EXPECT_TRUE(EncodeLayers({}, false, status).empty());
    EXPECT_EQ(status, ImgLayerCount);

    GImageLoaderPSD codec;
    // One pixel backs all the descriptions below, also those that claim 70000 x 70000. The checks
    // must therefore refuse them before any pixel is read.
    std::uint32_t pixel = 0;
    const auto write = [&](std::vector<GLayerDesc> descs, bool packBits) {
        codec.GetSaveParams().SetInt("Compression", packBits ? 1 : 0);
        GImage image(nullptr);
        for (const GLayerDesc& d : descs)
            image.AddLayer(d);
        Bytes out(1024);
        GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
        GImageSource target;
        target.stream = &stream;
        const GImageStatus result = codec.Write(target, image);
        EXPECT_EQ(stream.Tell(), 0) << "nothing is written before the checks";
        return result;
    };
    GLayerDesc one;
    one.width = 1;
    one.height = 1;
    one.bitsPerPixel = 32;
    one.pixels = reinterpret_cast<std::uint8_t*>(&pixel);
    // Returns a changed copy; the valid description stays as it was for the next case.
    const auto with = [&](auto change) {
        GLayerDesc d = one;
        change(d);
        return d;
    };
    struct Case {
        const char* what;
        std::vector<GLayerDesc> descs;
        bool packBits;
        GImageStatus status;
    };
    // Behind the less obvious cases: 70000 x 70000 is 4.9 thousand million pixels. A layer at x =
    // INT32_MAX with width 1 would have a right edge that 32 bits cannot hold. A PackBits row can
    // grow by a third, so 65500 bytes may need about 87,333, more than the 65,535 a 16-bit row
    // length can express.
    const std::vector<Case> cases = {
        {"background of 24 bits", {with([](GLayerDesc& d) { d.bitsPerPixel = 24; })}, false, ImgNot32Bit},
        {"a layer of 24 bits", {one, with([](GLayerDesc& d) { d.bitsPerPixel = 24; })}, false, ImgNot32Bit},
        {"a layer without pixels", {one, with([](GLayerDesc& d) { d.pixels = nullptr; })}, false, ImgNoPixelMemory},
        {"over the size cap", {with([](GLayerDesc& d) { d.width = d.height = 70000; })}, false, ImgNoMemory},
        {"a layer reaching past the largest coordinate", {one, with([](GLayerDesc& d) { d.x = INT32_MAX; })}, false,
         ImgInvalidHeader},
        {"PackBits rows too long for their table",
         {with([](GLayerDesc& d) { d.width = 65500; })}, true, ImgInvalidHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(write(c.descs, c.packBits), c.status);
    }

    // A stream that fills up, raw and PackBits, flat and layered.
    const std::vector<TestLayer> layers = {{MakePicture(20, 20, 1)}, {MakePicture(5, 5, 2), 1, 1, "x"}};
    for (bool packBits : {false, true}) {
        // Even the flat raw file needs 40 + 1200 = 1240 bytes, so each capacity is too small. The
        // smallest ends inside the 26-byte header, the largest only in the last plane.
        for (std::size_t capacity : {10u, 100u, 600u, 1200u}) {
            EncodeLayers(layers, packBits, status, 0, 0, capacity);
            EXPECT_EQ(status, ImgReadWriteError) << capacity << " " << packBits;
            EncodeLayers({layers[0]}, packBits, status, 0, 0, capacity);
            EXPECT_EQ(status, ImgReadWriteError) << capacity << " " << packBits;
        }
    }

    // Names longer than the length byte allows are cut at 252 bytes, between characters;
    // transparencies outside 0..100 are clamped before the opacity is computed.
    std::string umlauts;
    while (umlauts.size() < 300)
        umlauts += "\xC3\xA4"; // two bytes a character
    // The first name has one single byte and then pairs, so its odd length falls in step with no
    // even limit: 252 would split a character and 251 = 1 + 125 * 2 is kept. The second name has
    // single bytes and uses the limit in full.
    const Bytes file = EncodeLayers({{MakePicture(1, 1, 1)},
                                     {MakePicture(1, 1, 2), 0, 0, "a" + umlauts, true, 150},
                                     {MakePicture(1, 1, 3), 0, 0, std::string(300, 'z'), true, -20}},
                                    false, status);
    ASSERT_EQ(status, ImgOk);
    const WrittenFile w = ParseWritten(file);
    ASSERT_EQ(w.records.size(), 3u);
    // 251 bytes and the length byte make 252, a multiple of 4, so no padding is added.
    EXPECT_EQ(w.records[1].nameLength, 251u);
    EXPECT_EQ(w.records[1].nameField, "a" + umlauts.substr(0, 250));
    EXPECT_EQ(w.records[1].opacity, 0u);
    // 252 bytes, the length byte and 3 zeros make 256. The length byte then holds 255, its largest
    // value, which is where the limit of 252 comes from.
    EXPECT_EQ(w.records[2].nameField, std::string(252, 'z') + std::string(3, '\0'));
    EXPECT_EQ(w.records[2].opacity, 255u);
    const Layered d = DecodePsd(file);
    ASSERT_EQ(d.header, ImgOk);
    // Reading cuts again, to 63 bytes: the a and 31 characters of two bytes fit exactly.
    EXPECT_EQ(std::string(d.descs[1].name.c_str()), "a" + umlauts.substr(0, 62));
    EXPECT_EQ(d.descs[1].transparency, 100);
    EXPECT_EQ(d.descs[2].transparency, 0);
}

TEST(PSDCodec, OurFilesReadByImageMagick)
{
    PNMORACLE_REQUIRE(kConvertPSD);
    PNMORACLE_REQUIRE(kIdentify);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // The third layer is hidden and must be absent from the merged image yet present as a layer.
    // The last one reaches over the lower right corner, so the merged image shows only part of it.
    const std::vector<TestLayer> layers = {
        {MakePicture(40, 30, 31)},
        {WithAlpha(MakePicture(10, 10, 32), 3), 5, 5, "Eins", true, 0, 0},
        {WithAlpha(MakePicture(8, 6, 33), 5), 20, 12, "Zwei", false, 0, 0},
        {MakePicture(6, 4, 34), 36, 27, "Drei", true, 0, 3},
    };
    // ImageMagick's pictures of a file as raw RGBA: the merged image first, then the layers.
    const auto rgba = [&](const std::string& file, std::size_t index, int width, int height) {
        const std::string out = dir.File("im.rgba");
        // The number in brackets is ImageMagick's choice of a picture in the file: 0 is the merged
        // image, so our layer n is found at n + 1.
        EXPECT_EQ(RunTool({kConvertPSD, file + "[" + std::to_string(index) + "]", "-depth", "8", "rgba:" + out}), 0);
        const Bytes b = ReadHostFile(out);
        Picture p{width, height, {}};
        // Raw output has no header, so the size comes from the caller. If the tool gave too few
        // bytes, the picture holds too few pixels and the comparison fails.
        for (std::size_t i = 0; i + 3 < b.size(); i += 4)
            p.pixels.push_back(Rgb(b[i], b[i + 1], b[i + 2], b[i + 3]));
        return p;
    };
    for (bool packBits : {false, true}) {
        SCOPED_TRACE(packBits ? "PackBits" : "raw");
        GImageStatus status = 0xFF;
        const std::string name = dir.File("ours.psd");
        WriteHostFile(name, EncodeLayers(layers, packBits, status));
        ASSERT_EQ(status, ImgOk);
        const std::string geometry = dir.File("geometry.txt");
        // The doubled backslash hands identify a backslash and an n, which it turns into a line
        // break itself, giving one line for each picture.
        ASSERT_EQ(RunTool({kIdentify, "-format", "%w %h %X %Y\\n", name}, "", geometry), 0);
        const Bytes text = ReadHostFile(geometry);
        std::istringstream lines(std::string(text.begin(), text.end()));
        std::vector<std::string> seen;
        for (std::string line; std::getline(lines, line);)
            seen.push_back(line);
        // Five lines for four layers, as the merged image comes first with the size of the canvas.
        EXPECT_EQ(seen, (std::vector<std::string>{"40 30 +0 +0", "40 30 +0 +0", "10 10 +5 +5", "8 6 +20 +12", "6 4 +36 +27"}));
        EXPECT_EQ(rgba(name, 0, 40, 30), Compose(layers));
        EXPECT_EQ(rgba(name, 1, 40, 30), Opaque(layers[0].picture));
        // Alpha is compared as well. The layers' own pixels must be stored unblended, whatever
        // their mode or visibility.
        for (std::size_t n = 1; n < layers.size(); ++n)
            EXPECT_EQ(rgba(name, n + 1, layers[n].picture.width, layers[n].picture.height), layers[n].picture) << n;
    }
    // A lone layer with transparent pixels is read back with its transparency.
    const Picture lone = WithAlpha(MakePicture(12, 9, 35), 13);
    GImageStatus status = 0xFF;
    const std::string name = dir.File("lone.psd");
    WriteHostFile(name, EncodeLayers({{lone}}, true, status));
    ASSERT_EQ(status, ImgOk);
    // Index 1 exists only because the transparent pixels gave this single layer a record of its
    // own.
    EXPECT_EQ(rgba(name, 1, 12, 9), lone);
}

// A picture with transparency writes it into the merged image as a fourth channel, marked by a
// negative layer count, so other readers show the merged image transparent where the picture is.
// Its colours are stored over white, as those readers expect them.
TEST(PSDCodec, MergedImageCarriesTheTransparency)
{
    struct Case {
        const char* what;
        std::vector<TestLayer> layers;
    };
    // The upper layer of 3 x 2 at (2, 1) lies wholly inside the 7 x 5 canvas. The blending loop
    // below relies on that, as it has no clipping.
    const std::vector<Case> cases = {
        {"a lone transparent layer", {{WithAlpha(MakePicture(7, 5, 51), 9)}}},
        {"a layer over a transparent background",
         {{WithAlpha(MakePicture(7, 5, 52), 5)}, {WithAlpha(MakePicture(3, 2, 53), 11), 2, 1, "Eins", true, 20, 0}}},
    };
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    for (const Case& c : cases) {
        for (bool packBits : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (packBits ? ", PackBits" : ", raw"));
            GImageStatus status = 0xFF;
            const Bytes file = EncodeLayers(c.layers, packBits, status);
            ASSERT_EQ(status, ImgOk);
            const WrittenFile w = ParseWritten(file);
            EXPECT_EQ(w.channels, 4u);
            // Only the sign carries the mark; the size is still the number of records.
            EXPECT_EQ(w.count, -static_cast<int>(c.layers.size()));
            // The composite with its alpha, as the program shows the picture.
            Picture expected = c.layers[0].picture;
            // The same walk as in Compose, but with BlendPixel, which works out the alpha of the
            // result too; here the merged image keeps it.
            for (std::size_t n = 1; n < c.layers.size(); ++n) {
                const TestLayer& l = c.layers[n];
                for (int y = 0; y < l.picture.height; ++y)
                    for (int x = 0; x < l.picture.width; ++x) {
                        std::uint32_t& under = expected.pixels[static_cast<std::size_t>(l.y + y) * expected.width + l.x + x];
                        under = BlendPixel(under, l.picture.At(x, y), static_cast<unsigned char>(l.blendMode), l.transparency);
                    }
            }
            // Raw planes can be compared sample by sample. The PackBits file is checked through
            // the two readers further down.
            if (!packBits) {
                BigEndian merged(file, w.mergedAt);
                EXPECT_EQ(merged.U16(), 0u);
                const auto overWhite = [](std::uint32_t v, int shift) {
                    const std::uint32_t a = v >> 24;
                    // Mixes colour and white by alpha; the 127 rounds to the nearest value. Colour
                    // 100 at alpha 51 gives (5100 + 52020 + 127) / 255 = 224. Alpha 0 gives pure
                    // white and alpha 255 the colour unchanged.
                    return ((v >> shift & 255u) * a + 255u * (255u - a) + 127u) / 255u;
                };
                for (int shift : {16, 8, 0})
                    for (std::uint32_t v : expected.pixels)
                        EXPECT_EQ(merged.U8(), overWhite(v, shift));
                for (std::uint32_t v : expected.pixels)
                    EXPECT_EQ(merged.U8(), v >> 24);
                EXPECT_EQ(merged.At(), file.size());
            }
            // Our own reader still reads the layers, transparency and all.
            const Layered d = DecodePsd(file);
            ASSERT_EQ(d.pixels, ImgOk);
            ASSERT_EQ(d.layers.size(), c.layers.size());
            EXPECT_EQ(d.layers[0], c.layers[0].picture);
            // Without ImageMagick only the comparison that follows is left out; the checks of the
            // written bytes and of our reader have already run for this case.
            if (!lwtest::OutsidePresent(HaveTool(kConvertPSD), kConvertPSD))
                continue;
            // ImageMagick's merged image: the alpha exactly, the colour within what storing it over
            // white keeps (more where the pixel is nearly transparent).
            const std::string name = dir.File("alpha.psd");
            WriteHostFile(name, file);
            const std::string out = dir.File("merged.rgba");
            ASSERT_EQ(RunTool({kConvertPSD, name + "[0]", "-depth", "8", "rgba:" + out}), 0);
            const Bytes seen = ReadHostFile(out);
            ASSERT_EQ(seen.size(), expected.pixels.size() * 4);
            int wrong = 0;
            for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
                const std::uint32_t v = expected.pixels[i];
                const int a = static_cast<int>(v >> 24);
                wrong += seen[4 * i + 3] != a;
                // Storing over white shrinks the colour's range to a / 255, and undoing it
                // enlarges the rounding error by 255 / a. At alpha 51 the limit is 1 + 5 = 6, at
                // 255 it is 2. At alpha 0 the colour is lost, so any value passes.
                const int tolerance = a == 0 ? 255 : 1 + 255 / a;
                for (int k = 0; k < 3; ++k)
                    wrong += std::abs(static_cast<int>(seen[4 * i + static_cast<std::size_t>(k)])
                                      - static_cast<int>(v >> (16 - 8 * k) & 255u)) > tolerance;
            }
            // Deviations are counted and reported once, instead of one message for every sample.
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(PSDCodec, ReadsImageMagickFiles)
{
    PNMORACLE_REQUIRE(kConvertPSD);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const Picture background = MakePicture(40, 30, 41);
    const Picture first = MakePicture(10, 10, 42);
    const Picture second = MakePicture(8, 6, 43);
    const std::string bg = dir.File("bg.ppm"), l1 = dir.File("l1.ppm"), l2 = dir.File("l2.ppm");
    WriteHostFile(bg, MakePpm(background));
    WriteHostFile(l1, MakePpm(first));
    WriteHostFile(l2, MakePpm(second));

    // Flat files, raw and run-length.
    for (const char* compression : {"None", "RLE"}) {
        SCOPED_TRACE(compression);
        const std::string out = dir.File("flat.psd");
        // RLE is ImageMagick's name for the PackBits form.
        ASSERT_EQ(RunTool({kConvertPSD, bg, "-depth", "8", "-compress", compression, out}), 0);
        const Layered d = DecodePsd(ReadHostFile(out));
        ASSERT_EQ(d.header, ImgOk);
        ASSERT_EQ(d.pixels, ImgOk);
        ASSERT_EQ(d.layers.size(), 1u);
        EXPECT_EQ(d.layers[0], background);
    }

    // Layered: the first picture is the merged image, the others the layers. The bottom layer
    // lies inside the canvas, so a transparent canvas comes first.
    for (const char* compression : {"None", "RLE"}) {
        SCOPED_TRACE(compression);
        const std::string out = dir.File("layers.psd");
        // The first picture becomes the merged image. Each group in brackets becomes a layer, and
        // its -repage offset turns into the layer's position.
        ASSERT_EQ(RunTool({kConvertPSD, bg, "(", l1, "-repage", "+5+5", ")", "(", l2, "-repage", "+20+12", ")", "-depth", "8",
                           "-type", "TrueColor", "-compress", compression, out}),
                  0);
        const Layered d = DecodePsd(ReadHostFile(out));
        ASSERT_EQ(d.header, ImgOk);
        ASSERT_EQ(d.pixels, ImgOk);
        ASSERT_EQ(d.descs.size(), 3u);
        EXPECT_EQ(d.descs[0].width, 40u);
        EXPECT_EQ(d.descs[0].height, 30u);
        // Fully zero, alpha included: the canvas put in front is transparent and takes nothing
        // from the merged image.
        EXPECT_EQ(d.layers[0].pixels, std::vector<std::uint32_t>(40 * 30, 0u));
        EXPECT_EQ(d.descs[1].x, 5);
        EXPECT_EQ(d.descs[1].y, 5);
        EXPECT_EQ(d.layers[1], first);
        EXPECT_EQ(d.descs[2].x, 20);
        EXPECT_EQ(d.descs[2].y, 12);
        EXPECT_EQ(d.layers[2], second);
        // The reduced copy comes from the merged image.
        GImageLoaderPSD codec;
        Picture thumb;
        // The box equals the canvas, so nothing is scaled. The background picture is not among the
        // layers, so it can have come only from the merged image.
        ASSERT_EQ(ReducedCopy(codec, ReadHostFile(out), 40, 30, thumb), ImgOk);
        EXPECT_EQ(thumb, background);
    }
}

// The layered file ImageMagick writes with ZIP channels (its default) reads as the run-length one
// does, pixel for pixel, transparent layer included.
TEST(PSDCodec, ZipChannelsReadAsTheRunLengthOnes)
{
    PNMORACLE_REQUIRE(kConvertPSD);
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string bg = dir.File("bg.ppm"), l1 = dir.File("l1.ppm");
    // The width of 300 needs several PackBits packets a row, and the picture gives 60,000 samples
    // a channel to unpack.
    WriteHostFile(bg, MakePpm(MakePicture(300, 200, 51)));
    WriteHostFile(l1, MakePpm(MakePicture(120, 90, 52)));
    std::vector<Layered> read;
    for (const char* compression : {"RLE", "Zip"}) {
        SCOPED_TRACE(compression);
        const std::string out = dir.File(std::string(compression) + ".psd");
        // The background is passed twice: once as the merged image and once as a bottom layer that
        // fills the canvas. That is why two layers are expected and no transparent canvas before
        // them. The channel options set the upper layer's alpha alone.
        ASSERT_EQ(RunTool({kConvertPSD, bg, bg, "(", l1, "-repage", "+30+40", "-alpha", "set", "-channel", "A", "-evaluate",
                           "set", "60%", "+channel", ")", "-depth", "8", "-compress", compression, out}),
                  0);
        read.push_back(DecodePsd(ReadHostFile(out)));
        ASSERT_EQ(read.back().header, ImgOk);
        ASSERT_EQ(read.back().pixels, ImgOk);
        // Fatal, because both entries of read and their second layers are used after the loop.
        ASSERT_EQ(read.back().layers.size(), 2u);
    }
    EXPECT_EQ(read[1].layers[0], read[0].layers[0]);
    EXPECT_EQ(read[1].layers[1], read[0].layers[1]);
    EXPECT_EQ(read[1].descs[1].x, 30);
    EXPECT_EQ(read[1].descs[1].y, 40);
    // The two readings could agree and both be wrong, so one is also held against the source.
    // MakePicture gives the same picture for the same arguments.
    EXPECT_EQ(read[1].layers[0], MakePicture(300, 200, 51));
    // The layer's alpha came through: 60 % of 255.
    EXPECT_NEAR(static_cast<int>(read[1].layers[1].pixels[0] >> 24), 153, 1);
}

TEST(PSDCodec, ColourModesOfTheMergedImage)
{
    Bytes palette(768);
    // The palette is stored in planes: 256 reds, then 256 greens, then 256 blues. Index 3 gives
    // (3, 252, 1) and index 200 gives (200, 55, 100), values that differ enough to expose
    // interleaved reading.
    for (unsigned i = 0; i < 256; ++i) {
        palette[i] = static_cast<std::uint8_t>(i);
        palette[256 + i] = static_cast<std::uint8_t>(255 - i);
        palette[512 + i] = static_cast<std::uint8_t>(i / 2);
    }
    struct Case {
        const char* what;
        PsdSpec spec;
        std::vector<std::uint32_t> expected;
        std::uint16_t colorMode;
    };
    // Starts from a picture of 2 x 1, so most cases need just two samples a plane.
    const auto spec = [](auto change) {
        PsdSpec s;
        s.width = 2;
        s.height = 1;
        change(s);
        return s;
    };
    const std::vector<Case> cases = {
        {"RGB planes", spec([](PsdSpec& s) { s.merged = {1, 2, 3, 4, 5, 6}; }), {Rgb(1, 3, 5), Rgb(2, 4, 6)}, 24},
        {"RGB with a fourth plane, which is not read", spec([](PsdSpec& s) { s.channels = 4; s.merged = {1, 2, 3, 4, 5, 6, 7, 8}; }),
         {Rgb(1, 3, 5), Rgb(2, 4, 6)}, 24},
        {"RGB PackBits behind a table of every channel",
         spec([](PsdSpec& s) {
             s.channels = 4;
             s.compression = 1;
             // The first 8 bytes are the row lengths of four channels; taking only three would
             // start the rows 2 bytes early. Green's packet takes 3 bytes although its table entry
             // says 2, so the expected picture requires the full read to follow the packets and
             // not the recorded lengths.
             s.merged = {0, 2, 0, 2, 0, 2, 0, 2, 0xFF, 7, 0x01, 8, 9, 0xFF, 1, 0xFF, 0};
         }),
         {Rgb(7, 8, 1), Rgb(7, 9, 1)}, 24},
        {"grey", spec([](PsdSpec& s) { s.mode = 1; s.channels = 1; s.merged = {0, 200}; }), {Rgb(0, 0, 0), Rgb(200, 200, 200)}, 208},
        {"duotone reads as grey", spec([](PsdSpec& s) { s.mode = 8; s.channels = 1; s.colourData = Bytes(20, 1); s.merged = {9, 10}; }),
         {Rgb(9, 9, 9), Rgb(10, 10, 10)}, 108},
        {"indexed through its palette", spec([&](PsdSpec& s) { s.mode = 2; s.channels = 1; s.colourData = palette; s.merged = {3, 200}; }),
         {Rgb(3, 252, 1), Rgb(200, 55, 100)}, 108},
        {"indexed without a 768-byte palette: grey levels",
         spec([](PsdSpec& s) { s.mode = 2; s.channels = 1; s.colourData = Bytes(12, 7); s.merged = {3, 200}; }),
         {Rgb(3, 3, 3), Rgb(200, 200, 200)}, 108},
        {"bitmap: a set bit is black", spec([](PsdSpec& s) { s.mode = 0; s.depth = 1; s.channels = 1; s.width = 9; s.merged = {0x80, 0x00}; }),
         {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 255, 255),
          Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 255, 255)},
         101},
        {"bitmap ignores layer records", spec([](PsdSpec& s) {
             s.mode = 0;
             s.depth = 1;
             s.channels = 1;
             s.layered = true;
             s.records = {PsdRecord{}};
             // 0x40 has only the second bit from the left set, so column 0 is white and column 1
             // black.
             s.merged = {0x40};
         }),
         {Rgb(255, 255, 255), Rgb(0, 0, 0)}, 101},
        {"a section without layer information", spec([](PsdSpec& s) {
             s.layered = true;
             s.infoLength = 0;
             // An empty global mask length and four more bytes. The reader must get past them by
             // the section's length to find the merged image.
             s.afterInfo = {0, 0, 0, 0, 1, 2, 3, 4};
             s.merged = {1, 2, 3, 4, 5, 6};
         }),
         {Rgb(1, 3, 5), Rgb(2, 4, 6)}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Layered d = DecodePsd(MakePsd(c.spec));
        ASSERT_EQ(d.header, ImgOk);
        ASSERT_EQ(d.pixels, ImgOk);
        EXPECT_EQ(d.colorMode, c.colorMode);
        ASSERT_EQ(d.layers.size(), 1u);
        // Pixels are compared in order; a wrong row width would also change their number.
        EXPECT_EQ(d.layers[0].pixels, c.expected);
    }
}

TEST(PSDCodec, Resolution)
{
    struct Case {
        const char* what;
        Bytes resources;
        std::uint32_t xDpi, yDpi;
    };
    Bytes other;
    Append(other, std::string("8BIM"));
    PutBE16PSD(other, 1036);
    PutBE16PSD(other, 0);
    // The size is stored as 3 while the data takes 4 bytes, the last being padding to an even
    // length. A walk that advanced by 3 would miss the next signature.
    PutBE32PSD(other, 3);
    other.insert(other.end(), {1, 2, 3, 0});
    Bytes foreign = ResolutionBlock(1, 1);
    foreign[0] = 'X';
    Bytes overlong = ResolutionBlock(72, 72);
    // Bytes 8 to 11 are the block's size. Putting 40 into the second makes it 40 * 65536 + 16 =
    // 2,621,456, far beyond the section.
    overlong[9] = 40;
    const std::vector<Case> cases = {
        {"none", {}, 0, 0},
        {"resolution block", ResolutionBlock(300, 200), 300, 200},
        {"after another block with an odd size", [&] { Bytes b = other; Append(b, ResolutionBlock(96, 72, 3)); return b; }(), 96, 72},
        {"a block of another signature ends the walk", [&] { Bytes b = foreign; Append(b, ResolutionBlock(96, 72)); return b; }(), 0, 0},
        {"a block that does not fit the section ends the walk", overlong, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PsdSpec s;
        s.resources = c.resources;
        // One pixel, so a single sample for each of the three planes.
        s.merged = {1, 2, 3};
        const Layered d = DecodePsd(MakePsd(s));
        ASSERT_EQ(d.header, ImgOk);
        ASSERT_EQ(d.pixels, ImgOk);
        EXPECT_EQ(d.xDpi, c.xDpi);
        EXPECT_EQ(d.yDpi, c.yDpi);
    }
}

TEST(PSDCodec, LayerRecords)
{
    // A 3 x 2 canvas; records of one pixel each unless said otherwise.
    const auto rgb = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return std::vector<PsdChannel>{{0, RawChannel({r})}, {1, RawChannel({g})}, {2, RawChannel({b})}};
    };
    PsdRecord canvas;
    canvas.bottom = 2;
    canvas.right = 3;
    canvas.name = "ignored";
    canvas.flags = 1; // transparency protected, shown
    // Opacity 0 would make an ordinary layer vanish; here it proves that the values of a record
    // used as canvas are not applied.
    canvas.opacity = 0;
    canvas.channels = {{0, RawChannel({1, 2, 3, 4, 5, 6})}, {1, RawChannel(Bytes(6, 7))}, {2, RawChannel(Bytes(6, 8))}};
    PsdRecord empty;
    // Zero rows but a width of 1. Its two channels still take 2 bytes each for their compression
    // fields, and the reader has to step over them to find the next record's data.
    empty.bottom = 0;
    empty.channels = {{0, RawChannel({})}, {-1, RawChannel({})}};
    PsdRecord named;
    named.top = 1;
    named.left = 2;
    named.bottom = 2;
    named.right = 3;
    named.name = std::string(70, 'n');
    named.key = "smud";
    // 128 leaves (255 - 128) * 100 / 255 = 49.8, read as 50. The writer's 127 gives 50.2 and also
    // reads as 50.
    named.opacity = 128;
    named.flags = 2;
    named.channels = rgb(9, 9, 9);
    named.channels.push_back({-1, RawChannel({77})});
    PsdRecord unnamed;
    // A key the reader does not know; the layer must come back with the normal mode and not be
    // refused.
    unnamed.key = "what";
    unnamed.channels = rgb(4, 5, 6);
    PsdSpec s;
    s.width = 3;
    s.height = 2;
    s.layered = true;
    s.records = {canvas, empty, named, unnamed};
    s.count = -4; // a negative count: the merged image's alpha is meaningful; its size is the count
    // 3 x 2 pixels in three planes. All zero, so no expected layer pixel can stem from here.
    s.merged = Bytes(18, 0);
    const Layered d = DecodePsd(MakePsd(s));
    ASSERT_EQ(d.header, ImgOk);
    ASSERT_EQ(d.pixels, ImgOk);
    ASSERT_EQ(d.descs.size(), 3u);
    // Record 0 covers the canvas and is shown: it gives a plain canvas description (its name,
    // flags and opacity are not taken), with alpha 255 for want of a transparency channel.
    EXPECT_EQ(d.descs[0].width, 3u);
    EXPECT_STREQ(d.descs[0].name.c_str(), "");
    EXPECT_EQ(d.descs[0].visible, 1);
    EXPECT_EQ(d.descs[0].transparency, 0);
    EXPECT_EQ(d.layers[0].pixels, (std::vector<std::uint32_t>{Rgb(1, 7, 8), Rgb(2, 7, 8), Rgb(3, 7, 8), Rgb(4, 7, 8),
                                                              Rgb(5, 7, 8), Rgb(6, 7, 8)}));
    // The empty record takes no description; the next ones keep their record numbers.
    const GLayerDesc& n = d.descs[1];
    EXPECT_EQ(std::string(n.name.c_str()), std::string(63, 'n'));
    EXPECT_EQ(n.x, 2);
    EXPECT_EQ(n.y, 1);
    EXPECT_EQ(n.visible, 0);
    EXPECT_EQ(n.transparency, 50);
    EXPECT_EQ(n.blendMode, 12u);
    EXPECT_EQ(d.layers[1].pixels, (std::vector<std::uint32_t>{Rgb(9, 9, 9, 77)}));
    // The number is the record's, 3, while the description's index is 2, because the empty record
    // took none.
    EXPECT_STREQ(d.descs[2].name.c_str(), "Objekt 3");
    EXPECT_EQ(d.descs[2].blendMode, 0u);
    EXPECT_EQ(d.layers[2].pixels, (std::vector<std::uint32_t>{Rgb(4, 5, 6)}));
}

TEST(PSDCodec, Channels)
{
    struct Case {
        const char* what;
        std::uint16_t mode;
        std::vector<PsdChannel> channels;
        std::vector<std::uint32_t> expected; // a 2 x 2 layer
    };
    // Missing data costs whole rows: where a raw channel has 3 samples for two rows of 2, the
    // second row is 0 and not 3, 0. The cut of 7 bytes takes the zlib stream's 4-byte checksum and
    // 3 bytes of packed data, so the last row is lost. Where no channel -1 is given, the alpha
    // expected is 255.
    const std::vector<Case> cases = {
        {"any order, alpha first or last", 3,
         {{2, RawChannel({1, 2, 3, 4})}, {-1, RawChannel({5, 6, 7, 8})}, {0, RawChannel({9, 9, 9, 9})}, {1, RawChannel({0, 0, 0, 0})}},
         {Rgb(9, 0, 1, 5), Rgb(9, 0, 2, 6), Rgb(9, 0, 3, 7), Rgb(9, 0, 4, 8)}},
        {"user mask, spot and unknown channels are passed over", 3,
         {{-2, RawChannel({50})}, {0, RawChannel({1, 2, 3, 4})}, {3, RawChannel({60, 60, 60, 60})}, {1, RawChannel({5, 5, 5, 5})},
          {-3, RawChannel({70, 70})}, {2, RawChannel({6, 6, 6, 6})}},
         {Rgb(1, 5, 6), Rgb(2, 5, 6), Rgb(3, 5, 6), Rgb(4, 5, 6)}},
        {"PackBits channels", 3,
         {{0, PackedChannel({{0xFF, 1}, {0x01, 2, 3}})}, {1, PackedChannel({{0xFF, 4}, {0xFF, 4}})}, {2, RawChannel({7, 7, 7, 7})}},
         {Rgb(1, 4, 7), Rgb(1, 4, 7), Rgb(2, 4, 7), Rgb(3, 4, 7)}},
        {"a PackBits literal longer than the rest of its row ends the row, the rest 0", 3,
         {{1, RawChannel({9, 9, 9, 9})}, {0, PackedChannel({{0x00, 7, 0x05}, {0xFF, 8}})}, {2, RawChannel({6, 6, 6, 6})}},
         {Rgb(7, 9, 6), Rgb(0, 9, 6), Rgb(8, 9, 6), Rgb(8, 9, 6)}},
        // A channel whose rows need fewer or more bytes than it has does not shift the next one.
        {"a channel longer than its rows", 3,
         {{0, RawChannel({1, 2, 3, 4, 99, 99})}, {1, RawChannel({5, 5, 5, 5})}, {2, RawChannel({6, 6, 6, 6})}},
         {Rgb(1, 5, 6), Rgb(2, 5, 6), Rgb(3, 5, 6), Rgb(4, 5, 6)}},
        {"a channel shorter than its rows", 3,
         {{0, RawChannel({1, 2, 3})}, {1, PackedChannel({{0xFF, 5}, {}})}, {2, RawChannel({6, 6, 6, 6})}},
         {Rgb(1, 5, 6), Rgb(2, 5, 6), Rgb(0, 0, 6), Rgb(0, 0, 6)}},
        {"a channel with no data at all", 3,
         {{0, Bytes{}}, {1, RawChannel({5, 5, 5, 5})}, {2, RawChannel({6, 6, 6, 6})}},
         {Rgb(0, 5, 6), Rgb(0, 5, 6), Rgb(0, 5, 6), Rgb(0, 5, 6)}},
        {"ZIP channels", 3,
         {{0, ZipChannel({{1, 2}, {3, 4}}, false)}, {1, ZipChannel({{200, 100}, {0, 255}}, false)}, {2, RawChannel({7, 7, 7, 7})}},
         {Rgb(1, 200, 7), Rgb(2, 100, 7), Rgb(3, 0, 7), Rgb(4, 255, 7)}},
        {"ZIP with prediction: each row's samples are added up from its first, modulo 256", 3,
         {{0, ZipChannel({{10, 250}, {255, 3}}, true)}, {1, ZipChannel({{1, 1}, {2, 2}}, true)}, {2, RawChannel({7, 7, 7, 7})}},
         {Rgb(10, 1, 7), Rgb(250, 1, 7), Rgb(255, 2, 7), Rgb(3, 2, 7)}},
        // Rows the stream gave whole are kept; the next channel starts at its own place.
        {"a ZIP stream cut off in its last row", 3,
         {{0, ZipChannel({{1, 2}, {3, 4}}, false, 7)}, {1, ZipChannel({{5, 5}, {5, 5}}, true)}, {2, RawChannel({6, 6, 6, 6})}},
         {Rgb(1, 5, 6), Rgb(2, 5, 6), Rgb(0, 5, 6), Rgb(0, 5, 6)}},
        {"a ZIP stream with fewer samples than the rows", 3,
         {{0, ZipChannel({{1, 2}, {3}}, false)}, {1, RawChannel({5, 5, 5, 5})}, {2, RawChannel({6, 6, 6, 6})}},
         {Rgb(1, 5, 6), Rgb(2, 5, 6), Rgb(0, 5, 6), Rgb(0, 5, 6)}},
        {"a damaged ZIP stream", 3,
         {{0, Bytes{0, 2, 0x78, 0x9C, 0xFF, 0xFF, 0xFF}}, {1, RawChannel({5, 5, 5, 5})}, {2, RawChannel({6, 6, 6, 6})}},
         {Rgb(0, 5, 6), Rgb(0, 5, 6), Rgb(0, 5, 6), Rgb(0, 5, 6)}},
        {"grey: channel 0 through the grey levels, further channels passed over", 1,
         {{0, RawChannel({1, 2, 3, 4})}, {1, RawChannel({9, 9, 9, 9})}, {-1, RawChannel({10, 20, 30, 40})}},
         {Rgb(1, 1, 1, 10), Rgb(2, 2, 2, 20), Rgb(3, 3, 3, 30), Rgb(4, 4, 4, 40)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PsdRecord record;
        record.bottom = 2;
        record.right = 2;
        record.channels = c.channels;
        PsdSpec s;
        s.mode = c.mode;
        // The channel number in the header describes the merged image; the record has its own,
        // which may be larger, as in the grey case.
        s.channels = c.mode == 3 ? 3 : 1;
        s.width = 2;
        s.height = 2;
        s.layered = true;
        s.records = {record};
        s.merged = Bytes(12, 0);
        const Layered d = DecodePsd(MakePsd(s));
        ASSERT_EQ(d.header, ImgOk);
        ASSERT_EQ(d.pixels, ImgOk);
        // The record covers the canvas and is shown, so it is the canvas description itself and no
        // transparent one is added.
        ASSERT_EQ(d.layers.size(), 1u);
        EXPECT_EQ(d.layers[0].pixels, c.expected);
    }
}

TEST(PSDCodec, CanvasOfLayersThatDoNotStartWithIt)
{
    PsdRecord small;
    small.top = 1;
    small.left = 1;
    // The rectangle runs from (1, 1) to (3, 2), exclusive: two pixels in one row.
    small.bottom = 2;
    small.right = 3;
    small.channels = {{0, RawChannel({1, 2})}, {1, RawChannel({3, 4})}, {2, RawChannel({5, 6})}};
    PsdRecord empty;
    empty.bottom = 0;
    PsdRecord whole;
    whole.bottom = 2;
    whole.right = 3;
    whole.name = "whole";
    whole.channels = {{0, RawChannel(Bytes(6, 1))}, {1, RawChannel(Bytes(6, 2))}, {2, RawChannel(Bytes(6, 3))}};
    // A hidden bottom layer stays hidden: the canvas, always shown, cannot be it.
    PsdRecord hidden = whole;
    hidden.name = "hidden";
    hidden.flags = 2;
    struct Case {
        const char* what;
        std::vector<PsdRecord> records;
        std::vector<std::string> names; // the descriptions' names, "" for a canvas
        bool transparentCanvas;
    };
    // Numbers in the names are record indexes: small is record 0 in the first case and record 2 in
    // the third. A layer that covers the canvas but is not record 0 can serve as the bottom
    // description too, yet keeps its name; only record 0 loses it.
    const std::vector<Case> cases = {
        {"bottom layer inside the canvas", {small, whole}, {"", "Objekt 0", "whole"}, true},
        {"every record empty", {empty, empty}, {""}, true},
        {"an empty record, then one covering the canvas", {empty, whole, small}, {"whole", "Objekt 2"}, false},
        {"record 0 covering the canvas", {whole, small}, {"", "Objekt 1"}, false},
        {"record 0 covering the canvas, hidden", {hidden, small}, {"", "hidden", "Objekt 1"}, true},
        {"an empty record, then a hidden one covering the canvas", {empty, hidden}, {"", "hidden"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PsdSpec s;
        s.width = 3;
        s.height = 2;
        s.layered = true;
        s.records = c.records;
        // All 9, a value found in no expected picture, so a canvas filled from the merged image
        // would be noticed.
        s.merged = Bytes(18, 9);
        const Layered d = DecodePsd(MakePsd(s));
        ASSERT_EQ(d.header, ImgOk);
        ASSERT_EQ(d.pixels, ImgOk);
        ASSERT_EQ(d.descs.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(std::string(d.descs[i].name.c_str()), c.names[i]) << i;
            // Only the record with flag 2 is hidden. The canvas put before it is shown, like each
            // other description.
            EXPECT_EQ(d.descs[i].visible, c.names[i] == "hidden" ? 0 : 1) << i;
            if (c.names[i] == "hidden") {
                // Hiding a layer must not cost its pixels: they are read in full.
                EXPECT_EQ(d.layers[i].pixels, std::vector<std::uint32_t>(6, Rgb(1, 2, 3)));
            }
        }
        EXPECT_EQ(d.descs[0].width, 3u);
        EXPECT_EQ(d.descs[0].height, 2u);
        EXPECT_EQ(d.descs[0].x, 0);
        EXPECT_EQ(d.descs[0].y, 0);
        if (c.transparentCanvas) {
            EXPECT_EQ(d.layers[0].pixels, std::vector<std::uint32_t>(6, 0u));
        } else {
            EXPECT_EQ(d.layers[0].pixels, std::vector<std::uint32_t>(6, Rgb(1, 2, 3)));
        }
    }
    // The small layer keeps its place above the canvas.
    PsdSpec s;
    // The same canvas with the small layer alone, this time to check its position and its two
    // pixels.
    s.width = 3;
    s.height = 2;
    s.layered = true;
    s.records = {small};
    s.merged = Bytes(18, 9);
    const Layered d = DecodePsd(MakePsd(s));
    ASSERT_EQ(d.descs.size(), 2u);
    EXPECT_EQ(d.descs[1].x, 1);
    EXPECT_EQ(d.descs[1].y, 1);
    EXPECT_EQ(d.layers[1].pixels, (std::vector<std::uint32_t>{Rgb(1, 3, 5), Rgb(2, 4, 6)}));
}

TEST(PSDCodec, DamagedFiles)
{
    struct Case {
        const char* what;
        Bytes file;
        GImageStatus header;
        GImageStatus pixels;
    };
    // Without changes this gives 52 bytes: 40 up to the end of the compression field and 12 of
    // pixels. The cuts below are counted from that.
    const auto flat = [](auto change) {
        PsdSpec s;
        s.width = 2;
        s.height = 2;
        s.merged = Bytes(12, 1);
        change(s);
        return MakePsd(s);
    };
    PsdRecord one;
    one.channels = {{0, RawChannel({1})}, {1, RawChannel({2})}, {2, RawChannel({3})}};
    const auto layered = [&](auto change) {
        PsdSpec s;
        s.width = 2;
        s.height = 2;
        s.layered = true;
        s.records = {one};
        s.merged = Bytes(12, 1);
        change(s);
        return MakePsd(s);
    };
    // Takes bytes off the end; by must not exceed the size, as the subtraction is unsigned.
    const auto cut = [](Bytes b, std::size_t by) {
        b.resize(b.size() - by);
        return b;
    };
    // Overwrites four bytes in place, high byte first, and so falsifies a length without moving
    // anything behind it.
    const auto set32 = [](Bytes b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
        return b;
    };
    Bytes wrongSignature = flat([](PsdSpec&) {});
    wrongSignature[3] = 'X';
    // The two good files show that the helpers build valid ones, so each refusal stems from its
    // change. Cutting 14 bytes also removes the merged image's compression field and fails the
    // header read; cutting 1 fails only the pixels. Twelve PackBits bytes are used up by the table
    // of 3 x 2 lengths. Layer information of 30 bytes ends inside the channel table, which runs
    // from byte 20 to 38.
    const std::vector<Case> cases = {
        {"good flat", flat([](PsdSpec&) {}), ImgOk, ImgOk},
        {"good layered", layered([](PsdSpec&) {}), ImgOk, ImgOk},
        {"empty", {}, ImgReadWriteError, 0},
        {"25 bytes", cut(flat([](PsdSpec&) {}), 52 - 25), ImgReadWriteError, 0},
        {"wrong signature", wrongSignature, ImgBadSignature, 0},
        {"CMYK", flat([](PsdSpec& s) { s.mode = 4; }), ImgUnsupported, 0},
        {"Lab", flat([](PsdSpec& s) { s.mode = 9; }), ImgUnsupported, 0},
        {"16-bit RGB", flat([](PsdSpec& s) { s.depth = 16; }), ImgUnsupported, 0},
        {"16-bit grey", flat([](PsdSpec& s) { s.mode = 1; s.channels = 1; s.depth = 16; }), ImgUnsupported, 0},
        {"zero width", flat([](PsdSpec& s) { s.width = 0; }), ImgInvalidHeader, 0},
        {"over the size cap", flat([](PsdSpec& s) { s.width = 1u << 20; s.height = 1u << 20; }), ImgNoMemory, 0},
        {"RGB with two channels", flat([](PsdSpec& s) { s.channels = 2; }), ImgInvalidHeader, 0},
        {"colour mode data beyond the file", set32(flat([](PsdSpec&) {}), 26, 1000), ImgReadWriteError, 0},
        {"resources beyond the file", set32(flat([](PsdSpec&) {}), 30, 1000), ImgReadWriteError, 0},
        {"layer section beyond the file", set32(flat([](PsdSpec&) {}), 34, 1000), ImgReadWriteError, 0},
        {"no merged image", cut(flat([](PsdSpec&) {}), 14), ImgReadWriteError, 0},
        {"merged rows cut short", cut(flat([](PsdSpec&) {}), 1), ImgOk, ImgReadWriteError},
        {"merged PackBits rows cut short", flat([](PsdSpec& s) { s.compression = 1; s.merged = Bytes(12, 0); }), ImgOk,
         ImgReadWriteError},
        {"merged image of compression 2", flat([](PsdSpec& s) { s.compression = 2; }), ImgOk, ImgUnsupported},
        {"layer channel of compression 4",
         layered([](PsdSpec& s) { s.records[0].channels[1].data = {0, 4, 2}; }), ImgOk, ImgUnsupported},
        {"inverted rectangle", layered([](PsdSpec& s) { s.records[0].bottom = -1; }), ImgInvalidHeader, 0},
        {"extra data shorter than mask, ranges and name",
         layered([](PsdSpec& s) { s.records[0].name = "abc"; s.records[0].extraLength = 10; }), ImgInvalidHeader, 0},
        {"mask data beyond the extra data",
         layered([](PsdSpec& s) { s.records[0].mask = Bytes(4, 0); s.records[0].extraLength = 11; }), ImgInvalidHeader, 0},
        {"extra data beyond the section", layered([](PsdSpec& s) { s.records[0].extraLength = 5000; }), ImgInvalidHeader, 0},
        {"more records than the section holds", layered([](PsdSpec& s) { s.count = 2; }), ImgInvalidHeader, 0},
        {"channel table beyond the section",
         layered([](PsdSpec& s) { s.infoLength = 30; }), ImgInvalidHeader, 0},
        {"channel data beyond the section",
         layered([](PsdSpec& s) { s.records[0].channels[2].length = 1000; }), ImgInvalidHeader, 0},
        {"layer information beyond its section", layered([](PsdSpec& s) { s.infoLength = 4000; }), ImgInvalidHeader, 0},
        {"layer information of one byte", layered([](PsdSpec& s) { s.infoLength = 1; }), ImgInvalidHeader, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Layered d = DecodePsd(c.file);
        EXPECT_EQ(d.header, c.header);
        // After a refused header the pixels were not read and the table's 0 has no meaning.
        if (c.header == ImgOk) {
            EXPECT_EQ(d.pixels, c.pixels);
        }
    }
}

TEST(PSDCodec, Thumbnails)
{
    const Picture source = MakePicture(200, 400, 19);
    GImageLoaderPSD codec;
    for (bool packBits : {false, true}) {
        SCOPED_TRACE(packBits);
        GImageStatus status = 0xFF;
        const Bytes file = EncodeLayers({{source}}, packBits, status, 0, 0, 1u << 20);
        ASSERT_EQ(status, ImgOk);
        Picture thumb;
        // 200 x 400 fits the box at a quarter of its size, 50 x 100, and each pixel must be the
        // one at four times its coordinates.
        ASSERT_EQ(ReducedCopy(codec, file, 100, 100, thumb), ImgOk);
        ASSERT_EQ(thumb.width, 50);
        ASSERT_EQ(thumb.height, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(thumb.At(x, y), source.At(4 * x, 4 * y)) << x << "," << y;
        // Only the sampled rows are read: losing the last row does not matter, losing sampled
        // ones fails the reduced copy rather than showing stale rows.
        EXPECT_EQ(ReducedCopy(codec, Bytes(file.begin(), file.end() - 50), 100, 100, thumb), ImgOk);
        // Half of the raw file ends within the green plane, so sampled rows of green and all of
        // blue are missing.
        EXPECT_EQ(ReducedCopy(codec, Bytes(file.begin(), file.begin() + static_cast<long>(file.size() / 2)), 100, 100, thumb),
                  ImgReadWriteError);
    }
    // PackBits rows are read within their recorded lengths; a picture far wider than its data
    // fails before any row memory is taken.
    PsdSpec lengths;
    lengths.width = 2;
    lengths.compression = 1;
    // The table gives red 2 bytes, green 0 and blue 2. Green's packet is there, but its recorded
    // length allows none of it to be read, so the copy fails.
    lengths.merged = {0, 2, 0, 0, 0, 2, 0xFF, 1, 0xFF, 2, 0xFF, 3};
    Picture thumb;
    EXPECT_EQ(ReducedCopy(codec, MakePsd(lengths), 2, 1, thumb), ImgReadWriteError);
    // The low byte of green's length. With 2 there, the same packets give two pixels of (1, 2, 3).
    lengths.merged[3] = 2;
    ASSERT_EQ(ReducedCopy(codec, MakePsd(lengths), 2, 1, thumb), ImgOk);
    EXPECT_EQ(thumb.pixels, (std::vector<std::uint32_t>{Rgb(1, 2, 3), Rgb(1, 2, 3)}));
    PsdSpec wide;
    // Three raw planes of this width would take 300 million bytes, and the file holds 6.
    wide.width = 100000000;
    wide.merged = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ReducedCopy(codec, MakePsd(wide), 16, 12, thumb), ImgReadWriteError);

    // A layered picture's reduced copy is its merged image, hidden layers left out.
    const std::vector<TestLayer> layers = {{MakePicture(6, 5, 1)},
                                           {WithAlpha(MakePicture(3, 3, 2), 7), 1, 1, "a", true, 20, 5},
                                           {MakePicture(2, 2, 3), 0, 0, "b", false}};
    GImageStatus status = 0xFF;
    const Bytes file = EncodeLayers(layers, true, status);
    ASSERT_EQ(status, ImgOk);
    // The box is the canvas size, so the copy can be compared pixel by pixel with the layers
    // blended in the test.
    ASSERT_EQ(ReducedCopy(codec, file, 6, 5, thumb), ImgOk);
    EXPECT_EQ(thumb, Compose(layers));
}

TEST(PSDCodec, SavesAndLoadsThroughThePool)
{
    // Declared before the images it makes, so it is destroyed after them.
    GImageLoaderPool pool;
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::vector<TestLayer> layers = {{MakePicture(12, 10, 1)},
                                           {WithAlpha(MakePicture(5, 4, 2), 3), 3, 2, "oben", true, 40, 6},
                                           {WithAlpha(MakePicture(4, 4, 3), 5), -1, 8, "unten", false, 0, 0}};
    std::vector<std::vector<std::uint32_t>> memory;
    std::unique_ptr<GImage> image(pool.NewImage());
    image->SetFormat(ImageFormatPSD);
    for (const TestLayer& l : layers) {
        // Growing memory moves the inner vectors, and a moved vector keeps its buffer. The
        // pointers in descriptions added earlier therefore stay valid without a reserve.
        memory.push_back(l.picture.pixels);
        GLayerDesc desc;
        desc.width = static_cast<std::uint32_t>(l.picture.width);
        desc.height = static_cast<std::uint32_t>(l.picture.height);
        desc.x = l.x;
        desc.y = l.y;
        desc.name = l.name.c_str();
        desc.visible = l.visible ? 1 : 0;
        desc.transparency = l.transparency;
        desc.blendMode = l.blendMode;
        desc.bitsPerPixel = 32;
        desc.pixels = reinterpret_cast<std::uint8_t*>(memory.back().data());
        image->AddLayer(desc);
    }
    const GFileName name = WinName(dir.File("picture.psd"));
    ASSERT_EQ(image->Save(name), ImgOk);

    std::unique_ptr<GImage> loaded(pool.NewImage());
    ASSERT_EQ(loaded->Load(name), ImgOk);
    EXPECT_EQ(loaded->GetFormat(), ImageFormatPSD);
    // Fatal, because the layers are indexed up to 2 below.
    ASSERT_EQ(loaded->GetLayerCount(), 3);
    std::vector<std::vector<std::uint32_t>> read;
    for (GLayerDesc& desc : loaded->GetLayers()) {
        // Load gives the descriptions; the caller supplies the memory before the pixels are read.
        // The fill pattern makes any pixel left unwritten stand out in the comparison.
        read.emplace_back(static_cast<std::size_t>(desc.PixelCount()), 0xDEADBEEFu);
        desc.pixels = reinterpret_cast<std::uint8_t*>(read.back().data());
        desc.bitsPerPixel = 32;
    }
    ASSERT_EQ(loaded->ReadPixels(name), ImgOk);
    // The background is opaque and is compared as such. The other two layers must return their
    // alpha bytes as well, including the hidden one, which hangs over the left and lower edges of
    // the canvas.
    EXPECT_EQ(read[0], Opaque(layers[0].picture).pixels);
    EXPECT_EQ(read[1], layers[1].picture.pixels);
    EXPECT_EQ(read[2], layers[2].picture.pixels);
    EXPECT_EQ(loaded->GetLayers()[2].x, -1);
    EXPECT_EQ(loaded->GetLayers()[2].visible, 0);
}
