// GFileName: a GString holding a Windows path. "\" is the only path separator ("/" is an
// ordinary character here; the file layer accepts it when the path reaches the file system), the
// extension is the text after the last dot of the last path element. The existence tests, Delete
// and SetCurrentDir go through the platform's file API and report its answer; they never throw.
#pragma once

#include "libs/GCL/GString.h"

class GFileName : public GString {
public:
    GFileName() = default;
    GFileName(const GString& text) : GString(text) {}
    GFileName(const GFileName& other) = default;
    GFileName(GFileName&& other) noexcept = default;
    GFileName(const char* text) : GString(text) {}
    ~GFileName() override = default;

    GFileName& operator=(const GFileName& other) = default;
    GFileName& operator=(GFileName&& other) noexcept = default;
    GFileName& operator=(const GString& text)
    {
        GString::operator=(text);
        return *this;
    }
    GFileName& operator=(const char* text)
    {
        GString::operator=(text);
        return *this;
    }

    // Everything up to and including the last backslash; empty without one.
    GString GetPath() const;
    // The part after the last backslash, without the dot and extension unless withExtension.
    // Without a backslash: the whole text, whatever the flag.
    GString GetName(bool withExtension = true) const;
    // Replaces the name part; with keepExtension, "." and the old (lower-case) extension follow.
    void SetName(const GString& name, bool keepExtension = false);
    // Lower-case text after the last dot of the last path element; empty when it has no dot.
    GString GetExtension() const;
    bool HasExtension() const { return !GetExtension().IsEmpty(); }
    // Replaces or adds the extension (given without the dot, stored as given).
    void SetExtension(const GString& extension);
    // A copy ending with one backslash ("" gives "\").
    GFileName WithSeparator() const;
    void AddSeparator();

    bool FileExists() const;
    bool DirExists() const;
    bool Delete() const;
    bool SetCurrentDir() const;

    // The two separators, shared constants.
    static const GString& PathSeparator();
    static const GString& ExtensionSeparator();
};

#include "libs/GCL/GFileNameVector.h"
