// liboskivofanet.so: libcurl's entries for the news service's network fetch (OFACurl.h).
#include "platform/standins/oskivofa/OFACurl.h"

extern "C" __attribute__((visibility("default"))) const void* OFACurlLibraryEntry()
{
    // The table is static, so the returned pointer stays valid for as long as the library is
    // loaded. The initialiser is positional: the structure's size comes first, then the entries in
    // OFACurlLibrary's member order.
    static const OFACurlLibrary library{
        sizeof(OFACurlLibrary),
        &::curl_global_init,
        &::curl_easy_init,
        &::curl_easy_setopt,
        &::curl_easy_getinfo,
        &::curl_easy_cleanup,
        &::curl_multi_init,
        &::curl_multi_add_handle,
        &::curl_multi_perform,
        &::curl_multi_poll,
        &::curl_multi_info_read,
        &::curl_multi_remove_handle,
        &::curl_multi_cleanup,
        &::curl_multi_wakeup,
    };
    return &library;
}
