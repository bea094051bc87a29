// The data source manager of the Windows folder: one entry point (DSM_Entry) that keeps the
// protocol's states 1 to 7, assigns identity ids, remembers the source last chosen in its own
// settings file and answers for its data sources: the built-in "Test Source", which needs no
// hardware (one page of a known colour pattern), and one source for each SANE device (libsane
// through its "dll" meta-backend and the configuration folder it is given). A page is read whole
// into memory in the layout of a DIB's rows (top row first, padded to 4 bytes) and delivered in
// strips of whole rows.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>

#include <sane/sane.h>

#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinProfile.h"
#include "platform/win32/WinTwain.h"
#include "platform/win32/WinUser.h"

using namespace twain;

namespace {

constexpr const char* kTwainSettingsFile = "TWAIN_32.INI";
constexpr const char* kTwainSettingsSection = "Sources";
constexpr const char* kTwainReadyMessage = "LwTwainSourceImageReady";
constexpr const char* kTwainTestSource = "Test Source";

// The built-in source's page.
constexpr int kTestPageWidth = 37;
constexpr int kTestPageLength = 23;

using TwainSelectHook = int (*)(const char* const* names, int count, int current);

struct TwainManagerState {
    int state = 1;
    TW_UINT16 condition = TWCC_SUCCESS;
    TW_UINT32 nextId = 1;
    TW_UINT32 appId = 0;
    TW_UINT32 sourceId = 0;
    std::string sourceName;
    HWND parent = nullptr;
    int pending = 0;
    std::uint64_t rowsDone = 0;
    TwainSelectHook selectHook = nullptr;
    // SANE: started with the manager's session; the devices found then.
    bool saneStarted = false;
    std::vector<std::string> saneDevices;
    SANE_Handle sane = nullptr;
    // The page read from the device, in DIB row layout; failed when the read failed.
    struct Page {
        std::int32_t width = 0;
        std::int32_t length = 0;
        std::int16_t bitsPerPixel = 0;
        std::int16_t pixelType = 0;
        std::uint32_t rowBytes = 0;
        std::vector<std::uint8_t> rows;
        bool failed = false;
    } page;
};

TwainManagerState& TheTwainManager()
{
    static TwainManagerState manager;
    return manager;
}

std::vector<std::string> TwainSourceNames()
{
    std::vector<std::string> names{kTwainTestSource};
    const std::vector<std::string>& devices = TheTwainManager().saneDevices;
    names.insert(names.end(), devices.begin(), devices.end());
    return names;
}

// Keeps SANE and every scanner backend it has loaded in memory for the life of the process. The
// dll backend unloads the backends when SANE ends, and backends keep allocations of theirs in
// their own data until then; unloading this library would take SANE down the same way. Kept
// loaded, they find their data again when SANE starts anew (each start still reads its
// configuration and ends cleanly).
int TwainPinSaneLibrary(dl_phdr_info* info, std::size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && std::strstr(name, "/libsane"))
        dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

void TwainPinSaneLibraries()
{
    dl_iterate_phdr(&TwainPinSaneLibrary, nullptr);
}

void TwainStartSane(TwainManagerState& m)
{
    if (m.saneStarted)
        return;
    SANE_Int version = 0;
    m.saneStarted = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    m.saneDevices.clear();
    const SANE_Device** list = nullptr;
    if (m.saneStarted && sane_get_devices(&list, SANE_TRUE) == SANE_STATUS_GOOD && list) {
        for (int i = 0; list[i]; ++i)
            if (list[i]->name && std::strlen(list[i]->name) < sizeof(TW_STR32) - 1)
                m.saneDevices.push_back(list[i]->name);
    }
    if (m.saneStarted)
        TwainPinSaneLibraries();
}

void TwainStopSane(TwainManagerState& m)
{
    if (m.sane)
        sane_close(m.sane);
    m.sane = nullptr;
    if (m.saneStarted) {
        TwainPinSaneLibraries();
        sane_exit();
    }
    m.saneStarted = false;
    m.saneDevices.clear();
}

// Larger pages are refused: 1 GiB of rows.
constexpr std::uint64_t kTwainMaxPageBytes = 1ull << 30;

// One frame's bytes as SANE delivers them, read to the end (an unknown length included).
bool TwainReadSaneFrame(SANE_Handle handle, std::vector<std::uint8_t>& bytes)
{
    std::uint8_t buffer[32768];
    for (;;) {
        SANE_Int got = 0;
        const SANE_Status status = sane_read(handle, buffer, sizeof buffer, &got);
        if (status == SANE_STATUS_EOF)
            return true;
        if (status != SANE_STATUS_GOOD || got < 0 || got > static_cast<SANE_Int>(sizeof buffer))
            return false;
        if (bytes.size() + static_cast<std::size_t>(got) > kTwainMaxPageBytes)
            return false;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

// Reads one page from the open device into the DIB row layout; false when SANE failed or the page
// has a form the source does not deliver.
bool TwainReadSanePage(TwainManagerState& m)
{
    TwainManagerState::Page& page = m.page;
    page = {};
    if (sane_start(m.sane) != SANE_STATUS_GOOD)
        return false;
    std::vector<std::uint8_t> planes[3];
    std::vector<std::uint8_t> single;
    SANE_Parameters p{};
    bool ok = true;
    bool gray = false;
    for (int frames = 0; ok && frames < 3; ++frames) {
        if (frames > 0 && sane_start(m.sane) != SANE_STATUS_GOOD) {
            ok = false;
            break;
        }
        if (sane_get_parameters(m.sane, &p) != SANE_STATUS_GOOD || p.pixels_per_line <= 0 ||
            p.bytes_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
            ok = false;
            break;
        }
        std::vector<std::uint8_t>* target = &single;
        if (p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE)
            target = &planes[p.format - SANE_FRAME_RED];
        else
            gray = p.format == SANE_FRAME_GRAY;
        ok = TwainReadSaneFrame(m.sane, *target);
        if (p.last_frame)
            break;
    }
    sane_cancel(m.sane);
    if (!ok)
        return false;
    const bool threePass = !planes[0].empty() || !planes[1].empty() || !planes[2].empty();
    const std::uint64_t width = static_cast<std::uint64_t>(p.pixels_per_line);
    const std::uint64_t inRow = static_cast<std::uint64_t>(p.bytes_per_line);
    const std::uint64_t sampleBytes = p.depth == 16 ? 2 : 1;
    if (p.depth == 1 && (!gray || threePass))
        return false;
    const std::uint64_t length =
        (threePass ? std::min({planes[0].size(), planes[1].size(), planes[2].size()}) : single.size()) / inRow;
    if (length == 0 || length > 0x7fffffff || width > 0x7fffffff)
        return false;
    page.width = static_cast<std::int32_t>(width);
    page.length = static_cast<std::int32_t>(length);
    page.bitsPerPixel = static_cast<std::int16_t>(p.depth == 1 ? 1 : gray ? 8 : 24);
    page.pixelType = p.depth == 1 ? TWPT_BW : gray ? TWPT_GRAY : TWPT_RGB;
    page.rowBytes = static_cast<std::uint32_t>((page.bitsPerPixel * width + 31) / 32 * 4);
    page.rows.assign(static_cast<std::size_t>(page.rowBytes) * length, 0);
    // A 16-bit sample in the machine's order: its high byte.
    auto sampleAt = [sampleBytes](const std::uint8_t* at) -> std::uint8_t {
        if (sampleBytes == 1)
            return *at;
        std::uint16_t v;
        std::memcpy(&v, at, 2);
        return static_cast<std::uint8_t>(v >> 8);
    };
    for (std::uint64_t y = 0; y < length; ++y) {
        std::uint8_t* out = page.rows.data() + y * page.rowBytes;
        if (p.depth == 1) {
            std::memcpy(out, single.data() + y * inRow, std::min<std::uint64_t>(inRow, (width + 7) / 8));
            continue;
        }
        const std::uint64_t channels = gray ? 1 : 3;
        for (std::uint64_t x = 0; x < width; ++x)
            for (std::uint64_t c = 0; c < channels; ++c) {
                const std::uint8_t* from =
                    threePass ? planes[c].data() + y * inRow + x * sampleBytes
                              : single.data() + y * inRow + (x * channels + c) * sampleBytes;
                out[x * channels + c] = sampleAt(from);
            }
    }
    return true;
}

void TwainSetName(TW_STR32& field, const std::string& text)
{
    std::memset(field.text, 0, sizeof field.text);
    std::strncpy(field.text, text.c_str(), sizeof field.text - 1);
}

std::string TwainDefaultSource()
{
    char value[64] = {};
    GetPrivateProfileStringA(kTwainSettingsSection, "Default", "", value, sizeof value, kTwainSettingsFile);
    const std::vector<std::string> names = TwainSourceNames();
    if (std::find(names.begin(), names.end(), value) != names.end())
        return value;
    return names.empty() ? std::string() : names.front();
}

void TwainFillSourceIdentity(TW_IDENTITY& id, const std::string& name, TW_UINT32 number)
{
    id.Id = number;
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 0;
    id.Version.Language = TWLG_USA;
    id.Version.Country = TWCY_USA;
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 7;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    TwainSetName(id.Manufacturer, "Lumidarwell");
    TwainSetName(id.ProductFamily, "Stand-in");
    TwainSetName(id.ProductName, name);
}

TW_UINT16 TwainFail(TW_UINT16 condition)
{
    TheTwainManager().condition = condition;
    return TWRC_FAILURE;
}

// The built-in source's page: pixel (x, y) is red 7x, green 11y, blue 5(x + y), each mod 256.
void TwainMakeTestPage(TwainManagerState::Page& page)
{
    page = {};
    page.width = kTestPageWidth;
    page.length = kTestPageLength;
    page.bitsPerPixel = 24;
    page.pixelType = TWPT_RGB;
    page.rowBytes = (24u * kTestPageWidth + 31) / 32 * 4;
    page.rows.assign(static_cast<std::size_t>(page.rowBytes) * kTestPageLength, 0);
    for (int y = 0; y < kTestPageLength; ++y)
        for (int x = 0; x < kTestPageWidth; ++x) {
            std::uint8_t* rgb = page.rows.data() + static_cast<std::size_t>(y) * page.rowBytes + 3 * x;
            rgb[0] = static_cast<std::uint8_t>(x * 7);
            rgb[1] = static_cast<std::uint8_t>(y * 11);
            rgb[2] = static_cast<std::uint8_t>((x + y) * 5);
        }
}

TW_UINT16 TwainSourceCall(TwainManagerState& m, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (group == DG_CONTROL && dat == DAT_CAPABILITY) {
        auto* cap = static_cast<TW_CAPABILITY*>(data);
        if (msg == MSG_SET && cap->Cap == ICAP_XFERMECH) {
            if (m.state != 4)
                return TwainFail(TWCC_SEQERROR);
            if (cap->ConType != TWON_ONEVALUE || !cap->hContainer || GlobalSize(cap->hContainer) < sizeof(TW_ONEVALUE))
                return TwainFail(TWCC_BADVALUE);
            const auto* value = static_cast<const TW_ONEVALUE*>(GlobalLock(cap->hContainer));
            const bool memory = value && value->ItemType == TWTY_UINT16 && value->Item == TWSX_MEMORY;
            GlobalUnlock(cap->hContainer);
            return memory ? TWRC_SUCCESS : TwainFail(TWCC_BADVALUE);
        }
        if ((msg == MSG_GET || msg == MSG_GETCURRENT) && cap->Cap == ICAP_PIXELFLAVOR) {
            cap->ConType = TWON_ONEVALUE;
            cap->hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
            if (!cap->hContainer)
                return TwainFail(TWCC_LOWMEMORY);
            auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
            value->ItemType = TWTY_UINT16;
            value->Item = TWPF_VANILLA;
            GlobalUnlock(cap->hContainer);
            return TWRC_SUCCESS;
        }
        return TwainFail(TWCC_BADCAP);
    }
    if (group == DG_CONTROL && dat == DAT_USERINTERFACE) {
        auto* ui = static_cast<TW_USERINTERFACE*>(data);
        if (msg == MSG_ENABLEDS) {
            if (m.state != 4)
                return TwainFail(TWCC_SEQERROR);
            m.state = 5;
            m.parent = static_cast<HWND>(ui->hParent);
            m.pending = 1;
            m.rowsDone = 0;
            if (m.sane)
                m.page.failed = !TwainReadSanePage(m);
            else
                TwainMakeTestPage(m.page);
            // The page is ready at once: the application hears of it through its next event.
            PostMessageA(m.parent, RegisterWindowMessageA(kTwainReadyMessage), 0, 0);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_DISABLEDS) {
            if (m.state != 5)
                return TwainFail(TWCC_SEQERROR);
            m.state = 4;
            return TWRC_SUCCESS;
        }
        return TwainFail(TWCC_BADVALUE);
    }
    if (group == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
        auto* event = static_cast<TW_EVENT*>(data);
        event->TWMessage = MSG_NULL;
        if (m.state < 5)
            return TwainFail(TWCC_SEQERROR);
        const auto* message = static_cast<const MSG*>(event->pEvent);
        if (message && message->message == RegisterWindowMessageA(kTwainReadyMessage)) {
            if (m.state == 5 && m.pending != 0) {
                m.state = 6;
                event->TWMessage = MSG_XFERREADY;
            }
            return TWRC_DSEVENT;
        }
        return TWRC_NOTDSEVENT;
    }
    if (group == DG_CONTROL && dat == DAT_SETUPMEMXFER && msg == MSG_GET) {
        if (m.state < 4 || m.state > 6)
            return TwainFail(TWCC_SEQERROR);
        auto* setup = static_cast<TW_SETUPMEMXFER*>(data);
        const std::uint32_t row = std::max<std::uint32_t>(m.page.rowBytes, 4);
        setup->MinBufSize = row;
        setup->MaxBufSize = std::max<std::uint32_t>(row, 1u << 20) / row * row;
        setup->Preferred = std::max<std::uint32_t>(row, (64u * 1024) / row * row);
        return TWRC_SUCCESS;
    }
    if (group == DG_IMAGE && dat == DAT_IMAGEINFO && msg == MSG_GET) {
        if (m.state != 6)
            return TwainFail(TWCC_SEQERROR);
        auto* info = static_cast<TW_IMAGEINFO*>(data);
        std::memset(info, 0, sizeof *info);
        const TwainManagerState::Page& page = m.page;
        info->XResolution.Whole = 75;
        info->YResolution.Whole = 75;
        info->ImageWidth = page.width;
        info->ImageLength = page.length;
        info->SamplesPerPixel = page.pixelType == TWPT_RGB ? 3 : 1;
        for (int c = 0; c < info->SamplesPerPixel; ++c)
            info->BitsPerSample[c] = page.bitsPerPixel == 1 ? 1 : 8;
        info->BitsPerPixel = page.bitsPerPixel;
        info->PixelType = page.pixelType;
        return TWRC_SUCCESS;
    }
    if (group == DG_IMAGE && dat == DAT_IMAGEMEMXFER && msg == MSG_GET) {
        if (m.state != 6 && m.state != 7)
            return TwainFail(TWCC_SEQERROR);
        auto* strip = static_cast<TW_IMAGEMEMXFER*>(data);
        const TwainManagerState::Page& page = m.page;
        if (page.failed || page.rowBytes == 0)
            return TwainFail(TWCC_BUMMER);
        const std::uint32_t row = page.rowBytes;
        const std::uint64_t rowsLeft = static_cast<std::uint64_t>(page.length) - m.rowsDone;
        const std::uint64_t rows = std::min<std::uint64_t>(strip->Memory.Length / row, rowsLeft);
        if (rows == 0 || !strip->Memory.TheMem)
            return TwainFail(TWCC_BADVALUE);
        std::memcpy(strip->Memory.TheMem, page.rows.data() + m.rowsDone * row, rows * row);
        strip->Compression = 0;
        strip->BytesPerRow = row;
        strip->Columns = static_cast<TW_UINT32>(page.width);
        strip->Rows = static_cast<TW_UINT32>(rows);
        strip->XOffset = 0;
        strip->YOffset = static_cast<TW_UINT32>(m.rowsDone);
        strip->BytesWritten = static_cast<TW_UINT32>(rows * row);
        m.rowsDone += rows;
        m.state = 7;
        return m.rowsDone >= static_cast<std::uint64_t>(page.length) ? TWRC_XFERDONE : TWRC_SUCCESS;
    }
    if (group == DG_CONTROL && dat == DAT_PENDINGXFERS) {
        auto* pending = static_cast<TW_PENDINGXFERS*>(data);
        if (msg == MSG_ENDXFER) {
            if (m.state != 6 && m.state != 7)
                return TwainFail(TWCC_SEQERROR);
            m.pending = std::max(0, m.pending - 1);
            m.rowsDone = 0;
            m.state = m.pending ? 6 : 5;
            pending->Count = static_cast<TW_UINT16>(m.pending);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_RESET) {
            if (m.state != 6)
                return TwainFail(TWCC_SEQERROR);
            m.pending = 0;
            m.rowsDone = 0;
            m.state = 5;
            pending->Count = 0;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_GET) {
            pending->Count = static_cast<TW_UINT16>(m.pending);
            return TWRC_SUCCESS;
        }
        return TwainFail(TWCC_BADVALUE);
    }
    return TwainFail(TWCC_BADVALUE);
}

} // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest,
                                                                      TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg,
                                                                      TW_MEMREF data)
{
    TwainManagerState& m = TheTwainManager();
    if (!origin)
        return TwainFail(TWCC_BADVALUE);
    if (group == DG_CONTROL && dat == DAT_STATUS) {
        if (data) {
            static_cast<TW_STATUS*>(data)->ConditionCode = m.condition;
            static_cast<TW_STATUS*>(data)->Reserved = 0;
        }
        m.condition = TWCC_SUCCESS;
        return data ? TWRC_SUCCESS : TWRC_FAILURE;
    }
    if (!data)
        return TwainFail(TWCC_BADVALUE);
    if (dest) {
        if (m.state < 4 || dest->Id != m.sourceId)
            return TwainFail(m.state < 4 ? TWCC_SEQERROR : TWCC_NODS);
        return TwainSourceCall(m, group, dat, msg, data);
    }
    if (group == DG_CONTROL && dat == DAT_PARENT) {
        if (msg == MSG_OPENDSM) {
            if (m.state > 2)
                return TwainFail(TWCC_SEQERROR);
            m.state = 3;
            TwainStartSane(m);
            m.appId = m.nextId++;
            origin->Id = m.appId;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDSM) {
            if (m.state != 3)
                return TwainFail(TWCC_SEQERROR);
            m.state = 2;
            TwainStopSane(m);
            m.appId = 0;
            return TWRC_SUCCESS;
        }
        return TwainFail(TWCC_BADVALUE);
    }
    if (group == DG_CONTROL && dat == DAT_IDENTITY) {
        auto* id = static_cast<TW_IDENTITY*>(data);
        if (m.state < 3)
            return TwainFail(TWCC_SEQERROR);
        if (msg == MSG_GETDEFAULT) {
            const std::string name = TwainDefaultSource();
            if (name.empty())
                return TwainFail(TWCC_NODS);
            TwainFillSourceIdentity(*id, name, 0);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_USERSELECT) {
            const std::vector<std::string> names = TwainSourceNames();
            if (names.empty())
                return TwainFail(TWCC_NODS);
            std::vector<const char*> list;
            for (const std::string& name : names)
                list.push_back(name.c_str());
            const std::string current = TwainDefaultSource();
            const int currentIndex =
                static_cast<int>(std::find(names.begin(), names.end(), current) - names.begin());
            const int chosen = m.selectHook ? m.selectHook(list.data(), static_cast<int>(list.size()), currentIndex)
                                            : -1;
            if (chosen < 0 || chosen >= static_cast<int>(names.size()))
                return TWRC_CANCEL;
            WritePrivateProfileStringA(kTwainSettingsSection, "Default", names[chosen].c_str(), kTwainSettingsFile);
            TwainFillSourceIdentity(*id, names[chosen], 0);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_OPENDS) {
            if (m.state != 3)
                return TwainFail(TWCC_SEQERROR);
            std::string name(id->ProductName.text, strnlen(id->ProductName.text, sizeof id->ProductName.text));
            if (name.empty())
                name = TwainDefaultSource();
            const std::vector<std::string> names = TwainSourceNames();
            if (std::find(names.begin(), names.end(), name) == names.end())
                return TwainFail(TWCC_NODS);
            if (name != kTwainTestSource) {
                if (sane_open(name.c_str(), &m.sane) != SANE_STATUS_GOOD) {
                    m.sane = nullptr;
                    return TwainFail(TWCC_NODS);
                }
            }
            m.sourceId = m.nextId++;
            m.sourceName = name;
            TwainFillSourceIdentity(*id, name, m.sourceId);
            m.state = 4;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDS) {
            if (m.state != 4 || id->Id != m.sourceId)
                return TwainFail(TWCC_SEQERROR);
            m.state = 3;
            if (m.sane)
                sane_close(m.sane);
            m.sane = nullptr;
            m.sourceId = 0;
            m.sourceName.clear();
            return TWRC_SUCCESS;
        }
        return TwainFail(TWCC_BADVALUE);
    }
    return TwainFail(TWCC_BADVALUE);
}

// Test hook: answers the source selection with the index of the chosen name (-1: cancel) in place
// of the selection window. Null removes it.
extern "C" __attribute__((visibility("default"))) void LwTwainSetSelectHook(TwainSelectHook hook)
{
    TheTwainManager().selectHook = hook;
}

// The manager's entry is its export number 1.
extern "C" __attribute__((visibility("default"))) const LwOrdinalExport LwOrdinalTable[] = {{1, "DSM_Entry"},
                                                                                          {0, nullptr}};
