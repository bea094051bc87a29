#include "platform/mfc/CString.h"

CString::CString(const char* text, int length)
{
    if (text && length > 0)
        m_text.assign(text, static_cast<std::size_t>(length));
}

char CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        return '\0';
    return m_text[static_cast<std::size_t>(index)];
}

void CString::Truncate(int newLength)
{
    if (newLength >= 0 && newLength < GetLength())
        m_text.resize(static_cast<std::size_t>(newLength));
}
