// Standard controls of the class library.
#pragma once

#include "platform/vcl/Controls.h"

#include <memory>

enum TBorderStyle { bsNoBorder, bsSingleBorder };

// A multi-line text control of its own window class ("TMemo"): the lines are kept by the control
// and drawn through GDI in its font, one line per row below a small margin. Adding a line scrolls
// so the last line is in view; the mouse wheel scrolls. Text is changed through Lines or Text only:
// typed characters are ignored (editing by keyboard is not built yet).
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;
    AnsiString ClassName() const override { return "TMemo"; }

    TStrings* Lines() const { return m_lines.get(); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);

    AnsiString Text() const override;

    // The first line shown and the number of whole lines the client area holds.
    int TopLine() const { return m_topLine; }
    void SetTopLine(int line);
    int VisibleLineCount();
    // The height of one line in pixels (the font's cell height).
    int LineHeight();

    // The margin left of and above the text.
    static constexpr int TextMargin = 2;

protected:
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;
    bool PaintsItself() const override { return true; }
    void PaintWindow(HDC dc) override;
    void TextChanged() override;

private:
    friend class TMemoStrings;
    void LinesChanged(bool added);

    std::unique_ptr<TStrings> m_lines;
    bool m_readOnly = false;
    TBorderStyle m_borderStyle = bsSingleBorder;
    int m_topLine = 0;
};
