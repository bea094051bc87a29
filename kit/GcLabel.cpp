#include "kit/GcLabel.h"

#include "platform/vcl/Graphics.h"

const char* const GcLabel::kFontName = "Arial";

GcLabel::GcLabel(GcContainer* owner) : GcComponent(owner) {}

GcLabel::~GcLabel() = default;

void GcLabel::SetCaption(const GString& caption)
{
    m_text = caption;
    auto picture = std::make_unique<TBitmap>(1, 1);
    TCanvas* canvas = picture->Canvas();
    TFont* font = canvas->Font();
    font->SetName(kFontName);
    font->SetHeight(kFontHeight);
    font->SetStyle(fsBold);
    const TSize extent = canvas->TextExtent(caption.c_str());
    const int width = extent.cx + 2 * kMargin;
    const int height = extent.cy;
    SetSize(width, height);
    picture->SetSize(width, height);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(static_cast<TColor>(kFieldColor));
    canvas->FillRect(TRect(0, 0, width, height));
    canvas->Brush()->SetStyle(bsClear);
    font->SetColor(static_cast<TColor>(kTextColor));
    canvas->TextOut(kMargin, 0, caption.c_str());
    m_picture = std::move(picture);
    Invalidate();
}

void GcLabel::PaintBackground(TCanvas* canvas)
{
    if (m_picture && canvas)
        canvas->Draw(0, 0, m_picture.get());
}
