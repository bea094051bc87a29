/*
 * Turns a caption into measured words and lets one routine, BreakLines, decide where they go.
 * SetText splits and measures the text once; GetHeightForWidth then only adds up stored extents,
 * and PaintBackground asks for the positions as well and draws each word there. Measuring and
 * painting both set kFontPoints, because with different sizes the drawn words would not fit their
 * stored extents.
 */
#include "kit/GcTextBlock.h"

#include "kit/KitShellServices.h"
#include "kit/XCustomControl.h"
#include "platform/vcl/Graphics.h"

#include <algorithm>

GcTextBlock::GcTextBlock(GcContainer* owner) : GcComponent(owner), m_words(std::make_unique<TextSegmentVector>())
{
    SetDoubleBuffered(true);
    SetParentWindow(GetParkingPanel());
}

GcTextBlock::~GcTextBlock() = default;

template <class F>
auto GcTextBlock::WithFontCanvas(F&& use)
{
    TCanvas* canvas = GetHost() ? GetHost()->Canvas() : nullptr;
    std::unique_ptr<TBitmap> scratch;
    if (!canvas || !canvas->HandleAllocated()) {
        // One pixel is enough, as only the bitmap's canvas is needed for measuring; the bitmap
        // lives until the callable has returned.
        scratch = std::make_unique<TBitmap>(1, 1);
        canvas = scratch->Canvas();
    }
    canvas->Font()->SetSize(kFontPoints);
    return use(*canvas);
}

int GcTextBlock::BlankWidth()
{
    return WithFontCanvas([](TCanvas& canvas) { return canvas.TextExtent(" ").cx; });
}

void GcTextBlock::SetText(const GString& text)
{
    m_words = std::make_unique<TextSegmentVector>();
    const GStringVector pieces = text.Split(" ");
    WithFontCanvas([&](TCanvas& canvas) {
        for (const GString& piece : pieces) {
            const TSize extent = canvas.TextExtent(piece.c_str());
            m_words->push_back(new TextSegment{piece, extent.cx, extent.cy});
        }
        return 0;
    });
}

void GcTextBlock::SetCaption(const GString& caption)
{
    SetText(caption);
    GcComponent::SetCaption(caption);
    // Comes last, so a layout that follows asks for the height of the new words.
    InvalidateLayout();
}

bool GcTextBlock::HasHeightForWidth()
{
    return true;
}

int GcTextBlock::GetWidthForHeight(int)
{
    return 230;
}

int GcTextBlock::GetHeightForWidth(int width)
{
    return BreakLines(*m_words, width, BlankWidth(), nullptr);
}

int GcTextBlock::BreakLines(const TextSegmentVector& words, int width, int blankWidth, std::vector<GPoint>* positions)
{
    // Summed in 64 bits, so a long unbroken line cannot overflow int.
    long long x = 0;
    int y = 0, lineHeight = 0;
    bool lineUsed = false;
    for (const TextSegment* word : words) {
        // With width 100, blank 4 and words 40, 50 and 30 wide, the second spans 44 to 94; the
        // third would end at 128 and wraps.
        if (lineUsed && x + word->width > width) {
            y += lineHeight;
            x = 0;
            lineHeight = 0;
        }
        if (positions)
            positions->push_back(GPoint(static_cast<int>(std::min<long long>(x, 1 << 30)), y));
        lineHeight = std::max(lineHeight, word->height);
        x += word->width + blankWidth;
        lineUsed = true;
    }
    // Adds the last line's height; without words the result is 0.
    return y + lineHeight;
}

void GcTextBlock::PaintBackground(TCanvas* canvas)
{
    if (!canvas)
        return;
    canvas->Font()->SetSize(kFontPoints);
    TBrush* brush = canvas->Brush();
    brush->SetStyle(bsSolid);
    brush->SetColor(static_cast<TColor>(GetEffectiveColor().ToColorRef()));
    canvas->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    brush->SetStyle(bsClear);
    std::vector<GPoint> positions;
    BreakLines(*m_words, GetWidth(), canvas->TextExtent(" ").cx, &positions);
    for (std::size_t i = 0; i < positions.size(); ++i)
        canvas->TextOut(positions[i].x, positions[i].y, (*m_words)[i]->text.c_str());
}
