// Dialog templates: the builder and the bounded reader of the binary form.
#include "platform/win32/WinDialogTemplate.h"

#include "platform/ByteOrder.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// The standard classes in the order of their atoms 0x0080 to 0x0085.
const char* const kStandardClasses[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
// An atom minus this value is the index into kStandardClasses: 0x0082 is index 2, "Static".
// Reordering the table would therefore change which class each atom means.
constexpr WORD kFirstAtom = 0x0080;
// The smallest item: its fixed part, an empty class and text, and no creation data.
constexpr std::size_t kSmallestItem = 18 + 2 + 2 + 2;

// Compares byte by byte, folding case with tolower. The length test comes first, so b is not read
// past its end, and the casts matter because tolower is undefined for a negative char.
bool EqualsNoCaseWinDialogTemplate(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "#123" as the number 123 (up to 65535); nullopt for anything else.
std::optional<WORD> OrdinalOf(const std::string& text)
{
    // A lone "#" has no digits and counts as an ordinary name.
    if (text.size() < 2 || text[0] != '#')
        return std::nullopt;
    unsigned long value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(text[i] - '0');
        // Tested after each digit, so value never grows past 655359 and cannot overflow however
        // long the text is. "#65535" is an ordinal, while "#65536" is written as a string.
        if (value > 0xFFFF)
            return std::nullopt;
    }
    return static_cast<WORD>(value);
}

// Collects a template's bytes in order. Alignment is counted from the start of this buffer, as
// Reader counts it from the start of its block, so one Writer must hold one whole template.
class Writer {
public:
    void Word(WORD v) { lw::AppendLE16(m_bytes, v); }
    void Dword(DWORD v) { lw::AppendLE32(m_bytes, v); }
    void Short(short v) { Word(static_cast<WORD>(v)); }
    void String(const std::string& utf8)
    {
        // A character outside the basic plane becomes two words, so the word count can differ from
        // both the byte and the character count.
        const std::u16string text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
        for (char16_t c : text)
            Word(static_cast<WORD>(c));
        Word(0);
    }
    void Ordinal(WORD v)
    {
        Word(0xFFFF);
        Word(v);
    }
    // A name given as "#123" is written as an ordinal, an empty one as a single zero.
    void NameOrOrdinal(const std::string& text)
    {
        // "#32770" goes out as the words 0xFFFF and 0x8002.
        if (const auto ordinal = OrdinalOf(text))
            Ordinal(*ordinal);
        else
            String(text);
    }
    void AlignTo4()
    {
        // Pads with zeros: 30 bytes grow to 32, and 32 stay 32.
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    void Bytes(const std::vector<BYTE>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    // Moves the buffer out, so this is the last call on a Writer.
    std::vector<BYTE> Take() { return std::move(m_bytes); }

private:
    std::vector<BYTE> m_bytes;
};

// Walks a borrowed block and answers false instead of reading past its end. m_pos never exceeds
// m_size; every method must keep that, because the checks subtract the two as unsigned numbers and
// would wrap otherwise.
class Reader {
public:
    Reader(const void* data, std::size_t size) : m_data(static_cast<const unsigned char*>(data)), m_size(size) {}

    bool Word(WORD& v)
    {
        if (m_size - m_pos < 2)
            return false;
        v = lw::LoadLE16(m_data + m_pos);
        m_pos += 2;
        return true;
    }
    bool Dword(DWORD& v)
    {
        if (m_size - m_pos < 4)
            return false;
        v = lw::LoadLE32(m_data + m_pos);
        m_pos += 4;
        return true;
    }
    bool Short(short& v)
    {
        WORD w = 0;
        if (!Word(w))
            return false;
        // The word is taken as two's complement, so 0xFFFF reads as -1 and negative positions
        // survive.
        v = static_cast<short>(w);
        return true;
    }
    bool String(std::string& out)
    {
        std::u16string text;
        // Each pass uses up two bytes, so a string without a closing zero ends at the end of the
        // block with false.
        for (;;) {
            WORD c = 0;
            if (!Word(c))
                return false;
            if (c == 0)
                break;
            text.push_back(static_cast<char16_t>(c));
        }
        out = QString::fromStdU16String(text).toStdString();
        return true;
    }
    // A string, or 0xFFFF and an ordinal (given back as the number).
    bool NameOrOrdinal(std::string& text, std::optional<WORD>& ordinal)
    {
        WORD first = 0;
        if (m_size - m_pos < 2)
            return false;
        // Only peeks. If the word is not 0xFFFF it is the string's first character or its closing
        // zero, and String has to read it itself.
        first = lw::LoadLE16(m_data + m_pos);
        ordinal.reset();
        text.clear();
        if (first != 0xFFFF)
            return String(text);
        m_pos += 2;
        WORD value = 0;
        if (!Word(value))
            return false;
        ordinal = value;
        return true;
    }
    bool Skip(std::size_t n)
    {
        if (m_size - m_pos < n)
            return false;
        m_pos += n;
        return true;
    }
    bool AlignTo4()
    {
        // Rounds up to a multiple of 4 counted from the start of the block, not from the memory
        // address: 30 gives 33 & ~3 = 32.
        const std::size_t aligned = (m_pos + 3) & ~static_cast<std::size_t>(3);
        if (aligned > m_size)
            return false;
        m_pos = aligned;
        return true;
    }
    std::size_t Left() const { return m_size - m_pos; }
    // Left() bytes may be read from this pointer; check that count first.
    const unsigned char* Here() const { return m_data + m_pos; }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The reverse of OrdinalOf: a number read from a template becomes a name that the builder writes
// as the same ordinal again.
std::string NumberName(WORD ordinal)
{
    return "#" + std::to_string(ordinal);
}

// On false the item may be partly filled, and ReadDialogTemplate then refuses the whole template.
bool ReadItem(Reader& in, lwplatform::DialogItemDescription& item)
{
    WORD id = 0;
    if (!in.AlignTo4() || !in.Dword(item.style) || !in.Dword(item.exStyle) || !in.Short(item.x) ||
        !in.Short(item.y) || !in.Short(item.cx) || !in.Short(item.cy) || !in.Word(id))
        return false;
    item.id = id;
    std::optional<WORD> classAtom;
    if (!in.NameOrOrdinal(item.className, classAtom) || !in.NameOrOrdinal(item.text, item.textId))
        return false;
    // Atom 0x0081 becomes "Edit", while an atom outside the table such as 0x0090 becomes "#144". A
    // text ordinal stays a number in textId instead.
    if (classAtom) {
        const char* standard = lwplatform::StandardClassOfAtom(*classAtom);
        item.className = standard ? standard : NumberName(*classAtom);
    }
    WORD dataSize = 0;
    if (!in.Word(dataSize))
        return false;
    if (dataSize == 0)
        return true;
    // The size counts its own word.
    if (dataSize < 2 || in.Left() < static_cast<std::size_t>(dataSize - 2))
        return false;
    // A size word of 6 means its own 2 bytes and 4 bytes of data, so 4 bytes are copied and
    // skipped.
    item.creationData.assign(in.Here(), in.Here() + (dataSize - 2));
    return in.Skip(static_cast<std::size_t>(dataSize - 2));
}

} // namespace

namespace lwplatform {

const char* StandardClassOfAtom(WORD atom)
{
    // With six classes the atoms 0x0080 to 0x0085 pass and 0x0086 is refused.
    if (atom < kFirstAtom || atom >= kFirstAtom + std::size(kStandardClasses))
        return nullptr;
    return kStandardClasses[atom - kFirstAtom];
}

std::vector<BYTE> BuildDialogTemplate(const DialogDescription& dialog)
{
    Writer out;
    // The count must fit the header's WORD. The loop below uses the same clamped number, so the
    // header and the items written agree.
    const std::size_t count = std::min<std::size_t>(dialog.items.size(), 0xFFFF);
    out.Dword(dialog.style);
    out.Dword(dialog.exStyle);
    out.Word(static_cast<WORD>(count));
    out.Short(dialog.x);
    out.Short(dialog.y);
    out.Short(dialog.cx);
    out.Short(dialog.cy);
    out.NameOrOrdinal(dialog.menu);
    out.NameOrOrdinal(dialog.className);
    // The title is written as plain text, so a title such as "#5" does not turn into an ordinal.
    out.String(dialog.title);
    if (dialog.style & DS_SETFONT) {
        out.Word(dialog.pointSize);
        out.String(dialog.face);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const DialogItemDescription& item = dialog.items[i];
        out.AlignTo4();
        out.Dword(item.style);
        out.Dword(item.exStyle);
        out.Short(item.x);
        out.Short(item.y);
        out.Short(item.cx);
        out.Short(item.cy);
        out.Word(item.id);
        WORD atom = 0;
        // Zero stays when no standard class matches; it can serve as the marker because the atoms
        // start at 0x0080. Such a class goes out by name, or as an ordinal for "#n".
        for (WORD a = 0; a < std::size(kStandardClasses); ++a)
            if (EqualsNoCaseWinDialogTemplate(item.className, kStandardClasses[a]))
                atom = static_cast<WORD>(kFirstAtom + a);
        if (atom)
            out.Ordinal(atom);
        else
            out.NameOrOrdinal(item.className);
        // A textId takes precedence over text, which is then not written.
        if (item.textId)
            out.Ordinal(*item.textId);
        else
            out.String(item.text);
        // 0xFFFD bytes plus the size word's own 2 make 0xFFFF, the largest value that word can
        // hold. Longer data is cut there.
        const std::size_t data = std::min<std::size_t>(item.creationData.size(), 0xFFFD);
        out.Word(data ? static_cast<WORD>(data + 2) : 0);
        out.Bytes(std::vector<BYTE>(item.creationData.begin(), item.creationData.begin() + static_cast<std::ptrdiff_t>(data)));
    }
    return out.Take();
}

bool ReadDialogTemplate(const void* data, std::size_t size, DialogDescription& dialog)
{
    // Clears whatever the caller's description held. After a false answer it may hold the part
    // read so far and should not be used.
    dialog = DialogDescription{};
    if (!data)
        return false;
    Reader in(data, size);
    WORD count = 0;
    if (!in.Dword(dialog.style) || !in.Dword(dialog.exStyle))
        return false;
    // The extended form starts with version 1 and the signature 0xFFFF.
    if (dialog.style == 0xFFFF0001u)
        return false;
    if (!in.Word(count) || !in.Short(dialog.x) || !in.Short(dialog.y) || !in.Short(dialog.cx) || !in.Short(dialog.cy))
        return false;
    std::optional<WORD> menuId;
    std::optional<WORD> classAtom;
    if (!in.NameOrOrdinal(dialog.menu, menuId) || !in.NameOrOrdinal(dialog.className, classAtom) ||
        !in.String(dialog.title))
        return false;
    // Ordinals are kept as "#n" names so that BuildDialogTemplate can write them back. The
    // dialog's own class atom is not looked up among the standard classes, unlike an item's.
    if (menuId)
        dialog.menu = NumberName(*menuId);
    if (classAtom)
        dialog.className = NumberName(*classAtom);
    if (dialog.style & DS_SETFONT) {
        if (!in.Word(dialog.pointSize) || !in.String(dialog.face))
            return false;
    }
    // Every item takes at least kSmallestItem bytes: a count the block cannot hold is refused
    // before anything is reserved for it.
    if (static_cast<std::size_t>(count) * kSmallestItem > in.Left() + 3)
        return false;
    // The count test above is only a lower bound (100 items need about 2400 bytes); ReadItem still
    // checks each read against the block.
    dialog.items.resize(count);
    for (DialogItemDescription& item : dialog.items)
        if (!ReadItem(in, item))
            return false;
    return true;
}

} // namespace lwplatform
