/*
 * Draws keyed texts into a rectangle, with control passing from the control object to its set and
 * on to single formats. The control holds a clone of a set and forwards to it; the set walks its
 * map and picks a format for the state; the format insets the rectangle, makes its font on first
 * use and calls DrawText. Slots own their formats, so Clone copies them one by one and two sets
 * share no format or font object.
 */
#include "kvgui/Skin/KVTextFormat.h"

#include <cstring>

CKVTextFormat::CKVTextFormat() : m_format(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS)
{
    std::memset(&m_logFont, 0, sizeof m_logFont);
}

CKVTextFormat::~CKVTextFormat() = default;

void CKVTextFormat::SetFont(const LOGFONT& font)
{
    m_logFont = font;
}

void CKVTextFormat::MakeFont()
{
    m_font = std::make_unique<CFont>();
    m_font->CreateFontIndirect(&m_logFont);
}

int CKVTextFormat::Draw(CDC* dc, CString text, RECT* rect)
{
    if (!dc || !rect)
        return 0;
    // The caller's own rectangle changes: 0,0,100,20 with insets 5,2,5,2 becomes 5,2,95,18, and
    // drawing with it again would inset it twice.
    rect->left += m_offset.left;
    rect->top += m_offset.top;
    rect->right -= m_offset.right;
    rect->bottom -= m_offset.bottom;
    if (!m_font)
        MakeFont();
    // Without a font handle nothing is selected, and the text is drawn in the DC's current font.
    HGDIOBJ oldFont = m_font->GetSafeHandle() ? dc->SelectObject(m_font.get()) : nullptr;
    const COLORREF oldColor = dc->SetTextColor(m_color);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const int result = dc->DrawText(text, rect, m_format);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColor);
    if (oldFont)
        dc->SelectObject(oldFont);
    return result;
}

IKVTextFormat* CKVTextFormat::Clone() const
{
    auto* copy = new CKVTextFormat;
    copy->m_logFont = m_logFont;
    copy->m_color = m_color;
    copy->m_offset = m_offset;
    copy->m_format = m_format;
    if (m_font)
        copy->MakeFont();
    return copy;
}

bool CKVMultipleTextFormat::SetFormat(int key, int state, IKVTextFormat* format)
{
    // Ownership is taken before the checks so that a refused format is freed too; the caller must
    // not delete it in either case.
    std::unique_ptr<IKVTextFormat> owned(format);
    if (!owned || state < 0 || state >= kStates)
        return false;
    m_entries[key].formats[static_cast<std::size_t>(state)] = std::move(owned);
    return true;
}

bool CKVMultipleTextFormat::SetText(int key, const char* text)
{
    if (!text)
        return false;
    m_entries[key].text = text;
    return true;
}

bool CKVMultipleTextFormat::Draw(CDC* dc, const RECT* rect, int state)
{
    if (!dc || !rect)
        return false;
    for (auto& [key, entry] : m_entries) {
        // State 2 with an empty slot, or an out-of-range state such as 7, falls back to slot 0.
        IKVTextFormat* format = state >= 0 && state < kStates ? entry.formats[static_cast<std::size_t>(state)].get()
                                                              : nullptr;
        if (!format)
            format = entry.formats[0].get();
        if (!format)
            continue;
        // A fresh copy for each key, since the format shrinks the rectangle it gets and insets
        // would otherwise add up from key to key.
        RECT copy = *rect;
        format->Draw(dc, entry.text, &copy);
    }
    return true;
}

IKVMultipleTextFormat* CKVMultipleTextFormat::Clone() const
{
    auto* copy = new CKVMultipleTextFormat;
    for (const auto& [key, entry] : m_entries) {
        Entry& target = copy->m_entries[key];
        target.text = entry.text;
        for (std::size_t i = 0; i < entry.formats.size(); ++i)
            if (entry.formats[i])
                target.formats[i].reset(entry.formats[i]->Clone());
    }
    return copy;
}

const IKVTextFormat* CKVMultipleTextFormat::GetFormat(int key, int state) const
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || state < 0 || state >= kStates)
        return nullptr;
    return it->second.formats[static_cast<std::size_t>(state)].get();
}

const char* CKVMultipleTextFormat::GetText(int key) const
{
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.text.GetString();
}

bool CKVMultipleTextFormatControl::SetTextFormats(const IKVMultipleTextFormat* set)
{
    if (!set)
        return false;
    // Clone runs before reset deletes the held set, so the set returned by GetTextFormats can
    // itself be passed in.
    m_set.reset(set->Clone());
    return m_set != nullptr;
}

void CKVMultipleTextFormatControl::ReleaseTextFormats()
{
    m_set.reset();
}

bool CKVMultipleTextFormatControl::SetText(int key, const char* text)
{
    return m_set && m_set->SetText(key, text);
}

void CKVMultipleTextFormatControl::DrawTexts(CDC* dc, const RECT* rect, int state)
{
    if (m_set)
        m_set->Draw(dc, rect, state);
}
