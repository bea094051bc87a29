// GcTextBlock: a text broken into lines at blanks to fit the component's width. It tells its
// container how high it needs to be for a given width, so flow layouts can place it.
#pragma once

#include "libs/GCL/GPtrOwnerVector.h"
#include "kit/GcComponent.h"

#include <memory>
#include <vector>

// One word of a text block and its extent in the block's font.
struct TextSegment {
    GString text;
    int width = 0;
    int height = 0;
};

class TextSegmentVector : public GPtrOwnerVector<TextSegment*> {
public:
    TextSegmentVector() : GPtrOwnerVector<TextSegment*>(true) {}
};

class GcTextBlock : public GcComponent {
public:
    static constexpr int kFontPoints = 10;

    // No words; double buffered; parked in the kit's parking panel until a container takes it.
    explicit GcTextBlock(GcContainer* owner);
    ~GcTextBlock() override;

    // Rebuilds the words, stores the caption and invalidates the layout.
    void SetCaption(const GString& caption) override;
    bool HasHeightForWidth() override;
    // 230 whatever the height.
    int GetWidthForHeight(int height) override;
    // The height of the text broken into lines for the width.
    int GetHeightForWidth(int width) override;
    void PaintBackground(TCanvas* canvas) override;
    // Splits the text at every blank and measures each word.
    virtual void SetText(const GString& text);

    const TextSegmentVector& GetWords() const { return *m_words; }

    // The line breaking: each word's top-left corner for a width, given the width of a blank; a
    // word that does not fit after another starts a new line, a word wider than the width stands
    // alone. Returns the total height.
    static int BreakLines(const TextSegmentVector& words, int width, int blankWidth, std::vector<GPoint>* positions);

private:
    // A canvas with the block's font: the host's, or a scratch bitmap's while the host has no
    // device context.
    template <class F>
    auto WithFontCanvas(F&& use);
    int BlankWidth();

    std::unique_ptr<TextSegmentVector> m_words;
};
