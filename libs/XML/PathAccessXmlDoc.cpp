/*
 * Loads a small XML document from a file or a text and reads single values from it by path. Both
 * constructors end in ParseOrThrow, which measures the nesting before the parser runs, and each
 * failure goes through Fail, which throws, so a constructed document has parsed without error.
 * GetString, GetInt and GetBool are thin layers over Lookup, which walks the elements and puts the
 * default in place when something is missing. QuietFailures objects share one counter per thread
 * with Fail.
 */
#include "libs/XML/PathAccessXmlDoc.h"

#include <string>

#include "libs/GCL/GDebug.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GStringVector.h"
#include "platform/com/XmlNestingScan.h"

namespace {

// The source name and lines under which load and parse failures are reported.
const char* const kSourceFile = "..\\..\\..\\libs\\XML\\PathAccessXmlDoc";
constexpr int kFileSourceLine = 15;
constexpr int kTextSourceLine = 40;

// How many QuietFailures live on this thread.
thread_local int t_quietPathAccessXmlDoc = 0;

// Reads the whole file; false when it cannot be opened or read, or is too large.
bool ReadWholeFile(const GFileName& file, std::string& bytes, bool& tooLarge)
{
    tooLarge = false;
    try {
        GFileStream stream(file, 0, 0);
        if (!stream.Seek(0, 2))
            return false;
        const std::int32_t size = stream.Tell();
        if (size < 0 || !stream.Seek(0, 0))
            return false;
        // Checked before the resize, so a huge file costs no memory.
        if (size > PathAccessXmlDoc::kMaxFileSize) {
            tooLarge = true;
            return false;
        }
        bytes.resize(static_cast<std::size_t>(size));
        std::int32_t done = 0;
        // A read may give fewer bytes than asked for, so it goes on until the size is reached; 0
        // or less before that counts as a failure.
        while (done < size) {
            const std::int32_t got = stream.Read(bytes.data() + done, size - done);
            if (got <= 0)
                return false;
            done += got;
        }
        return true;
    } catch (const GExFileStreamError&) {
        return false;
    }
}

// Line ends as the parser's own file loading leaves them: CR LF and a lone CR become LF.
void NormalizeLineEnds(std::string& text)
{
    // Rewrites in place: out never passes i, as each step writes one character and reads one or
    // two. "a\r\n\rb" becomes "a\n\nb", 5 characters to 4.
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            text[out++] = '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            text[out++] = text[i];
        }
    }
    text.resize(out);
}

} // namespace

PathAccessXmlDoc::PathAccessXmlDoc(const GFileName& file)
{
    SetValue(file.c_str());
    std::string text;
    bool tooLarge = false;
    if (!ReadWholeFile(file, text, tooLarge)) {
        if (tooLarge)
            Fail("File too large", 0, 0, kFileSourceLine);
        // Fills in the parser's own error fields, so that Fail below can report its description. A
        // file that is too large never gets here, as Fail does not return.
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        Fail(ErrorDesc(), ErrorRow(), ErrorCol(), kFileSourceLine);
    }
    NormalizeLineEnds(text);
    ParseOrThrow(text.c_str(), kFileSourceLine);
}

PathAccessXmlDoc::PathAccessXmlDoc(const char* text)
{
    ParseOrThrow(text ? text : "", kTextSourceLine);
}

PathAccessXmlDoc::QuietFailures::QuietFailures()
{
    // A counter and not a flag, so nested objects work: messages come back when the outermost one
    // goes.
    ++t_quietPathAccessXmlDoc;
}

PathAccessXmlDoc::QuietFailures::~QuietFailures()
{
    --t_quietPathAccessXmlDoc;
}

void PathAccessXmlDoc::ParseOrThrow(const char* text, int sourceLine)
{
    // A private copy, cut at the first NUL and followed by NUL bytes: the parser may step a few
    // bytes past the terminator after a multi-byte character cut off by the end of the text.
    std::string buffer(text);
    buffer.append(lwxml::kScanPadding, '\0');

    // Has to come before Parse, whose recursion would use up the stack on deep input. A depth of
    // 256 passes, 257 fails.
    if (lwxml::XmlNestingDepth(buffer.c_str(), kMaxNesting) > kMaxNesting)
        Fail("Document nested too deeply", 0, 0, sourceLine);

    Parse(buffer.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (Error())
        Fail(ErrorDesc(), ErrorRow(), ErrorCol(), sourceLine);
}

// Builds the message from the description and position; "File too large" gives "File too large
// line: 0 row: 0". The number after "row:" is the column. The exception is thrown whether or not
// the message is shown.
void PathAccessXmlDoc::Fail(const GString& description, int row, int column, int sourceLine)
{
    GString message(description);
    message += " line: ";
    message += GString(row);
    message += " row: ";
    message += GString(column);
    if (t_quietPathAccessXmlDoc == 0)
        ShowDebugMessage(message, kSourceFile, sourceLine);
    throw ExPathAccessXmlDoc();
}

bool PathAccessXmlDoc::Lookup(const TiXmlNode* start, const GString& path, GString& out,
                              const GString& defaultValue) const
{
    // Set first, so each false return below leaves the default in out.
    out = defaultValue;
    const GStringVector pieces = path.Split(":");
    if (pieces.empty() || !start)
        return false;

    const TiXmlNode* node = start;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        node = node->FirstChildElement(pieces[i].c_str());
        if (!node)
            return false;
    }

    // The last piece alone is split at dots: "a:b.c" reads attribute c of the first b inside a,
    // while "a:b.c.d" gives three parts and is refused. A dot in an earlier piece stays part of
    // the element name.
    const GStringVector last = pieces.back().Split(".");
    if (last.empty() || last.size() > 2)
        return false;
    const TiXmlElement* element = node->FirstChildElement(last[0].c_str());
    if (!element)
        return false;

    const char* value = nullptr;
    if (last.size() == 1) {
        const TiXmlNode* child = element->FirstChild();
        if (child)
            value = child->Value();
    } else {
        value = element->Attribute(last[1].c_str());
    }
    if (!value)
        return false;
    out = value;
    return true;
}

GString PathAccessXmlDoc::GetString(const GString& path, const GString& defaultValue) const
{
    GString out;
    // The result can be ignored, since out holds the default when nothing is found.
    Lookup(this, path, out, defaultValue);
    return out;
}

bool PathAccessXmlDoc::GetInt(const GString& path, int& out, int defaultValue) const
{
    GString text;
    if (!Lookup(this, path, text, GString())) {
        out = defaultValue;
        return false;
    }
    text.ToInt(out);
    return true;
}

int PathAccessXmlDoc::GetInt(const GString& path, int defaultValue) const
{
    int out = defaultValue;
    GetInt(path, out, defaultValue);
    return out;
}

bool PathAccessXmlDoc::GetBool(const GString& path, bool& out, bool defaultValue) const
{
    GString text;
    if (!Lookup(this, path, text, GString())) {
        out = defaultValue;
        return false;
    }
    // Any other text found, such as "1" or "yes", gives false with the result true; the default is
    // for a missing value.
    out = text.ToLower() == "true";
    return true;
}

bool PathAccessXmlDoc::GetBool(const GString& path, bool defaultValue) const
{
    bool out = defaultValue;
    GetBool(path, out, defaultValue);
    return out;
}
