/*
 * Default behaviour for the identification part: value calls that do nothing, a redraw that
 * reaches the window by a cross-cast, a bounded text tag and a list of linked controls. The list
 * holds plain pointers it does not own, so a control must be removed before it is destroyed.
 */
#include "kvgui/Controls/KVControlIdentification.h"

#include "platform/mfc/CWnd.h"

#include <algorithm>
#include <cstring>

namespace {
// The longest prefix of text (at most limit bytes) that does not end inside a UTF-8 sequence.
std::size_t WholeCharacters(const char* text, std::size_t length, std::size_t limit)
{
    if (length <= limit)
        return length;
    std::size_t cut = limit;
    // text[cut] is the first byte left out; a continuation byte there means the cut would split a
    // character. With limit 259 and a three-byte character starting at 258, cut steps back to 258
    // and the whole character is dropped.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}
} // namespace

void CIKV_ControlIdentification::SetControlValue(float, unsigned, unsigned) {}

float CIKV_ControlIdentification::GetControlValue(unsigned, unsigned)
{
    return 0.0f;
}

void CIKV_ControlIdentification::OnLinkedControlChanged(CIKV_ControlIdentification*, int, int) {}

int CIKV_ControlIdentification::Redraw(int)
{
    auto* window = dynamic_cast<CWnd*>(this);
    if (!window || !window->GetSafeHwnd())
        return 0;
    return ::RedrawWindow(window->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

int CIKV_ControlIdentification::SetTag(const char* text)
{
    if (!text)
        text = "";
    const std::size_t length = WholeCharacters(text, std::strlen(text), kTextSize - 1);
    std::memcpy(m_tag, text, length);
    m_tag[length] = '\0';
    return static_cast<int>(length) + 1;
}

int CIKV_ControlIdentification::GetTag(char* destination, std::size_t size) const
{
    const std::size_t length = std::strlen(m_tag);
    if (destination && size > 0) {
        const std::size_t copied = WholeCharacters(m_tag, length, size - 1);
        std::memcpy(destination, m_tag, copied);
        destination[copied] = '\0';
    }
    return static_cast<int>(length) + 1;
}

void CIKV_ControlIdentification::AddLinkedControl(CIKV_ControlIdentification* control)
{
    if (control && std::find(m_linked.begin(), m_linked.end(), control) == m_linked.end())
        m_linked.push_back(control);
}

void CIKV_ControlIdentification::RemoveLinkedControl(CIKV_ControlIdentification* control)
{
    // Blanked, not erased, so a callback that removes a control does not shift the indexes
    // NotifyLinkedControls is walking.
    std::replace(m_linked.begin(), m_linked.end(), control, static_cast<CIKV_ControlIdentification*>(nullptr));
    if (!m_notifying)
        std::erase(m_linked, nullptr);
}

void CIKV_ControlIdentification::NotifyLinkedControls(CIKV_ControlIdentification* source, int a, int b)
{
    if (m_notifying)
        return;
    m_notifying = true;
    // Indexed, with the size read anew each turn: a callback may add controls and reallocate the
    // vector, and these are notified too.
    for (std::size_t i = 0; i < m_linked.size(); ++i) {
        if (m_linked[i])
            m_linked[i]->OnLinkedControlChanged(source, a, b);
    }
    m_notifying = false;
    std::erase(m_linked, nullptr);
}
