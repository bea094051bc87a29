#include "kit/GSkin.h"

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GStream.h"
#include "kit/GSkinDescriptor.h"
#include "kit/SkinPictureDecoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Where a skin's pieces come from.
class SkinPieceCutter {
public:
    virtual ~SkinPieceCutter() = default;
    virtual GSize GetSize() const = 0;
    // The rectangle of the picture, clipped as GBitmap(picture, rect) clips it.
    virtual std::unique_ptr<GBitmap> Cut(const GRect& rect) const = 0;
};

namespace {

// Reads a number as the C library's %d conversion does: blanks first, an optional sign, at least
// one digit. Values beyond the int range are held at its ends.
bool ReadNumber(const char*& text, int& value)
{
    const char* t = text;
    while (std::isspace(static_cast<unsigned char>(*t)))
        ++t;
    bool negative = false;
    if (*t == '+' || *t == '-')
        negative = *t++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*t)))
        return false;
    std::int64_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*t))) {
        if (v <= std::int64_t{INT_MAX} + 1)
            v = v * 10 + (*t - '0');
        ++t;
    }
    if (negative)
        v = -v;
    value = static_cast<int>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
    text = t;
    return true;
}

// Matches the text against a pattern in which '%' stands for a number and every other character
// for itself. Returns how many numbers were read, a number counting once the pattern character
// that follows it matched as well.
template <std::size_t N>
int ReadPattern(const char* text, const char* pattern, std::array<int, N>& numbers)
{
    int counted = 0;
    bool pending = false;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '%') {
            if (static_cast<std::size_t>(counted) >= N || !ReadNumber(text, numbers[counted]))
                break;
            pending = true;
            continue;
        }
        if (*text != *p)
            break;
        ++text;
        if (pending) {
            ++counted;
            pending = false;
        }
    }
    return counted;
}

// The value of an entry: the value of its first child node; null for an element without one.
const char* EntryValue(const TiXmlElement* entry)
{
    const TiXmlNode* child = entry->FirstChild();
    return child ? child->Value() : nullptr;
}

// The w x h cut at (x, y); null when nothing of it lies on the picture.
GBitmap* CutPhase(const SkinPieceCutter& cutter, int x, int y, int w, int h)
{
    std::unique_ptr<GBitmap> bitmap = cutter.Cut(GRect(GPoint(x, y), GSize(w, h)));
    return bitmap->IsNull() ? nullptr : bitmap.release();
}

// Puts the value under the name, deleting a value that was there.
template <class Map, class Value>
void Replace(Map& map, const GString& name, Value* value)
{
    auto found = map.find(name);
    if (found == map.end()) {
        map.emplace(name, value);
        return;
    }
    delete found->second;
    found->second = value;
}

template <class Map>
typename Map::mapped_type Lookup(const Map& map, const GString& name)
{
    const auto found = map.find(name);
    return found == map.end() ? nullptr : found->second;
}

// Cuts count phases of w x h: phase i at origin i of the numbers after the size, at (0, 0) when the
// origin is not given. Null (nothing kept) when a cut is empty.
template <class Phases, std::size_t N>
std::unique_ptr<Phases> CutPhases(const SkinPieceCutter& cutter, const std::array<int, N>& numbers, int read)
{
    auto phases = std::make_unique<Phases>();
    const int given = (read - 2) / 2;
    for (int i = 0; i < Phases::kPhaseCount; ++i) {
        const int x = i < given ? numbers[2 + 2 * i] : 0;
        const int y = i < given ? numbers[3 + 2 * i] : 0;
        GBitmap* phase = CutPhase(cutter, x, y, numbers[0], numbers[1]);
        if (!phase)
            return nullptr;
        phases->SetPhase(i, phase);
    }
    return phases;
}

// The stream's bytes from its position to its end.
std::vector<unsigned char> RemainingBytesOfSkinStream(GStream& stream)
{
    std::vector<unsigned char> bytes;
    // A stream that knows its length is read at once into a buffer of that size (growing a
    // buffer chunk by chunk copies the bytes and touches fresh memory several times over); what
    // follows, if the length was short, is read on in chunks.
    constexpr std::int64_t kMostAtOnce = 64 << 20; // beyond it, what is told is not taken on trust
    if (const std::int64_t left = stream.BytesLeft(); left > 0 && left <= kMostAtOnce) {
        bytes.resize(static_cast<std::size_t>(left));
        const std::int32_t read = stream.Read(bytes.data(), static_cast<std::int32_t>(left));
        bytes.resize(static_cast<std::size_t>(std::max<std::int32_t>(read, 0)));
        unsigned char next = 0;
        if (read < left || stream.Read(&next, 1) != 1)
            return bytes;
        bytes.push_back(next);
    }
    constexpr std::int32_t kChunk = 64 * 1024;
    for (;;) {
        const std::size_t used = bytes.size();
        if (used > static_cast<std::size_t>(INT32_MAX - kChunk))
            break;
        bytes.resize(used + kChunk);
        const std::int32_t read = stream.Read(bytes.data() + used, kChunk);
        bytes.resize(used + static_cast<std::size_t>(std::max<std::int32_t>(read, 0)));
        if (read < kChunk)
            break;
    }
    return bytes;
}

// Copies the area (lying on a picture of the given size) of the picture's background layer into
// the area's pixels; what the layer lacks stays as it is.
void CopySkinArea(const LW::Picture& picture, const GRect& area, std::uint32_t* pixels)
{
    const LW::Layer* layer = picture.GetLayer(0);
    const PixMapARGB32* map = layer ? layer->GetPixMap() : nullptr;
    const std::uint32_t* src = map ? map->GetBits() : nullptr;
    if (!src)
        return;
    const GRect on = GRect::Intersect(GRect(0, 0, map->GetWidth(), map->GetHeight()), area);
    if (on.IsEmpty())
        return;
    const std::size_t stride = static_cast<std::size_t>(map->GetWidth());
    const std::size_t width = static_cast<std::size_t>(area.right - area.left);
    const std::size_t rowBytes = static_cast<std::size_t>(on.right - on.left) * 4;
    for (int y = on.top; y < on.bottom; ++y)
        std::memcpy(pixels + static_cast<std::size_t>(y - area.top) * width + (on.left - area.left),
                    src + static_cast<std::size_t>(y) * stride + on.left, rowBytes);
}

// Cuts from a picture decoded beforehand.
class DecodedSkinCutter final : public SkinPieceCutter {
public:
    explicit DecodedSkinCutter(const LW::Picture& picture) : m_picture(picture) {}
    GSize GetSize() const override { return m_picture.GetSize(); }
    std::unique_ptr<GBitmap> Cut(const GRect& rect) const override
    {
        return std::make_unique<GBitmap>(&m_picture, rect);
    }

private:
    const LW::Picture& m_picture;
};

} // namespace

// A skin picture's bytes, decoded when the first piece needs its pixels. Right after that decode
// the skin fills all its pending pieces, and the decoded picture is let go once the piece that
// asked has its pixels too; a piece still pending after that (a copy turned outside the skin)
// decodes the bytes again.
class SkinPictureBytes {
public:
    SkinPictureBytes(std::vector<unsigned char> bytes, const GSize& size) : m_bytes(std::move(bytes)), m_size(size) {}

    const GSize& GetSize() const { return m_size; }
    bool IsDecoded() const { return m_decodedOnce; }
    void SetFillAll(std::function<void()> fillAll) { m_fillAll = std::move(fillAll); }

    // Copies the area (on the picture) into its pixels; they stay as they are when the picture
    // does not decode.
    void CutInto(const GRect& area, std::uint32_t* pixels)
    {
        ++m_depth;
        bool fillAll = false;
        if (!m_picture && !m_failed) {
            GMemStream stream(m_bytes.data(), static_cast<std::int32_t>(m_bytes.size()));
            m_picture = DecodeSkinPicture(stream, ImageFormatJPEG);
            if (m_picture) {
                m_decodedOnce = true;
                fillAll = static_cast<bool>(m_fillAll);
            } else {
                m_failed = true;
            }
        }
        if (fillAll) {
            const std::function<void()> all = std::exchange(m_fillAll, {});
            all();
            m_release = true;
        }
        if (m_picture)
            CopySkinArea(*m_picture, area, pixels);
        if (--m_depth == 0 && m_release) {
            m_picture.reset();
            m_release = false;
        }
    }

private:
    std::vector<unsigned char> m_bytes;
    GSize m_size;
    std::unique_ptr<LW::Picture> m_picture;
    std::function<void()> m_fillAll;
    int m_depth = 0;
    bool m_failed = false;
    bool m_release = false;
    bool m_decodedOnce = false;
};

namespace {

// Cuts pending pieces of the picture's bytes.
class DeferredSkinCutter final : public SkinPieceCutter {
public:
    explicit DeferredSkinCutter(std::shared_ptr<SkinPictureBytes> bytes) : m_bytes(std::move(bytes)) {}
    GSize GetSize() const override { return m_bytes->GetSize(); }
    std::unique_ptr<GBitmap> Cut(const GRect& rect) const override
    {
        const GSize size = m_bytes->GetSize();
        if (rect.right <= rect.left || rect.bottom <= rect.top)
            return std::make_unique<GBitmap>(0, 0);
        const GRect area = GRect::Intersect(GRect(0, 0, size.cx, size.cy), rect);
        if (area.IsEmpty())
            return std::make_unique<GBitmap>(0, 0);
        return std::make_unique<GBitmap>(area.right - area.left, area.bottom - area.top,
                                         [bytes = m_bytes, area](std::uint32_t* pixels, int, int) {
                                             bytes->CutInto(area, pixels);
                                         });
    }

private:
    std::shared_ptr<SkinPictureBytes> m_bytes;
};

} // namespace

GSkin::GSkin(const GSkinDescriptor& descriptor, GStream& imageStream, SkinPictureRead read)
{
    if (read == SkinPictureRead::OnFirstUse) {
        std::vector<unsigned char> bytes = RemainingBytesOfSkinStream(imageStream);
        GSize size;
        if (!ReadJpegPictureSize(bytes.data(), bytes.size(), size))
            return;
        // A picture cut short decodes with grey where its end is missing: not whole.
        m_pictureCutShort = !JpegReachesItsEnd(bytes.data(), bytes.size());
        m_pictureBytes = std::make_shared<SkinPictureBytes>(std::move(bytes), size);
        m_pictureBytes->SetFillAll([this] { FillPendingPieces(); });
        m_pictureRead = true;
        ReadPieces(descriptor, DeferredSkinCutter(m_pictureBytes));
        return;
    }
    const std::unique_ptr<LW::Picture> picture = DecodeSkinPicture(imageStream, ImageFormatJPEG);
    if (!picture)
        return;
    m_pictureRead = true;
    ReadPieces(descriptor, DecodedSkinCutter(*picture));
}

GSkin::~GSkin()
{
    // Pieces turned outside the skin may still hold the bytes; the skin is gone for them.
    if (m_pictureBytes)
        m_pictureBytes->SetFillAll({});
}

bool GSkin::IsPictureDecoded() const
{
    return m_pictureRead && (!m_pictureBytes || m_pictureBytes->IsDecoded());
}

void GSkin::FillPendingPieces()
{
    for (const auto& [name, bitmap] : m_snippets)
        bitmap->GetPixels();
    for (const auto& [name, phases] : m_buttonPhases)
        for (int i = 0; i < GButtonPhases::kPhaseCount; ++i)
            if (GBitmap* phase = phases->GetPhase(i))
                phase->GetPixels();
    for (const auto& [name, phases] : m_borderPhases)
        for (int i = 0; i < GBorderPhases::kPhaseCount; ++i)
            if (GBitmap* phase = phases->GetPhase(i))
                phase->GetPixels();
}

void GSkin::ReadPieces(const GSkinDescriptor& descriptor, const SkinPieceCutter& cutter)
{
    ReadIntValues(descriptor.FirstChildElement("IntValues"));
    ReadSnippets(descriptor.FirstChildElement("Snippets"), cutter);
    ReadButtonPhases(descriptor.FirstChildElement("ButtonPhases"), cutter);
    ReadBorderPhases(descriptor.FirstChildElement("BorderPhases"), cutter);
}

void GSkin::ReadIntValues(const TiXmlElement* group)
{
    for (const TiXmlElement* e = group ? group->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const char* value = EntryValue(e);
        if (!value)
            continue;
        int number = 0;
        GString(value).ToInt(number);
        m_intValues[GString(e->Value())] = number;
    }
}

void GSkin::ReadSnippets(const TiXmlElement* group, const SkinPieceCutter& cutter)
{
    for (const TiXmlElement* e = group ? group->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const char* value = EntryValue(e);
        std::array<int, 4> r{};
        if (!value || ReadPattern(value, "(%,%,%,%)", r) != 4 || r[0] >= r[2] || r[1] >= r[3])
            continue;
        CountPieceOutside(cutter.GetSize(), r[0], r[1], r[2] - r[0], r[3] - r[1]);
        std::unique_ptr<GBitmap> bitmap = cutter.Cut(GRect(r[0], r[1], r[2], r[3]));
        if (bitmap->IsNull())
            continue;
        Replace(m_snippets, GString(e->Value()), bitmap.release());
    }
}

void GSkin::ReadButtonPhases(const TiXmlElement* group, const SkinPieceCutter& cutter)
{
    for (const TiXmlElement* e = group ? group->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const char* value = EntryValue(e);
        std::array<int, 12> n{};
        const int read = value ? ReadPattern(value, "(%,%):(%,%)(%,%)(%,%)(%,%)(%,%)", n) : 0;
        if (read < 4 || read % 2 != 0)
            continue;
        CountPhasesOutside(cutter.GetSize(), n.data(), read, GButtonPhases::kPhaseCount);
        std::unique_ptr<GButtonPhases> phases = CutPhases<GButtonPhases>(cutter, n, read);
        if (phases)
            Replace(m_buttonPhases, GString(e->Value()), phases.release());
    }
}

void GSkin::ReadBorderPhases(const TiXmlElement* group, const SkinPieceCutter& cutter)
{
    for (const TiXmlElement* e = group ? group->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const char* value = EntryValue(e);
        std::array<int, 6> n{};
        const int read = value ? ReadPattern(value, "(%,%):(%,%)(%,%)", n) : 0;
        if (read < 4 || read % 2 != 0)
            continue;
        CountPhasesOutside(cutter.GetSize(), n.data(), read, GBorderPhases::kPhaseCount);
        std::unique_ptr<GBorderPhases> phases = CutPhases<GBorderPhases>(cutter, n, read);
        if (phases)
            Replace(m_borderPhases, GString(e->Value()), phases.release());
    }
}

void GSkin::CountPieceOutside(const GSize& size, int x, int y, int w, int h)
{
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || static_cast<long long>(x) + w > size.cx ||
        static_cast<long long>(y) + h > size.cy)
        ++m_piecesOutside;
}

void GSkin::CountPhasesOutside(const GSize& size, const int* numbers, int read, int count)
{
    const int given = (read - 2) / 2;
    for (int i = 0; i < count; ++i)
        CountPieceOutside(size, i < given ? numbers[2 + 2 * i] : 0, i < given ? numbers[3 + 2 * i] : 0, numbers[0],
                          numbers[1]);
}

int GSkin::GetIntValue(const GString& name) const
{
    const auto found = m_intValues.find(name);
    return found == m_intValues.end() ? 0 : found->second;
}

GBitmap* GSkin::GetSnippet(const GString& name) const
{
    return Lookup(m_snippets, name);
}

GButtonPhases* GSkin::GetButtonPhases(const GString& name) const
{
    return Lookup(m_buttonPhases, name);
}

GBorderPhases* GSkin::GetBorderPhases(const GString& name) const
{
    return Lookup(m_borderPhases, name);
}
