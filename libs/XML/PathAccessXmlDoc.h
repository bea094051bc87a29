// PathAccessXmlDoc: a read-only XML document whose values are read by a short path text.
//
// Path syntax: element names separated by ":", the first being a top-level element of the
// document; the last piece may be "element.attribute" to read an attribute. Names are
// case-sensitive and at every level the first child element of that name is taken. The value of
// an element is the value of its first child node (its text for an element holding text); an
// element without any child node gives no value, like a missing one. A missing element or
// attribute is no error: the caller's default is given.
//
// Loading or parsing failures (a file that cannot be read, text the parser rejects, a document
// nested deeper than kMaxNesting) show the debug message with the parser's description and the
// line and column (both from 1), then throw ExPathAccessXmlDoc; a caller that tells the user itself
// suppresses the message with a PathAccessXmlDoc::QuietFailures on its thread.
#pragma once

#include <exception>

#include <tinyxml.h>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

class ExPathAccessXmlDoc : public std::exception {
public:
    const char* what() const noexcept override { return "ExPathAccessXmlDoc"; }
};

class PathAccessXmlDoc : public TiXmlDocument {
public:
    // Deepest element nesting accepted; the parser descends recursively, one level per element.
    static constexpr int kMaxNesting = 256;
    // Largest file read (the documents are skin and template descriptions of a few kilobytes).
    static constexpr int kMaxFileSize = 32 * 1024 * 1024;

    // Reads the file through the program's file layer and parses it (encoding from its byte order
    // mark or declaration; line ends CR LF and CR read as LF).
    explicit PathAccessXmlDoc(const GFileName& file);
    // Parses a NUL-terminated text (a null pointer counts as the empty text, which fails).
    explicit PathAccessXmlDoc(const char* text);
    ~PathAccessXmlDoc() override = default;

    // Resolves path below start; out is the value and the result true, or out is defaultValue
    // and the result false.
    bool Lookup(const TiXmlNode* start, const GString& path, GString& out, const GString& defaultValue) const;

    GString GetString(const GString& path, const GString& defaultValue) const;
    // out = atol of the value (text that is not a number gives 0) and true; or the default and
    // false.
    bool GetInt(const GString& path, int& out, int defaultValue) const;
    int GetInt(const GString& path, int defaultValue) const;
    // out = (the value in lower case is "true") and true; or the default and false.
    bool GetBool(const GString& path, bool& out, bool defaultValue) const;
    bool GetBool(const GString& path, bool defaultValue) const;

    // While one lives on a thread, failures of documents made on that thread throw without the
    // debug message.
    class QuietFailures {
    public:
        QuietFailures();
        ~QuietFailures();
        QuietFailures(const QuietFailures&) = delete;
        QuietFailures& operator=(const QuietFailures&) = delete;
    };

private:
    // Parses text (padded with NUL bytes as the nesting scan needs); reports and throws on failure.
    void ParseOrThrow(const char* text, int sourceLine);
    [[noreturn]] void Fail(const GString& description, int row, int column, int sourceLine);
};
