/*
 * Keeps an integer and its text in step, with a flag that separates the edit's own writing from
 * the user's typing. Each write goes through ShowValue, and the change message it causes is read
 * by CMChanged like any other, only without calling OnChange.
 */
#include "kit/TIntEdit.h"

#include "platform/vcl/SysUtils.h"

#include <memory>

namespace {
// Texts of an entry in progress: read as nothing yet.
bool IsPartialEntryTIntEdit(const AnsiString& text)
{
    return text.str().empty() || text.str() == "-" || text.str() == "-0";
}
} // namespace

TIntEdit::TIntEdit(TComponent* owner) : TCustomEdit(owner)
{
    ShowValue(0);
}

TIntEdit::~TIntEdit()
{
    MarkDestroying();
}

void TIntEdit::SetPosition(int value)
{
    if (value > m_max)
        value = m_max;
    else if (value < m_min)
        value = m_min;
    m_position = value;
    ShowValue(value);
}

void TIntEdit::SetMax(int value)
{
    if (value < m_min)
        value = m_min;
    m_max = value;
    if (m_position > value) {
        m_position = value;
        ShowValue(value);
    }
}

void TIntEdit::SetMin(int value)
{
    if (value > m_max)
        value = m_max;
    m_min = value;
    if (m_position < value) {
        m_position = value;
        ShowValue(value);
    }
}

void TIntEdit::ShowValue(int value)
{
    m_updating = true;
    SetText(IntToStr(value));
    SetModified(true);
    m_updating = false;
}

void TIntEdit::WndProc(TMessage& message)
{
    if (message.Msg == CM_CHANGED) {
        CMChanged(message);
        return;
    }
    TCustomEdit::WndProc(message);
}

void TIntEdit::CMChanged(TMessage& message)
{
    const AnsiString text = Text();
    if (IsPartialEntryTIntEdit(text))
        return;
    try {
        // With the range 0..100, typing 250 stores 100 and writes "100"; the nested change reads
        // 100 with the flag set and stays silent, then this call reports once.
        m_position = StrToInt(text);
        if (m_position < m_min) {
            m_position = m_min;
            ShowValue(m_min);
        }
        if (m_position > m_max) {
            m_position = m_max;
            ShowValue(m_max);
        }
    } catch (const EConvertError&) {
        // Text that does not convert leaves m_position untouched, so the last good number is
        // written back.
        ShowValue(m_position);
    }
    if (OnChange && !m_updating) {
        const std::shared_ptr<const bool> alive = AliveToken();
        // The handler may replace OnChange or delete the edit, so a copy runs.
        const TNotifyEvent handler = OnChange;
        handler(this);
        if (!*alive)
            return;
    }
    TCustomEdit::WndProc(message);
}
