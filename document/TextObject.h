// TextObject: the text layer (kind 100). Its pixels are generated from an editable chain of
// characters (TextTag, Windows-1252 codes) with per-character font attributes and one TextStyle
// for alignment, colour, drop shadow and bevel. Every change lays the text out again and renders
// it into the layer's map.
//
// Invariants of a built object: the chain is not empty and ends with a line break (the
// terminator); every line ends with a line-break tag; the head's attribute set holds all six
// attributes; the caret is a tag of the chain and stands in front of it. With an anchor other
// than the caret, the selection runs from the earlier of the two up to, not including, the later.
//
// Record (Write/Read; follows the kind byte in the picture stream), little-endian:
//   tag count (unsigned 32-bit), the tag records from the head to the terminator (TextTag.h),
//   the 64-byte TextStyle record, then the layer record (Layer.h).
#pragma once

#include <cstdint>
#include <memory>

#include "document/Object.h"
#include "document/Shape.h"
#include "document/TextStyle.h"
#include "document/TextTag.h"

class PixChannel;
class PixMapARGB32;
class TBitmap;
class TFont;

namespace LW {

// String-table entry of the name new text layers get ("Tekstobject").
constexpr int TextObjectNameStringId = 50074;

class TextObject : public Object {
public:
    // A text layer at the position holding text (UTF-8; characters outside Windows-1252 are left
    // out), its head carrying the font name and size and no style flags; the caret on the
    // terminator. Named after string 50074, unique in the picture when there is one. A null style
    // gives the default record. Throws GExNoMemory when the glyph bitmap, the font or the render
    // cannot be had.
    TextObject(const TextStyle* style, const GString& text, const GString& fontName, int fontSize,
               const GPoint& position, Picture* picture);
    // A copy of the object part, the style, the chain and its last layout (lines, positions,
    // margin and shift), caret on the head, no selection. The pixels are copied, not rendered.
    TextObject(const TextObject& other);
    // An object without chain, to be read from a stream.
    TextObject();
    ~TextObject() override;

    // True only when every part was written whole (a failed tag record still lets the others be
    // written, but then nothing after the tags is).
    bool Write(GStream& stream) const override;
    // Reads into temporaries and takes the record only when all of it was read and is sound: a tag
    // count of 0, a chain whose last tag is not a line break, a head without all six attributes or
    // a refused tag or layer record give false with the object unchanged. Then renders again; when
    // the render cannot be had the stored pixels stay.
    bool Read(GStream& stream) override;
    std::uint8_t GetKind() const override { return 100; }
    // Null when memory runs out.
    TextObject* Clone() const override;
    // Moves the layer with its deformation quad, then refreshes the caret shapes.
    virtual void MoveTo(const GPoint& position);

    // --- editing (each refreshes the caret shapes; changes of the text render again)
    // Inserts the characters of a UTF-8 text (the typed character) in front of the caret, after
    // deleting the selection; characters outside Windows-1252 are not inserted.
    void InsertChar(const GString& character);
    // A Windows virtual-key code; shift is the TShiftState byte (only the Shift bit is read).
    void HandleKey(unsigned short key, unsigned char shift);
    // point in picture coordinates; true when the caret moved.
    bool PlaceCaretAt(const GPoint& point);
    void StartSelecting();
    void StopSelecting();
    // On a non-empty selection; without one, at the caret: the characters typed next there take
    // the value (it is forgotten when the caret moves). Ids of the other value type are ignored.
    void SetIntAttribute(TextAttribId id, int value);
    void SetStringAttribute(TextAttribId id, const GString& value);
    // False when the selection mixes values. Without a selection: the value set at the caret, else
    // that of the character before it.
    bool GetIntAttribute(TextAttribId id, int& value) const;
    bool GetStringAttribute(TextAttribId id, GString& value) const;
    // 1 left, 2 centre, 3 right.
    void SetAlignment(unsigned char alignment);
    void SetStyle(const TextStyle* newStyle);
    TextTag* GetFirstTag() const { return head; }
    // Replaces the chain by a deep copy of the given one (null changes nothing); throws
    // GExNoMemory, chain unchanged, when the copy cannot be had.
    void SetTags(const TextTag* chain);

    // --- state
    const TextStyle& GetStyle() const { return style; }
    const TextTag* GetCaret() const { return caret; }
    const TextTag* GetAnchor() const { return anchor; }
    const TextLineVector& GetLines() const { return lines; }
    // The caret box or the selected characters' boxes, in picture coordinates.
    ShapeRectVector* GetShapes() const { return shapes.get(); }
    int GetMargin() const { return margin; }
    int GetShiftX() const { return shiftX; }
    int GetShiftY() const { return shiftY; }

    // --- layout and rendering
    // Lays the chain out and renders it into a new map for the layer (the quad is reset). Throws
    // GExNoMemory, layer and layout unchanged, when the glyph bitmap (a side above
    // TBitmap::MaxSide), the new map or the mask cannot be had. While an effect is attached only
    // the layout is done and the layer keeps its map.
    void Render();
    // The soft shadow of the mask placed at (x, y), in the style's shadow colour, over the whole
    // map.
    void DrawShadow(PixMapARGB32& map, const PixChannel& mask, int x, int y) const;
    // The lit bevel of the mask placed at (x, y) in colour (red in the lowest byte), mixed over the
    // map. Draws nothing when its working buffers cannot be had.
    void DrawBevel(PixMapARGB32& map, const PixChannel& mask, int x, int y, std::uint32_t colour) const;

    // Test and fuzzing hook: the largest render (in pixels of either the glyph bitmap or the layer
    // map) taken before the out-of-memory path; 0 restores no limit beyond the memory service's.
    static void SetRenderPixelLimit(std::int64_t pixels);

private:
    void CreateTools();
    // Links t in front of b (t becomes the head when b was it, taking over b's attributes) and
    // measures it.
    void InsertTag(TextTag* t, TextTag* b);
    void Measure(TextTag* t);
    void ApplyFont(const AttribTag& attribs);
    // Unlinks and deletes the run f..l (l is not the terminator), keeping the look of the tag after
    // it. The caller has moved head and caret off the run.
    void DeleteRun(TextTag* f, TextTag* l);
    // Drops the anchor; deletes a non-empty selection and returns true.
    bool DeleteSelection();
    // Anchor handling of the movement keys.
    void UpdateAnchor(bool shiftDown);
    TextTag* LineUpTarget(TextTag* t) const;
    TextTag* LineDownTarget(TextTag* t) const;
    // Earlier and later end of the selection (false without a non-empty one).
    bool SelectionEnds(TextTag*& first, TextTag*& last) const;
    template <class T>
    void SetAttribute(TextAttribId id, const T& value);
    template <class T>
    bool GetAttribute(TextAttribId id, T& value) const;
    void UpdateShapes();
    void ClearLines();
    // Render, then the caret shapes.
    void Changed();
    void Compose(PixMapARGB32& map, const PixChannel& mask, int x, int y) const;

    TextTag* head = nullptr;
    TextStyle style;
    TextTag* caret = nullptr;
    TextTag* anchor = nullptr;
    // Values set at the caret without a selection, for the characters typed next there.
    AttribTag atCaret;
    TextLineVector lines;
    std::unique_ptr<ShapeRectVector> shapes;
    std::int32_t margin = 0;
    std::int32_t shiftX = 0;
    std::int32_t shiftY = 0;
    std::unique_ptr<TBitmap> glyphs;
    std::unique_ptr<TFont> font;
};

} // namespace LW
