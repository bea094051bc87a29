// The filter texts of the picture file dialogs, built from the load service's registered formats.
//
// The filter text is "name (pattern)|pattern" per format, entries joined by "|", the form the
// dialogs take; the list text is "name (pattern)" per format, lines joined by a line feed, for
// combo boxes. The formats come from the process's current load service (none: empty). The vector holds the listed formats in the same order, so the n-th format entry
// of a dialog (counted from 0, not counting the two leading entries of the open filter's long
// form) is the n-th element.
#pragma once

#include "document/GImageFormat.h"
#include "libs/GCL/GString.h"

class FileDlgFilter : public ImageFormatVector {
public:
    // Index of the format in the vector, -1 when absent.
    int IndexOf(GImageFormat format) const;
    // The format at a valid index.
    GImageFormat FormatAt(int index) const { return (*this)[index]; }
    // "*." followed by the format's extensions joined with ";*." (the current load service's).
    static GString MakeEntry(GImageFormat format);

    const GString& GetFilter() const { return m_filter; }
    const GString& GetList() const { return m_list; }

protected:
    FileDlgFilter() = default;
    // Lists every format of the current service that `accept` takes, in id order.
    template <class Accept>
    void Build(Accept accept);

    GString m_filter;
    GString m_list;
};

class OpenFileDlgFilter : public FileDlgFilter {
public:
    // The readable formats. The long form starts with the all-files entry and the entry of all
    // supported formats; the vector still starts with the first format.
    explicit OpenFileDlgFilter(bool longForm);
};

class SaveFileDlgFilter : public FileDlgFilter {
public:
    // The writable formats.
    SaveFileDlgFilter();
};
