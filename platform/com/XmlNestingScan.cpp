#include "platform/com/XmlNestingScan.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace lwxml {
namespace {

// How the parser reads characters: before a declaration names the encoding (and without a byte
// order mark) it reads single bytes, exactly as for a legacy encoding.
enum class Enc { Legacy, Utf8 };

enum class Kind { None, Declaration, Comment, CData, Unknown, Element };

// Bytes the parser takes for a character starting with this byte in UTF-8 mode.
int Utf8Length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

// The character classes go through the C library exactly as the parser's do, so both follow the
// same locale.
bool IsWhiteSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}

bool IsAlpha(unsigned char b)
{
    return b < 127 ? std::isalpha(b) != 0 : true;
}

bool IsAlphaNum(unsigned char b)
{
    return b < 127 ? std::isalnum(b) != 0 : true;
}

int ToLower(int v, Enc enc)
{
    if (enc == Enc::Utf8)
        return v < 128 ? std::tolower(v) : v;
    return std::tolower(v);
}

// True when p starts with tag.
bool StartsWith(const char* p, const char* tag, bool ignoreCase, Enc enc)
{
    if (!p || !*p)
        return false;
    if (ignoreCase) {
        while (*p && *tag && ToLower(*p, enc) == ToLower(*tag, enc)) {
            ++p;
            ++tag;
        }
    } else {
        while (*p && *tag && *p == *tag) {
            ++p;
            ++tag;
        }
    }
    return *tag == 0;
}

// Null for a null pointer or at the end of the text, like the parser.
const char* SkipWhiteSpace(const char* p, Enc enc)
{
    if (!p || !*p)
        return nullptr;
    if (enc == Enc::Utf8) {
        while (*p) {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            if (u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
                p += 3;
                continue;
            }
            if (!IsWhiteSpace(*p))
                break;
            ++p;
        }
        return p;
    }
    while (*p && IsWhiteSpace(*p))
        ++p;
    return p;
}

const char* ReadName(const char* p)
{
    if (!p || !*p || !(IsAlpha(static_cast<unsigned char>(*p)) || *p == '_'))
        return nullptr;
    while (*p && (IsAlphaNum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '.' || *p == ':'))
        ++p;
    return p;
}

// An entity at p ('&'). A numeric one reaches to the next ';'; the parser rejects it (and stops)
// when the characters before the ';' are not digits, so the scan need not check them.
const char* SkipEntity(const char* p)
{
    if (p[1] == '#' && p[2]) {
        if (p[2] == 'x' && !p[3])
            return nullptr;
        const char* q = std::strchr(p + (p[2] == 'x' ? 3 : 2), ';');
        return q ? q + 1 : nullptr;
    }
    static const char* const kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const char* e : kNamed) {
        const std::size_t n = std::strlen(e);
        if (std::strncmp(e, p, n) == 0)
            return p + n;
    }
    return p + 1;
}

const char* SkipChar(const char* p, Enc enc)
{
    const int len = enc == Enc::Utf8 ? Utf8Length(static_cast<unsigned char>(*p)) : 1;
    if (len == 1)
        return *p == '&' ? SkipEntity(p) : p + 1;
    return p + len;  // may step over the terminator into the padding
}

// Text up to and including endTag; null when the text ends first.
const char* ReadText(const char* p, const char* endTag, bool trimWhiteSpace, Enc enc)
{
    if (!trimWhiteSpace) {
        while (p && *p && !StartsWith(p, endTag, false, enc))
            p = SkipChar(p, enc);
    } else {
        p = SkipWhiteSpace(p, enc);
        while (p && *p && !StartsWith(p, endTag, false, enc))
            p = IsWhiteSpace(*p) ? p + 1 : SkipChar(p, enc);
    }
    if (p && *p)
        p += std::strlen(endTag);
    return (p && *p) ? p : nullptr;
}

const char* ReadAttribute(const char* p, Enc enc)
{
    p = SkipWhiteSpace(p, enc);
    if (!p || !*p)
        return nullptr;
    p = ReadName(p);
    if (!p || !*p)
        return nullptr;
    p = SkipWhiteSpace(p, enc);
    if (!p || *p != '=')
        return nullptr;
    p = SkipWhiteSpace(p + 1, enc);
    if (!p || !*p)
        return nullptr;
    if (*p == '\'')
        return ReadText(p + 1, "'", false, enc);
    if (*p == '"')
        return ReadText(p + 1, "\"", false, enc);
    while (*p && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
        if (*p == '\'' || *p == '"')
            return nullptr;
        ++p;
    }
    return p;
}

Kind Identify(const char* p, Enc enc)
{
    p = SkipWhiteSpace(p, enc);
    if (!p || *p != '<')
        return Kind::None;
    if (StartsWith(p, "<?xml", true, enc))
        return Kind::Declaration;
    if (StartsWith(p, "<!--", false, enc))
        return Kind::Comment;
    if (StartsWith(p, "<![CDATA[", false, enc))
        return Kind::CData;
    if (StartsWith(p, "<!", false, enc))
        return Kind::Unknown;
    if (IsAlpha(static_cast<unsigned char>(p[1])) || p[1] == '_')
        return Kind::Element;
    return Kind::Unknown;
}

const char* ParseDeclaration(const char* p, Enc enc)
{
    p = SkipWhiteSpace(p, enc);
    if (!p || !StartsWith(p, "<?xml", true, enc))
        return nullptr;
    p += 5;
    while (p && *p) {
        if (*p == '>')
            return p + 1;
        p = SkipWhiteSpace(p, enc);
        if (!p)
            return nullptr;
        if (StartsWith(p, "version", true, enc) || StartsWith(p, "encoding", true, enc) ||
            StartsWith(p, "standalone", true, enc)) {
            p = ReadAttribute(p, enc);
        } else {
            while (*p && *p != '>' && !IsWhiteSpace(*p))
                ++p;
        }
    }
    return nullptr;
}

const char* ParseComment(const char* p, Enc enc)
{
    p = SkipWhiteSpace(p, enc);
    if (!p || !StartsWith(p, "<!--", false, enc))
        return nullptr;
    p += 4;
    while (*p && !StartsWith(p, "-->", false, enc))
        ++p;
    return *p ? p + 3 : p;
}

const char* ParseCData(const char* p, Enc enc)
{
    if (!StartsWith(p, "<![CDATA[", false, enc))
        return nullptr;
    p += 9;
    while (*p && !StartsWith(p, "]]>", false, enc))
        ++p;
    return ReadText(p, "]]>", false, enc);
}

const char* ParseUnknown(const char* p, Enc enc)
{
    p = SkipWhiteSpace(p, enc);
    if (!p || *p != '<')
        return nullptr;
    ++p;
    while (*p && *p != '>')
        ++p;
    return *p == '>' ? p + 1 : p;
}

// Text content of an element (p is not at '<'); the result stays at the '<' that ends it.
const char* ParseText(const char* p, Enc enc)
{
    p = ReadText(p, "<", true, enc);
    return p ? p - 1 : nullptr;
}

const char* ParseLeaf(Kind kind, const char* p, Enc enc)
{
    switch (kind) {
    case Kind::Declaration:
        return ParseDeclaration(p, enc);
    case Kind::Comment:
        return ParseComment(p, enc);
    case Kind::CData:
        return ParseCData(p, enc);
    default:
        return ParseUnknown(p, enc);
    }
}

class Scanner {
public:
    explicit Scanner(int limit) : m_limit(limit) {}

    int Run(const char* text)
    {
        if (!*text)
            return 0;
        const auto* u = reinterpret_cast<const unsigned char*>(text);
        const bool bom = u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
        const Enc enc = bom ? Enc::Utf8 : Enc::Legacy;
        ScanTopLevel(SkipWhiteSpace(text, enc), enc, !bom);
        return m_maxDepth;
    }

private:
    bool Overflow() const { return m_maxDepth > m_limit; }

    // The nodes of the document. Until a declaration fixes the encoding (encodingOpen), the first
    // declaration makes the parser go on in UTF-8 or single-byte mode depending on its text; the
    // scan follows both.
    void ScanTopLevel(const char* p, Enc enc, bool encodingOpen)
    {
        while (p && *p && !Overflow()) {
            const Kind kind = Identify(p, enc);
            if (kind == Kind::None)
                return;
            p = kind == Kind::Element ? ScanElement(p, enc) : ParseLeaf(kind, p, enc);
            if (encodingOpen && kind == Kind::Declaration) {
                ScanTopLevel(SkipWhiteSpace(p, Enc::Utf8), Enc::Utf8, false);
                ScanTopLevel(SkipWhiteSpace(p, Enc::Legacy), Enc::Legacy, false);
                return;
            }
            p = SkipWhiteSpace(p, enc);
        }
    }

    // One element with everything inside it; the position after it, or null where the parser
    // stops (or the depth limit is passed).
    const char* ScanElement(const char* p, Enc enc)
    {
        struct Open {
            const char* name;
            std::size_t length;
        };
        std::vector<Open> open;  // elements whose content is being read
        enum class Step { StartTag, Content, Finished } step = Step::StartTag;

        for (;;) {
            if (step == Step::StartTag) {
                const int depth = static_cast<int>(open.size()) + 1;
                if (depth > m_maxDepth)
                    m_maxDepth = depth;
                if (Overflow())
                    return nullptr;
                p = SkipWhiteSpace(p, enc);
                if (!p || *p != '<')
                    return nullptr;
                p = SkipWhiteSpace(p + 1, enc);
                const char* name = p;
                p = ReadName(p);
                if (!p || !*p)
                    return nullptr;
                const std::size_t nameLength = static_cast<std::size_t>(p - name);
                for (;;) {
                    p = SkipWhiteSpace(p, enc);
                    if (!p)
                        return nullptr;
                    if (*p == '/') {
                        if (p[1] != '>')
                            return nullptr;
                        p += 2;
                        step = Step::Finished;
                        break;
                    }
                    if (*p == '>') {
                        open.push_back({name, nameLength});
                        p = SkipWhiteSpace(p + 1, enc);
                        step = Step::Content;
                        break;
                    }
                    p = ReadAttribute(p, enc);
                    if (!p || !*p)
                        return nullptr;
                }
            } else if (step == Step::Content) {
                if (!p || !*p)
                    return nullptr;
                if (*p != '<') {
                    p = SkipWhiteSpace(ParseText(p, enc), enc);
                    continue;
                }
                if (StartsWith(p, "</", false, enc)) {
                    const Open element = open.back();
                    open.pop_back();
                    if (std::strncmp(p + 2, element.name, element.length) != 0)
                        return nullptr;
                    p = SkipWhiteSpace(p + 2 + element.length, enc);
                    if (!p || *p != '>')
                        return nullptr;
                    ++p;
                    step = Step::Finished;
                    continue;
                }
                const Kind kind = Identify(p, enc);
                if (kind == Kind::Element) {
                    step = Step::StartTag;
                    continue;
                }
                p = SkipWhiteSpace(ParseLeaf(kind, p, enc), enc);
            } else {
                if (open.empty())
                    return p;
                p = SkipWhiteSpace(p, enc);
                step = Step::Content;
            }
        }
    }

    int m_limit;
    int m_maxDepth = 0;
};

} // namespace

int XmlNestingDepth(const char* text, int limit)
{
    return Scanner(limit).Run(text);
}

} // namespace lwxml
