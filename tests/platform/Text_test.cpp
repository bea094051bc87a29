// Fonts and text through a DC: metrics at 96 dpi, face mapping, text landing in the bitmap's
// pixels inside its measured box, and the DrawText layout rules on measured widths.
#include "tests/platform/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <QRect>

#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kWhiteText = 0xFFFFFFFFu;

// A canvas with a DejaVu-mapped font of the given character height selected.
struct TextCanvas : GdiCanvas {
    TextCanvas(int w, int h, int charHeight = -16, const char* face = "Tahoma") : GdiCanvas(w, h, kWhiteText)
    {
        font = CreateFontA(charHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, face);
        oldFont = SelectObject(dc, font);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
    }
    ~TextCanvas()
    {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    SIZE Extent(const std::string& s)
    {
        SIZE sz{};
        GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &sz);
        return sz;
    }
    // Bounding box of pixels that are not white.
    QRect Ink()
    {
        QRect box;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) != kWhiteText)
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    }
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
};

TEST(Text, MetricsFollowTheRequestedHeight)
{
    TextCanvas c(4, 4, -16);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16); // negative height: character height
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);

    TextCanvas cell(4, 4, 20);
    ASSERT_TRUE(GetTextMetricsA(cell.dc, &tm));
    EXPECT_NEAR(tm.tmHeight, 20, 1); // positive height: cell height

    char face[64] = {};
    ASSERT_GT(GetTextFaceA(c.dc, sizeof face, face), 0);
    EXPECT_EQ(std::string(face), "DejaVu Sans"); // a Windows sans face maps to the fixed sans family

    TextCanvas mono(4, 4, -12, "Courier New");
    ASSERT_TRUE(GetTextMetricsA(mono.dc, &tm));
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0); // the bit is clear for fixed pitch
    EXPECT_EQ(mono.Extent("iiii").cx, mono.Extent("WWWW").cx);
}

TEST(Text, ExtentsAddUpAndGrowWithLength)
{
    TextCanvas c(4, 4);
    const SIZE a = c.Extent("Hello");
    const SIZE b = c.Extent("Hello, world");
    EXPECT_GT(a.cx, 0);
    EXPECT_GT(b.cx, a.cx);
    EXPECT_EQ(a.cy, b.cy);
    EXPECT_EQ(c.Extent("").cx, 0);

    int fit = -1;
    int dx[5] = {};
    SIZE total{};
    ASSERT_TRUE(GetTextExtentExPointA(c.dc, "Hello", 5, c.Extent("Hel").cx, &fit, dx, &total));
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(dx[2], c.Extent("Hel").cx);
    EXPECT_EQ(dx[4], total.cx);
    // UTF-8: a two-byte character counts as its bytes.
    ASSERT_TRUE(GetTextExtentExPointA(c.dc, "a\xC3\xA9" "b", 4, 1000, &fit, nullptr, &total));
    EXPECT_EQ(fit, 4);
}

TEST(Text, TextOutInksInsideItsMeasuredBox)
{
    TextCanvas c(120, 40);
    const std::string s = "Text 123";
    const SIZE ext = c.Extent(s);
    ASSERT_TRUE(TextOutA(c.dc, 10, 8, s.c_str(), static_cast<int>(s.size())));
    const QRect ink = c.Ink();
    ASSERT_FALSE(ink.isEmpty());
    // Glyphs may overhang their advance by a pixel (bearings), never more.
    EXPECT_TRUE(QRect(10, 8, ext.cx, ext.cy).adjusted(-1, 0, 1, 0).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GT(ink.width(), ext.cx / 2);

    // Right alignment with the update-position flag moves the reference point.
    TextCanvas r(120, 40);
    SetTextAlign(r.dc, TA_RIGHT | TA_BOTTOM);
    TextOutA(r.dc, 110, 30, s.c_str(), static_cast<int>(s.size()));
    EXPECT_TRUE(QRect(110 - ext.cx, 30 - ext.cy, ext.cx, ext.cy).adjusted(-1, 0, 1, 0).contains(r.Ink()));
    TextCanvas u(120, 40);
    SetTextAlign(u.dc, TA_UPDATECP);
    MoveToEx(u.dc, 5, 5, nullptr);
    TextOutA(u.dc, 0, 0, "ab", 2);
    POINT cp{};
    GetCurrentPositionEx(u.dc, &cp);
    EXPECT_EQ(cp.x, 5 + u.Extent("ab").cx);
}

// Names in other scripts (a file called 日本.jpg) are drawn with their own glyphs from a font that
// has them, not as the empty boxes of a face without them: the two characters ink differently.
TEST(Text, CharactersTheFaceLacksComeFromAFontThatHasThem)
{
    const auto inkOf = [](const char* utf8) {
        TextCanvas c(40, 30);
        EXPECT_TRUE(TextOutA(c.dc, 4, 4, utf8, static_cast<int>(std::string(utf8).size())));
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                pixels.push_back(c.at(x, y));
        return std::make_pair(c.Ink(), pixels);
    };
    const auto sun = inkOf("\xE6\x97\xA5");    // U+65E5
    const auto origin = inkOf("\xE6\x9C\xAC"); // U+672C
    const auto kana = inkOf("\xE3\x81\x82");   // U+3042
    ASSERT_FALSE(sun.first.isEmpty());
    ASSERT_FALSE(origin.first.isEmpty());
    EXPECT_NE(sun.second, origin.second) << "both drawn as the same box";
    EXPECT_NE(sun.second, kana.second) << "both drawn as the same box";
}

TEST(Text, TextColourAndOpaqueBackground)
{
    TextCanvas c(80, 30);
    SetTextColor(c.dc, 0xFF0000FFu); // high byte ignored: red
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 255, 0));
    const SIZE ext = c.Extent("MM");
    TextOutA(c.dc, 2, 2, "MM", 2);
    EXPECT_EQ(c.at(2, 2), 0xFF00FF00u);                    // background box corner
    EXPECT_EQ(c.at(2 + ext.cx, 2), kWhiteText);                 // just outside the box
    bool red = false;
    for (int y = 2; y < 2 + ext.cy; ++y)
        for (int x = 2; x < 2 + ext.cx; ++x)
            red |= (c.at(x, y) & 0xFFFFFF) == 0xFF0000u;
    EXPECT_TRUE(red);
}

TEST(Text, ExtTextOutOpaqueAndClipped)
{
    TextCanvas c(60, 30);
    SetBkColor(c.dc, RGB(0, 0, 255));
    RECT r{5, 5, 15, 25};
    ASSERT_TRUE(ExtTextOutA(c.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
    EXPECT_EQ(c.at(5, 5), 0xFF0000FFu);
    EXPECT_EQ(c.at(14, 24), 0xFF0000FFu);
    EXPECT_EQ(c.at(15, 24), kWhiteText);

    TextCanvas d(100, 30);
    RECT clip{0, 0, 12, 30};
    ASSERT_TRUE(ExtTextOutA(d.dc, 2, 4, ETO_CLIPPED, &clip, "WWWWWW", 6, nullptr));
    const QRect ink = d.Ink();
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.right(), 12);
}

TEST(Text, DrawTextCalcRectMeasuresLinesAndWraps)
{
    TextCanvas c(4, 4);
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    const int lineH = tm.tmHeight;

    RECT r{10, 20, 500, 20};
    EXPECT_EQ(DrawTextA(c.dc, "Hello", -1, &r, DT_CALCRECT | DT_SINGLELINE), lineH);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right - r.left, c.Extent("Hello").cx);
    EXPECT_EQ(r.bottom - r.top, lineH);

    RECT m{0, 0, 500, 0};
    EXPECT_EQ(DrawTextA(c.dc, "one\r\nlonger line\nx", -1, &m, DT_CALCRECT), 3 * lineH);
    EXPECT_EQ(m.right, c.Extent("longer line").cx);

    // Word breaks: every line fits the width, and together they hold all the words.
    const int width = c.Extent("alpha beta").cx + 2;
    RECT w{0, 0, width, 0};
    const int height = DrawTextA(c.dc, "alpha beta gamma delta epsilon", -1, &w, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(height % lineH, 0);
    EXPECT_GE(height / lineH, 3);
    EXPECT_LE(w.right, width);
    // A single word wider than the rectangle widens it.
    RECT narrow{0, 0, 5, 0};
    DrawTextA(c.dc, "unbreakable", -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(narrow.right, c.Extent("unbreakable").cx);
    EXPECT_EQ(narrow.bottom, lineH);
}

TEST(Text, DrawTextPrefixesAndTabs)
{
    TextCanvas c(4, 4);
    struct Case {
        const char* text;
        UINT flags;
        const char* measuredAs;
    };
    const Case cases[] = {
        {"&File", 0, "File"},
        {"Save && Quit", 0, "Save & Quit"},
        {"&File", DT_NOPREFIX, "&File"},
        {"a&", 0, "a"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        RECT r{0, 0, 1000, 0};
        DrawTextA(c.dc, k.text, -1, &r, DT_CALCRECT | DT_SINGLELINE | k.flags);
        EXPECT_EQ(r.right, c.Extent(k.measuredAs).cx);
    }
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    RECT t{0, 0, 1000, 0};
    DrawTextA(c.dc, "a\tb", -1, &t, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    EXPECT_EQ(t.right, 8 * tm.tmAveCharWidth + c.Extent("b").cx);

    // The prefix underline is drawn below the character.
    TextCanvas d(60, 30);
    RECT box{0, 0, 60, 30};
    DrawTextA(d.dc, "&_", -1, &box, DT_SINGLELINE);
    TextCanvas e(60, 30);
    DrawTextA(e.dc, "_", -1, &box, DT_SINGLELINE);
    EXPECT_NE(d.Ink(), e.Ink());
}

TEST(Text, DrawTextEllipsesFitTheWidth)
{
    TextCanvas c(4, 4);
    const std::string longText = "The quick brown fox jumps over the lazy dog";
    const int width = c.Extent("The quick brown").cx;
    RECT r{0, 0, width, 0};
    DrawTextA(c.dc, longText.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(r.right, width);
    // The result is the longest start that fits with "...".
    int best = -1;
    for (size_t n = 0; n <= longText.size(); ++n)
        if (c.Extent(longText.substr(0, n) + "...").cx <= width)
            best = c.Extent(longText.substr(0, n) + "...").cx;
    EXPECT_EQ(r.right, best);

    // A path keeps its file name and as much of its start as fits.
    const std::string path = "C:\\Pictures\\Holidays\\2024\\Beach\\sunset.jpg";
    const int pw = c.Extent("C:\\Pict...\\sunset.jpg").cx;
    RECT p{0, 0, pw, 0};
    DrawTextA(c.dc, path.c_str(), -1, &p, DT_CALCRECT | DT_SINGLELINE | DT_PATH_ELLIPSIS);
    EXPECT_EQ(p.right, c.Extent("C:\\Pict...\\sunset.jpg").cx);

    // Text that fits is left alone.
    RECT fits{0, 0, 1000, 0};
    DrawTextA(c.dc, path.c_str(), -1, &fits, DT_CALCRECT | DT_SINGLELINE | DT_PATH_ELLIPSIS);
    EXPECT_EQ(fits.right, c.Extent(path).cx);

    // Drawn with an ellipsis, the ink stays inside the rectangle.
    TextCanvas d(200, 30);
    RECT box{0, 0, 60, 30};
    DrawTextA(d.dc, longText.c_str(), -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LT(d.Ink().right(), 60);
}

TEST(Text, DrawTextAlignmentAndReturnValue)
{
    struct Case {
        const char* name;
        UINT flags;
    };
    const Case cases[] = {{"left top", DT_LEFT | DT_TOP}, {"centre", DT_CENTER | DT_VCENTER}, {"right bottom", DT_RIGHT | DT_BOTTOM}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TextCanvas c(200, 60);
        const SIZE ext = c.Extent("Label");
        RECT r{20, 10, 180, 50};
        const int ret = DrawTextA(c.dc, "Label", -1, &r, DT_SINGLELINE | k.flags);
        int x = 20, y = 10;
        if (k.flags & DT_CENTER)
            x = 20 + (160 - ext.cx) / 2;
        if (k.flags & DT_RIGHT)
            x = 180 - ext.cx;
        if (k.flags & DT_VCENTER)
            y = 10 + (40 - ext.cy) / 2;
        if (k.flags & DT_BOTTOM)
            y = 50 - ext.cy;
        const QRect ink = c.Ink();
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(QRect(x, y, ext.cx, ext.cy).contains(ink));
        EXPECT_EQ(ret, (k.flags & (DT_VCENTER | DT_BOTTOM)) ? y + ext.cy - 10 : ext.cy);
    }
    // Without DT_NOCLIP the text is cut at the rectangle.
    TextCanvas c(200, 40);
    RECT small{0, 0, 10, 40};
    DrawTextA(c.dc, "WWWWWWWW", -1, &small, DT_SINGLELINE);
    EXPECT_LT(c.Ink().right(), 10);
}

TEST(Text, ViewportOriginAndClipApplyToText)
{
    TextCanvas c(100, 40);
    SetViewportOrgEx(c.dc, 30, 10, nullptr);
    const SIZE ext = c.Extent("Hi");
    TextOutA(c.dc, 0, 0, "Hi", 2);
    EXPECT_TRUE(QRect(30, 10, ext.cx, ext.cy).contains(c.Ink()));

    TextCanvas d(100, 40);
    IntersectClipRect(d.dc, 0, 0, 3, 40);
    TextOutA(d.dc, 0, 0, "WWWW", 4);
    EXPECT_LT(d.Ink().right(), 3);
}

// The GUI thread keeps the words it has measured and shaped, and the DC's bitmap keeps its paint
// engine between calls; other threads shape every time. Both must give the same widths and the
// same pixels, drawn once or again, on a fresh bitmap or over earlier text.
TEST(Text, KeptWordsMeasureAndDrawAsOtherThreadsDo)
{
    struct Look {
        int height;
        int weight;
        BYTE italic;
        BYTE underline;
        const char* face;
    };
    const Look looks[] = {{-16, FW_NORMAL, 0, 0, "Tahoma"},
                          {-13, FW_BOLD, 1, 0, "Times New Roman"},
                          {-30, FW_NORMAL, 0, 1, "Arial"},
                          {-12, FW_NORMAL, 0, 0, "Courier New"}};
    const std::vector<std::string> words = {"news", "Wij", "\xC3\xA9t\xC3\xA9", "office", "a b", "x"};
    struct Drawn {
        std::vector<int> widths;
        std::vector<std::uint32_t> pixels;
    };
    // Draws every word in every look twice, each at its own place; the second pass goes over the
    // first with another colour, on the same bitmap.
    auto draw = [&looks, &words]() {
        Drawn out;
        GdiCanvas canvas(240, 60 * 4 * 2, kWhiteText);
        SetBkMode(canvas.dc, TRANSPARENT);
        for (int pass = 0; pass < 2; ++pass) {
            SetTextColor(canvas.dc, pass ? RGB(200, 30, 40) : RGB(0, 0, 0));
            for (std::size_t l = 0; l < std::size(looks); ++l) {
                const Look& k = looks[l];
                HFONT font = CreateFontA(k.height, 0, 0, 0, k.weight, k.italic, k.underline, 0, DEFAULT_CHARSET, 0, 0,
                                         DEFAULT_QUALITY, 0, k.face);
                HGDIOBJ old = SelectObject(canvas.dc, font);
                int x = 2;
                for (const std::string& w : words) {
                    SIZE size{};
                    GetTextExtentPoint32A(canvas.dc, w.c_str(), static_cast<int>(w.size()), &size);
                    out.widths.push_back(size.cx);
                    TextOutA(canvas.dc, x, static_cast<int>(l) * 60 + pass * 3, w.c_str(), static_cast<int>(w.size()));
                    RECT r{x, 240 + static_cast<int>(l) * 60, 240, 480};
                    DrawTextA(canvas.dc, w.c_str(), static_cast<int>(w.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
                    x += std::max<int>(size.cx, 1) % 40 + 2;
                }
                SelectObject(canvas.dc, old);
                DeleteObject(font);
            }
        }
        out.pixels.assign(canvas.bits, canvas.bits + canvas.w * canvas.h);
        return out;
    };
    const Drawn first = draw();
    const Drawn again = draw();
    Drawn elsewhere;
    std::thread worker([&]() { elsewhere = draw(); });
    worker.join();
    EXPECT_EQ(first.widths, elsewhere.widths);
    EXPECT_EQ(first.widths, again.widths);
    EXPECT_TRUE(first.pixels == elsewhere.pixels) << "the GUI thread's kept glyphs draw other pixels";
    EXPECT_TRUE(first.pixels == again.pixels);
}

// Fonts made ready ahead, on a thread of their own from before the GUI application exists,
// measure as fonts made on first use; a process that never gets to its GUI application still
// ends. Each child is a process of its own, started afresh.
TEST(Text, FontsMadeReadyAheadMeasureAsFontsMadeOnFirstUse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto width = [] {
        TextCanvas canvas(8, 8, -13, "MS Shell Dlg");
        return static_cast<int>(canvas.Extent("Lumidarwell, 1234").cx);
    };
    int ahead = -1;
    EXPECT_EXIT(
        {
            lwplatform::PrepareFontsAhead();
            std::exit(width() & 0x7F);
        },
        [&ahead](int status) {
            ahead = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        },
        "");
    EXPECT_EXIT(
        {
            lwplatform::PrepareFontsAhead();
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    const int now = width();
    EXPECT_GT(now, 20);
    EXPECT_EQ(ahead, now & 0x7F);
}

} // namespace
