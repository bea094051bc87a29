// GString::Read over arbitrary bytes: strings are read one after another until one fails; each
// is written back and read again, which must give the same text. The bytes are read twice: from
// a memory stream that knows its size, and through a filter that does not (the stepwise path).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GString.h"

namespace {

// Forwards reads to another stream but cannot tell how many bytes are left.
class SizelessStream : public GStream {
public:
    explicit SizelessStream(GStream& inner) : GStream(0), m_inner(inner) {}
    bool Seek(std::int32_t offset, int origin) override { return m_inner.Seek(offset, origin); }
    std::int32_t Tell() const override { return m_inner.Tell(); }
    int GetChar() override { return m_inner.GetChar(); }
    int PutChar(int) override { return -1; }
    std::int32_t Read(void* buffer, std::int32_t count) override { return m_inner.Read(buffer, count); }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    bool SetSize(std::int32_t) override { return false; }
    bool HasError() const override { return m_inner.HasError(); }
    bool IsEof() const override { return m_inner.IsEof(); }
    bool Flush() override { return true; }

private:
    GStream& m_inner;
};

void ReadAll(GStream& stream)
{
    for (;;) {
        GString s("previous");
        if (!s.Read(stream)) {
            if (!s.IsEmpty() || s.c_str()[0] != '\0')
                std::abort();  // a failed read leaves the string empty
            return;
        }
        std::vector<unsigned char> copy(static_cast<std::size_t>(s.GetLength()) + 4);
        GMemStream out(copy.data(), static_cast<std::int32_t>(copy.size()), 2);
        if (!s.Write(out) || !out.Seek(0, 0))
            std::abort();
        GString back;
        if (!back.Read(out) || back != s)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 24))
        return 0;
    GMemStream direct(static_cast<const void*>(data), static_cast<std::int32_t>(size));
    ReadAll(direct);
    GMemStream inner(static_cast<const void*>(data), static_cast<std::int32_t>(size));
    SizelessStream sizeless(inner);
    ReadAll(sizeless);
    return 0;
}
