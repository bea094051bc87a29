// KVB scrambled bitmaps: the position rule, the scrambling stream both ways and after seeking,
// the codec's equivalence with JPEG at quality 95, and choosing the codec by extension or probing.
#include "imageio/GImage.h"
#include "imageio/GImageLoaderJPEG.h"
#include "imageio/GImageLoaderKVB.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/KvbStream.h"
#include "libs/GCL/GMemStream.h"
#include "platform/win32/WinPath.h"
#include "tests/imageio/PNMOracle.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pnmoracle;

namespace {

// The divisors w - 1 and h - 1 let the last column and row reach 255 (for w = 40, x = 39 gives 39
// * 255 / 39), so both sides must be at least 2; a side of 1 would divide by zero.
Picture GradientKvb(int w, int h)
{
    Picture p{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels[static_cast<std::size_t>(y) * w + x] = Rgb(x * 255 / (w - 1), y * 255 / (h - 1), 128);
    return p;
}

// The plain bytes of scrambled ones, by the position rule written out here.
Bytes Unscramble(const Bytes& stored)
{
    const char* key = GKVBStream::Key;
    const std::size_t length = std::strlen(key);
    Bytes plain(stored.size());
    for (std::size_t q = 0; q < stored.size(); ++q) {
        // The square is taken in 32 unsigned bits and wraps: q = 65536 squares to 2^32, which
        // becomes 0. A wider type would give other masks from there on.
        const auto square = static_cast<std::uint32_t>(q) * static_cast<std::uint32_t>(q);
        // Complement and XOR undo themselves, so the same expression turns plain bytes into stored
        // ones. At q = 0 the mask is 0, and a plain 0xFF is stored as the first key character
        // itself.
        plain[q] = static_cast<std::uint8_t>(key[q % length] ^ static_cast<std::uint8_t>(~stored[q]) ^ ((square >> 8) & 0xFF));
    }
    return plain;
}

} // namespace

TEST(KvbStream, MaskByPosition)
{
    // The mask is bits 8 to 15 of the wrapped square: 16 gives 256 and so 1, 100 gives 10000 =
    // 0x2710 and so 0x27, 256 gives 0x10000 and so 0. 0xFFFFFFFF squares to 1 after wrapping,
    // again 0.
    const std::pair<std::uint32_t, std::uint8_t> cases[] = {
        {0, 0}, {16, 1}, {100, 0x27}, {256, 0}, {65536, 0}, {0xFFFFFFFFu, 0},
    };
    for (const auto& [q, mask] : cases)
        EXPECT_EQ(GKVBStream::Mask(q), mask) << q;
    // Unscramble measures the key itself, so a key of another length would pass there unnoticed;
    // this pins the period.
    EXPECT_EQ(std::strlen(GKVBStream::Key), 28u);
}

TEST(KvbStream, ScramblesOnWriteAndUnscramblesOnReadAnywhere)
{
    Bytes plain(300);
    // The step 37 is odd, so 256 successive bytes all differ and a transform that is one position
    // off shows.
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 37 + 11);
    Bytes stored(plain.size(), 0);
    {
        GMemStream inner(stored.data(), static_cast<std::int32_t>(stored.size()));
        // The mode is 1 for the stream that writes and 0 for the one that reads below.
        GKVBStream out(inner, 1);
        ASSERT_EQ(out.Write(plain.data(), 100), 100);
        // Single characters between two block writes: both ways of writing must advance the same
        // position, or the bytes from 110 on would get the wrong key and mask.
        for (std::size_t i = 100; i < 110; ++i)
            ASSERT_EQ(out.PutChar(plain[i]), plain[i]);
        ASSERT_EQ(out.Write(plain.data() + 110, 190), 190);
    }
    EXPECT_NE(stored, plain);
    EXPECT_EQ(Unscramble(stored), plain);

    GMemStream inner(stored.data(), static_cast<std::int32_t>(stored.size()));
    GKVBStream in(inner, 0);
    Bytes first(300);
    ASSERT_EQ(in.Read(first.data(), 300), 300);
    EXPECT_EQ(first, plain);
    // Back to an earlier position: the same plain bytes again.
    ASSERT_TRUE(in.Seek(123, 0));
    Bytes again(50);
    // Position 123 needs key index 123 % 28 = 11 and the mask of 15129 = 0x3B19, which is 0x3B; a
    // stream that merely counted on from 300 would give other bytes.
    ASSERT_EQ(in.Read(again.data(), 50), 50);
    EXPECT_EQ(again, Bytes(plain.begin() + 123, plain.begin() + 173));
    ASSERT_TRUE(in.Seek(7, 0));
    EXPECT_EQ(in.GetChar(), plain[7]);
    EXPECT_EQ(in.Tell(), 8);
    // Reading at the end transfers nothing and transforms nothing.
    ASSERT_TRUE(in.Seek(0, 2));
    EXPECT_EQ(in.Read(again.data(), 10), 0);
}

TEST(KvbCodec, SameAsJpegAtQuality95)
{
    const Picture p = GradientKvb(40, 24);
    GImageLoaderKVB kvb;
    GImageLoaderJPG jpeg;
    jpeg.GetSaveParams().SetInt("Quality", 95);
    GImageStatus kvbStatus = 0xFF, jpegStatus = 0xFF;
    const Bytes stored = Encode(kvb, p, kvbStatus);
    const Bytes plain = Encode(jpeg, p, jpegStatus);
    ASSERT_EQ(kvbStatus, ImgOk);
    ASSERT_EQ(jpegStatus, ImgOk);
    // Byte equality shows that the KVB data is the quality 95 JPEG stream with only the scrambling
    // added.
    EXPECT_EQ(Unscramble(stored), plain);
    // FF D8 is the marker every JPEG begins with.
    EXPECT_NE(Bytes(stored.begin(), stored.begin() + 2), (Bytes{0xFF, 0xD8}));

    const Decoded fromKvb = Decode(kvb, stored);
    const Decoded fromJpeg = Decode(jpeg, plain);
    ASSERT_EQ(fromKvb.headerStatus, ImgOk);
    ASSERT_EQ(fromKvb.pixelStatus, ImgOk);
    EXPECT_EQ(fromKvb.colorMode, 24);
    // JPEG is lossy, so the measure is the decoded JPEG and not the source picture p.
    EXPECT_EQ(fromKvb.picture, fromJpeg.picture);

    Picture thumb;
    // 40 x 24 has to fit in 10 x 10 with its proportions kept: a quarter of each side, 10 x 6.
    ASSERT_EQ(ReducedCopy(kvb, stored, 10, 10, thumb), ImgOk);
    EXPECT_EQ(thumb.width, 10);
    EXPECT_EQ(thumb.height, 6);
    // Plain JPEG data is not KVB data.
    EXPECT_EQ(Decode(kvb, plain).headerStatus, ImgLibraryError);
    EXPECT_FALSE(kvb.HasSaveParams());
}

TEST(KvbCodec, ExtensionDecidesAndProbingFindsIt)
{
    TempDir dir;
    GImageLoaderKVB kvb;
    GImageStatus status = 0xFF;
    const Bytes stored = Encode(kvb, GradientKvb(20, 10), status);
    ASSERT_EQ(status, ImgOk);
    GImageLoaderPool pool{GString()};
    struct Case {
        const char* name;
        GImageStatus status;
        GImageFormat format;
    };
    // The same scrambled bytes go under three names. A .jpg extension settles on the JPEG codec,
    // which fails on them without a second try by probing; only a name without an extension is
    // probed.
    const Case cases[] = {
        {"a.jpg", ImgLibraryError, ImageFormatJPEG},
        {"a.kvb", ImgOk, ImageFormatKVB},
        {"noextension", ImgOk, ImageFormatKVB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHostFile(dir.File(c.name), stored);
        // A new image for each name, so that a codec chosen for one case cannot carry over to the
        // next.
        std::unique_ptr<GImage> image(pool.NewImage());
        EXPECT_EQ(image->Load(GFileName(lwplatform::FromHostPath(dir.File(c.name)).c_str())), c.status);
        // The format of the failing row is not compared.
        if (c.status == ImgOk) {
            EXPECT_EQ(image->GetFormat(), c.format);
        }
    }
}
