#include "libs/GCL/GString.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <locale.h>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"

namespace {

// Numbers are always written and read with the "C" locale's decimal point, whatever locale the
// process runs in; uselocale only affects the calling thread.
locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

class CLocaleScope {
public:
    CLocaleScope() : m_old(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
    ~CLocaleScope()
    {
        if (m_old)
            uselocale(m_old);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_old;
};

// Smallest power of two that is at least n + 1.
int WantedCapacity(int count)
{
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(count) + 1u));
}

int CheckedLength(std::size_t length)
{
    if (length > static_cast<std::size_t>(GString::kMaxLength))
        throw GExNoMemory();
    return static_cast<int>(length);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view View(const GString& s) { return std::string_view(s.c_str(), s.GetLength()); }

// Buffers of the small capacities that a thread's strings give back are kept for the next strings
// that thread makes: splitting a line or building many short strings then takes its buffers
// without the C heap, whose own per-thread cache keeps only a few blocks of a size. Every kept
// buffer came from the C heap with at least its class's capacity, so a string may realloc or free
// it as any other. The AddressSanitizer build leaves this out: it watches each buffer's own life
// (a buffer used after its string ended must not be handed on at once).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBuffersGString = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepBuffersGString = false;
#else
constexpr bool kKeepBuffersGString = true;
#endif
#else
constexpr bool kKeepBuffersGString = true;
#endif
constexpr int kKeptClassesGString = 7;   // capacities 1, 2, 4, ..., 64
constexpr int kKeptPerClassGString = 128;

// Zero-initialised and trivially destructible, so that reaching it costs no guard.
struct KeptBuffersGString {
    char* buffer[kKeptClassesGString][kKeptPerClassGString];
    int count[kKeptClassesGString];
    bool registered;  // the thread's closer is set up
    bool closed;      // the thread is ending: buffers go straight back to the heap
};
thread_local KeptBuffersGString t_keptGString;

// Gives the kept buffers back to the heap when the thread ends.
struct KeptBuffersCloserGString {
    bool armed = false;
    ~KeptBuffersCloserGString()
    {
        KeptBuffersGString& kept = t_keptGString;
        for (int c = 0; c < kKeptClassesGString; ++c) {
            for (int k = 0; k < kept.count[c]; ++k)
                std::free(kept.buffer[c][k]);
            kept.count[c] = 0;
        }
        kept.closed = true;
    }
};
thread_local KeptBuffersCloserGString t_keptCloserGString;

// A buffer of the power-of-two `capacity` from the C heap (a kept one when there is); null when
// the heap has none.
char* NewBufferGString(int capacity)
{
    if constexpr (kKeepBuffersGString) {
        // A power-of-two capacity's class is its exponent.
        const int c = std::countr_zero(static_cast<unsigned>(capacity));
        KeptBuffersGString& kept = t_keptGString;
        if (c < kKeptClassesGString && kept.count[c] > 0)
            return kept.buffer[c][--kept.count[c]];
    }
    return static_cast<char*>(std::malloc(static_cast<std::size_t>(capacity)));
}

// Ends a string's buffer of the power-of-two `capacity` (which it holds at least).
void FreeBufferGString(char* buffer, int capacity)
{
    if constexpr (kKeepBuffersGString) {
        const int c = std::countr_zero(static_cast<unsigned>(capacity));
        KeptBuffersGString& kept = t_keptGString;
        if (c < kKeptClassesGString && !kept.closed && kept.count[c] < kKeptPerClassGString) {
            if (!kept.registered) {
                // Reaching the closer sets up its destructor for this thread.
                t_keptCloserGString.armed = true;
                kept.registered = true;
            }
            kept.buffer[c][kept.count[c]++] = buffer;
            return;
        }
    }
    std::free(buffer);
}

// Calls at(i) for every index i of text, in order, where the byte c stands.
template <class At>
void ForEachByteGString(std::string_view text, char c, At&& at)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))); mask != 0;
             mask &= mask - 1)
            at(i + static_cast<std::size_t>(std::countr_zero(mask)));
    }
#endif
    for (; i < text.size(); ++i)
        if (text[i] == c)
            at(i);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and assignment

GString::GString()
{
    Reserve(31);
    SetLength(0);
}

GString::GString(const GString& other)
{
    Assign(other.c_str(), other.m_length);
}

GString::GString(Raw, const char* text, int length)
{
    // A new string owns no buffer yet, so the text cannot lie in it and the capacity is the one
    // Reserve would choose.
    if (length > kMaxLength)
        throw GExNoMemory();
    const int capacity = WantedCapacity(length);
    char* buffer = NewBufferGString(capacity);
    if (!buffer)
        throw GExNoMemory();
    m_buf = buffer;
    m_capacity = capacity;
    if (length > 0)
        std::memcpy(m_buf, text, static_cast<std::size_t>(length));
    SetLength(length);
}

GString::GString(GString&& other) noexcept
    : m_buf(other.m_buf), m_capacity(other.m_capacity), m_length(other.m_length)
{
    other.m_buf = s_noBuffer;
    other.m_capacity = 0;
    other.m_length = 0;
}

GString::GString(const char* text)
{
    if (!text)
        text = "";
    Assign(text, CheckedLength(std::strlen(text)));
}

GString::GString(int value)
{
    Format("%d", value);
}

GString::GString(unsigned value)
{
    Format("%u", value);
}

GString::GString(double value, int precision)
{
    if (precision < 0)
        Format("%f", value);
    else
        Format("%.*f", precision, value);
}

GString::~GString()
{
    if (m_capacity > 0)
        FreeBufferGString(m_buf, m_capacity);
}

GString& GString::operator=(const GString& other)
{
    if (this != &other)
        Assign(other.c_str(), other.m_length);
    return *this;
}

GString& GString::operator=(GString&& other) noexcept
{
    if (this != &other) {
        if (m_capacity > 0)
            FreeBufferGString(m_buf, m_capacity);
        m_buf = other.m_buf;
        m_capacity = other.m_capacity;
        m_length = other.m_length;
        other.m_buf = s_noBuffer;
        other.m_capacity = 0;
        other.m_length = 0;
    }
    return *this;
}

GString& GString::operator=(const char* text)
{
    if (!text)
        text = "";
    Assign(text, CheckedLength(std::strlen(text)));
    return *this;
}

void GString::Clear()
{
    Assign("", 0);
}

GString& GString::operator+=(const GString& other)
{
    Append(other.c_str(), static_cast<std::size_t>(other.m_length));
    return *this;
}

void GString::Reserve(int count)
{
    if (count < 0)
        count = 0;
    if (count > kMaxLength)
        throw GExNoMemory();
    const int wanted = WantedCapacity(count);
    if (wanted <= m_capacity && (m_capacity <= 128 || m_capacity <= 2 * wanted))
        return;
    // realloc keeps the old buffer on failure, so the string stays intact when we throw.
    char* grown = m_capacity > 0 ? static_cast<char*>(std::realloc(m_buf, static_cast<std::size_t>(wanted)))
                                 : NewBufferGString(wanted);
    if (!grown)
        throw GExNoMemory();
    m_buf = grown;
    m_capacity = wanted;
    if (m_length >= m_capacity) {
        // A shrink cut the text; keep the string well-formed until the caller writes its own.
        m_length = m_capacity - 1;
        m_buf[m_length] = '\0';
    }
}

void GString::SetLength(int length)
{
    m_length = length;
    m_buf[length] = '\0';
}

bool GString::InOwnBuffer(const char* text) const
{
    const std::less<const char*> before;
    return !before(text, m_buf) && before(text, m_buf + m_capacity);
}

void GString::Assign(const char* text, int length)
{
    // Text from inside our own buffer may move or be cut by Reserve: copy it out first.
    if (InOwnBuffer(text)) {
        GString copy;
        copy.Assign(text, length);
        Assign(copy.c_str(), copy.m_length);
        return;
    }
    Reserve(length);
    if (length > 0)
        std::memcpy(m_buf, text, static_cast<std::size_t>(length));
    SetLength(length);
}

void GString::Append(const char* text, std::size_t length)
{
    if (length > static_cast<std::size_t>(kMaxLength) || m_length + static_cast<long long>(length) > kMaxLength)
        throw GExNoMemory();
    const long long total = m_length + static_cast<long long>(length);
    if (InOwnBuffer(text)) {
        GString copy;
        copy.Assign(text, length);
        Append(copy.c_str(), static_cast<std::size_t>(copy.m_length));
        return;
    }
    const int oldLength = m_length;
    // Growing within a buffer that is at most twice the need keeps it: skip the full rule.
    if (total >= m_capacity || m_capacity > 2 * (total + 1))
        Reserve(static_cast<int>(total));
    if (length > 0)
        std::memcpy(m_buf + oldLength, text, length);
    SetLength(static_cast<int>(total));
}

GString operator+(const GString& left, const GString& right)
{
    GString result(left);
    result += right;
    return result;
}

GString operator+(const char* left, const GString& right)
{
    GString result(left);
    result += right;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Search and pieces

int GString::Find(const GString& text, int start) const
{
    if (start < 0 || text.m_length == 0 || start > m_length - text.m_length)
        return -1;
    const std::size_t pos = View(*this).find(View(text), static_cast<std::size_t>(start));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int GString::ReverseFind(const GString& text) const
{
    if (text.m_length == 0 || text.m_length > m_length)
        return -1;
    const std::size_t pos = View(*this).rfind(View(text));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

GString GString::Mid(int start, int count) const
{
    if (start < 0 || start > m_length)
        return GString("");
    const int available = m_length - start;
    if (count == -1 || count > available)
        count = available;
    if (count < 0)
        return GString("");
    GString piece(Raw(), c_str() + start, count);
    return piece;
}

GString GString::Left(int count) const
{
    if (count < 0)
        return GString("");
    return Mid(0, count);
}

GString GString::Right(int count) const
{
    if (count < m_length)
        return Mid(m_length - count, count);
    return *this;
}

GStringVector GString::Split(const GString& separator) const
{
    GStringVector pieces;
    if (m_length == 0)
        return pieces;
    const std::string_view text = View(*this), sep = View(separator);
    const Raw raw;
    if (sep.empty()) {
        pieces.emplace_back(raw, m_buf, m_length);
        return pieces;
    }
    if (sep.size() == 1) {
        // Every separator is seen twice, sixteen bytes at a time: once to size the vector, once
        // to cut the pieces.
        std::size_t separators = 0;
        ForEachByteGString(text, sep[0], [&](std::size_t) { ++separators; });
        pieces.reserve(separators + (text.back() == sep[0] ? 0 : 1));
        std::size_t pos = 0;
        ForEachByteGString(text, sep[0], [&](std::size_t at) {
            pieces.emplace_back(raw, m_buf + pos, static_cast<int>(at - pos));
            pos = at + 1;
        });
        if (pos < text.size())
            pieces.emplace_back(raw, m_buf + pos, static_cast<int>(text.size() - pos));
        return pieces;
    }
    // Longer separators: one pass finds the pieces, noting the ends of the first ones and only
    // counting the rest, so the vector is allocated once and the noted pieces are not searched
    // for again.
    constexpr std::size_t kNotedEnds = 64;
    std::size_t ends[kNotedEnds];
    std::size_t count = 0;
    std::size_t resume = 0;  // where the search continues after the noted pieces
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t found = text.find(sep, pos);
        const std::size_t end = found == std::string_view::npos ? text.size() : found;
        pos = found == std::string_view::npos ? text.size() : found + sep.size();
        if (count < kNotedEnds) {
            ends[count] = end;
            resume = pos;
        }
        ++count;
    }
    pieces.reserve(count);
    std::size_t pos = 0;
    for (std::size_t k = 0; k < count && k < kNotedEnds; ++k) {
        pieces.emplace_back(raw, m_buf + pos, static_cast<int>(ends[k] - pos));
        pos = ends[k] + sep.size();
    }
    for (pos = resume; pos < text.size();) {
        const std::size_t found = text.find(sep, pos);
        const std::size_t end = found == std::string_view::npos ? text.size() : found;
        pieces.emplace_back(raw, m_buf + pos, static_cast<int>(end - pos));
        pos = found == std::string_view::npos ? text.size() : found + sep.size();
    }
    return pieces;
}

GString GString::Replace(const GString& text, const GString& replacement) const
{
    if (text.m_length == 0)
        return *this;
    GString result("");
    int pos = 0;
    for (;;) {
        const int found = Find(text, pos);
        if (found < 0)
            break;
        result.Append(c_str() + pos, static_cast<std::size_t>(found - pos));
        result += replacement;
        pos = found + text.m_length;
    }
    result.Append(c_str() + pos, static_cast<std::size_t>(m_length - pos));
    return result;
}

GString GString::ToLower() const
{
    GString result(c_str());  // up to the first NUL
    for (int i = 0; i < result.m_length; ++i)
        result.m_buf[i] = AsciiLower(result.m_buf[i]);
    return result;
}

GString GString::ToUpper() const
{
    GString result(c_str());
    for (int i = 0; i < result.m_length; ++i)
        result.m_buf[i] = AsciiUpper(result.m_buf[i]);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Comparison and conversion

namespace {

int CompareBytes(const char* a, int lengthA, const char* b, int lengthB)
{
    const int common = std::min(lengthA, lengthB);
    if (common > 0) {
        const int diff = std::memcmp(a, b, static_cast<std::size_t>(common));  // unsigned bytes
        if (diff != 0)
            return diff < 0 ? -1 : 1;
    }
    if (lengthA == lengthB)
        return 0;
    return lengthA < lengthB ? -1 : 1;
}

}  // namespace

int GString::Compare(const GString& other) const
{
    return CompareBytes(c_str(), m_length, other.c_str(), other.m_length);
}

int GString::Compare(const char* text) const
{
    if (!text)
        text = "";
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(kMaxLength))
        return -1;
    return CompareBytes(c_str(), m_length, text, static_cast<int>(length));
}

int GString::CompareNoCase(const GString& other) const
{
    return ToLower().Compare(other.ToLower());
}

bool operator==(const GString& a, const GString& b)
{
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.c_str(), b.c_str(), static_cast<std::size_t>(a.GetLength())) == 0;
}

bool operator!=(const GString& a, const GString& b) { return !(a == b); }

bool operator==(const GString& a, const char* b)
{
    if (!b)
        return false;
    return a.Compare(b) == 0;
}

bool operator==(const char* a, const GString& b) { return b == a; }

bool operator!=(const GString& a, const char* b)
{
    if (!b)
        return false;
    return a.Compare(b) != 0;
}

bool operator!=(const char* a, const GString& b) { return b != a; }

bool operator<(const GString& a, const GString& b) { return a.Compare(b) < 0; }

bool GString::ToInt(int& value) const
{
    // atol semantics; a value beyond the int range is clamped, as a 32-bit atol does.
    const long long v = std::strtoll(c_str(), nullptr, 10);
    value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    return true;
}

bool GString::ToDouble(double& value) const
{
    const locale_t loc = CLocale();
    value = loc ? strtod_l(c_str(), nullptr, loc) : std::strtod(c_str(), nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Formatting

void GString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void GString::FormatV(const char* format, va_list args)
{
    // The text is formatted into a buffer of its own first, so arguments that point into this
    // string stay valid; a result too long for the first buffer is formatted again at full size.
    char first[1024];
    int length = 0;
    std::unique_ptr<char[]> large;
    const char* text = first;
    if (format) {
        va_list copy;
        va_copy(copy, args);
        {
            CLocaleScope cLocale;
            length = std::vsnprintf(first, sizeof first, format, copy);
        }
        va_end(copy);
        if (length < 0) {
            length = 0;
        } else if (length >= static_cast<int>(sizeof first)) {
            if (length > kMaxLength)
                throw GExNoMemory();
            large.reset(new (std::nothrow) char[static_cast<std::size_t>(length) + 1]);
            if (!large)
                throw GExNoMemory();
            int again;
            {
                CLocaleScope cLocale;
                again = std::vsnprintf(large.get(), static_cast<std::size_t>(length) + 1, format, args);
            }
            length = std::clamp(again, 0, length);
            text = large.get();
        }
    }
    Reserve(std::max(1023, length));
    if (length > 0)
        std::memcpy(m_buf, text, static_cast<std::size_t>(length));
    SetLength(length);
}

// ---------------------------------------------------------------------------------------------
// Stream form

bool GString::Write(GStream& stream) const
{
    const std::uint32_t length = static_cast<std::uint32_t>(m_length);
    const unsigned char header[4] = {
        static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    if (stream.Write(header, 4) != 4)
        return false;
    return m_length == 0 || stream.Write(m_buf, m_length) == m_length;
}

bool GString::Read(GStream& stream)
{
    unsigned char header[4];
    if (stream.Read(header, 4) != 4) {
        Clear();
        return false;
    }
    const std::int32_t length = lw::LoadLEInt32(header);
    const std::int64_t left = stream.BytesLeft();
    if (length < 0 || length > kMaxLength || (left >= 0 && length > left)) {
        Clear();
        return false;
    }
    // A stream that cannot tell what it holds is read in steps, so a lying length never makes us
    // allocate much more than the bytes that really arrive.
    const int step = left >= 0 ? std::max(length, 1) : (1 << 16);
    int done = 0;
    while (done < length) {
        const int chunk = std::min(step, length - done);
        Reserve(done + chunk);
        if (stream.Read(m_buf + done, chunk) != chunk) {
            Clear();
            return false;
        }
        done += chunk;
    }
    Reserve(length);
    SetLength(length);
    return true;
}

// ---------------------------------------------------------------------------------------------
// GStringVector

GString GStringVector::Join(const GString& separator) const
{
    GString result("");
    for (std::size_t i = 0; i < size(); ++i) {
        if (i > 0)
            result += separator;
        result += (*this)[i];
    }
    return result;
}

bool GStringVector::Contains(const GString& text) const
{
    return std::find(begin(), end(), text) != end();
}
