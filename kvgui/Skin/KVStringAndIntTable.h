// The library's dictionary of flag names: turns a flag text (names joined by vertical bars) into
// the OR of their values, and writes window styles and extended window styles back as such texts.
// Built once at library start-up and only read afterwards.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct KVStyleNames;

class CKVStringAndIntTable {
public:
    CKVStringAndIntTable();
    virtual ~CKVStringAndIntTable();

    // The value of a name (exact bytes, case counts), or -1 when the name is not in the table.
    int FindValue(const char* name) const;
    // ORs the values of the names of a flag text into *result (which is not cleared first).
    // Spaces are ignored, names not in the table and empty names add nothing, and only the first
    // 512 characters count: a name not closed by a bar or the text's end within them is dropped.
    // False, with *result untouched, for a missing or empty text or a null result.
    bool ParseFlagText(const char* text, DWORD* result) const;

    // Append to *out the names of a style joined by " | ": the window-style names, then the class
    // part when the window's class is one of "Button", "Static", "Edit", "ComboBox", "ListBox",
    // "ScrollBar" (exact case). False only for a null out.
    bool StyleToText(DWORD style, CString* out, HWND window) const;
    bool ExStyleToText(DWORD exStyle, CString* out) const;
    bool ButtonStyleToText(DWORD style, CString* out) const;
    bool StaticStyleToText(DWORD style, CString* out) const;
    bool EditStyleToText(DWORD style, CString* out) const;
    bool ComboBoxStyleToText(DWORD style, CString* out) const;
    bool ListBoxStyleToText(DWORD style, CString* out) const;
    bool ScrollBarStyleToText(DWORD style, CString* out) const;

private:
    struct Entry {
        std::string name;
        std::int32_t value;
    };
    struct StyleList {
        std::vector<Entry> entries;
        int typeEntries = 0;
        DWORD typeMask = 0;
    };

    static StyleList MakeStyleList(const KVStyleNames& names, std::size_t reserve);
    void AppendToNames(const StyleList& list);
    static bool ClassStyleToText(const StyleList& list, DWORD style, CString* out);

    std::vector<Entry> m_names;
    StyleList m_windowStyles;
    StyleList m_buttonStyles;
    StyleList m_staticStyles;
    StyleList m_editStyles;
    StyleList m_comboBoxStyles;
    StyleList m_listBoxStyles;
    StyleList m_scrollBarStyles;
};
