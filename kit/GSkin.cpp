#include "kit/GSkin.h"

#include "document/Picture.h"
#include "kit/GSkinDescriptor.h"
#include "kit/SkinPictureDecoder.h"

#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <memory>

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
GBitmap* CutPhase(const LW::Picture& picture, int x, int y, int w, int h)
{
    auto bitmap = std::make_unique<GBitmap>(&picture, GRect(GPoint(x, y), GSize(w, h)));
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
std::unique_ptr<Phases> CutPhases(const LW::Picture& picture, const std::array<int, N>& numbers, int read)
{
    auto phases = std::make_unique<Phases>();
    const int given = (read - 2) / 2;
    for (int i = 0; i < Phases::kPhaseCount; ++i) {
        const int x = i < given ? numbers[2 + 2 * i] : 0;
        const int y = i < given ? numbers[3 + 2 * i] : 0;
        GBitmap* phase = CutPhase(picture, x, y, numbers[0], numbers[1]);
        if (!phase)
            return nullptr;
        phases->SetPhase(i, phase);
    }
    return phases;
}

} // namespace

GSkin::GSkin(const GSkinDescriptor& descriptor, GStream& imageStream)
{
    const std::unique_ptr<LW::Picture> picture = DecodeSkinPicture(imageStream, ImageFormatJPEG);
    if (!picture)
        return;
    m_pictureRead = true;
    ReadIntValues(descriptor.FirstChildElement("IntValues"));
    ReadSnippets(descriptor.FirstChildElement("Snippets"), *picture);
    ReadButtonPhases(descriptor.FirstChildElement("ButtonPhases"), *picture);
    ReadBorderPhases(descriptor.FirstChildElement("BorderPhases"), *picture);
}

GSkin::~GSkin() = default;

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

void GSkin::ReadSnippets(const TiXmlElement* group, const LW::Picture& picture)
{
    for (const TiXmlElement* e = group ? group->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const char* value = EntryValue(e);
        std::array<int, 4> r{};
        if (!value || ReadPattern(value, "(%,%,%,%)", r) != 4 || r[0] >= r[2] || r[1] >= r[3])
            continue;
        CountPieceOutside(picture, r[0], r[1], r[2] - r[0], r[3] - r[1]);
        auto bitmap = std::make_unique<GBitmap>(&picture, GRect(r[0], r[1], r[2], r[3]));
        if (bitmap->IsNull())
            continue;
        Replace(m_snippets, GString(e->Value()), bitmap.release());
    }
}

void GSkin::ReadButtonPhases(const TiXmlElement* group, const LW::Picture& picture)
{
    for (const TiXmlElement* e = group ? group->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const char* value = EntryValue(e);
        std::array<int, 12> n{};
        const int read = value ? ReadPattern(value, "(%,%):(%,%)(%,%)(%,%)(%,%)(%,%)", n) : 0;
        if (read < 4 || read % 2 != 0)
            continue;
        CountPhasesOutside(picture, n.data(), read, GButtonPhases::kPhaseCount);
        std::unique_ptr<GButtonPhases> phases = CutPhases<GButtonPhases>(picture, n, read);
        if (phases)
            Replace(m_buttonPhases, GString(e->Value()), phases.release());
    }
}

void GSkin::ReadBorderPhases(const TiXmlElement* group, const LW::Picture& picture)
{
    for (const TiXmlElement* e = group ? group->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const char* value = EntryValue(e);
        std::array<int, 6> n{};
        const int read = value ? ReadPattern(value, "(%,%):(%,%)(%,%)", n) : 0;
        if (read < 4 || read % 2 != 0)
            continue;
        CountPhasesOutside(picture, n.data(), read, GBorderPhases::kPhaseCount);
        std::unique_ptr<GBorderPhases> phases = CutPhases<GBorderPhases>(picture, n, read);
        if (phases)
            Replace(m_borderPhases, GString(e->Value()), phases.release());
    }
}

void GSkin::CountPieceOutside(const LW::Picture& picture, int x, int y, int w, int h)
{
    const GSize size = picture.GetSize();
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || static_cast<long long>(x) + w > size.cx ||
        static_cast<long long>(y) + h > size.cy)
        ++m_piecesOutside;
}

void GSkin::CountPhasesOutside(const LW::Picture& picture, const int* numbers, int read, int count)
{
    const int given = (read - 2) / 2;
    for (int i = 0; i < count; ++i)
        CountPieceOutside(picture, i < given ? numbers[2 + 2 * i] : 0, i < given ? numbers[3 + 2 * i] : 0, numbers[0],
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
