/*
 * Turns a markup text into a flat container of text runs, space characters and the entities a
 * language mapper creates. generateEntities escapes and parses the text, takes format and
 * alignment from the first top-level element, then lets BuildChildren recurse through the tree.
 * Each level works on its own copy of the format, but all levels append to the same container,
 * which keeps document order.
 */
#include "kvgui/News/KVEntityBuilder.h"

#include "kvgui/News/KVMarkupFormatter.h"

using common::general::io::XMLNode;
using common::general::io::XMLReader;

std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    // An empty pattern would match at the same place each time, and the loop below would never
    // advance.
    if (pattern.empty())
        return text;
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, from)) {
        out.append(text, from, at - from);
        out += replacement;
        // The search resumes in the source text behind the match, so a replacement that itself
        // holds the pattern, as in the escaping of ampersands, is not replaced again.
        from = at + pattern.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

EntityBuilder::EntityBuilder(const SharedRef<ILanguageMapper>& mapper, uint8_t charSet) : m_mapper(mapper)
{
    if (!m_mapper)
        throw DefaultException("EntityBuilder::EntityBuilder(): ILanguageMapper not instantiated.\n");
    m_baseFormat.charSet = charSet;
}

SharedRef<IGraphicalEntity> EntityBuilder::generateEntities(const std::string& text)
{
    if (!m_reader)
        m_reader = std::make_shared<XMLReader>();
    try {
        m_reader->LoadXML(ReplaceAll(text, "&", "&amp;"));
    } catch (const DefaultException& e) {
        throw DefaultException("EntityBuilder::generateEntities()\n" + e.GetMessage());
    }
    auto formatter = std::make_shared<SimpleFormatter>();
    SharedRef<IGraphicalEntity> root = std::make_shared<FormattingEntity>(formatter);

    auto element = std::make_shared<XMLNode>();
    // With no first node to build from, the caller gets an empty container, not a null reference.
    if (!m_reader->GetFirstChild(XMLNode(), *element))
        return root;
    m_mapper->ApplyFormat(element, &m_baseFormat);
    int horizontal = 0, vertical = 0;
    m_mapper->GetAlignment(element, &horizontal, &vertical);
    formatter->SetHorizontalAlignment(horizontal);
    formatter->SetVerticalAlignment(vertical);
    BuildChildren(root, element, m_baseFormat);
    return root;
}

namespace {

// A run of one piece of text: line feeds deleted, then tabs deleted.
SharedRef<IGraphicalEntity> MarkupPieceRun(const std::string& piece, const EntityFormat& format)
{
    auto run = std::make_shared<SimpleString>(piece);
    run->SetFormat(&format);
    run->SetText(ReplaceAll(ReplaceAll(piece, "\n", ""), "\t", ""));
    return run;
}

} // namespace

void EntityBuilder::BuildChildren(const SharedRef<IGraphicalEntity>& parent, const SharedRef<XMLNode>& node,
                                  const EntityFormat& inherited)
{
    if (!parent || !node || !node->HasChildNodes())
        return;
    auto child = std::make_shared<XMLNode>();
    if (!m_reader->GetFirstChild(*node, *child))
        return;
    do {
        // Each child starts from a fresh copy, so a format set by one element reaches its
        // descendants but not its later siblings.
        EntityFormat format = inherited;
        if (child->GetName() == "#text") {
            const std::string value = child->GetValue();
            // The two branches treat line feeds differently: "a", line feed, "b" without any space
            // gives the single run "a b", while the same text followed by " c" gives "ab", a space
            // character and "c".
            if (value.find(' ') == std::string::npos) {
                auto run = std::make_shared<SimpleString>(value);
                run->SetFormat(&format);
                run->SetText(ReplaceAll(ReplaceAll(ReplaceAll(value, "\n", " "), "\t", ""), "\n", ""));
                parent->AddChild(run);
            } else {
                size_t begin = 0;
                // Two spaces in a row leave an empty run between their space characters.
                for (size_t p = value.find(' '); p != std::string::npos; p = value.find(' ', begin)) {
                    parent->AddChild(MarkupPieceRun(value.substr(begin, p - begin), format));
                    auto space = std::make_shared<SpecialCharacter>(SpecialCharacter::kSpace);
                    space->SetFormat(&format);
                    parent->AddChild(space);
                    begin = p + 1;
                }
                if (begin < value.size())
                    parent->AddChild(MarkupPieceRun(value.substr(begin), format));
            }
        } else {
            // An entity enters the container ahead of its element's descendants, which follow it
            // as siblings; without an entity the element only changes the format.
            SharedRef<IGraphicalEntity> entity = m_mapper->CreateEntity(child);
            if (entity) {
                m_mapper->ApplyEntity(entity, child, &format);
                parent->AddChild(entity);
            } else {
                m_mapper->ApplyFormat(child, &format);
            }
        }
        // A copy of the walk's node: the descendants are walked with their own.
        BuildChildren(parent, std::make_shared<XMLNode>(*child), format);
    } while (m_reader->GetNextSibling(child, child));
}
