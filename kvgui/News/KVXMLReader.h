// The markup engine's XML reader: one reader parses texts into a document and hands out nodes; a
// node answers its name, value, attributes and whether it has children. Parse failures and
// refused markup throw DefaultException with a report of reason, code, line, column and source
// line.
//
// The text is parsed with TinyXML after three preparations: line ends become LF (as every DOM
// parser reads them); the nesting depth is checked without recursion before the recursive parse
// (platform/com/XmlNestingScan.h); and every white-space character of the character data inside
// elements is protected by a marker, so that neither the parser's process-wide white-space
// condensing nor its rule of dropping blank text nodes touches the text. The markers are taken
// out again when a text node's value is read. Nodes keep their document alive, so they stay valid
// after later loads and after the reader is gone.
#pragma once

#include "kvgui/News/KVSharedRef.h"

#include <string>

class TiXmlDocument;
class TiXmlNode;

class DefaultException {
public:
    explicit DefaultException(std::string message) : message(std::move(message)) {}
    virtual ~DefaultException() = default;
    const std::string& GetMessage() const { return message; }

    std::string message;
};

namespace common::general::io {

class XMLNode {
public:
    XMLNode() = default;
    virtual ~XMLNode() = default;

    // "#text", "#cdata-section", "#comment", "xml" for a declaration, the tag for an element.
    std::string GetName() const;
    // The text of a text, CDATA or comment node; the concatenated text below an element.
    std::string GetValue() const;
    // Exact match, case included; a missing attribute gives an empty text.
    std::string GetAttribute(std::string& name) const;
    bool HasChildNodes() const;
    bool IsEmpty() const { return m_node == nullptr; }

private:
    friend class XMLReader;
    std::shared_ptr<const TiXmlDocument> m_document;
    const TiXmlNode* m_node = nullptr;
};

class XMLReader {
public:
    // Deepest element nesting a text may have; deeper markup is refused before the parse.
    static constexpr int kMaxNesting = 256;

    XMLReader();
    virtual ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    void LoadXML(const std::string& text);
    std::string GetParseErrorText() const;
    bool GetFirstChild(const XMLNode& parent, XMLNode& out) const;
    // node and out may be the same reference: the walk then advances in place.
    bool GetNextSibling(const SharedRef<XMLNode>& node, SharedRef<XMLNode>& out) const;

private:
    struct ParseError {
        bool set = false;
        std::string reason;
        unsigned code = 0;
        long line = 0;
        long column = 0;
        std::string sourceLine;
    };

    std::shared_ptr<TiXmlDocument> m_document;
    ParseError m_error;
};

} // namespace common::general::io
