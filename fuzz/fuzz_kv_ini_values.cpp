// Fuzz target: the INI value readers of the skinned-control library over fuzzed texts. The input
// is an INI text whose values go through every reader and parser (rectangles, colours, flags,
// integers, delimited fields with delimiters taken from other values, point lists and anchored
// points, longest tokens); outputs with a capacity are followed by guard bytes.
#include "FuzzCodecHarness.h"

#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVIniValues.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Nonzero on purpose: buffers are filled with it, so a NUL found in one was put there by the call
// under test.
constexpr char kGuard = '\x5A';

CKVGUIUtils& Library()
{
    static CKVGUIUtils library;
    return library;
}

// Capacity 1 has room for the terminating NUL alone. A successful call must end its text within
// the capacity; a refused one may leave anything there.
void CheckField(const std::string& text, const std::string& delimiter, int n)
{
    for (int capacity : {1, 3, 64}) {
        std::vector<char> out(static_cast<std::size_t>(capacity) + 8, kGuard);
        if (GetDelimitedField(text.c_str(), out.data(), capacity, delimiter.c_str(), n)
            && std::memchr(out.data(), '\0', static_cast<std::size_t>(capacity)) == nullptr)
            std::abort();
        // Checked after a refusal too: the eight bytes past the capacity must be untouched either
        // way.
        for (std::size_t i = static_cast<std::size_t>(capacity); i < out.size(); ++i)
            if (out[i] != kGuard)
                std::abort();
    }
    int value = 0;
    GetDelimitedInt(text.c_str(), &value, delimiter.c_str(), n);
}

void CheckText(const std::string& text, const std::string& other)
{
    RECT rect{};
    // The parsers must accept any text, even an empty one, so a refusal counts as a failure.
    if (!ParseFourInts(text.c_str(), &rect))
        std::abort();
    COLORREF color = 0;
    // A COLORREF keeps its top byte zero.
    if (!ParseColor(text.c_str(), &color) || color > 0xFFFFFF)
        std::abort();
    ParseFlags(text.c_str(), 0);
    std::vector<PointAnchorRecord> list;
    const int count = ParsePointList(text.c_str(), &list);
    // Each point must cost at least one character, so an empty text gives no points.
    if (count != static_cast<int>(list.size()) || static_cast<std::size_t>(count) > text.size())
        std::abort();
    // Starts null so that the free below is harmless when no block is made.
    POINT* points = nullptr;
    if (MakeAnchoredPoints(&points, list, rect) != count)
        std::abort();
    std::free(points);
    for (int n : {0, 1, 2, 7})
        CheckField(text, other.empty() ? std::string(",") : other.substr(0, 3), n);
    CString token;
    GetLongestToken(&token, text.c_str(), other.c_str());
    if (token.GetLength() > static_cast<int>(text.size()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    Library();
    // The copy adds the terminating NUL that the raw bytes lack. With a NUL inside the input, the
    // C-string calls stop early, so size() is still an upper bound for their results.
    const std::string input(reinterpret_cast<const char*>(data), size);
    CKVIniFileReader reader;
    if (!reader.LoadFromText(input.c_str(), static_cast<int>(input.size())))
        std::abort();
    std::vector<char> names(4096, '\0');
    reader.GetSectionNames(names.data(), static_cast<int>(names.size()));
    std::string previous = ",";
    int sections = 0;
    // Names lie end to end and an empty one ends the list: "A", "BC" is walked in steps of 2 and
    // 3.
    for (const char* section = names.data(); *section && sections < 4; section += std::strlen(section) + 1, ++sections) {
        char key[256], value[1024];
        int keys = 0;
        for (bool more = reader.GetFirstKey(section, key, sizeof key, value, sizeof value); more && keys < 16;
             more = reader.GetNextKey(section, key, sizeof key, value, sizeof value), ++keys) {
            const std::string keyName(key);
            RECT rect{}, fallback{1, 2, 3, 4};
            ReadRect(&reader, section, keyName.c_str(), &rect, &fallback);
            ReadColor(&reader, section, keyName.c_str(), 7);
            ReadInt(&reader, section, keyName.c_str(), 7);
            ReadFlags(&reader, section, keyName.c_str(), 7);
            ReadFlagsWithChanges(&reader, section, keyName.c_str(), previous.c_str(), "x", 7);
            CheckText(value, previous);
            // Carried over into the next section as well.
            previous = value;
        }
    }
    // The whole text also brings line breaks and lengths that the 1024-byte value buffer can't
    // hold.
    CheckText(input, previous);
    return 0;
}
