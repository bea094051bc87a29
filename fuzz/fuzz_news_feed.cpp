// Fuzz target: bytes as the news service's feed (what a server or a file delivers), turned into
// the items the stand-in serves. No transport.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/standins/oskivofa/OFAFeedParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<OFAFeedItem> items;
    const bool ok = ParseOFAFeed(bytes, items);
    if (!ok && !items.empty())
        std::abort();
    if (items.size() > kOFAMaxFeedItems)
        std::abort();
    std::size_t text = 0;
    for (const OFAFeedItem& item : items)
        text += item.title.size() + item.description.size() + item.target.size() + item.button.size() + item.body.size();
    if (text > size)
        std::abort(); // the texts come out of the input, never grow past it
    uint64_t t = 0;
    ParseOFAUtcTime(bytes, &t);
    return 0;
}
