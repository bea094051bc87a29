// Builds the entities of a markup text: a flat container of runs, space characters, line breaks
// and links in document order, formatted as the elements around them say (KVMarkupLanguage.h).
// Every "&" of the input is escaped before the parse, so an ampersand always shows as itself;
// tabs vanish, a line feed inside a word joins its halves, a space makes a space character.
#pragma once

#include "kvgui/News/KVMarkupLanguage.h"
#include "kvgui/News/KVXMLReader.h"

class EntityBuilder {
public:
    // Throws DefaultException for an empty mapper.
    EntityBuilder(const SharedRef<ILanguageMapper>& mapper, uint8_t charSet);
    virtual ~EntityBuilder() = default;

    // The root container; throws DefaultException for markup that is not well-formed.
    SharedRef<IGraphicalEntity> generateEntities(const std::string& text);

    const EntityFormat& BaseFormat() const { return m_baseFormat; }

private:
    void BuildChildren(const SharedRef<IGraphicalEntity>& parent, const SharedRef<common::general::io::XMLNode>& node,
                       const EntityFormat& inherited);

    EntityFormat m_baseFormat;
    SharedRef<common::general::io::XMLReader> m_reader;
    SharedRef<ILanguageMapper> m_mapper;
};

// Each non-overlapping occurrence of pattern, left to right, replaced.
std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);
