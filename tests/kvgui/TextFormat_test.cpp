// Text formats: one text drawn with font, colour, insets and flags; sets of texts per key with one
// format per state; cloning.
#include "kvgui/Skin/KVTextFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A format that logs what it draws and counts the live formats.
class LoggingFormat : public IKVTextFormat {
public:
    // The log belongs to the test and is shared by every clone, so it must outlive all formats
    // that point to it.
    LoggingFormat(std::string tag, std::vector<std::string>* log) : m_tag(std::move(tag)), m_log(log) { ++s_alive; }
    ~LoggingFormat() override { --s_alive; }
    // Writes "tag:text@left", so one entry shows which format drew, with what text and at which
    // place.
    int Draw(CDC*, CString text, RECT* rect) override
    {
        m_log->push_back(m_tag + ":" + text.GetString() + "@" + std::to_string(rect->left));
        rect->left += 1000; // the set must give every format its own copy of the rectangle
        return 1;
    }
    // The added apostrophe tells a clone's entries from those of its original.
    IKVTextFormat* Clone() const override { return new LoggingFormat(m_tag + "'", m_log); }
    static int s_alive;

private:
    std::string m_tag;
    std::vector<std::string>* m_log;
};
// One counter serves all tests in the program. They compare it with absolute numbers, so each test
// has to release every format it made.
int LoggingFormat::s_alive = 0;

// A white 32-bit canvas in a memory DC.
struct CanvasTextFormat {
    CanvasTextFormat(int width, int height) : width(width), height(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        // The negative height makes the rows run from the top down, so pixel (x, y) is simply
        // bits[y * width + x].
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc.Attach(CreateCompatibleDC(nullptr));
        // The pixel memory belongs to the bitmap, and bits is valid only until the bitmap is
        // deleted.
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = dc.SelectObject(bitmap);
        for (int i = 0; i < width * height; ++i)
            bits[i] = 0xFFFFFFFFu;
    }
    ~CanvasTextFormat()
    {
        // The bitmap is deselected before it is deleted, and the DC handle is detached so that the
        // CDC member no longer holds it when it is deleted.
        dc.SelectObject(old);
        DeleteObject(bitmap);
        DeleteDC(dc.Detach());
    }
    // The box of the pixels that are not white; empty when there are none.
    RECT Ink() const
    {
        // Starts inverted, with left beyond right, so that the first dark pixel sets all four
        // sides. With no dark pixel it stays inverted, which callers detect by left not being less
        // than right.
        RECT box{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((bits[y * width + x] & 0xFFFFFF) != 0xFFFFFF) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    // Right and bottom are exclusive, as in any RECT: a single pixel at x = 4
                    // gives left 4 and right 5.
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    int width, height;
    CDC dc;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::uint32_t* bits = nullptr;
};

TEST(TextFormat, ANewFormatDrawsBlackTextCentredOnOneLine)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    CKVTextFormat format;
    EXPECT_EQ(format.GetColor(), 0u);
    EXPECT_EQ(format.GetFormat(), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    LOGFONT font{};
    font.lfHeight = -12;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    format.SetFont(font);
    CanvasTextFormat canvas(120, 30);
    // Blue and opaque differ from what the format uses, so both a format that draws with the DC's
    // colour and one that does not restore the settings would be noticed.
    canvas.dc.SetTextColor(RGB(0, 0, 255));
    canvas.dc.SetBkMode(OPAQUE);
    RECT rect{0, 0, 120, 30};
    EXPECT_GT(format.Draw(&canvas.dc, "Middle", &rect), 0);
    const RECT ink = canvas.Ink();
    // Stops here if nothing was drawn, as the centre of an inverted box would mean nothing.
    ASSERT_LT(ink.left, ink.right);
    // The middle of 120 by 30 is (60, 15). The tolerance allows for the blank space around glyphs
    // and for letters without descenders.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 60.0, 3.0);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 15.0, 4.0);
    // The text is black (the format's colour), not the DC's blue.
    std::uint32_t darkest = 0xFFFFFFFFu;
    // Looks for the pixel with the smallest sum of blue and green, starting from white at 255 +
    // 255.
    for (int i = 0; i < 120 * 30; ++i)
        if ((canvas.bits[i] & 0xFF) + ((canvas.bits[i] >> 8) & 0xFF) < (darkest & 0xFF) + ((darkest >> 8) & 0xFF))
            darkest = canvas.bits[i];
    // The low byte is blue. Text drawn in the DC's blue would keep it at 255, and only dark ink
    // brings it below 64.
    EXPECT_LT(darkest & 0xFF, 64u);
    // The DC's colour and background mode are restored.
    EXPECT_EQ(canvas.dc.GetTextColor(), RGB(0, 0, 255));
    EXPECT_EQ(canvas.dc.GetBkMode(), OPAQUE);
    EXPECT_TRUE(format.HasFontObject());
}

TEST(TextFormat, InsetsShrinkTheCallersRectangle)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    CKVTextFormat format;
    format.SetOffset(RECT{5, 2, 5, 2});
    CanvasTextFormat canvas(100, 20);
    RECT rect{0, 0, 100, 20};
    // Draw applies the insets to the caller's own rectangle, leaving 5 to 95 across and 2 to 18
    // down. A caller that draws again with the same variable would shrink it once more.
    format.Draw(&canvas.dc, "x", &rect);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 95);
    EXPECT_EQ(rect.bottom, 18);
    EXPECT_EQ(format.Draw(nullptr, "x", &rect), 0);
    EXPECT_EQ(format.Draw(&canvas.dc, "x", nullptr), 0);
}

TEST(TextFormat, ClonesCopyEverythingAndMakeTheirFontWhenTheOriginalHasOne)
{
    CKVTextFormat format;
    format.SetColor(RGB(1, 2, 3));
    format.SetOffset(RECT{1, 2, 3, 4});
    format.SetFormat(DT_LEFT);
    // The caller owns the clone, so it goes straight into a unique_ptr.
    std::unique_ptr<CKVTextFormat> copy(static_cast<CKVTextFormat*>(format.Clone()));
    EXPECT_EQ(copy->GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(copy->GetOffset().bottom, 4);
    EXPECT_EQ(copy->GetFormat(), static_cast<UINT>(DT_LEFT));
    // The original has not drawn yet and so has no font object, and the clone does not make one
    // either.
    EXPECT_FALSE(copy->HasFontObject());
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    CanvasTextFormat canvas(10, 10);
    RECT rect{0, 0, 10, 10};
    // Even an empty text makes the original create its font, so the next clone comes with a font
    // of its own.
    format.Draw(&canvas.dc, "", &rect);
    std::unique_ptr<IKVTextFormat> second(format.Clone());
    EXPECT_TRUE(static_cast<CKVTextFormat*>(second.get())->HasFontObject());
}

TEST(MultipleTextFormat, DrawsKeysInOrderWithTheStatesFormatOrTheDefault)
{
    std::vector<std::string> log;
    {
        // The inner scope destroys the set and its clone before the final count, while the log
        // they write to is still alive.
        CKVMultipleTextFormat set;
        // The set takes ownership of each format. Key 2 is added before key 1 so that the drawing
        // order below shows sorting by key and not by insertion.
        EXPECT_TRUE(set.SetFormat(2, 0, new LoggingFormat("two-default", &log)));
        EXPECT_TRUE(set.SetFormat(1, 0, new LoggingFormat("one-default", &log)));
        EXPECT_TRUE(set.SetFormat(1, 2, new LoggingFormat("one-pressed", &log)));
        EXPECT_TRUE(set.SetText(1, "first"));
        EXPECT_TRUE(set.SetText(3, "no formats"));
        EXPECT_FALSE(set.SetText(4, nullptr));
        EXPECT_FALSE(set.SetFormat(5, 0, nullptr));
        EXPECT_EQ(LoggingFormat::s_alive, 3);
        // A state outside 0..3 is refused and the format destroyed.
        EXPECT_FALSE(set.SetFormat(1, 4, new LoggingFormat("bad", &log)));
        EXPECT_FALSE(set.SetFormat(1, -1, new LoggingFormat("bad", &log)));
        EXPECT_EQ(LoggingFormat::s_alive, 3);

        CDC dc;
        const RECT rect{7, 0, 50, 20};
        // State 2 has its own format for key 1, while key 2 falls back to its state 0 format and
        // draws an empty text. Key 3 has a text but no format and draws nothing. Both entries show
        // @7, so the first format's change to its rectangle did not reach the second.
        EXPECT_TRUE(set.Draw(&dc, &rect, 2));
        EXPECT_EQ(log, (std::vector<std::string>{"one-pressed:first@7", "two-default:@7"}));
        log.clear();
        // No key has a format for state 3, so both use the one for state 0.
        EXPECT_TRUE(set.Draw(&dc, &rect, 3));
        EXPECT_EQ(log, (std::vector<std::string>{"one-default:first@7", "two-default:@7"}));
        EXPECT_FALSE(set.Draw(nullptr, &rect, 0));
        EXPECT_FALSE(set.Draw(&dc, nullptr, 0));

        // A second format for the same key and state replaces (destroys) the first.
        EXPECT_TRUE(set.SetFormat(1, 2, new LoggingFormat("replaced", &log)));
        // Still three: the new format was added and the one it replaced was destroyed.
        EXPECT_EQ(LoggingFormat::s_alive, 3);

        std::unique_ptr<IKVMultipleTextFormat> copy(set.Clone());
        // Cloning the set clones each of its three formats, which makes 3 + 3.
        EXPECT_EQ(LoggingFormat::s_alive, 6);
        log.clear();
        copy->Draw(&dc, &rect, 2);
        EXPECT_EQ(log, (std::vector<std::string>{"replaced':first@7", "two-default':@7"}));
    }
    EXPECT_EQ(LoggingFormat::s_alive, 0);
}

TEST(MultipleTextFormatControl, HoldsItsOwnCloneOfTheSet)
{
    std::vector<std::string> log;
    CKVMultipleTextFormat set;
    set.SetFormat(1, 0, new LoggingFormat("f", &log));
    CKVMultipleTextFormatControl control;
    // There is no set to hold the text until one has been given to the control.
    EXPECT_FALSE(control.SetText(1, "x"));
    EXPECT_TRUE(control.SetTextFormats(&set));
    // One format in the original set and one in the control's clone.
    EXPECT_EQ(LoggingFormat::s_alive, 2);
    // Null is refused and the clone held so far is kept.
    EXPECT_FALSE(control.SetTextFormats(nullptr));
    ASSERT_NE(control.GetTextFormats(), nullptr);
    EXPECT_TRUE(control.SetText(1, "label"));
    CDC dc;
    const RECT rect{0, 0, 1, 1};
    // State 1 has no format of its own, so the clone draws with the one for state 0.
    control.DrawTexts(&dc, &rect, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"f':label@0"}));
    // The text went into the control's clone, so the original set still has none for this key.
    EXPECT_EQ(set.GetText(1), std::string(""));
    // Frees the clone and its format, while the original's format lives on.
    control.ReleaseTextFormats();
    EXPECT_EQ(LoggingFormat::s_alive, 1);
}

} // namespace
