/*
 * Renders a caption into an off-screen bitmap and paints by copying it. SetCaption measures the
 * text, breaks it into lines when it exceeds the maximum width, gives component and bitmap the
 * same size and draws the lines. SetMaxWidth runs it again with the stored text.
 */
#include "kit/GcLabel.h"

#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <string>
#include <vector>

const char* const GcLabel::kFontName = "Arial";

GcLabel::GcLabel(GcContainer* owner) : GcComponent(owner) {}

GcLabel::~GcLabel() = default;

void GcLabel::SetCaption(const GString& caption)
{
    m_text = caption;
    // One pixel is enough to measure with the font; the bitmap gets its real size once the lines
    // are known.
    auto picture = std::make_unique<TBitmap>(1, 1);
    TCanvas* canvas = picture->Canvas();
    TFont* font = canvas->Font();
    font->SetName(kFontName);
    font->SetHeight(kFontHeight);
    font->SetStyle(fsBold);
    const TSize extent = canvas->TextExtent(caption.c_str());
    // One line, or, past the widest the label may be, the words broken into lines that fit.
    std::vector<std::string> lines{caption.c_str()};
    if (m_maxWidth > 0 && extent.cx + 2 * kMargin > m_maxWidth) {
        lines.clear();
        const std::string text = caption.c_str();
        std::size_t start = 0;
        while (start < text.size()) {
            // The last word has no blank after it: the end becomes the text size and the next
            // start lies past it, ending the loop.
            const std::size_t end = std::min(text.find(' ', start), text.size());
            const std::string word = text.substr(start, end - start);
            const std::string joined = lines.empty() ? word : lines.back() + " " + word;
            // With a limit of 100 a line may hold 94 pixels of text. A single word wider than that
            // still gets its own line, so the label can exceed the limit.
            if (!lines.empty() && canvas->TextWidth(joined.c_str()) + 2 * kMargin <= m_maxWidth)
                lines.back() = joined;
            else
                lines.push_back(word);
            start = end + 1;
        }
    }
    int width = 0;
    for (const std::string& line : lines)
        width = std::max(width, canvas->TextWidth(line.c_str()) + 2 * kMargin);
    const int height = extent.cy * static_cast<int>(lines.size());
    SetSize(width, height);
    picture->SetSize(width, height);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(static_cast<TColor>(kFieldColor));
    canvas->FillRect(TRect(0, 0, width, height));
    // A clear brush keeps the text from painting a background of its own over the field.
    canvas->Brush()->SetStyle(bsClear);
    font->SetColor(static_cast<TColor>(kTextColor));
    for (std::size_t i = 0; i < lines.size(); ++i)
        canvas->TextOut(kMargin, extent.cy * static_cast<int>(i), lines[i].c_str());
    m_picture = std::move(picture);
    Invalidate();
}

void GcLabel::SetMaxWidth(int width)
{
    if (width == m_maxWidth)
        return;
    m_maxWidth = std::max(0, width);
    if (m_picture)
        SetCaption(m_text);
}

void GcLabel::PaintBackground(TCanvas* canvas)
{
    if (m_picture && canvas)
        canvas->Draw(0, 0, m_picture.get());
}
