/*
 * Turns the bytes of a news feed into a list of items, using TinyXML for the document tree. Size
 * and nesting are checked before the tree is built, then each "item" below the "news" root is
 * copied into plain values, so nothing refers to the tree after the return. A bad document fails
 * as a whole, while a bad number or time inside an item only leaves that value at zero or without
 * a kind. The functions share no state.
 */
#include "platform/standins/oskivofa/OFAFeedParser.h"

#include "platform/com/XmlNestingScan.h"

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// TinyXML parses nested elements by recursion, so depth costs stack; the scan in ParseOFAFeed
// enforces this limit first.
constexpr int kOFAMaxNesting = 64;

// Gives 0 for a missing, empty, partly numeric or out-of-range value: "12x" and "2147483648" both
// become 0.
int32_t OFAIntAttribute(const TiXmlElement* e, const char* name)
{
    const char* text = e->Attribute(name);
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<int32_t>(v);
}

// Exactly n digits, without the sign or leading blanks that strtol would let through.
bool OFADigits(const std::string& s, size_t at, size_t n, int* out)
{
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
int64_t OFADaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count to the year before, which puts the leap day at the end of the
    // shifted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within a year that starts in March: 1 December gives (153 * 9 + 2) / 5 + 0 = 275.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Texts of the element's text and CDATA children, in order.
std::string OFAText(const TiXmlElement* parent, const char* name)
{
    const TiXmlElement* e = parent->FirstChildElement(name);
    std::string out;
    if (!e)
        return out;
    for (const TiXmlNode* n = e->FirstChild(); n; n = n->NextSibling()) {
        if (const TiXmlText* t = n->ToText())
            out += t->ValueStr();
    }
    return out;
}

OFARecordTime OFATime(const TiXmlElement* item, const char* name, bool isEnd)
{
    OFARecordTime t{};
    const TiXmlElement* e = item->FirstChildElement(name);
    if (!e)
        return t;
    if (const char* utc = e->Attribute("utc")) {
        uint64_t fileTime = 0;
        if (ParseOFAUtcTime(utc, &fileTime)) {
            t.kind = kOFATimeAbsolute;
            t.fileTime = fileTime;
        }
        // A "utc" attribute decides alone: if it is malformed, "days" is not tried.
        return t;
    }
    if (!e->Attribute("days"))
        return t;
    const char* from = e->Attribute("from");
    const std::string base = from ? from : "install";
    if (base == "install")
        t.relative.base = kOFABaseInstallDate;
    else if (base == "start" && isEnd)
        t.relative.base = kOFABaseItemStart;
    else
        return t;
    t.kind = kOFATimeRelative;
    t.relative.days = OFAIntAttribute(e, "days");
    return t;
}

} // namespace

bool ParseOFAUtcTime(const std::string& s, uint64_t* fileTime)
{
    int y, mo, d, h, mi, se;
    if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
        return false;
    if (!OFADigits(s, 0, 4, &y) || !OFADigits(s, 5, 2, &mo) || !OFADigits(s, 8, 2, &d) || !OFADigits(s, 11, 2, &h) ||
        !OFADigits(s, 14, 2, &mi) || !OFADigits(s, 17, 2, &se))
        return false;
    // Years from 1601 on keep the sum below from going negative before it becomes unsigned.
    if (y < 1601 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59)
        return false;
    // For 2026-12-01T08:00:00Z this is 20788 * 86400 + 28800 = 1796112000; adding the seconds from
    // 1601 to 1970 moves it to the file time epoch.
    const int64_t seconds = OFADaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                            h * 3600 + mi * 60 + se;
    *fileTime = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ull;
    return true;
}

bool ParseOFAFeed(const std::string& bytes, std::vector<OFAFeedItem>& items)
{
    items.clear();
    if (bytes.size() > kOFAMaxFeedBytes)
        return false;
    std::string text(bytes.c_str()); // a C string to the parser: cut at the first NUL
    // The padding gives the nesting scan zero bytes to read past the end of the text; the parser
    // still stops at the first one.
    text.append(lwxml::kScanPadding, '\0');
    if (lwxml::XmlNestingDepth(text.c_str(), kOFAMaxNesting) > kOFAMaxNesting)
        return false;
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return false;
    const TiXmlElement* root = document.RootElement();
    if (!root || root->ValueStr() != "news")
        return false;
    // Items beyond the limit are ignored without failing the feed, and a root without items is a
    // valid, empty feed.
    for (const TiXmlElement* e = root->FirstChildElement("item"); e && items.size() < kOFAMaxFeedItems;
         e = e->NextSiblingElement("item")) {
        OFAFeedItem item;
        item.id = OFAIntAttribute(e, "id");
        item.category = OFAIntAttribute(e, "category");
        item.linkKind = OFAIntAttribute(e, "link");
        item.start = OFATime(e, "start", false);
        item.end = OFATime(e, "end", true);
        item.title = OFAText(e, "title");
        item.description = OFAText(e, "description");
        item.target = OFAText(e, "target");
        item.button = OFAText(e, "button");
        item.body = OFAText(e, "body");
        items.push_back(std::move(item));
    }
    return true;
}
