#include "kit/GcNumEdit.h"

#include "kit/GcXmlRead.h"
#include "platform/win32/WinUser.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Held keys step faster by ten for every this many key-downs.
constexpr int kRepeatsPerDecade = 50;

// Characters that reach the edit: digits, Backspace and Ctrl+A (select all), Ctrl+C, Ctrl+V, Ctrl+X.
bool IsAcceptedChar(char key)
{
    return (key >= '0' && key <= '9') || key == '\b' || key == 1 || key == 3 || key == 22 || key == 24;
}

// The number of a text of an optional minus and decimal digits; false for any other text.
bool ReadWholeNumber(const std::string& text, double& value)
{
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return false;
    // Digits only: the C library reads them exactly up to its precision, and a number beyond the
    // double range as an infinity that the range clamps.
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

bool KeyHeld(int key)
{
    return GetKeyState(key) < 0;
}

} // namespace

GcNumEdit::GcNumEdit(GcContainer* owner) : GcEdit(owner)
{
    ShowValue();
}

GcNumEdit::~GcNumEdit()
{
    m_onChange.reset();
}

void GcNumEdit::EnabledChanged()
{
    if (XEdit* edit = GetHostEdit())
        edit->SetEnabled(IsEnabled());
}

double GcNumEdit::Clamp(double value) const
{
    if (value > m_max)
        return m_max;
    if (!(value >= m_min))
        return m_min;
    return value;
}

bool GcNumEdit::SetValue(double value)
{
    const bool inside = value >= m_min && value <= m_max;
    m_value = Clamp(value);
    ShowValue();
    return inside;
}

int GcNumEdit::GetIntValue() const
{
    if (std::isnan(m_value))
        return 0;
    if (m_value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (m_value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(m_value);
}

void GcNumEdit::SetRange(double minimum, double maximum)
{
    m_min = minimum;
    m_max = maximum;
}

void GcNumEdit::SetOnChange(ChangeCallback* callback)
{
    m_onChange.reset(callback);
}

void GcNumEdit::ShowValue()
{
    XEdit* edit = GetHostEdit();
    if (!edit)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%G", m_value);
    m_updating = true;
    edit->SetText(AnsiString(text));
    edit->Update();
    m_updating = false;
}

void GcNumEdit::UserValue(double value)
{
    m_value = Clamp(value);
    ShowValue();
    if (m_onChange)
        (*m_onChange)(this);
}

void GcNumEdit::TextChanged()
{
    if (m_updating)
        return;
    const std::string text = GetEditText().c_str();
    double value = 0.0;
    if (!text.empty() && text != "-" && text != "-0" && !ReadWholeNumber(text, value))
        return;
    UserValue(value);
}

bool GcNumEdit::KeyPress(char key)
{
    if (IsAcceptedChar(key))
        return false;
    MessageBeep(0);
    return true;
}

bool GcNumEdit::KeyDown(int key)
{
    if (key != VK_UP && key != VK_DOWN)
        return false;
    double factor = 1.0;
    if (KeyHeld(VK_CONTROL)) {
        factor = 100.0;
    } else if (KeyHeld(VK_SHIFT)) {
        factor = 10.0;
    } else {
        if (m_repeatCount < INT_MAX)
            ++m_repeatCount;
        factor = std::pow(10.0, m_repeatCount / kRepeatsPerDecade);
    }
    const double change = m_step * factor;
    const double value = key == VK_UP ? m_value + change : m_value - change;
    // A zero step times an overflowing factor gives no number: no change.
    if (!std::isnan(value))
        UserValue(value);
    return true;
}

bool GcNumEdit::KeyUp(int key)
{
    if (key != VK_UP && key != VK_DOWN)
        return false;
    m_repeatCount = 0;
    return true;
}

bool GcNumEdit::LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components)
{
    if (!GcComponent::LoadFromXml(element, components))
        return false;
    double minimum = m_min, maximum = m_max;
    XmlDouble(element, "Min", minimum);
    XmlDouble(element, "Max", maximum);
    SetRange(minimum, maximum);
    return true;
}
