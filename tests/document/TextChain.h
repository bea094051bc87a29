// Hand-made character chains for the text-layer tests: tags with given codes and sizes, so layout
// rules can be checked without depending on a font's measurements.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "document/TextObject.h"
#include "document/TextTag.h"

struct TagSpec {
    char code;
    int width;
    int height;
};

using ChainPtr = std::unique_ptr<LW::TextTag, void (*)(LW::TextTag*)>;

// The full attribute set a head carries.
inline std::unique_ptr<LW::AttribTag> HeadAttribs(const char* face = "Arial", int size = 12)
{
    auto set = std::make_unique<LW::AttribTag>();
    set->strings[LW::taFontName] = face;
    set->ints[LW::taFontSize] = size;
    set->ints[LW::taBold] = set->ints[LW::taItalic] = set->ints[LW::taUnderline] = set->ints[LW::taStrikeOut] = 0;
    return set;
}

// Tags in order, the first carrying HeadAttribs; '\n' makes a line break.
inline ChainPtr MakeChain(std::initializer_list<TagSpec> specs)
{
    ChainPtr chain(nullptr, LW::TextTag::DeleteChain);
    LW::TextTag* last = nullptr;
    for (const TagSpec& s : specs) {
        auto* t = new LW::TextTag(static_cast<unsigned char>(s.code));
        t->size = GSize(s.width, s.height);
        t->prev = last;
        if (last)
            last->next = t;
        else
            chain.reset(t);
        last = t;
    }
    chain->attribs = HeadAttribs();
    return chain;
}

// The codes of the object's chain, line breaks as '\n'.
inline std::string TextOf(const LW::TextObject& object)
{
    std::string out;
    for (const LW::TextTag* t = object.GetFirstTag(); t; t = t->next)
        out += static_cast<char>(t->code);
    return out;
}

// The n-th tag of the object's chain (0 the head).
inline const LW::TextTag* TagAt(const LW::TextObject& object, int n)
{
    const LW::TextTag* t = object.GetFirstTag();
    while (t && n-- > 0)
        t = t->next;
    return t;
}

// Index of the caret's tag in the chain.
inline int CaretIndex(const LW::TextObject& object)
{
    int n = 0;
    for (const LW::TextTag* t = object.GetFirstTag(); t; t = t->next, ++n)
        if (t == object.GetCaret())
            return n;
    return -1;
}
