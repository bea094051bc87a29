/*
 * Does the bounds checks for byte access and cutting, and compares text by locale through Qt.
 */
#include "platform/mfc/CString.h"

#include <QCollator>
#include <QString>

CString::CString(const char* text, int length)
{
    // Copies exactly length bytes, zero bytes included, so text must have that many.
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

int CString::CollateNoCase(const char* other) const
{
    // One collator per thread: building one reads the locale's tables.
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    // Both sides are read as UTF-8; only the sign of the collator's answer is used.
    const int order = collator.compare(QString::fromUtf8(m_text), QString::fromUtf8(other ? other : ""));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
