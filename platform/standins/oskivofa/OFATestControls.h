// Test controls of the news-service stand-in, set through its extra export OFASetTestControls
// (process-wide; they apply to the calls made after they were set), and what it saw, read through
// OFAGetTestReport.
#pragma once

#include "platform/standins/oskivofa/OFAService.h"

struct OFATestControls {
    int32_t failRegister = 0;
    int32_t failUpdate = 0;
    // Deliver a result through a message posted to the stand-in's window instead of during Update.
    int32_t callBackLater = 0;
    // When not negative, the count announced instead of the number of records.
    int64_t announcedCount = -1;
    // When not negative, GetFirstItem (0) or GetNextItem fails at this record.
    int32_t failRecordAt = -1;
    // Fill the fixed text fields up to their ends, without terminator.
    int32_t unterminatedTexts = 0;
    // Serve every body with this length whatever its size; the body is followed by zero bytes up
    // to the reader's cap, so that a reader keeping to its cap stays inside the memory.
    uint32_t lyingBodyLength = 0;
    // Ask the caller for product and application information before each result.
    int32_t askInformation = 0;
    // Limits of a transfer.
    int32_t connectTimeoutMs = 10000;
    int32_t totalTimeoutMs = 30000;
};

struct OFATestReport {
    int32_t productResult = -1;
    ProductInfo product{};
    int32_t applicationResult = -1;
    OFAApplicationInfo application{};
    int32_t fetchesStarted = 0;
    int32_t resultsDelivered = 0;
    int32_t resultsDropped = 0;
};

using OFASetTestControlsProc = void (*)(const OFATestControls* controls);
using OFAGetTestReportProc = void (*)(OFATestReport* report);
inline constexpr const char* kOFASetTestControlsExport = "OFASetTestControls";
inline constexpr const char* kOFAGetTestReportExport = "OFAGetTestReport";
// The reader's cap the lying body length is padded to (the synchroniser's body cap).
inline constexpr size_t kOFABodyPadding = 1u << 20;
