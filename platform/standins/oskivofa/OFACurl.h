// The news service fetches its feed with libcurl, which it loads only for a feed on the network:
// libcurl and the some twenty libraries behind it live in the service's helper library
// ("oskivofanet.dll", liboskivofanet.so in the program folder) and are mapped when a network feed
// is first fetched, so that a start reading the feed from a file maps none of them. The helper
// gives one table of the entries the fetch uses; its first member is its own size (a helper from
// another build is refused by that size).
#pragma once

#include <curl/curl.h>

#include <cstdint>

inline constexpr const char* kOFACurlLibraryName = "oskivofanet.dll";
inline constexpr const char* kOFACurlEntry = "OFACurlLibraryEntry";

struct OFACurlLibrary {
    std::uint32_t size;
    CURLcode (*globalInit)(long flags);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL* easy, CURLoption option, ...);
    CURLcode (*easyGetinfo)(CURL* easy, CURLINFO info, ...);
    void (*easyCleanup)(CURL* easy);
    CURLM* (*multiInit)();
    CURLMcode (*multiAddHandle)(CURLM* multi, CURL* easy);
    CURLMcode (*multiPerform)(CURLM* multi, int* running);
    CURLMcode (*multiPoll)(CURLM* multi, struct curl_waitfd extra[], unsigned count, int timeoutMs, int* ready);
    CURLMsg* (*multiInfoRead)(CURLM* multi, int* left);
    CURLMcode (*multiRemoveHandle)(CURLM* multi, CURL* easy);
    CURLMcode (*multiCleanup)(CURLM* multi);
    CURLMcode (*multiWakeup)(CURLM* multi);
};
