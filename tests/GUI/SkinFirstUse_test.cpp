// Skins that decode their picture when a piece is first needed: the same pieces, sizes and pixels
// as a skin decoding at once, one decode for the whole skin, the header read at construction, and
// the pending bitmaps they are made of.
#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GFormSkin.h"
#include "kit/GSkin.h"
#include "kit/GSkinDescriptor.h"
#include "kit/SkinPictureDecoder.h"
#include "tests/GUI/SkinTestSupport.h"

#include "document/Picture.h"
#include "libs/GCL/GMemStream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A skin of the descriptor text over the picture bytes, reading its picture on first use.
template <class Skin = GSkin>
std::unique_ptr<Skin> MakeFirstUseSkin(const std::string& descriptor,
                                       const std::vector<unsigned char>& picture = PositionJpeg())
{
    GSkinDescriptor d(descriptor.c_str());
    GMemStream stream(picture.data(), static_cast<std::int32_t>(picture.size()));
    return std::make_unique<Skin>(d, stream, SkinPictureRead::OnFirstUse);
}

// Counts the decodes while it lives and passes them on to the codec pool.
struct CountingSkinDecoder {
    int calls = 0;
    CountingSkinDecoder()
    {
        SetSkinPictureDecoder([this](GStream& stream, GImageFormat format) {
            ++calls;
            return DecodePictureStreamWithPool(stream, format);
        });
    }
    ~CountingSkinDecoder() { SetSkinPictureDecoder(nullptr); }
};

// Every bitmap of the skin's maps, by a name of its own ("snippet A", "button B 3", ...).
std::vector<std::pair<std::string, const GBitmap*>> PiecesOfFirstUse(const GSkin& skin)
{
    std::vector<std::pair<std::string, const GBitmap*>> pieces;
    for (const auto& [name, bitmap] : skin.GetSnippets())
        pieces.emplace_back(std::string("snippet ") + name.c_str(), bitmap);
    for (const auto& [name, phases] : skin.GetButtonPhasesMap())
        for (int i = 0; i < GButtonPhases::kPhaseCount; ++i)
            pieces.emplace_back(std::string("button ") + name.c_str() + " " + std::to_string(i), phases->GetPhase(i));
    for (const auto& [name, phases] : skin.GetBorderPhasesMap())
        for (int i = 0; i < GBorderPhases::kPhaseCount; ++i)
            pieces.emplace_back(std::string("border ") + name.c_str() + " " + std::to_string(i), phases->GetPhase(i));
    return pieces;
}

::testing::AssertionResult SamePixelsFirstUse(const GBitmap* a, const GBitmap* b)
{
    if (!a || !b)
        return a == b ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "one is null";
    if (a->GetSize() != b->GetSize())
        return ::testing::AssertionFailure() << "sizes differ";
    const std::size_t count = static_cast<std::size_t>(a->GetWidth()) * static_cast<std::size_t>(a->GetHeight());
    for (std::size_t i = 0; i < count; ++i)
        if (a->GetPixels()[i] != b->GetPixels()[i])
            return ::testing::AssertionFailure() << "pixel " << i << " differs";
    return ::testing::AssertionSuccess();
}

// Pieces inside, reaching past the edges, wholly outside, and duplicates: all as the skin that
// decodes at once cuts them.
const std::string kFirstUseDescriptor =
    "<IntValues><Height>33</Height></IntValues>"
    "<Snippets><A>(0,0,2,2)</A><Edge>(60,40,70,50)</Edge><Outside>(64,0,70,4)</Outside>"
    "<A>(10,12,30,20)</A></Snippets>"
    "<ButtonPhases><B>(3,2):(4,4)(8,4)(12,4)</B><Cut>(10,10):(58,44)</Cut><Gone>(2,2):(80,80)</Gone></ButtonPhases>"
    "<BorderPhases><T>(6,24):(50,0)(56,0)</T></BorderPhases>";

TEST(SkinFirstUseTest, PiecesDecodedOnFirstUseAreThoseOfASkinDecodedAtOnce)
{
    CountingSkinDecoder decoder;
    const auto now = MakeSkin(kFirstUseDescriptor);
    ASSERT_EQ(decoder.calls, 1);
    const auto later = MakeFirstUseSkin(kFirstUseDescriptor);
    // Values, names, sizes and the whole-picture check are there before any decode.
    EXPECT_EQ(decoder.calls, 1);
    EXPECT_FALSE(later->IsPictureDecoded());
    EXPECT_EQ(later->GetIntValue("Height"), 33);
    EXPECT_EQ(later->HasWholePicture(), now->HasWholePicture());
    const auto nowPieces = PiecesOfFirstUse(*now);
    const auto laterPieces = PiecesOfFirstUse(*later);
    ASSERT_EQ(laterPieces.size(), nowPieces.size());
    for (std::size_t i = 0; i < nowPieces.size(); ++i) {
        SCOPED_TRACE(nowPieces[i].first);
        ASSERT_EQ(laterPieces[i].first, nowPieces[i].first);
        ASSERT_EQ(laterPieces[i].second == nullptr, nowPieces[i].second == nullptr);
        if (laterPieces[i].second) {
            EXPECT_EQ(laterPieces[i].second->GetSize(), nowPieces[i].second->GetSize());
            EXPECT_TRUE(laterPieces[i].second->IsPending());
            EXPECT_FALSE(laterPieces[i].second->IsNull());
        }
    }
    EXPECT_EQ(later->GetSnippet("Outside"), nullptr);
    EXPECT_EQ(later->GetButtonPhases("Gone"), nullptr);

    // The first piece drawn decodes the picture once and gives every piece its pixels.
    TCanvas canvas;
    later->GetSnippet("Edge")->Draw(&canvas, TRect(0, 0, 4, 4));
    EXPECT_EQ(decoder.calls, 2);
    EXPECT_TRUE(later->IsPictureDecoded());
    for (const auto& [name, piece] : laterPieces) {
        if (piece) {
            EXPECT_FALSE(piece->IsPending()) << name;
        }
    }
    for (std::size_t i = 0; i < nowPieces.size(); ++i)
        EXPECT_TRUE(SamePixelsFirstUse(laterPieces[i].second, nowPieces[i].second)) << nowPieces[i].first;
    EXPECT_TRUE(CutAt(later->GetSnippet("A"), 10, 12));
    EXPECT_EQ(decoder.calls, 2);
}

// A memory stream telling a length of its own for what is left of it.
class ToldLengthStream : public GMemStream {
public:
    ToldLengthStream(const std::vector<unsigned char>& bytes, std::int64_t told)
        : GMemStream(bytes.data(), static_cast<std::int32_t>(bytes.size())), m_told(told)
    {
    }
    std::int64_t BytesLeft() const override { return m_told; }

private:
    std::int64_t m_told;
};

// The picture is read whole whatever length its stream tells: none, too short or too long.
TEST(SkinFirstUseTest, ThePictureIsReadWholeWhateverLengthItsStreamTells)
{
    const std::vector<unsigned char> picture = PositionJpeg();
    const auto now = MakeSkin(kFirstUseDescriptor);
    const auto nowPieces = PiecesOfFirstUse(*now);
    const auto size = static_cast<std::int64_t>(picture.size());
    for (const std::int64_t told : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, size / 2, size - 1, size,
                                    size + 1, size * 3, std::int64_t{1} << 40}) {
        SCOPED_TRACE(told);
        GSkinDescriptor d(kFirstUseDescriptor.c_str());
        ToldLengthStream stream(picture, told);
        GSkin later(d, stream, SkinPictureRead::OnFirstUse);
        EXPECT_EQ(later.HasWholePicture(), now->HasWholePicture());
        const auto laterPieces = PiecesOfFirstUse(later);
        ASSERT_EQ(laterPieces.size(), nowPieces.size());
        for (std::size_t i = 0; i < nowPieces.size(); ++i)
            EXPECT_TRUE(SamePixelsFirstUse(laterPieces[i].second, nowPieces[i].second)) << nowPieces[i].first;
    }
}

TEST(SkinFirstUseTest, ACopiedPieceWaitsWithItsSkinAndSharesItsOneDecode)
{
    const auto now = MakeSkin(kFirstUseDescriptor);
    // Each way in: a copy's phase drawn first, or a piece of the skin itself.
    for (const bool copyFirst : {true, false}) {
        SCOPED_TRACE(copyFirst ? "copy first" : "skin first");
        CountingSkinDecoder decoder;
        const auto later = MakeFirstUseSkin(kFirstUseDescriptor);
        ASSERT_NE(later->GetButtonPhases("B"), nullptr);
        // A control keeping its own phases to paint into (the colour chooser) copies them.
        auto copy = std::make_unique<GButtonPhases>(*later->GetButtonPhases("B"));
        EXPECT_EQ(decoder.calls, 0);
        EXPECT_FALSE(later->IsPictureDecoded());
        for (int i = 0; i < GButtonPhases::kPhaseCount; ++i) {
            if (copy->GetPhase(i)) {
                EXPECT_TRUE(copy->GetPhase(i)->IsPending()) << i;
                EXPECT_TRUE(later->GetButtonPhases("B")->GetPhase(i)->IsPending()) << i;
            }
        }
        TCanvas canvas;
        if (copyFirst)
            copy->GetPhase(1)->Draw(&canvas, TRect(0, 0, 3, 2));
        else
            later->GetSnippet("Edge")->Draw(&canvas, TRect(0, 0, 4, 4));
        EXPECT_EQ(decoder.calls, 1);
        EXPECT_TRUE(later->IsPictureDecoded());
        for (const auto& [name, piece] : PiecesOfFirstUse(*later)) {
            if (piece) {
                EXPECT_FALSE(piece->IsPending()) << name;
            }
        }
        // The copy's pixels are the skin's, and painting into them leaves the skin's alone.
        const GButtonPhases* nowPhases = now->GetButtonPhases("B");
        for (int i = 0; i < GButtonPhases::kPhaseCount; ++i) {
            EXPECT_TRUE(SamePixelsFirstUse(copy->GetPhase(i), nowPhases->GetPhase(i))) << i;
            if (GBitmap* phase = copy->GetPhase(i))
                phase->GetPixels()[0] = 0x01020304u;
            EXPECT_TRUE(SamePixelsFirstUse(later->GetButtonPhases("B")->GetPhase(i), nowPhases->GetPhase(i))) << i;
        }
        EXPECT_EQ(decoder.calls, 1);
        // A copy the skin outlives, never drawn, costs no decode.
        auto unused = std::make_unique<GButtonPhases>(*later->GetButtonPhases("Cut"));
        unused.reset();
        EXPECT_EQ(decoder.calls, 1);
    }
}

TEST(SkinFirstUseTest, TheTurnedPiecesOfAFormSkinFollowTheirSources)
{
    const std::string descriptor = "<ButtonPhases><ArrowLeft>(19,11):(1,2)(21,2)(41,2)</ArrowLeft></ButtonPhases>"
                                   "<Snippets><ScrollBarLeft>(3,20,4,35)</ScrollBarLeft></Snippets>";
    const auto now = MakeSkin<GFormSkin>(descriptor);
    // Each way in: a turned piece asked first, or a source piece asked first.
    for (const bool turnedFirst : {true, false}) {
        SCOPED_TRACE(turnedFirst ? "turned first" : "source first");
        CountingSkinDecoder decoder;
        const auto later = MakeFirstUseSkin<GFormSkin>(descriptor);
        ASSERT_NE(later->GetArrowUp(), nullptr);
        EXPECT_TRUE(later->GetArrowUp()->GetPhase(0)->IsPending());
        EXPECT_EQ(SizeOf(later->GetScrollBarTop()), GSize(15, 1));
        if (turnedFirst)
            later->GetScrollBarTop()->GetPixels();
        else
            later->GetArrowLeft()->GetPhase(1)->GetPixels();
        EXPECT_EQ(decoder.calls, 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(later->GetArrowUp()->GetPhase(i)->IsPending());
            EXPECT_TRUE(SamePixelsFirstUse(later->GetArrowUp()->GetPhase(i), now->GetArrowUp()->GetPhase(i)));
            EXPECT_TRUE(SamePixelsFirstUse(later->GetArrowLeft()->GetPhase(i), now->GetArrowLeft()->GetPhase(i)));
        }
        EXPECT_TRUE(SamePixelsFirstUse(later->GetScrollBarTop(), now->GetScrollBarTop()));
        EXPECT_EQ(decoder.calls, 1);
    }
}

TEST(SkinFirstUseTest, APictureWhoseHeaderDoesNotReadGivesTheEmptySkinAndOneThatFailsLaterStaysTransparent)
{
    const std::string descriptor = "<IntValues><Height>33</Height></IntValues><Snippets><P>(0,0,2,2)</P></Snippets>";
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    PositionPicture().save(&buffer, "PNG");
    const std::vector<unsigned char> notJpeg[] = {
        {},
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'},
        std::vector<unsigned char>(png.begin(), png.end()),
        {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'},
    };
    for (const auto& bytes : notJpeg) {
        const auto skin = MakeFirstUseSkin(descriptor, bytes);
        EXPECT_FALSE(skin->HasWholePicture());
        EXPECT_TRUE(skin->GetIntValues().empty());
        EXPECT_TRUE(skin->GetSnippets().empty());
        EXPECT_FALSE(skin->IsPictureDecoded());
    }
    // A header that reads, pixels that do not: the piece keeps its size and stays transparent.
    SetSkinPictureDecoder([](GStream&, GImageFormat) { return std::unique_ptr<LW::Picture>(); });
    const auto skin = MakeFirstUseSkin(descriptor);
    const GBitmap* piece = skin->GetSnippet("P");
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(piece->GetPixels(), nullptr);
    SetSkinPictureDecoder(nullptr);
    EXPECT_EQ(piece->GetSize(), GSize(2, 2));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(piece->GetPixels()[i], 0u);
    EXPECT_FALSE(skin->IsPictureDecoded());
}

// A picture runs to its end marker through every scan, a baseline one and a progressive one of
// several scans; cut anywhere it does not, and a skin over a cut picture is not whole although its
// header and size read.
TEST(SkinFirstUseTest, APictureCutShortIsToldFromOneThatRunsToItsEnd)
{
    QByteArray progressiveBytes;
    {
        QBuffer buffer(&progressiveBytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPG");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(PositionPicture()));
    }
    const std::vector<unsigned char> progressive(progressiveBytes.begin(), progressiveBytes.end());
    std::size_t scans = 0;
    for (std::size_t i = 0; i + 1 < progressive.size(); ++i)
        scans += progressive[i] == 0xFF && progressive[i + 1] == 0xDA;
    ASSERT_GT(scans, 1u) << "the writer made no progressive picture";
    for (const std::vector<unsigned char>* jpeg : {&PositionJpeg(), &progressive}) {
        SCOPED_TRACE(jpeg == &progressive ? "progressive" : "baseline");
        EXPECT_TRUE(JpegReachesItsEnd(jpeg->data(), jpeg->size()));
        // Bytes after the end marker do not matter.
        std::vector<unsigned char> trailing = *jpeg;
        trailing.insert(trailing.end(), {0x00, 0xFF, 0x12});
        EXPECT_TRUE(JpegReachesItsEnd(trailing.data(), trailing.size()));
        for (std::size_t cut = 0; cut < jpeg->size(); ++cut)
            ASSERT_FALSE(JpegReachesItsEnd(jpeg->data(), cut)) << cut;
    }
    // Stuffed bytes and restart markers inside a scan are data; a marker segment running past the
    // end is not.
    const std::vector<unsigned char> scan = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x12, 0xFF, 0x00,
                                             0x34, 0xFF, 0xD3, 0x56, 0xFF, 0xFF, 0xD9};
    EXPECT_TRUE(JpegReachesItsEnd(scan.data(), scan.size()));
    const std::vector<unsigned char> pastTheEnd = {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 0xFF, 0xD9};
    EXPECT_FALSE(JpegReachesItsEnd(pastTheEnd.data(), pastTheEnd.size()));

    const std::string descriptor = "<Snippets><P>(0,0,2,2)</P></Snippets>";
    const std::vector<unsigned char> half(PositionJpeg().begin(), PositionJpeg().begin() + PositionJpeg().size() / 2);
    const auto cutSkin = MakeFirstUseSkin(descriptor, half);
    EXPECT_FALSE(cutSkin->HasWholePicture());
    EXPECT_NE(cutSkin->GetSnippet("P"), nullptr) << "the header still reads";
    EXPECT_TRUE(MakeFirstUseSkin(descriptor)->HasWholePicture());
}

TEST(SkinFirstUseTest, TheJpegHeaderGivesTheSizeOrFails)
{
    const std::vector<unsigned char>& jpeg = PositionJpeg();
    GSize size;
    ASSERT_TRUE(ReadJpegPictureSize(jpeg.data(), jpeg.size(), size));
    EXPECT_EQ(size, GSize(64, 48));
    // Markers with extra fill bytes and a restart marker before the frame still read.
    std::vector<unsigned char> filled = {0xFF, 0xD8, 0xFF, 0xFF, 0xD0};
    filled.insert(filled.end(), jpeg.begin() + 2, jpeg.end());
    EXPECT_TRUE(ReadJpegPictureSize(filled.data(), filled.size(), size));
    EXPECT_EQ(size, GSize(64, 48));

    // Every cut before the frame header's width fails, and never reads past the end.
    std::size_t frame = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size() && !frame; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            frame = i;
    ASSERT_NE(frame, 0u);
    for (std::size_t cut = 0; cut < frame + 9; ++cut) {
        const std::vector<unsigned char> head(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(ReadJpegPictureSize(head.data(), head.size(), size)) << cut;
    }
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"scan first", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 1, 0, 1, 1, 1, 0x11, 0}},
        {"end first", {0xFF, 0xD8, 0xFF, 0xD9, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 1, 0, 1, 1, 1, 0x11, 0}},
        {"height 0", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 0, 0, 1, 1, 1, 0x11, 0}},
        {"short frame", {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x05, 8, 0, 1, 0, 1}},
        {"segment past the end", {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 0xFF, 0xC0}},
        {"segment length 1", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 1, 0, 1, 1}},
        {"no marker after a segment", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x00, 0xFF, 0xC0, 0x00, 0x0B, 8, 0, 1, 0, 1}},
        {"huffman table is no frame", {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x07, 8, 0, 1, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ReadJpegPictureSize(c.bytes.data(), c.bytes.size(), size)) << c.what;
    const std::vector<unsigned char> progressive = {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x0B, 8, 0x01, 0x02, 0x03, 0x04, 1, 1, 0x11, 0};
    ASSERT_TRUE(ReadJpegPictureSize(progressive.data(), progressive.size(), size));
    EXPECT_EQ(size, GSize(0x0304, 0x0102));
}

TEST(PendingBitmapTest, EveryWayToThePixelsFillsOnceAndCopiesAreIndependent)
{
    int fills = 0;
    const auto make = [&fills] {
        return std::make_unique<GBitmap>(3, 2, [&fills](std::uint32_t* pixels, int width, int height) {
            ++fills;
            for (int i = 0; i < width * height; ++i)
                pixels[i] = 0xFF000000u + static_cast<std::uint32_t>(i);
        });
    };
    struct Way {
        const char* name;
        std::function<void(GBitmap&)> use;
        // Whether the use gives the bitmap itself its pixels; a copy stays pending with its
        // source, and the two share one fill.
        bool fillsSource;
    };
    std::unique_ptr<GBitmap> keep;
    const Way ways[] = {
        {"pixels", [](GBitmap& b) { EXPECT_EQ(b.GetPixels()[5], 0xFF000005u); }, true},
        {"const pixels", [](GBitmap& b) { EXPECT_EQ(static_cast<const GBitmap&>(b).GetPixels()[4], 0xFF000004u); },
         true},
        {"draw", [](GBitmap& b) { TCanvas canvas; b.Draw(&canvas, TRect(0, 0, 3, 2)); }, true},
        {"clone",
         [&keep](GBitmap& b) {
             keep.reset(b.Clone());
             EXPECT_TRUE(keep->IsPending());
             EXPECT_EQ(keep->GetSize(), GSize(3, 2));
             EXPECT_EQ(keep->GetHeader().biHeight, -2);
             EXPECT_EQ(keep->GetPixels()[1], 0xFF000001u);
         },
         false},
        {"copy", [](GBitmap& b) { const GBitmap copy(b); EXPECT_EQ(copy.GetPixels()[2], 0xFF000002u); }, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        fills = 0;
        const auto bitmap = make();
        EXPECT_TRUE(bitmap->IsPending());
        EXPECT_FALSE(bitmap->IsNull());
        EXPECT_EQ(bitmap->GetSize(), GSize(3, 2));
        EXPECT_EQ(bitmap->GetHeader().biWidth, 3);
        EXPECT_EQ(bitmap->GetHeader().biHeight, -2);
        EXPECT_EQ(fills, 0);
        way.use(*bitmap);
        EXPECT_EQ(fills, 1);
        EXPECT_EQ(bitmap->IsPending(), !way.fillsSource);
        EXPECT_EQ(bitmap->GetPixels()[3], 0xFF000003u);
        EXPECT_FALSE(bitmap->IsPending());
        bitmap->GetPixels()[0] = 7;
        EXPECT_EQ(fills, 1);
        if (keep) {
            EXPECT_EQ(keep->GetPixels()[0], 0xFF000000u);
        }
    }
    // A turned copy of a pending bitmap is pending itself and leaves its source pending.
    fills = 0;
    const auto bitmap = make();
    const std::unique_ptr<GBitmap> turned(bitmap->RotatedCopy());
    EXPECT_TRUE(turned->IsPending());
    EXPECT_TRUE(bitmap->IsPending());
    EXPECT_EQ(turned->GetSize(), GSize(2, 3));
    // Source (x, y) lands at (height - 1 - y, x).
    EXPECT_EQ(turned->GetPixels()[2 * 2 + (1 - 1)], 0xFF000000u + 1 * 3 + 2);
    EXPECT_EQ(turned->GetPixels()[0 * 2 + (1 - 0)], 0xFF000000u);
    EXPECT_EQ(fills, 1);
    EXPECT_TRUE(bitmap->IsPending());

    // Sizes refused as for a plain bitmap, and no filler, give empty bitmaps that never fill.
    for (const GSize refused : {GSize(0, 5), GSize(-1, 2), GSize(1 << 15, 1 << 15)}) {
        GBitmap empty(refused.cx, refused.cy, [&fills](std::uint32_t*, int, int) { ++fills; });
        EXPECT_TRUE(empty.IsNull());
        EXPECT_FALSE(empty.IsPending());
        EXPECT_EQ(empty.GetPixels(), nullptr);
        EXPECT_EQ(empty.GetSize(), GSize(0, 0));
    }
    EXPECT_TRUE(GBitmap(2, 2, GBitmap::PixelFiller()).IsNull());
    EXPECT_EQ(fills, 1);
}

} // namespace
