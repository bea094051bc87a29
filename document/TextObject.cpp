// TextObject: construction, the character chain, editing, caret and selection, and the record.
// Layout and rendering are in TextRender.cpp.
#include "document/TextObject.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "document/Picture.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GStream.h"
#include "libs/GCL/GWindows1252.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ShiftState.h"

namespace LW {

namespace {

// Virtual-key codes of the editing keys.
constexpr unsigned short kBackspace = 8;
constexpr unsigned short kEnter = 13;
constexpr unsigned short kEnd = 35;
constexpr unsigned short kHome = 36;
constexpr unsigned short kLeft = 37;
constexpr unsigned short kUp = 38;
constexpr unsigned short kRight = 39;
constexpr unsigned short kDown = 40;
constexpr unsigned short kDelete = 46;

// Code given to the tags that end a line. The constructor starts the chain with one and Read
// demands one at the end, so the caret has a tag to stand on behind the last character.
constexpr unsigned char kLineBreak = 10;
// Width of the caret box in pixels.
constexpr int kCaretWidth = 3;

// The attributes in effect at t: the sets from t towards the head, the nearest entry winning.
AttribTag EffectiveAttribs(const TextTag* t)
{
    AttribTag result;
    // Stops as soon as every attribute is found, at the latest at the head. A null t gives an
    // empty set.
    for (const TextTag* p = t; p && result.GetCount() < AttribTag::kAttributeCount; p = p->prev)
        if (p->attribs)
            result.AddMissing(*p->attribs);
    return result;
}

// Picks the map for the value type, so that ValueAt, SetAttribute and GetAttribute need only one
// body for numbers and strings. Only int and GString are defined.
template <class T>
GMap<TextAttribId, T>& MapOf(AttribTag& set);
template <>
IntTAMap& MapOf<int>(AttribTag& set)
{
    return set.ints;
}
template <>
StringTAMap& MapOf<GString>(AttribTag& set)
{
    return set.strings;
}

template <class T>
const GMap<TextAttribId, T>& MapOf(const AttribTag& set)
{
    // The cast lets the specializations above serve const sets as well; the map leaves here const
    // again.
    return MapOf<T>(const_cast<AttribTag&>(set));
}

// Guards the maps against ids of the other kind: SetAttribute ignores such an id and GetAttribute
// answers false.
template <class T>
bool IsAttributeOf(TextAttribId id)
{
    if constexpr (std::is_same_v<T, int>)
        return IsIntAttribute(id);
    else
        return IsStringAttribute(id);
}

// The value of id in effect at t: from the first tag, t included, whose set holds it.
template <class T>
bool ValueAt(const TextTag* t, TextAttribId id, T& value)
{
    // When no set on the way to the head holds id, value stays untouched.
    for (const TextTag* p = t; p; p = p->prev) {
        if (!p->attribs)
            continue;
        const auto& map = MapOf<T>(*p->attribs);
        const auto it = map.find(id);
        if (it != map.end()) {
            value = it->second;
            return true;
        }
    }
    return false;
}


} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TextObject::TextObject(const TextStyle* st, const GString& text, const GString& fontName, int fontSize,
                       const GPoint& position, Picture* picture)
    : Object(position, GSize(1, 1), picture)
{
    const GString base = LoadGStr(TextObjectNameStringId);
    SetName(picture ? picture->MakeUniqueLayerName(base) : base);
    if (st)
        style = *st;
    CreateTools();
    try {
        // The chain starts as a lone line break that holds all attributes. The caret rests on it
        // and each character goes in before it, so the text keeps its order. The first character
        // becomes the head and takes the set over: for "ab" the chain is a, b, break, with the set
        // on a.
        auto terminator = std::make_unique<TextTag>(kLineBreak);
        terminator->attribs = std::make_unique<AttribTag>();
        terminator->attribs->strings[taFontName] = fontName;
        IntTAMap& ints = terminator->attribs->ints;
        ints[taFontSize] = fontSize;
        ints[taBold] = ints[taItalic] = ints[taUnderline] = ints[taStrikeOut] = 0;
        InsertTag(terminator.release(), nullptr);
        caret = head;
        const GString codes = Utf8ToWindows1252(text);
        for (int i = 0; i < codes.GetLength(); ++i)
            InsertTag(new TextTag(static_cast<unsigned char>(codes[i])), caret);
        Changed();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the raw chain and
        // the lines have to be freed here.
        TextTag::DeleteChain(head);
        ClearLines();
        throw;
    }
}

TextObject::TextObject(const TextObject& other)
    : Object(other), style(other.style), margin(other.margin), shiftX(other.shiftX), shiftY(other.shiftY)
{
    CreateTools();
    head = TextTag::CloneChain(other.head);
    // CloneChain reports failure by null; an empty source also gives null but is no error.
    if (other.head && !head)
        throw GExNoMemory();
    caret = head;
    // The copy shows the copied pixels, so it keeps the layout they were drawn with: the caret
    // walks follow it until the next render.
    try {
        TextTag* d = head;
        for (const TextTag* s = other.head; s && d; s = s->next, d = d->next) {
            d->line = s->line;
            d->pos = s->pos;
        }
        for (const TextLine* line : other.lines)
            lines.push_back(new TextLine(*line));
    } catch (...) {
        TextTag::DeleteChain(head);
        ClearLines();
        throw;
    }
}

TextObject::TextObject()
{
    CreateTools();
}

TextObject::~TextObject()
{
    TextTag::DeleteChain(head);
    ClearLines();
}

void TextObject::CreateTools()
{
    // Allocation failure leaves here as GExNoMemory, the exception type that Read and Clone
    // expect.
    try {
        glyphs = std::make_unique<TBitmap>();
        glyphs->SetPixelFormat(pf32bit);
        font = std::make_unique<TFont>();
        shapes = std::make_unique<ShapeRectVector>();
    } catch (const std::bad_alloc&) {
        throw GExNoMemory();
    }
}

TextObject* TextObject::Clone() const
{
    try {
        return new TextObject(*this);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void TextObject::ClearLines()
{
    // The vector holds owning raw pointers, so clearing it alone would leak the lines.
    for (TextLine* line : lines)
        delete line;
    lines.clear();
}

// ---------------------------------------------------------------------------------------------
// The chain

void TextObject::InsertTag(TextTag* t, TextTag* b)
{
    // Takes t over and links it in front of b, which may be null only while the chain is empty.
    if (!head) {
        head = t;
    } else {
        t->prev = b->prev;
        t->next = b;
        if (b->prev)
            b->prev->next = t;
        b->prev = t;
        if (b == head) {
            // The new head carries the full set; the old first character keeps its look through
            // inheritance.
            head = t;
            t->attribs = std::move(b->attribs);
        }
    }
    // Measured only once linked, because t inherits its look from the tags before it.
    Measure(t);
}

// Loads the set into the font and copies that to the glyph canvas, where Measure takes its
// extents. A missing name or size leaves the font's current one, while a missing style flag counts
// as off.
void TextObject::ApplyFont(const AttribTag& set)
{
    const auto name = set.strings.find(taFontName);
    if (name != set.strings.end())
        font->SetName(AnsiString(name->second.c_str()));
    const auto size = set.ints.find(taFontSize);
    if (size != set.ints.end())
        font->SetSize(size->second);
    auto flag = [&](TextAttribId id, TFontStyle bit) {
        const auto it = set.ints.find(id);
        return it != set.ints.end() && it->second != 0 ? static_cast<TFontStyles>(bit) : 0u;
    };
    font->SetStyle(flag(taBold, fsBold) | flag(taItalic, fsItalic) | flag(taUnderline, fsUnderline) |
                   flag(taStrikeOut, fsStrikeOut));
    font->SetColor(clBlack);
    glyphs->Canvas()->Font()->Assign(*font);
}

// Sets only the size of t; its position comes from the layout. The size depends on inherited
// attributes, so it must be taken again when they change.
void TextObject::Measure(TextTag* t)
{
    ApplyFont(EffectiveAttribs(t));
    const char code = static_cast<char>(t->code);
    // A break is measured as a blank, which gives it, and the caret box standing on it, the height
    // of its font.
    const GString text = t->IsLineBreak() ? GString(" ") : Windows1252ToUtf8(&code, 1);
    const TSize extent = glyphs->Canvas()->TextExtent(AnsiString(text.c_str(), text.GetLength()));
    t->size = GSize(extent.cx, extent.cy);
}

// Unlinks and frees the tags f to l, both included. A tag must follow l, as it inherits what the
// run carried. If the run starts at the head, the caller has to move head first.
void TextObject::DeleteRun(TextTag* f, TextTag* l)
{
    TextTag* after = l->next;
    // Taken before relinking, since the values may be stored in the very run that is about to go.
    AttribTag keep = EffectiveAttribs(after);
    TextTag* p = f->prev;
    if (!p) {
        // The follower becomes the first tag and needs the full set, having nobody left to inherit
        // from.
        if (after->attribs)
            after->attribs->Assign(keep);
        else
            after->attribs = std::make_unique<AttribTag>(keep);
    } else {
        p->next = after;
    }
    after->prev = p;
    // Cutting the run off here keeps DeleteChain from freeing the rest of the text.
    l->next = nullptr;
    TextTag::DeleteChain(f);
    // Example: in a, b, c only b is bold, so c stores bold 0. Once b is gone, a already supplies 0
    // and the entry on c is dropped.
    if (p) {
        // The character after the run keeps its look, holding only what differs from its new
        // neighbour.
        keep.RemoveEqual(EffectiveAttribs(p));
        after->attribs = keep.IsEmpty() ? nullptr : std::make_unique<AttribTag>(std::move(keep));
    }
}

bool TextObject::SelectionEnds(TextTag*& first, TextTag*& last) const
{
    // The selection is half-open: first belongs to it, last does not. An anchor equal to the caret
    // selects nothing.
    if (!anchor || anchor == caret)
        return false;
    // Tags carry no index, so the order is found by walking forward from the anchor; if the caret
    // does not turn up, it lies before the anchor.
    for (const TextTag* t = anchor; t; t = t->next) {
        if (t == caret) {
            first = anchor;
            last = caret;
            return true;
        }
    }
    first = caret;
    last = anchor;
    return true;
}

// Drops the anchor in any case and returns whether characters were removed. It does not render;
// that is left to the caller.
bool TextObject::DeleteSelection()
{
    TextTag* a = nullptr;
    TextTag* b = nullptr;
    const bool selected = SelectionEnds(a, b);
    anchor = nullptr;
    if (!selected)
        return false;
    // The caret and, if need be, the head move to the first tag behind the selection before the
    // run is freed, so neither is left dangling.
    caret = b;
    if (a == head)
        head = b;
    DeleteRun(a, b->prev);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Editing

void TextObject::Changed()
{
    // Rendering comes first because the boxes are placed from the positions of the latest layout.
    Render();
    UpdateShapes();
}

void TextObject::InsertChar(const GString& character)
{
    const GString codes = Utf8ToWindows1252(character);
    // Checked before the selection is deleted, so input that yields no characters leaves the
    // selected text alone.
    if (codes.IsEmpty() || !caret)
        return;
    DeleteSelection();
    TextTag* first = nullptr;
    for (int i = 0; i < codes.GetLength(); ++i) {
        auto* tag = new TextTag(static_cast<unsigned char>(codes[i]));
        // The caret tag stays put and each new tag lands right before it, which keeps the typed
        // order.
        InsertTag(tag, caret);
        if (!first)
            first = tag;
    }
    if (!atCaret.IsEmpty() && first) {
        // The values chosen at the caret go to the characters just typed; the next ones typed
        // there follow them.
        const AttribTag chosen = atCaret;
        atCaret = AttribTag();
        // Selecting from the first new tag up to the caret limits SetAttribute to the typed
        // characters. The pending values were cleared above and live on in the copy.
        anchor = first;
        for (const auto& [id, value] : chosen.ints)
            SetAttribute(id, value);
        for (const auto& [id, value] : chosen.strings)
            SetAttribute(id, value);
        anchor = nullptr;
        // SetAttribute has already rendered, but its boxes still show the temporary selection;
        // this puts the caret box back.
        UpdateShapes();
        return;
    }
    Changed();
}

void TextObject::UpdateAnchor(bool shiftDown)
{
    // Must run before the caret moves: the first shifted move anchors the selection where the
    // caret stood, later ones keep that anchor, and an unshifted move drops it.
    if (!shiftDown)
        anchor = nullptr;
    else if (!anchor)
        anchor = caret;
}

void TextObject::HandleKey(unsigned short key, unsigned char shift)
{
    if (!caret)
        return;
    // Values chosen at the caret wait for the next typed character only.
    atCaret = AttribTag();
    const bool shiftDown = (shift & ssShift) != 0;
    switch (key) {
    case kBackspace:
        if (anchor) {
            if (DeleteSelection())
                Render();
        } else if (TextTag* p = caret->prev) {
            // DeleteRun finds no tag before p then and hands the full attribute set to the caret
            // tag, the new head.
            if (p == head)
                head = caret;
            DeleteRun(p, p);
            Render();
        }
        break;
    case kDelete:
        if (anchor) {
            // The last tag has no successor and is never deleted by this key, so the chain keeps
            // its end.
            if (DeleteSelection())
                Render();
        } else if (caret->next) {
            // The caret has to step off the tag before it is freed.
            TextTag* gone = caret;
            caret = gone->next;
            if (gone == head)
                head = caret;
            DeleteRun(gone, gone);
            Render();
        }
        break;
    case kEnter:
        DeleteSelection();
        // The caret tag stays behind the new break and so becomes the start of the next line.
        InsertTag(new TextTag(kLineBreak), caret);
        Render();
        break;
    case kEnd:
        UpdateAnchor(shiftDown);
        // End rests on the break itself, which is the position behind the line's last character.
        while (!caret->IsLineBreak() && caret->next)
            caret = caret->next;
        break;
    case kHome:
        UpdateAnchor(shiftDown);
        while (caret->prev && !caret->prev->IsLineBreak())
            caret = caret->prev;
        break;
    case kLeft:
        UpdateAnchor(shiftDown);
        if (caret->prev)
            caret = caret->prev;
        break;
    case kRight:
        UpdateAnchor(shiftDown);
        if (caret->next)
            caret = caret->next;
        break;
    case kUp:
        UpdateAnchor(shiftDown);
        caret = LineUpTarget(caret);
        break;
    case kDown:
        UpdateAnchor(shiftDown);
        caret = LineDownTarget(caret);
        break;
    default:
        break;
    }
    // Runs for unhandled keys as well; caret moves need no render, only new boxes.
    UpdateShapes();
}

// The walks find lines by their line-break tags, so they stop at the chain's ends whatever the
// stored line indices say; the x positions come from the last layout.
TextTag* TextObject::LineUpTarget(TextTag* t) const
{
    // Finds the break that ends the line above. Without one, t is on the first line: a selection
    // then extends to the head, while a plain caret stays.
    TextTag* a = t->prev;
    while (a && !a->IsLineBreak())
        a = a->prev;
    if (!a)
        return anchor ? head : t;
    const std::int64_t tx = t->pos.x;
    // Walks left from the end of the line above to the last tag not right of tx, or to the first
    // tag of that line.
    while (a->pos.x > tx && a->prev && !a->prev->IsLineBreak())
        a = a->prev;
    // Still on the break means that the line above is empty or ends left of tx, so the caret goes
    // to its end.
    if (a->IsLineBreak() || !a->next)
        return a;
    TextTag* right = a->next;
    // The nearer edge wins, a tie going right. With a at 10 and right at 20, tx 14 gives a and tx
    // 15 gives right.
    return tx - a->pos.x >= right->pos.x - tx ? right : a;
}

TextTag* TextObject::LineDownTarget(TextTag* t) const
{
    // Finds the break that ends the current line. If nothing follows it, this is the last line: a
    // selection extends to that break, a plain caret stays.
    TextTag* end = t;
    while (!end->IsLineBreak() && end->next)
        end = end->next;
    if (!end->next)
        return anchor ? end : t;
    const std::int64_t tx = t->pos.x;
    TextTag* b = end->next;
    // Stops at the first tag at or right of tx, or at the break of a line that is too short.
    while (b->pos.x < tx && !b->IsLineBreak() && b->next)
        b = b->next;
    TextTag* left = b->prev;
    // When b is the first tag of the line, left is the break above and must not be chosen. A tie
    // goes right, as in LineUpTarget.
    if (left != end && tx - left->pos.x < b->pos.x - tx)
        return left;
    return b;
}

bool TextObject::PlaceCaretAt(const GPoint& point)
{
    const GPoint at = GetPosition();
    // Converts the point to layout coordinates, the inverse of the placement in UpdateShapes. The
    // 64-bit arithmetic keeps extreme coordinates from overflowing.
    const std::int64_t px = std::int64_t{point.x} - at.x - margin - shiftX;
    const std::int64_t py = std::int64_t{point.y} - at.y - margin - shiftY;
    // The last tag has no successor and is left out, so a point on it hits nothing.
    for (TextTag* t = head; t && t->next; t = t->next) {
        const std::int64_t left = t->pos.x;
        const std::int64_t top = t->pos.y;
        if (px < left || px >= left + t->size.cx || py < top || py >= top + t->size.cy)
            continue;
        // The right half of a character puts the caret behind it; a line's break keeps the caret
        // at the end of its line.
        TextTag* target = t;
        if (!t->IsLineBreak() && px - left >= t->next->pos.x - px)
            target = t->next;
        // False covers both a miss and a caret already in place; pending caret values survive
        // either. The anchor is not touched, so moving the caret after StartSelecting extends the
        // selection.
        if (target == caret)
            return false;
        caret = target;
        atCaret = AttribTag();
        UpdateShapes();
        return true;
    }
    return false;
}

void TextObject::StartSelecting()
{
    anchor = caret;
    UpdateShapes();
}

void TextObject::StopSelecting()
{
    // An empty selection must not linger: with an anchor set, Backspace would only try to delete
    // the selection, and GetAttribute would not answer for the caret.
    if (anchor == caret)
        anchor = nullptr;
    UpdateShapes();
}

// Sets id for the selected characters while keeping the chain sparse, a tag storing only what
// differs from what it inherits. Example: all of abcd has bold 0 and bc gets bold 1. Then b stores
// 1, c inherits it, and d stores 0 to keep its look.
template <class T>
void TextObject::SetAttribute(TextAttribId id, const T& value)
{
    TextTag* s = nullptr;
    TextTag* e = nullptr;
    if (!IsAttributeOf<T>(id))
        return;
    if (!SelectionEnds(s, e)) {
        // Without a selection no character changes; the value waits here until InsertChar applies
        // it to the next typed text.
        if (caret)
            MapOf<T>(atCaret)[id] = value;
        return;
    }
    T old{};
    // Must be read before the loop strips the entries, as e may inherit its value from inside the
    // selection.
    const bool hasOld = ValueAt(e, id, old);
    // Includes e, whose own entry is rebuilt below if it is still needed.
    for (TextTag* t = s;; t = t->next) {
        if (t->attribs) {
            t->attribs->Remove(id);
            if (t->attribs->IsEmpty())
                t->attribs.reset();
        }
        if (t == e)
            break;
    }
    T before{};
    // With its own entry gone, s now inherits from the tag before it, so equal values need no
    // entry. The head stores one regardless, to keep its set complete.
    if (s == head || !ValueAt(s, id, before) || !(before == value)) {
        if (!s->attribs)
            s->attribs = std::make_unique<AttribTag>();
        MapOf<T>(*s->attribs)[id] = value;
    }
    if (hasOld && !(old == value)) {
        if (!e->attribs)
            e->attribs = std::make_unique<AttribTag>();
        MapOf<T>(*e->attribs)[id] = old;
    }
    // Sizes must be renewed before the layout uses them; e keeps its look and therefore its size.
    for (TextTag* t = s; t != e; t = t->next)
        Measure(t);
    Changed();
}

template <class T>
bool TextObject::GetAttribute(TextAttribId id, T& value) const
{
    if (!IsAttributeOf<T>(id) || !caret)
        return false;
    // Without a selection the answer is what the next typed character would get: a value chosen at
    // the caret first, then that of the character before it, or of the caret tag at the start of
    // the text.
    if (!anchor) {
        auto& chosen = MapOf<T>(const_cast<AttribTag&>(atCaret));
        if (const auto it = chosen.find(id); it != chosen.end()) {
            value = it->second;
            return true;
        }
        return ValueAt(caret->prev ? caret->prev : caret, id, value);
    }
    TextTag* s = nullptr;
    TextTag* e = nullptr;
    T common{};
    if (!SelectionEnds(s, e) || !ValueAt(s, id, common))
        return false;
    // Only tags with an entry of their own can break the common value, the others inherit it. On a
    // mixed selection value is left as it was.
    for (const TextTag* t = s; t != e; t = t->next) {
        if (!t->attribs)
            continue;
        const auto& map = MapOf<T>(*t->attribs);
        const auto it = map.find(id);
        if (it != map.end() && !(it->second == common))
            return false;
    }
    value = common;
    return true;
}

void TextObject::SetIntAttribute(TextAttribId id, int value)
{
    SetAttribute(id, value);
}

void TextObject::SetStringAttribute(TextAttribId id, const GString& value)
{
    SetAttribute(id, value);
}

bool TextObject::GetIntAttribute(TextAttribId id, int& value) const
{
    return GetAttribute(id, value);
}

bool TextObject::GetStringAttribute(TextAttribId id, GString& value) const
{
    return GetAttribute(id, value);
}

void TextObject::SetAlignment(unsigned char alignment)
{
    style.alignment = alignment;
    Changed();
}

void TextObject::SetStyle(const TextStyle* newStyle)
{
    // Null keeps the present style but still renders.
    if (newStyle)
        style = *newStyle;
    Changed();
}

void TextObject::SetTags(const TextTag* chain)
{
    if (!chain)
        return;
    // Cloned before the old chain goes, so a failed copy leaves the text intact and the object's
    // own chain may be passed in.
    TextTag* copy = TextTag::CloneChain(chain);
    if (!copy)
        throw GExNoMemory();
    TextTag::DeleteChain(head);
    head = caret = copy;
    anchor = nullptr;
    atCaret = AttribTag();
    Changed();
}

void TextObject::MoveTo(const GPoint& position)
{
    // Tag positions are relative to the object, so moving it needs new boxes but no new layout.
    SetPosition(position, true);
    UpdateShapes();
}

void TextObject::UpdateShapes()
{
    // Rebuilds the boxes in picture coordinates: one per selected character, or a single caret box
    // without a selection.
    shapes->clear();
    if (!caret)
        return;
    const GPoint at = GetPosition();
    const std::int64_t ox = std::int64_t{at.x} + margin + shiftX;
    const std::int64_t oy = std::int64_t{at.y} + margin + shiftY;
    auto place = [&](const TextTag* t) {
        return GPoint(static_cast<std::int32_t>(ox + t->pos.x), static_cast<std::int32_t>(oy + t->pos.y));
    };
    TextTag* s = nullptr;
    TextTag* e = nullptr;
    if (!SelectionEnds(s, e)) {
        shapes->push_back(ShapeRect(place(caret), GSize(kCaretWidth, caret->size.cy)));
        return;
    }
    for (const TextTag* t = s; t != e; t = t->next)
        shapes->push_back(ShapeRect(place(t), t->size));
}

// ---------------------------------------------------------------------------------------------
// Record

bool TextObject::Write(GStream& stream) const
{
    // Record order is tag count, tags, style, then the base object, and Read relies on it.
    std::uint32_t count = 0;
    for (const TextTag* t = head; t; t = t->next)
        ++count;
    bool ok = WriteUInt32LE(stream, count);
    // The write stands left of the && so that a failure does not skip the remaining tags.
    for (const TextTag* t = head; t; t = t->next)
        ok = t->Write(stream) && ok;
    return ok && style.Write(stream) && Object::Write(stream);
}

bool TextObject::Read(GStream& stream)
{
    std::uint32_t count = 0;
    // Zero is refused because a text has at least its final line break.
    if (!ReadUInt32LE(stream, count) || count == 0)
        return false;
    // The tags arrive one by one, so a lying count ends at the stream's end.
    std::unique_ptr<TextTag, void (*)(TextTag*)> chain(nullptr, TextTag::DeleteChain);
    TextTag* last = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto tag = std::make_unique<TextTag>();
        if (!tag->Read(stream))
            return false;
        tag->prev = last;
        TextTag* raw = tag.release();
        if (last)
            last->next = raw;
        else
            chain.reset(raw);
        last = raw;
    }
    const TextTag* first = chain.get();
    // The rest of the class leans on both conditions: the caret needs a closing break to stand on,
    // and inheritance needs a complete set at the head.
    if (!last->IsLineBreak() || !first->attribs || first->attribs->GetCount() != AttribTag::kAttributeCount)
        return false;
    TextStyle readStyle;
    if (!readStyle.Read(stream) || !Object::Read(stream))
        return false;

    // Old text and style are replaced only now, when all parts have been read; an earlier return
    // frees the new chain through its unique_ptr.
    TextTag::DeleteChain(head);
    head = caret = chain.release();
    anchor = nullptr;
    style = readStyle;
    ClearLines();
    margin = shiftX = shiftY = 0;
    try {
        Render();
    } catch (const GExNoMemory&) {
        // The text is kept; the layer shows the stored pixels until the next change renders.
    }
    UpdateShapes();
    return true;
}

} // namespace LW
