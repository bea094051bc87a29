// The library framework's 8-bit string: a value class over a UTF-8 std::string. Positions start
// at 0; lengths and positions are int, as the framework counts them.
#pragma once

#include <compare>
#include <string>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    // The first length bytes of text (none for a null text or a length of 0 or less).
    CString(const char* text, int length);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Never null; "" for the empty string.
    const char* GetString() const { return m_text.c_str(); }
    operator const char*() const { return m_text.c_str(); }
    // The byte at a position; '\0' outside 0..GetLength() - 1.
    char GetAt(int index) const;

    // -1, 0 or +1 as this text sorts before, with or after the other, ignoring case, under the
    // collation of the current locale (a null text counts as empty).
    int CollateNoCase(const char* other) const;

    // Cuts the string to newLength bytes; a longer or negative length changes nothing.
    void Truncate(int newLength);

    CString& operator+=(const CString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(const char* text)
    {
        if (text)
            m_text += text;
        return *this;
    }
    CString& operator+=(char c)
    {
        m_text += c;
        return *this;
    }
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend CString operator+(CString a, const char* b) { return a += b; }
    friend CString operator+(const char* a, const CString& b) { return CString(a) += b; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    // Byte order, as strcmp compares.
    friend std::strong_ordering operator<=>(const CString& a, const CString& b)
    {
        return a.m_text.compare(b.m_text) <=> 0;
    }

private:
    std::string m_text;
};
