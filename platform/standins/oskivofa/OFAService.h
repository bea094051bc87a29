// The news service's interface as the news host library calls it: the service object made by the
// export CreateOFAInstance, the three callback interfaces the caller implements, and the records
// both sides fill. Interfaces are abstract classes with QueryInterface, AddRef and Release first;
// every operation answers 0 for success. Records have their natural layout; both sides are ours.
#pragma once

#include "platform/com/Ole.h"

#include <cstdint>

inline constexpr IID IID_IKvOFAService = {0xD46B20C7, 0xD855, 0x43BF, {0xAA, 0xA8, 0x13, 0xE5, 0x80, 0x64, 0xEB, 0x1C}};
inline constexpr IID IID_IKvOFACB_NewsFeedListener = {
    0x745543A0, 0xC96C, 0x4DE6, {0x86, 0xFE, 0xDF, 0x54, 0xAD, 0xBF, 0x2E, 0xA4}};
inline constexpr IID IID_IKvOFACB_GetProductInfo = {
    0x40441B95, 0x1F6B, 0x487D, {0x94, 0x87, 0x88, 0x67, 0x6B, 0x97, 0x93, 0xDC}};
inline constexpr IID IID_IKvOFACB_ApplicationInfo = {
    0x98A39FD9, 0xF39C, 0x49AA, {0x8C, 0x4E, 0x31, 0x55, 0xFA, 0xF3, 0x30, 0x6C}};

// Kinds of a record's start and end.
inline constexpr int32_t kOFATimeRelative = 1;
inline constexpr int32_t kOFATimeAbsolute = 2;
// Bases of a relative time: the install date, or (for the end) the item's start.
inline constexpr int32_t kOFABaseInstallDate = 1;
inline constexpr int32_t kOFABaseItemStart = 2;

struct OFARecordTime {
    int32_t kind;
    union {
        uint64_t fileTime; // absolute: 100-ns units since 1601-01-01 UTC
        struct {
            int32_t base;
            int32_t days;
        } relative;
    };
};

// One news item as the service delivers it. The caller zeroes the record and sets size before
// every call that asks for one. The body stays the service's and is read during the call.
struct NewsItemRecord {
    static constexpr int kTitleSize = 256;
    static constexpr int kDescriptionSize = 1024;
    static constexpr int kLinkSize = 2048;
    static constexpr int kButtonSize = 256;

    uint32_t size;
    int32_t category; // 1, 2 or 3
    int32_t linkKind; // 1 an address, 2 a command
    OFARecordTime start;
    OFARecordTime end;
    char title[kTitleSize];
    char description[kDescriptionSize];
    char linkTarget[kLinkSize];
    int32_t id;
    int32_t reserved;
    char buttonText[kButtonSize];
    const char* body;
    uint32_t bodyLength;
};

// The answer to the product question, filled by the caller.
struct ProductInfo {
    static constexpr int kPathSize = 128;
    char productPath[kPathSize];
    uint32_t version[4]; // high and low word of the most, then of the least significant word
};

// The answer to the application question: four texts behind a size word (1044 bytes).
struct OFAApplicationInfo {
    static constexpr int kTextSize = 260;
    uint32_t size;
    char text1[kTextSize];
    char text2[kTextSize];
    char text3[kTextSize];
    char text4[kTextSize];
};
static_assert(sizeof(OFAApplicationInfo) == 1044);

struct IKvOFACB_NewsFeedListener : IUnknown {
    // flags bit 0x1: the update succeeded.
    virtual HRESULT OnNews(uint32_t count, int32_t flags) = 0;
};

struct IKvOFACB_GetProductInfo : IUnknown {
    virtual HRESULT GetProductInfo(ProductInfo* info) = 0;
};

struct IKvOFACB_ApplicationInfo : IUnknown {
    virtual HRESULT GetApplicationInfo(OFAApplicationInfo* info) = 0;
};

// Update modes.
inline constexpr int32_t kOFAUpdateUser = 2;
inline constexpr int32_t kOFAUpdateAutomatic = 3;

struct IKvOFAService : IUnknown {
    virtual HRESULT Register(IKvOFACB_NewsFeedListener* listener, const char* feedUrl, int32_t reserved) = 0; // 3
    virtual HRESULT Update(int32_t mode) = 0;                                                                // 4
    virtual HRESULT GetTextA(char* buffer, int32_t size) = 0;                                                // 5
    virtual HRESULT Reserved6() = 0;                                                                         // 6
    virtual HRESULT GetFirstItem(NewsItemRecord* record) = 0;                                                // 7
    virtual HRESULT GetNextItem(NewsItemRecord* record) = 0;                                                 // 8
    virtual HRESULT GetTextB(char* buffer, int32_t size) = 0;                                                // 9
};

// The export: a new service object with one reference, or null.
using CreateOFAInstanceProc = IUnknown* (*)();
inline constexpr const char* kCreateOFAInstanceExport = "CreateOFAInstance";
inline constexpr const char* kOFALibraryName = "oskivofa.dll";
