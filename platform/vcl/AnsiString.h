// The class library's 8-bit string: a thin value class over a UTF-8 std::string. Indexes follow
// the class library's habit: character positions start at 1.
#pragma once

#include <compare>
#include <string>
#include <string_view>

class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char* text) : m_text(text ? text : "") {}
    AnsiString(const char* text, int length);
    AnsiString(const std::string& text) : m_text(text) {}
    AnsiString(std::string&& text) : m_text(std::move(text)) {}
    explicit AnsiString(int value) : m_text(std::to_string(value)) {}

    // Never null; "" for the empty string.
    const char* c_str() const { return m_text.c_str(); }
    int Length() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    const std::string& str() const { return m_text; }

    // The character at a 1-based position; '\0' outside 1..Length().
    char operator[](int index) const;
    // Up to count characters from the 1-based position index; empty when out of range.
    AnsiString SubString(int index, int count) const;
    // 1-based position of the first occurrence of sub, 0 when there is none (or sub is empty).
    int Pos(const AnsiString& sub) const;
    AnsiString Trim() const;
    AnsiString UpperCase() const;
    AnsiString LowerCase() const;
    // The decimal value of the whole text (blanks around allowed), else defaultValue.
    int ToIntDef(int defaultValue) const;

    AnsiString& operator+=(const AnsiString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    friend AnsiString operator+(AnsiString a, const AnsiString& b) { return a += b; }
    friend AnsiString operator+(const char* a, const AnsiString& b) { return AnsiString(a) += b; }
    friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const AnsiString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend std::strong_ordering operator<=>(const AnsiString& a, const AnsiString& b)
    {
        return a.m_text.compare(b.m_text) <=> 0;
    }

private:
    std::string m_text;
};
