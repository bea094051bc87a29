// GcLabel: a caption drawn into a picture of its own. Setting the caption renders the text once
// (bold Arial, dark blue-grey on a light grey-blue field, 3 pixels of margin left and right) and
// sizes the component to the picture; painting only copies the picture, so a label without a
// caption paints nothing at all.
#pragma once

#include "libs/GCL/GString.h"
#include "kit/GcComponent.h"

#include <memory>

class TBitmap;
class TCanvas;

class GcLabel : public GcComponent {
public:
    explicit GcLabel(GcContainer* owner);
    ~GcLabel() override;

    // Stores the text, renders the caption picture and resizes the component to it. The host's
    // own window text is left alone.
    void SetCaption(const GString& caption) override;
    void PaintBackground(TCanvas* canvas) override;

    // The widest the label may be (0: no limit): a caption wider than that breaks at its blanks
    // into lines, and the label grows in height instead. Renders the caption again.
    void SetMaxWidth(int width);
    // The text last given to SetCaption.
    const GString& GetLabelText() const { return m_text; }
    // The rendered caption picture, null before the first caption.
    const TBitmap* GetCaptionPicture() const { return m_picture.get(); }

    // Caption look.
    static constexpr int kMargin = 3;
    static constexpr int kFontHeight = -11;
    static const char* const kFontName;
    static constexpr unsigned kFieldColor = 0xF0E9E6;  // RGB(230, 233, 240) as a colour reference
    static constexpr unsigned kTextColor = 0x604944;   // RGB(68, 73, 96)

private:
    GString m_text;
    int m_maxWidth = 0;
    std::unique_ptr<TBitmap> m_picture;
};
