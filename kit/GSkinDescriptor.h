// GSkinDescriptor: the parsed XML text that says where a skin's named pieces lie in its picture. It
// is a document with lookup by path and adds nothing of its own; it lives only while a skin is
// built. Parse and load failures show the debug message and throw ExPathAccessXmlDoc (see
// PathAccessXmlDoc).
//
// Format: several top-level elements, no single root. A skin reads the groups "IntValues",
// "Snippets", "ButtonPhases" and "BorderPhases" (each child element is one entry: its name is the
// entry's name, the text of its first child node its value; see GSkin.h for the value grammars);
// form skins and the skin service read single values by path ("TitleBar:Caption:Font.Color",
// "General:SkinImage").
#pragma once

#include "libs/XML/PathAccessXmlDoc.h"

class GSkinDescriptor : public PathAccessXmlDoc {
public:
    // Reads and parses the file.
    explicit GSkinDescriptor(const GFileName& file) : PathAccessXmlDoc(file) {}
    // Parses a NUL-terminated text.
    explicit GSkinDescriptor(const char* text) : PathAccessXmlDoc(text) {}
    ~GSkinDescriptor() override = default;
};
