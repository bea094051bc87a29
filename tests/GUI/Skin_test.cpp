// Skins cut from a picture by a descriptor: the value grammars of the four groups, what is skipped,
// how lookups compare names, and a skin whose picture cannot be decoded.
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/GSkinDescriptor.h"
#include "kit/SkinPictureDecoder.h"
#include "tests/GUI/SkinTestSupport.h"

#include "document/Layer.h"
#include "document/Picture.h"
#include "libs/GCL/GMemStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds skins from short descriptor texts over a generated 64 x 48 picture and checks which
// pieces come out. Group wraps entries in one named group with its own XML declaration, and groups
// can be joined to form a larger descriptor. MakeSkin turns the text into a skin, and CutAt tells
// from the colour of a piece's first pixel where it was cut. A refused entry shows up as a null
// lookup, or as a missing map key for integers. The decoder tests also swap the decoder used by
// the skins, and it has to be put back before other skins are made.
std::string Group(const char* group, const std::string& entries)
{
    return std::string("<?xml version=\"1.0\" standalone=\"no\" ?>\n<!-- test -->\n<") + group + ">" + entries +
           "</" + group + ">";
}

// The value gives left, top, right and bottom, with right and bottom exclusive: (10,5,30,20) is a
// piece of 30 - 10 = 20 by 20 - 5 = 15 at (10,5).
struct SnippetCase {
    const char* value;
    bool accepted;
    int x, y, w, h; // the cut when accepted
};

TEST(GSkinTest, SnippetGrammar)
{
    // Clipping is worked out against 64 x 48: (60,40,80,60) keeps 64 - 60 = 4 columns and 48 - 40
    // = 8 rows. In the last row both horizontal numbers are held at the largest int, so left
    // equals right and the piece is refused as empty.
    const SnippetCase cases[] = {
        {"(10,5,30,20)", true, 10, 5, 20, 15},
        {"( 10, 5,\t30, 20)", true, 10, 5, 20, 15},        // blanks before numbers
        {"(10,5,30,20)trailing", true, 10, 5, 20, 15},     // nothing after the pattern is read
        {"(10,5,11,6)", true, 10, 5, 1, 1},
        {"(10,5,10,20)", false, 0, 0, 0, 0},               // left equals right
        {"(10,5,30,5)", false, 0, 0, 0, 0},                // top equals bottom
        {"(30,5,10,20)", false, 0, 0, 0, 0},               // inverted
        {"(10 ,5,30,20)", false, 0, 0, 0, 0},              // blank before a comma
        {"(10,5,30,20 )", false, 0, 0, 0, 0},              // blank before the closing parenthesis
        {"(10,5,30)", false, 0, 0, 0, 0},
        {"10,5,30,20", false, 0, 0, 0, 0},
        {"(10;5;30;20)", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
        {"(-5,-5,4,3)", true, 0, 0, 4, 3},                 // clipped at the picture's top-left
        {"(60,40,80,60)", true, 60, 40, 4, 8},             // clipped at its bottom-right
        {"(64,0,70,10)", false, 0, 0, 0, 0},               // wholly outside: no piece
        {"(0,48,10,60)", false, 0, 0, 0, 0},
        {"(99999999999,0,99999999999,5)", false, 0, 0, 0, 0}, // numbers beyond int are held at its end
    };
    for (const SnippetCase& c : cases) {
        // A new skin for each value, so an entry that was accepted earlier cannot answer the
        // lookup of a later one.
        const auto skin = MakeSkin(Group("Snippets", std::string("<Piece>") + c.value + "</Piece>"));
        const GBitmap* piece = skin->GetSnippet("Piece");
        if (!c.accepted) {
            EXPECT_EQ(piece, nullptr) << c.value;
            continue;
        }
        ASSERT_NE(piece, nullptr) << c.value;
        EXPECT_EQ(SizeOf(piece), GSize(c.w, c.h)) << c.value;
        EXPECT_TRUE(CutAt(piece, c.x, c.y)) << c.value;
    }
}

// Used by both the button and the border test; given is the number of origins taken from the text,
// not the number of phases the object holds.
struct PhasesCase {
    const char* value;
    int given; // origins read; 0 when the entry is refused
};

TEST(GSkinTest, ButtonPhasesGrammar)
{
    // Origins (2,1), (12,3), (22,5), (32,7), (42,9) in that order.
    const PhasesCase cases[] = {
        {"(5,4):(2,1)", 1},
        {"(5,4):(2,1)(12,3)", 2},
        {"(5,4):(2,1)(12,3)(22,5)", 3},
        {"(5,4):(2,1)(12,3)(22,5)(32,7)", 4},
        {"(5,4):(2,1)(12,3)(22,5)(32,7)(42,9)", 5},
        {"(5,4):(2,1)(12,3)(22,5)(32,7)(42,9)(1,1)", 5}, // a sixth origin is not looked at
        {"(5,4):(2,1)(12,3)(", 2},                       // text after the last whole origin is ignored
        {"(5,4):( 2, 1)", 1},
        {"(5,4):(2 ,1)", 0},
        {"(5,4):(2,1)(12,3 )", 0},                       // a broken second origin fails the entry
        {"(5,4)(2,1)", 0},
        {"(5,4):", 0},
        {"(5,4)", 0},
        {"(0,4):(2,1)", 0},                              // an empty cut
        {"(5,-4):(2,1)", 0},
        {"(5,4):(70,1)", 0},                             // phase 0 outside the picture
    };
    for (const PhasesCase& c : cases) {
        // The value has the form of one size followed by a list of origins, and all phases are cut
        // at that same size.
        const auto skin = MakeSkin(Group("ButtonPhases", std::string("<Piece>") + c.value + "</Piece>"));
        const GButtonPhases* phases = skin->GetButtonPhases("Piece");
        if (c.given == 0) {
            EXPECT_EQ(phases, nullptr) << c.value;
            continue;
        }
        ASSERT_NE(phases, nullptr) << c.value;
        // Goes through all phases, including those without an origin in the text. These must still
        // exist at full size, cut from (0,0). For i = 3 a given origin is (32,7). Even the nearest
        // origin, (2,1), differs from (0,0) by 8 in red and 5 in green, more than CutAt's
        // tolerance of 3.
        for (int i = 0; i < GButtonPhases::kPhaseCount; ++i) {
            EXPECT_EQ(SizeOf(phases->GetPhase(i)), GSize(5, 4)) << c.value << " phase " << i;
            const bool given = i < c.given;
            EXPECT_TRUE(CutAt(phases->GetPhase(i), given ? 2 + 10 * i : 0, given ? 1 + 2 * i : 0))
                << c.value << " phase " << i;
        }
    }
}

TEST(GSkinTest, BorderPhasesGrammar)
{
    // The same grammar with two phases: a third origin is ignored, and a blank before the closing
    // parenthesis refuses the entry.
    const PhasesCase cases[] = {
        {"(4,3):(10,20)(30,40)", 2},
        {"(4,3):(10,20)", 1},
        {"(4,3):(10,20)(30,40)(50,40)", 2},
        {"(4,3):(10,20 )", 0},
        {"(4,3)", 0},
    };
    for (const PhasesCase& c : cases) {
        const auto skin = MakeSkin(Group("BorderPhases", std::string("<Piece>") + c.value + "</Piece>"));
        const GBorderPhases* phases = skin->GetBorderPhases("Piece");
        if (c.given == 0) {
            EXPECT_EQ(phases, nullptr) << c.value;
            continue;
        }
        ASSERT_NE(phases, nullptr) << c.value;
        EXPECT_EQ(SizeOf(phases->GetPhase(0)), GSize(4, 3));
        EXPECT_TRUE(CutAt(phases->GetPhase(0), 10, 20)) << c.value;
        // With a single origin the second phase falls back to (0,0), as the button phases do.
        EXPECT_TRUE(CutAt(phases->GetPhase(1), c.given == 2 ? 30 : 0, c.given == 2 ? 40 : 0)) << c.value;
    }
}

TEST(GSkinTest, IntValuesReadTheDecimalNumberAtTheStart)
{
    // Reading stops at the first character that is not part of a decimal number: 33px gives 33,
    // and 0x3f3f3f gives 0 because it stops at the x.
    const auto skin = MakeSkin(Group("IntValues", "<Plain>42</Plain><Negative>-7</Negative><Blanks>  12</Blanks>"
                                                  "<Letters>33px</Letters><Hex>0x3f3f3f</Hex><Word>abc</Word>"
                                                  "<Empty/><Empty2></Empty2>"));
    EXPECT_EQ(skin->GetIntValue("Plain"), 42);
    EXPECT_EQ(skin->GetIntValue("Negative"), -7);
    EXPECT_EQ(skin->GetIntValue("Blanks"), 12);
    EXPECT_EQ(skin->GetIntValue("Letters"), 33);
    EXPECT_EQ(skin->GetIntValue("Hex"), 0);
    EXPECT_EQ(skin->GetIntValue("Word"), 0);
    // A word without digits is stored as 0, and a missing name also reads as 0, so the map has to
    // be asked which of the two it is.
    EXPECT_EQ(skin->GetIntValues().count("Word"), 1u);
    // An entry without text is skipped.
    EXPECT_EQ(skin->GetIntValues().count("Empty"), 0u);
    EXPECT_EQ(skin->GetIntValues().count("Empty2"), 0u);
    EXPECT_EQ(skin->GetIntValue("Missing"), 0);
}

TEST(GSkinTest, NamesAreCaseSensitiveAndTheLaterDuplicateWins)
{
    // All four groups go into one descriptor, each with its own declaration and comment in front,
    // and the parser has to accept that sequence.
    const auto skin = MakeSkin(Group("Snippets", "<Piece>(0,0,2,2)</Piece><Piece>(10,10,13,13)</Piece>") +
                               Group("IntValues", "<Height>3</Height><Height>4</Height>") +
                               Group("ButtonPhases", "<Close>(2,2):(1,1)</Close>") +
                               Group("BorderPhases", "<Top>(2,2):(1,1)</Top>"));
    ASSERT_NE(skin->GetSnippet("Piece"), nullptr);
    // The second Piece entry starts at (10,10) and the first at (0,0), so the colour shows which
    // one was kept.
    EXPECT_TRUE(CutAt(skin->GetSnippet("Piece"), 10, 10));
    EXPECT_EQ(skin->GetSnippets().size(), 1u);
    EXPECT_EQ(skin->GetIntValue("Height"), 4);
    EXPECT_EQ(skin->GetSnippet("piece"), nullptr);
    EXPECT_EQ(skin->GetIntValue("height"), 0);
    EXPECT_EQ(skin->GetButtonPhases("close"), nullptr);
    EXPECT_EQ(skin->GetBorderPhases("TOP"), nullptr);
    EXPECT_NE(skin->GetButtonPhases("Close"), nullptr);
    EXPECT_NE(skin->GetBorderPhases("Top"), nullptr);
}

TEST(GSkinTest, OnlyTheFirstGroupOfANameIsRead)
{
    // The second IntValues group is dropped as a whole and not merged, so B is absent although its
    // name does not clash with A.
    const auto skin = MakeSkin(Group("IntValues", "<A>1</A>") + Group("IntValues", "<B>2</B>"));
    EXPECT_EQ(skin->GetIntValue("A"), 1);
    EXPECT_EQ(skin->GetIntValues().count("B"), 0u);
}

TEST(GSkinTest, AnUndecodablePictureGivesAnEmptySkinWithoutAMessage)
{
    MessageRecorder messages;
    const std::string descriptor = Group("IntValues", "<Height>33</Height>") +
                                   Group("Snippets", "<Piece>(0,0,2,2)</Piece>") +
                                   Group("ButtonPhases", "<B>(2,2):(1,1)</B>");
    // Begins like a JPEG file but stops inside the JFIF header, so it gets past a look at the
    // first bytes and fails in decoding.
    const std::vector<unsigned char> broken{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    for (const std::vector<unsigned char>& picture : {std::vector<unsigned char>{}, broken}) {
        const auto skin = MakeSkin(descriptor, picture);
        // Integer values need no pixels, yet they are dropped too: without a picture the whole
        // skin stays empty.
        EXPECT_TRUE(skin->GetIntValues().empty());
        EXPECT_TRUE(skin->GetSnippets().empty());
        EXPECT_TRUE(skin->GetButtonPhasesMap().empty());
        EXPECT_EQ(skin->GetIntValue("Height"), 0);
    }
    // A whole picture in another format is not read as JPEG either.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Holds the same pixels as the default picture, so the format is the one reason for refusing
    // it.
    PositionPicture().save(&buffer, "PNG");
    EXPECT_TRUE(MakeSkin(descriptor, std::vector<unsigned char>(png.begin(), png.end()))->GetIntValues().empty());
    EXPECT_TRUE(messages.texts.empty());
}

TEST(GSkinTest, AnUnparsableDescriptorShowsTheDebugMessageAndThrows)
{
    MessageRecorder messages;
    // The Snippets element is not closed. Here the descriptor itself throws, unlike a bad picture,
    // which gives an empty skin.
    EXPECT_THROW(GSkinDescriptor("<Snippets><A>(0,0,1,1)</A>"), ExPathAccessXmlDoc);
    EXPECT_THROW(GSkinDescriptor(static_cast<const char*>(nullptr)), ExPathAccessXmlDoc);
    // One message for each of the two failed constructions.
    ASSERT_EQ(messages.texts.size(), 2u);
}

TEST(GButtonPhasesTest, CopyIsDeep)
{
    // Three origins are given; the remaining phases come from the fallback cut, so the loop below
    // finds a bitmap at each index.
    const auto skin = MakeSkin(Group("ButtonPhases", "<B>(3,2):(4,4)(8,4)(12,4)</B>"));
    const GButtonPhases* original = skin->GetButtonPhases("B");
    ASSERT_NE(original, nullptr);
    GButtonPhases copy(*original);
    for (int i = 0; i < GButtonPhases::kPhaseCount; ++i) {
        ASSERT_NE(copy.GetPhase(i), nullptr);
        // Different addresses with equal pixels show that the bitmaps were duplicated, not shared.
        EXPECT_NE(copy.GetPhase(i), original->GetPhase(i));
        EXPECT_EQ(copy.GetPhase(i)->GetPixels()[0], original->GetPhase(i)->GetPixels()[0]);
    }
    // Writing into the copy must leave the original alone; this would expose two bitmap objects
    // sharing one pixel buffer.
    copy.GetPhase(0)->GetPixels()[0] = 0x12345678u;
    EXPECT_NE(original->GetPhase(0)->GetPixels()[0], 0x12345678u);
    // An index past the last phase or below zero gives null, so callers can test the result
    // instead of the index.
    EXPECT_EQ(copy.GetPhase(5), nullptr);
    EXPECT_EQ(copy.GetPhase(-1), nullptr);
}

TEST(SkinPictureDecoderTest, TheInstalledDecoderServesTheSkins)
{
    int calls = 0;
    // The decoder ignores the stream and returns a plain 8 x 8 picture. It holds a reference to
    // the local counter, so it must not stay installed after this test ends.
    SetSkinPictureDecoder([&calls](GStream&, GImageFormat format) {
        ++calls;
        EXPECT_EQ(format, ImageFormatJPEG);
        auto picture = std::make_unique<LW::Picture>(GSize(8, 8));
        picture->GetBackground()->Fill(GColor(1, 2, 3, 255));
        return picture;
    });
    // These three bytes are no JPEG, so a snippet can come out only if the installed decoder was
    // used.
    const auto skin = MakeSkin(Group("Snippets", "<A>(0,0,4,4)</A>"), std::vector<unsigned char>{1, 2, 3});
    // Passing null brings back the pool decoder. It can be done at once because the picture was
    // decoded while the skin was being constructed, as the count of one confirms.
    SetSkinPictureDecoder(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(SizeOf(skin->GetSnippet("A")), GSize(4, 4));
    // Back to the codec pool: the same bytes are no picture.
    EXPECT_TRUE(MakeSkin(Group("Snippets", "<A>(0,0,4,4)</A>"), std::vector<unsigned char>{1, 2, 3})
                    ->GetSnippets()
                    .empty());
}

TEST(SkinPictureDecoderTest, ThePoolReadsAJpegStreamFromItsPosition)
{
    // Three stray bytes stand before the JPEG data, so a decoder that rewound the stream to its
    // start would meet xyz instead of a picture.
    std::vector<unsigned char> bytes{'x', 'y', 'z'};
    bytes.insert(bytes.end(), PositionJpeg().begin(), PositionJpeg().end());
    GMemStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_TRUE(stream.Seek(3, 0));
    const std::unique_ptr<LW::Picture> picture = DecodePictureStreamWithPool(stream, ImageFormatJPEG);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 64);
    EXPECT_EQ(picture->GetHeight(), 48);
    // A cut of a single pixel at (20,10), where the position picture has red 80 and green 50.
    const GBitmap cut(picture.get(), GRect(20, 10, 21, 11));
    EXPECT_TRUE(CutAt(&cut, 20, 10));

    // Valid JPEG data without the stray bytes, but requested as PNG: the pool must follow the
    // requested format and return null instead of detecting the real one.
    GMemStream wrongFormat(bytes.data() + 3, static_cast<std::int32_t>(bytes.size() - 3));
    EXPECT_EQ(DecodePictureStreamWithPool(wrongFormat, ImageFormatPNG), nullptr);
}

} // namespace
