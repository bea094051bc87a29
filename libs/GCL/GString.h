// GString: the 8-bit string of the whole program (UTF-8 bytes; lengths and positions in bytes).
//
// The buffer is always NUL-terminated and its capacity (NUL included) is always a power of two:
// a default-constructed string has 32, a string made from "" or copied from an empty one has 1,
// the number constructors 1024 (they format through Format). Reserve keeps buffers of up to 128
// bytes whatever the need and shrinks larger ones only when they are more than twice the need.
// Copies are deep. A failed allocation throws GExNoMemory and leaves the string as it was.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "libs/GCL/GExceptions.h"

class GStream;
class GStringVector;

class GString {
public:
    // Longest text a string can hold: the capacity is a signed 32-bit power of two.
    static constexpr int kMaxLength = (1 << 30) - 1;

    GString();
    GString(const GString& other);
    GString(GString&& other) noexcept;
    GString(const char* text);  // null gives the empty string
    explicit GString(int value);
    explicit GString(unsigned value);
    // Negative precision formats with "%f", else with "%.*f".
    GString(double value, int precision);
    virtual ~GString();

    GString& operator=(const GString& other);
    GString& operator=(GString&& other) noexcept;
    GString& operator=(const char* text);  // null makes the string empty
    void Clear();

    GString& operator+=(const GString& other);
    GString& operator+=(const char* text)  // null appends nothing
    {
        if (!text)
            return *this;
        const std::size_t length = std::strlen(text);
        if (!FitsInPlace(length)) {
            Append(text, length);
            return *this;
        }
        std::memcpy(m_buf + m_length, text, length);
        m_length += static_cast<int>(length);
        m_buf[m_length] = '\0';
        return *this;
    }
    GString& operator+=(char c)
    {
        if (!FitsInPlace(1)) {
            Append(&c, 1);
            return *this;
        }
        m_buf[m_length++] = c;
        m_buf[m_length] = '\0';
        return *this;
    }

    const char* c_str() const { return m_buf; }
    const char* GetText() const { return c_str(); }
    int GetLength() const { return m_length; }
    int GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_length == 0; }

    // No range check: callers keep 0 <= index < length.
    char operator[](int index) const { return m_buf[index]; }
    char& operator[](int index) { return m_buf[index]; }

    // Index of the first occurrence at or after start; -1 when absent, when the text is empty or
    // the start is negative.
    int Find(const GString& text, int start = 0) const;
    // Index of the last occurrence; -1 when absent or when the text is empty.
    int ReverseFind(const GString& text) const;
    // count -1 (or more than is left) takes the rest; a start outside the string or another
    // negative count gives the empty string.
    GString Mid(int start, int count = -1) const;
    GString Left(int count) const;
    GString Right(int count) const;
    // Pieces between the separators; empty pieces between neighbouring separators are kept, a
    // separator at the very end gives no empty last piece, an empty string gives no pieces.
    GStringVector Split(const GString& separator) const;
    // Copy with every occurrence of text replaced; an empty text changes nothing.
    GString Replace(const GString& text, const GString& replacement) const;
    // Only the ASCII letters change case.
    GString ToLower() const;
    GString ToUpper() const;

    // Byte order as unsigned values over the shorter length; then the shorter string is less.
    int Compare(const GString& other) const;
    int Compare(const char* text) const;  // null counts as the empty string
    int CompareNoCase(const GString& other) const;

    // The C library's atol/atof of the text (decimal point "."); non-numbers give 0. Always true.
    bool ToInt(int& value) const;
    bool ToDouble(double& value) const;

    // printf-style; replaces the contents. The capacity becomes at least 1024 (2048 stays 2048);
    // results of any length are kept whole, and the arguments may refer to this string.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

    // Makes room for count characters and the NUL; see the capacity rules above.
    void Reserve(int count);

    // Stream form: 32-bit little-endian length, then the bytes (no NUL). Read fails, leaving the
    // string empty, on a short read and on a length that is negative or more than the stream
    // holds.
    bool Write(GStream& stream) const;
    bool Read(GStream& stream);

    // A tag only GString makes: the constructor taking it is public so that containers can build
    // strings in place (Split), yet only GString's own code can call it.
    class Raw {
        friend class GString;
        Raw() = default;
    };
    // Exactly these bytes (0 <= length <= kMaxLength), capacity as Reserve gives.
    GString(Raw, const char* text, int length);

private:
    // True when length more characters fit and the capacity rule keeps the buffer for them, so
    // an append can write in place (text from our own buffer then stays where it is, too).
    bool FitsInPlace(std::size_t length) const
    {
        const std::size_t need = static_cast<std::size_t>(m_length) + length + 1;
        const std::size_t capacity = static_cast<std::size_t>(m_capacity);
        return need <= capacity && (capacity <= 128 || capacity <= 2 * need);
    }
    bool InOwnBuffer(const char* text) const;
    void Assign(const char* text, int length);
    void Append(const char* text, std::size_t length);
    void SetLength(int length);

    // A string that owns no buffer (only after a move) points at this empty text, capacity 0.
    static inline char s_noBuffer[1] = {'\0'};

    char* m_buf = s_noBuffer; // owned, from the C heap, when the capacity is not 0
    int m_capacity = 0;       // bytes in the buffer, a power of two
    int m_length = 0;        // bytes before the NUL
};

GString operator+(const GString& left, const GString& right);
GString operator+(const char* left, const GString& right);

bool operator==(const GString& a, const GString& b);
bool operator!=(const GString& a, const GString& b);
// Against a null C string both give false.
bool operator==(const GString& a, const char* b);
bool operator==(const char* a, const GString& b);
bool operator!=(const GString& a, const char* b);
bool operator!=(const char* a, const GString& b);
// The key order of every map keyed by strings.
bool operator<(const GString& a, const GString& b);

#include "libs/GCL/GStringVector.h"
