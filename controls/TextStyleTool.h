// What the text dialog needs of the text tool: the tool's text style, which the dialog edits in
// place, and the operation that applies it to the text layer being edited. The text tool
// implements it; the dialog never owns the tool.
#pragma once

namespace LW {
struct TextStyle;
}

class TextStyleTool {
public:
    // The style new text layers get and the dialog edits; it lives as long as the tool.
    virtual LW::TextStyle& GetTextStyle() = 0;
    // Copies the style into the text layer being edited and repaints its window; nothing when no
    // text layer is being edited.
    virtual void ApplyStyle() = 0;

protected:
    ~TextStyleTool() = default;
};
