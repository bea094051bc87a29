// Enumeration of the directory entries matching a pattern (a folder plus wildcards, such as
// "C:\\Pictures\\*.*"). Entries come in the order the file system gives them.
#pragma once

#include "libs/GCL/GFileName.h"
#include "platform/win32/WinTypes.h"

#include <memory>

class GDirScan {
public:
    // Starts the search at once; with skipDots the entries "." and ".." are passed over.
    explicit GDirScan(const GFileName& pattern, bool skipDots = true);
    virtual ~GDirScan();

    GDirScan(const GDirScan&) = delete;
    GDirScan& operator=(const GDirScan&) = delete;

    // Closes any open search and starts a new one; true when an entry is current.
    bool Start(const GFileName& pattern);
    // True while an entry is current.
    bool IsValid() const { return m_valid; }
    // Advances to the next entry; false (and no longer valid) at the end.
    bool Next();
    // The current entry's name without folder; empty when no entry is current.
    GFileName GetFileName() const;
    // True when the current entry has the directory attribute.
    bool IsDirectory() const;

private:
    struct FindRecord;

    void Close();
    void SkipDots();

    GFileName m_pattern;
    bool m_valid = false;
    bool m_skipDots = true;
    HANDLE m_handle;
    std::unique_ptr<FindRecord> m_record;
};
