#include "kvgui/News/KVXMLReader.h"

#include "platform/com/XmlNestingScan.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace common::general::io {
namespace {

constexpr char kXmlReaderMarker = '\x01';
constexpr const char* kXmlReaderLoadFailed =
    "XMLReader::XMLReader () failed to load the given document.\nPlease, verify that the document is well-formed!\n";
// Error code of a text refused for its nesting depth (beyond the parser's own error ids).
constexpr unsigned kXmlReaderNestingCode = 0x100;

bool XmlReaderIsWhiteSpace(char c)
{
    // The parser's own white-space test.
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}

std::string XmlReaderNormaliseLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The prepared text with, for each of its bytes, the offset of the input byte it stands for.
struct XmlReaderPrepared {
    std::string text;
    std::vector<size_t> origin;
    void Put(char c, size_t from)
    {
        text += c;
        origin.push_back(from);
    }
};

// Position of the end of the construct starting at i (just past its terminator), or the end of
// the text when the terminator is missing.
size_t XmlReaderFindEnd(const std::string& s, size_t i, const char* terminator)
{
    const size_t at = s.find(terminator, i);
    return at == std::string::npos ? s.size() : at + std::char_traits<char>::length(terminator);
}

// A tag ends at the first '>' outside a quoted attribute value.
size_t XmlReaderTagEnd(const std::string& s, size_t i)
{
    char quote = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return s.size();
}

// Protects the character data inside elements: each white-space byte w becomes the marker, two
// hexadecimal digits of w and w itself (which the parser may condense to a space or trim at the
// end of the text); a marker byte of the input becomes the marker and its two digits. Markup,
// comments, CDATA sections and everything outside the root stay as they are.
XmlReaderPrepared XmlReaderProtect(const std::string& s)
{
    static const char* const hex = "0123456789abcdef";
    XmlReaderPrepared out;
    out.text.reserve(s.size() + s.size() / 4);
    out.origin.reserve(s.size() + s.size() / 4);
    long depth = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            size_t end;
            bool open = false, close = false;
            if (s.compare(i, 4, "<!--") == 0)
                end = XmlReaderFindEnd(s, i + 4, "-->");
            else if (s.compare(i, 9, "<![CDATA[") == 0)
                end = XmlReaderFindEnd(s, i + 9, "]]>");
            else if (s.compare(i, 2, "<!") == 0 || s.compare(i, 2, "<?") == 0)
                end = XmlReaderTagEnd(s, i + 2);
            else if (s.compare(i, 2, "</") == 0) {
                end = XmlReaderTagEnd(s, i + 2);
                close = true;
            } else {
                end = XmlReaderTagEnd(s, i + 1);
                open = !(end >= 2 && s[end - 1] == '>' && s[end - 2] == '/');
            }
            for (size_t k = i; k < end; ++k)
                out.Put(s[k], k);
            if (open)
                ++depth;
            if (close && depth > 0)
                --depth;
            i = end;
            continue;
        }
        const char c = s[i];
        if (depth > 0 && (XmlReaderIsWhiteSpace(c) || c == kXmlReaderMarker)) {
            const auto b = static_cast<unsigned char>(c);
            out.Put(kXmlReaderMarker, i);
            out.Put(hex[b >> 4], i);
            out.Put(hex[b & 15], i);
            if (c != kXmlReaderMarker)
                out.Put(c, i);
        } else {
            out.Put(c, i);
        }
        ++i;
    }
    return out;
}

int XmlReaderHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Takes the markers out of a text node's value.
std::string XmlReaderRestore(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == kXmlReaderMarker && i + 2 < s.size() && XmlReaderHexDigit(s[i + 1]) >= 0 &&
            XmlReaderHexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(XmlReaderHexDigit(s[i + 1]) * 16 + XmlReaderHexDigit(s[i + 2]));
            i += 2;
            // The white-space byte that followed the marker, as the parser left it.
            if (i + 1 < s.size() && XmlReaderIsWhiteSpace(s[i + 1]))
                ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string XmlReaderLineOf(const std::string& text, long line)
{
    size_t start = 0;
    for (long l = 1; l < line; ++l) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string::npos)
            return std::string();
        start = nl + 1;
    }
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

std::string XMLNode::GetName() const
{
    if (!m_node)
        return std::string();
    switch (m_node->Type()) {
    case TiXmlNode::TINYXML_TEXT:
        return m_node->ToText()->CDATA() ? "#cdata-section" : "#text";
    case TiXmlNode::TINYXML_COMMENT:
        return "#comment";
    case TiXmlNode::TINYXML_DECLARATION:
        return "xml";
    case TiXmlNode::TINYXML_DOCUMENT:
        return "#document";
    case TiXmlNode::TINYXML_UNKNOWN:
        return "#unknown";
    default:
        return m_node->ValueStr();
    }
}

std::string XMLNode::GetValue() const
{
    if (!m_node)
        return std::string();
    switch (m_node->Type()) {
    case TiXmlNode::TINYXML_TEXT:
        return m_node->ToText()->CDATA() ? m_node->ValueStr() : XmlReaderRestore(m_node->ValueStr());
    case TiXmlNode::TINYXML_COMMENT:
        return m_node->ValueStr();
    case TiXmlNode::TINYXML_ELEMENT: {
        // The text of every text node below the element, in document order, without recursion.
        std::string out;
        const TiXmlNode* n = m_node->FirstChild();
        while (n) {
            if (n->Type() == TiXmlNode::TINYXML_TEXT)
                out += n->ToText()->CDATA() ? n->ValueStr() : XmlReaderRestore(n->ValueStr());
            if (n->FirstChild()) {
                n = n->FirstChild();
                continue;
            }
            while (n && n != m_node && !n->NextSibling())
                n = n->Parent();
            if (!n || n == m_node)
                break;
            n = n->NextSibling();
        }
        return out;
    }
    default:
        return std::string();
    }
}

std::string XMLNode::GetAttribute(std::string& name) const
{
    const TiXmlElement* element = m_node ? m_node->ToElement() : nullptr;
    if (!element)
        return std::string();
    const std::string* value = element->Attribute(name);
    return value ? *value : std::string();
}

bool XMLNode::HasChildNodes() const
{
    return m_node && m_node->FirstChild() != nullptr;
}

XMLReader::XMLReader() : m_document(std::make_shared<TiXmlDocument>()) {}

XMLReader::~XMLReader() = default;

void XMLReader::LoadXML(const std::string& text)
{
    if (!m_document)
        return;
    m_error = ParseError();
    // Cut at the first NUL, as a text handed over as a C string would be.
    const std::string normalised = XmlReaderNormaliseLineEnds(text.substr(0, text.find('\0')));
    XmlReaderPrepared prepared = XmlReaderProtect(normalised);
    prepared.text.append(lwxml::kScanPadding, '\0');

    auto document = std::make_shared<TiXmlDocument>();
    if (lwxml::XmlNestingDepth(prepared.text.c_str(), kMaxNesting) > kMaxNesting) {
        m_error = ParseError{true, "The document is nested more than " + std::to_string(kMaxNesting) + " elements deep.",
                             kXmlReaderNestingCode, 0, 0, std::string()};
        m_document = document;
        throw DefaultException(kXmlReaderLoadFailed + GetParseErrorText());
    }
    // Columns count bytes: a tab is one column, as in the report's source line.
    document->SetTabSize(1);
    document->Parse(prepared.text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    m_document = document;
    if (!document->Error())
        return;

    m_error.set = true;
    m_error.reason = document->ErrorDesc() ? document->ErrorDesc() : "";
    m_error.code = static_cast<unsigned>(document->ErrorId());
    m_error.line = document->ErrorRow();
    m_error.column = document->ErrorCol();
    if (m_error.line < 1 && !normalised.empty()) {
        // The parser names no place when the text ended before the document did: the end of the
        // text is where it failed.
        const size_t lastLine = normalised.rfind('\n');
        m_error.line = static_cast<long>(std::count(normalised.begin(), normalised.end(), '\n')) + 1;
        m_error.column = static_cast<long>(normalised.size() - (lastLine == std::string::npos ? 0 : lastLine + 1)) + 1;
        m_error.sourceLine = XmlReaderLineOf(normalised, m_error.line);
        throw DefaultException(kXmlReaderLoadFailed + GetParseErrorText());
    }
    // Line ends are kept by the protection, so the parser's line is the input's; its column counts
    // bytes of the protected line and is mapped back to the input's.
    if (m_error.line >= 1) {
        size_t lineStart = 0;
        for (long l = 1; l < m_error.line && lineStart < normalised.size() + 1; ++l) {
            const size_t nl = prepared.text.find('\n', lineStart);
            lineStart = nl == std::string::npos ? prepared.text.size() : nl + 1;
        }
        const size_t at = lineStart + static_cast<size_t>(m_error.column > 0 ? m_error.column - 1 : 0);
        if (lineStart < prepared.origin.size()) {
            const size_t from = prepared.origin[std::min(at, prepared.origin.size() - 1)];
            const size_t originLineStart = prepared.origin[lineStart];
            m_error.column = static_cast<long>(from - originLineStart) + 1;
        }
        m_error.sourceLine = XmlReaderLineOf(normalised, m_error.line);
    }
    throw DefaultException(kXmlReaderLoadFailed + GetParseErrorText());
}

std::string XMLReader::GetParseErrorText() const
{
    if (!m_document || !m_error.set)
        return std::string();
    const char* format = "%s\n\tCode = 0x%x\n\tSource = Line : %ld; Char : %ld\nText: \n%s";
    const int n = std::snprintf(nullptr, 0, format, m_error.reason.c_str(), m_error.code, m_error.line,
                                m_error.column, m_error.sourceLine.c_str());
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, m_error.reason.c_str(), m_error.code, m_error.line, m_error.column,
                  m_error.sourceLine.c_str());
    out.resize(static_cast<size_t>(n));
    return out;
}

bool XMLReader::GetFirstChild(const XMLNode& parent, XMLNode& out) const
{
    if (!m_document)
        return false;
    const TiXmlNode* child = nullptr;
    std::shared_ptr<const TiXmlDocument> document;
    if (parent.m_node) {
        child = parent.m_node->FirstChild();
        document = parent.m_document;
    } else {
        child = m_document->FirstChild();
        document = m_document;
    }
    if (!child)
        return false;
    out.m_document = document;
    out.m_node = child;
    return true;
}

bool XMLReader::GetNextSibling(const SharedRef<XMLNode>& node, SharedRef<XMLNode>& out) const
{
    if (!m_document || !node || !node->m_node)
        return false;
    const TiXmlNode* sibling = node->m_node->NextSibling();
    if (!sibling)
        return false;
    // Keep the document alive across the assignment, in case node and out are the same.
    std::shared_ptr<const TiXmlDocument> document = node->m_document;
    if (!out)
        out = std::make_shared<XMLNode>();
    out->m_document = document;
    out->m_node = sibling;
    return true;
}

} // namespace common::general::io
