/*
 * Translates window style and flag words between numbers and text. The constructor gathers one
 * list of names, sorted for FindValue, and separate style lists for windows and the standard
 * control classes. ParseFlagText splits a text at its bars and looks up each name in the sorted
 * list. The opposite direction walks the style lists in their own order, and StyleToText joins the
 * general names with those of the window's class.
 */
#include "kvgui/Skin/KVStringAndIntTable.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kFlagTextLimit = 512;
constexpr int kClassNameSize = 512;
constexpr const char* kSeparator = " | ";
// Has to match the length of kSeparator, since DropFinalSeparator cuts off this many characters.
constexpr int kSeparatorLength = 3;

// Demands every bit of the value. WS_CAPTION (0x00C00000) is not reported for a style with only
// WS_BORDER (0x00800000). A value of 0 matches any style.
bool HasAll(DWORD style, std::int32_t value)
{
    const DWORD bits = static_cast<DWORD>(value);
    return (style & bits) == bits;
}

void AppendName(CString& out, const std::string& name)
{
    out += name.c_str();
    out += kSeparator;
}

void DropFinalSeparator(CString& out)
{
    if (out.GetLength() >= kSeparatorLength)
        out.Truncate(out.GetLength() - kSeparatorLength);
}

} // namespace

CKVStringAndIntTable::CKVStringAndIntTable()
{
    // Room for the whole vocabulary, so filling the list never reallocates.
    m_names.reserve(800);
    for (const KVFlagName& name : KVFlagNamesOutsideStyleLists())
        m_names.push_back({name.name, name.value});
    m_windowStyles = MakeStyleList(KVWindowStyleNames(), 16);
    m_buttonStyles = MakeStyleList(KVButtonStyleNames(), 30);
    m_staticStyles = MakeStyleList(KVStaticStyleNames(), 30);
    m_editStyles = MakeStyleList(KVEditStyleNames(), 20);
    m_comboBoxStyles = MakeStyleList(KVComboBoxStyleNames(), 15);
    m_listBoxStyles = MakeStyleList(KVListBoxStyleNames(), 15);
    m_scrollBarStyles = MakeStyleList(KVScrollBarStyleNames(), 15);
    // The entries are copied, not moved. Sorting m_names then leaves the style lists in their
    // original order, on which ClassStyleToText depends.
    for (const StyleList* list : {&m_windowStyles, &m_buttonStyles, &m_staticStyles, &m_editStyles,
                                  &m_comboBoxStyles, &m_listBoxStyles, &m_scrollBarStyles})
        AppendToNames(*list);
    // Byte order of the names (unsigned bytes, a prefix first), as FindValue searches it.
    std::sort(m_names.begin(), m_names.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

CKVStringAndIntTable::~CKVStringAndIntTable() = default;

// Keeps the order of the names, because the first typeEntries entries are the alternatives under
// typeMask and the rest are separate bits.
CKVStringAndIntTable::StyleList CKVStringAndIntTable::MakeStyleList(const KVStyleNames& names, std::size_t reserve)
{
    StyleList list;
    list.entries.reserve(reserve);
    for (const KVFlagName& name : names.entries)
        list.entries.push_back({name.name, name.value});
    list.typeEntries = names.typeEntries;
    list.typeMask = names.typeMask;
    return list;
}

void CKVStringAndIntTable::AppendToNames(const StyleList& list)
{
    m_names.insert(m_names.end(), list.entries.begin(), list.entries.end());
}

// Returns -1 when the name is unknown, so a flag whose value is -1 would look the same as a
// missing one.
int CKVStringAndIntTable::FindValue(const char* name) const
{
    if (!name || m_names.empty())
        return -1;
    // Halving search; lo moves to the midpoint itself, so the search ends when the midpoint repeats.
    std::size_t lo = 0;
    std::size_t hi = m_names.size();
    // Starts at a value that no midpoint can reach, so the first round cannot end the search. With
    // 3 names and one sorting after them all, the midpoints are 1, 2, 2, and the repeat gives -1.
    std::size_t previous = m_names.size();
    for (;;) {
        const std::size_t mid = (lo + hi) / 2;
        const int order = std::strcmp(name, m_names[mid].name.c_str());
        if (order == 0)
            return m_names[mid].value;
        if (order < 0)
            hi = mid;
        else
            lo = mid;
        if (mid == previous)
            return -1;
        previous = mid;
    }
}

// Adds bits to *result and does not clear it, so the caller has to initialise it. Unknown names
// are skipped and the result is still true. "WS_CHILD | WS_VISIBLE" adds 0x40000000 and
// 0x10000000, giving 0x50000000 from a start of 0.
bool CKVStringAndIntTable::ParseFlagText(const char* text, DWORD* result) const
{
    if (!text || !*text || !result)
        return false;
    std::string token;
    token.reserve(kFlagTextLimit);
    // Reading stops after 512 characters. A name is looked up only at a bar or at the end of the
    // text, so one still open at the limit is not counted.
    for (int i = 0; i < kFlagTextLimit; ++i) {
        const char c = text[i];
        if (c == '\0' || c == '|') {
            if (!token.empty()) {
                const int value = FindValue(token.c_str());
                if (value != -1)
                    *result |= static_cast<DWORD>(value);
            }
            if (c == '\0')
                break;
            token.clear();
        } else if (c != ' ') {
            token += c;
        }
    }
    return true;
}

bool CKVStringAndIntTable::StyleToText(DWORD style, CString* out, HWND window) const
{
    if (!out)
        return false;
    // Text already in *out is kept. The length shows whether this call added a name, and only then
    // is there a separator of its own to drop.
    const int before = out->GetLength();
    for (const Entry& entry : m_windowStyles.entries)
        if (HasAll(style, entry.value))
            AppendName(*out, entry.name);
    if (out->GetLength() > before)
        DropFinalSeparator(*out);

    CString classPart;
    // The low 16 bits of a style mean different things for each window class, so they can be named
    // only when a window tells its class.
    if (window) {
        char className[kClassNameSize] = {};
        // On failure the name is made empty, which matches none of the classes below, and the text
        // then has only the general styles.
        if (GetClassNameA(window, className, kClassNameSize) <= 0)
            className[0] = '\0';
        const std::pair<const char*, const StyleList*> classes[] = {
            {"Button", &m_buttonStyles},   {"Static", &m_staticStyles},   {"Edit", &m_editStyles},
            {"ComboBox", &m_comboBoxStyles}, {"ListBox", &m_listBoxStyles}, {"ScrollBar", &m_scrollBarStyles},
        };
        for (const auto& [name, list] : classes) {
            if (std::strcmp(className, name) == 0) {
                ClassStyleToText(*list, style, &classPart);
                break;
            }
        }
    }
    // The class part was built separately so that a separator goes in only when there is text on
    // both sides of it.
    if (out->IsEmpty()) {
        *out = classPart;
    } else if (!classPart.IsEmpty()) {
        *out += kSeparator;
        *out += classPart;
    }
    return true;
}

bool CKVStringAndIntTable::ExStyleToText(DWORD exStyle, CString* out) const
{
    if (!out)
        return false;
    const int before = out->GetLength();
    for (const KVFlagName& entry : KVExStyleNames())
        if (HasAll(exStyle, entry.value))
            AppendName(*out, entry.name);
    if (out->GetLength() > before)
        DropFinalSeparator(*out);
    return true;
}

bool CKVStringAndIntTable::ClassStyleToText(const StyleList& list, DWORD style, CString* out)
{
    if (!out)
        return false;
    const int before = out->GetLength();
    const auto typeEnd = list.entries.begin() + list.typeEntries;
    // Types are numbers, not bits, so they are compared for equality under the mask.
    // BS_AUTOCHECKBOX is 3; a bit test would also report BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2).
    // One type at most is named.
    const DWORD type = style & list.typeMask;
    for (auto it = list.entries.begin(); it != typeEnd; ++it) {
        if (static_cast<DWORD>(it->value) == type) {
            AppendName(*out, it->name);
            break;
        }
    }
    // The remaining entries are independent bits, so several of them can match, and the whole
    // style is tested.
    for (auto it = typeEnd; it != list.entries.end(); ++it)
        if (HasAll(style, it->value))
            AppendName(*out, it->name);
    if (out->GetLength() > before)
        DropFinalSeparator(*out);
    return true;
}

// This and the five methods after it name only the class part for a class the caller already
// knows, so no window is needed.
bool CKVStringAndIntTable::ButtonStyleToText(DWORD style, CString* out) const
{
    return ClassStyleToText(m_buttonStyles, style, out);
}

bool CKVStringAndIntTable::StaticStyleToText(DWORD style, CString* out) const
{
    return ClassStyleToText(m_staticStyles, style, out);
}

bool CKVStringAndIntTable::EditStyleToText(DWORD style, CString* out) const
{
    return ClassStyleToText(m_editStyles, style, out);
}

bool CKVStringAndIntTable::ComboBoxStyleToText(DWORD style, CString* out) const
{
    return ClassStyleToText(m_comboBoxStyles, style, out);
}

bool CKVStringAndIntTable::ListBoxStyleToText(DWORD style, CString* out) const
{
    return ClassStyleToText(m_listBoxStyles, style, out);
}

bool CKVStringAndIntTable::ScrollBarStyleToText(DWORD style, CString* out) const
{
    return ClassStyleToText(m_scrollBarStyles, style, out);
}
