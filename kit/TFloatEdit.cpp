/*
 * Keeps a float and its text in step in both directions. The setters clamp, store and write the
 * text; that text change comes back as CM_CHANGED, where CMChanged reads it, clamps again and
 * calls OnChange. A correction made there writes the text once more and so enters CMChanged a
 * second time before the first call has finished.
 */
#include "kit/TFloatEdit.h"

#include "platform/vcl/SysUtils.h"

#include <cfloat>
#include <limits>
#include <memory>

namespace {

bool IsPartialEntry(const AnsiString& text)
{
    return text.str().empty() || text.str() == "-" || text.str() == "-0";
}

// A read number as the edit's float; beyond the float range it becomes an infinity, which the
// range then clamps.
float ToFloat(double value)
{
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

TFloatEdit::TFloatEdit(TComponent* owner) : TCustomEdit(owner)
{
    SetText(FormatValue(0.0f));
}

TFloatEdit::~TFloatEdit()
{
    MarkDestroying();
}

AnsiString TFloatEdit::FormatValue(float value)
{
    return FloatToStrF(value, ffFixed, 4, 2);
}

void TFloatEdit::SetPosition(float value)
{
    if (value > m_max)
        value = m_max;
    else if (!(value >= m_min))
        value = m_min;
    m_position = value;
    // Where the text changes, it is read back, so the position ends as the shown number: 12.347 is
    // written with two decimals as 12.35 and leaves 12.35.
    SetText(FormatValue(value));
}

void TFloatEdit::SetMax(float value)
{
    if (value < m_min)
        value = m_min;
    m_max = value;
    if (m_position > value) {
        m_position = value;
        SetText(FormatValue(value));
    }
}

void TFloatEdit::SetMin(float value)
{
    if (value > m_max)
        value = m_max;
    m_min = value;
    if (m_position < value) {
        m_position = value;
        SetText(FormatValue(value));
    }
}

void TFloatEdit::Rewrite(float value)
{
    SetText(FormatValue(value));
    SetModified(true);
}

void TFloatEdit::WndProc(TMessage& message)
{
    if (message.Msg == CM_CHANGED) {
        CMChanged(message);
        return;
    }
    TCustomEdit::WndProc(message);
}

void TFloatEdit::CMChanged(TMessage& message)
{
    const AnsiString text = Text();
    if (IsPartialEntry(text))
        return;
    // Taken before a Rewrite, whose nested change calls OnChange: a handler there may delete this
    // edit, and the token outlives it.
    const std::shared_ptr<const bool> alive = AliveToken();
    double read = 0.0;
    if (TryStrToFloat(text, read)) {
        m_position = ToFloat(read);
        if (m_position < m_min) {
            m_position = m_min;
            Rewrite(m_min);
        }
        if (*alive && m_position > m_max) {
            m_position = m_max;
            Rewrite(m_max);
        }
    } else {
        Rewrite(m_position);
    }
    if (!*alive)
        return;
    if (OnChange) {
        // A copy is called, so the function stays intact even if the handler reassigns OnChange or
        // deletes the edit.
        const TNotifyEvent handler = OnChange;
        handler(this);
        if (!*alive)
            return;
    }
    TCustomEdit::WndProc(message);
}
