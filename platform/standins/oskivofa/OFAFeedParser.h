// The news service's feed format and its parser: bytes in, items out, no transport.
//
// An XML document in UTF-8, one "item" element per news item below the root:
//
//   <news>
//     <item id="7" category="1" link="1">
//       <start utc="2026-12-01T08:00:00Z"/>       or <start days="10"/> (days after the install date)
//       <end days="30" from="start"/>             from "install" (the default) or "start"; or utc="…"
//       <title>…</title> <description>…</description> <target>…</target> <button>…</button>
//       <body><![CDATA[<textblock>…</textblock>]]></body>
//     </item>
//   </news>
//
// A start or end that is missing or malformed gets no kind, which makes the item not valid for
// the reader of the records. Texts longer than their record fields are cut when served.
#pragma once

#include "platform/standins/oskivofa/OFAService.h"

#include <string>
#include <vector>

struct OFAFeedItem {
    int32_t id = 0;
    int32_t category = 0;
    int32_t linkKind = 0;
    OFARecordTime start{};
    OFARecordTime end{};
    std::string title;
    std::string description;
    std::string target;
    std::string button;
    std::string body;
};

// The largest feed read or fetched, and the most items taken from one feed.
inline constexpr size_t kOFAMaxFeedBytes = 4u << 20;
inline constexpr size_t kOFAMaxFeedItems = 5000;

// False when the bytes are no feed (not well-formed, nested too deeply, over the size limit, or
// without the root element); items then stays empty.
bool ParseOFAFeed(const std::string& bytes, std::vector<OFAFeedItem>& items);

// "YYYY-MM-DDTHH:MM:SSZ" as a file time; false when malformed.
bool ParseOFAUtcTime(const std::string& text, uint64_t* fileTime);
