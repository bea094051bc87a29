/*
 * Keeps the ownership tree of components and the string lists. A component joins its owner's list
 * on construction, and deleting an owner deletes what is still in that list. TStrings builds its
 * text, comma-text and file operations on the virtual Count, Get, Insert, Delete and Clear, so a
 * derived list supplies the storage. Bulk operations run between BeginUpdate and EndUpdate, which
 * share a nesting counter; TStringList holds OnChange back while the counter is above zero.
 */
#include "platform/vcl/Classes.h"

#include "platform/win32/WinFile.h"

#include <algorithm>
#include <cctype>

namespace {

// Folds case byte by byte, so the C locale decides which bytes pair up. The casts keep bytes above
// 127 from reaching tolower as negative values.
bool SameTextNoCase(const AnsiString& a, const AnsiString& b)
{
    const std::string& x = a.str();
    const std::string& y = b.str();
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(y[i])))
            return false;
    return true;
}

} // namespace

TObject::~TObject() = default;

// ---------------------------------------------------------------------------------------------
TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    m_destroying = true;
    // Owned components go first, newest first; each leaves the list as it is deleted.
    while (!m_components.empty()) {
        // The list is read afresh on each pass, because a component's destructor may delete a
        // sibling, which then takes itself out of this list.
        TComponent* c = m_components.back();
        m_components.pop_back();
        // With no owner set, the component's destructor does not call back into RemoveComponent
        // for an entry already popped.
        c->m_owner = nullptr;
        delete c;
    }
    if (m_owner)
        m_owner->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        return nullptr;
    return m_components[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const
{
    if (!m_owner)
        return -1;
    const auto& list = m_owner->m_components;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const AnsiString& name) const
{
    // An empty search would otherwise match the first component without a name.
    if (name.IsEmpty())
        return nullptr;
    for (TComponent* c : m_components)
        if (SameTextNoCase(c->m_name, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component == this)
        return;
    // Leaving the old owner first keeps a component in one list at a time, so it is deleted once.
    // Inserting it again under the same owner moves it to the end.
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    m_components.push_back(component);
    component->m_owner = this;
}

void TComponent::RemoveComponent(TComponent* component)
{
    // A component that is not in this list keeps its link to its real owner. Removal does not
    // delete it, so its lifetime passes to the caller.
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it == m_components.end())
        return;
    m_components.erase(it);
    component->m_owner = nullptr;
}

// ---------------------------------------------------------------------------------------------
void TStrings::Put(int index, const AnsiString& text)
{
    if (index < 0 || index >= Count())
        return;
    BeginUpdate();
    Delete(index);
    Insert(index, text);
    EndUpdate();
}

int TStrings::Add(const AnsiString& text)
{
    const int index = Count();
    Insert(index, text);
    return index;
}

void TStrings::AddStrings(const TStrings& other)
{
    BeginUpdate();
    // The count is taken before the loop, so adding a list to itself ends: two strings become
    // four.
    const int n = other.Count();
    for (int i = 0; i < n; ++i)
        Add(other.Get(i));
    EndUpdate();
}

void TStrings::Assign(const TStrings& other)
{
    // Clearing would empty the source too if both were the same list.
    if (&other == this)
        return;
    BeginUpdate();
    Clear();
    AddStrings(other);
    EndUpdate();
}

int TStrings::IndexOf(const AnsiString& text) const
{
    const int n = Count();
    for (int i = 0; i < n; ++i)
        if (SameTextNoCase(Get(i), text))
            return i;
    return -1;
}

AnsiString TStrings::Text() const
{
    std::string out;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        out += Get(i).str();
        out += "\r\n";
    }
    return AnsiString(std::move(out));
}

void TStrings::SetText(const AnsiString& text)
{
    BeginUpdate();
    Clear();
    const std::string& s = text.str();
    // start marks where the current line begins. The text a, CR LF, LF, b gives the three strings
    // "a", "" and "b".
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '\r' || s[i] == '\n') {
            Add(AnsiString(s.substr(start, i - start)));
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // A text that ends in a line break leaves nothing over here, so the break after the last
    // string in Text() yields no extra empty string.
    if (start < s.size())
        Add(AnsiString(s.substr(start)));
    EndUpdate();
}

namespace {

bool IsCommaSeparator(char c)
{
    // The cast makes bytes from 128 up compare as large values; as a signed char they would be
    // negative and count as separators.
    return static_cast<unsigned char>(c) <= ' ';
}

bool NeedsQuotes(const std::string& item)
{
    // Without quotes, a list of one empty string would be written the same as an empty list.
    if (item.empty())
        return true;
    return std::any_of(item.begin(), item.end(),
                       [](char c) { return IsCommaSeparator(c) || c == ',' || c == '"'; });
}

// The quoted item starting at s[i] (the opening quote); i ends after its closing quote, or at the
// text's end when the quote is never closed.
std::string ReadQuotedItem(const std::string& s, std::size_t& i)
{
    std::string item;
    ++i;
    while (i < s.size()) {
        if (s[i] != '"') {
            item += s[i++];
            continue;
        }
        // A doubled quote stands for one quote inside the item: "a""b" reads as a"b.
        if (i + 1 < s.size() && s[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
        }
        ++i;
        break;
    }
    return item;
}

void SkipSeparators(const std::string& s, std::size_t& i)
{
    while (i < s.size() && IsCommaSeparator(s[i]))
        ++i;
}

} // namespace

AnsiString TStrings::CommaText() const
{
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            out += ',';
        const std::string item = Get(i).str();
        if (!NeedsQuotes(item)) {
            out += item;
            continue;
        }
        out += '"';
        for (char c : item)
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    }
    return AnsiString(std::move(out));
}

void TStrings::SetCommaText(const AnsiString& text)
{
    BeginUpdate();
    Clear();
    const std::string& s = text.str();
    std::size_t i = 0;
    SkipSeparators(s, i);
    while (i < s.size()) {
        std::string item;
        if (s[i] == '"') {
            item = ReadQuotedItem(s, i);
        } else {
            const std::size_t start = i;
            while (i < s.size() && s[i] != ',' && !IsCommaSeparator(s[i]))
                ++i;
            item = s.substr(start, i - start);
        }
        Add(AnsiString(std::move(item)));
        SkipSeparators(s, i);
        // The comma is optional after a blank, so both a b and a,b give two items. Two commas in a
        // row give an empty item, since the next pass starts on a comma and reads no characters.
        if (i < s.size() && s[i] == ',') {
            ++i;
            SkipSeparators(s, i);
            // A comma at the very end stands before one more, empty item.
            if (i == s.size())
                Add(AnsiString());
        }
    }
    EndUpdate();
}

void TStrings::LoadFromFile(const AnsiString& fileName)
{
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw EFOpenError("Cannot open file \"" + fileName.str() + "\"");
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    BOOL ok = TRUE;
    // ReadFile reports the end of the file as success with zero bytes, so ok is false after the
    // loop only when a read failed.
    while ((ok = ::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0)
        bytes.append(buffer, got);
    ::CloseHandle(file);
    if (!ok)
        throw EReadError("Stream read error");
    // The list is replaced after the whole file was read; when opening or reading fails, the old
    // strings stay.
    SetText(AnsiString(std::move(bytes)));
}

void TStrings::SaveToFile(const AnsiString& fileName) const
{
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw EFCreateError("Cannot create file \"" + fileName.str() + "\"");
    const AnsiString text = Text();
    const std::string& bytes = text.str();
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    const BOOL closed = ::CloseHandle(file);
    // The count is compared with the full size, so a partial write raises the error even if
    // WriteFile reports success.
    if (!ok || !closed || written != bytes.size())
        throw EWriteError("Stream write error");
}

void TStrings::BeginUpdate()
{
    if (m_updateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    // The counter is already 0 when SetUpdateState runs, which lets TStringList::Changed through.
    // A call without a matching BeginUpdate does nothing.
    if (m_updateCount > 0 && --m_updateCount == 0)
        SetUpdateState(false);
}

// ---------------------------------------------------------------------------------------------
AnsiString TStringList::Get(int index) const
{
    if (index < 0 || index >= Count())
        return AnsiString();
    return m_items[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, const AnsiString& text)
{
    if (index < 0 || index >= Count())
        return;
    m_items[static_cast<std::size_t>(index)] = text;
    Changed();
}

void TStringList::Insert(int index, const AnsiString& text)
{
    // An index outside the list is pulled to the nearest end: with three strings, 99 appends and
    // -1 inserts at the front.
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, text);
    Changed();
}

void TStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    Changed();
}

// Reached from the outermost EndUpdate, so OnChange runs even if the batch left the strings as
// they were.
void TStringList::SetUpdateState(bool updating)
{
    // The changes made during the batch were held back: one notification for them all.
    if (!updating)
        Changed();
}

void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}
