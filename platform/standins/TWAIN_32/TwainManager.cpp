// The data source manager of the Windows folder: one entry point (DSM_Entry, also ordinal 1 of the
// library's ordinal table) that keeps the protocol's states 1 to 7, assigns identity ids, remembers
// the source last chosen in its own settings file and answers for its data sources. Its built-in
// "Test Source" needs no hardware: one page of a known colour pattern, delivered in strips of whole
// rows padded to 4 bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/WinGlobal.h"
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
};

TwainManagerState& TheTwainManager()
{
    static TwainManagerState manager;
    return manager;
}

std::vector<std::string> TwainSourceNames()
{
    return {kTwainTestSource};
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

std::uint32_t TwainTestRowBytes()
{
    return (24u * kTestPageWidth + 31) / 32 * 4;
}

// Pixel (x, y) of the test page: red, green, blue.
void TwainTestPixel(int x, int y, std::uint8_t* rgb)
{
    rgb[0] = static_cast<std::uint8_t>(x * 7);
    rgb[1] = static_cast<std::uint8_t>(y * 11);
    rgb[2] = static_cast<std::uint8_t>((x + y) * 5);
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
        const std::uint32_t row = TwainTestRowBytes();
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
        info->XResolution.Whole = 75;
        info->YResolution.Whole = 75;
        info->ImageWidth = kTestPageWidth;
        info->ImageLength = kTestPageLength;
        info->SamplesPerPixel = 3;
        info->BitsPerSample[0] = info->BitsPerSample[1] = info->BitsPerSample[2] = 8;
        info->BitsPerPixel = 24;
        info->PixelType = TWPT_RGB;
        return TWRC_SUCCESS;
    }
    if (group == DG_IMAGE && dat == DAT_IMAGEMEMXFER && msg == MSG_GET) {
        if (m.state != 6 && m.state != 7)
            return TwainFail(TWCC_SEQERROR);
        auto* strip = static_cast<TW_IMAGEMEMXFER*>(data);
        const std::uint32_t row = TwainTestRowBytes();
        const std::uint64_t rowsLeft = kTestPageLength - m.rowsDone;
        const std::uint64_t rows = std::min<std::uint64_t>(strip->Memory.Length / row, rowsLeft);
        if (rows == 0 || !strip->Memory.TheMem)
            return TwainFail(TWCC_BADVALUE);
        auto* out = static_cast<std::uint8_t*>(strip->Memory.TheMem);
        std::memset(out, 0, rows * row);
        for (std::uint64_t r = 0; r < rows; ++r)
            for (int x = 0; x < kTestPageWidth; ++x)
                TwainTestPixel(x, static_cast<int>(m.rowsDone + r), out + r * row + 3 * x);
        strip->Compression = 0;
        strip->BytesPerRow = row;
        strip->Columns = kTestPageWidth;
        strip->Rows = static_cast<TW_UINT32>(rows);
        strip->XOffset = 0;
        strip->YOffset = static_cast<TW_UINT32>(m.rowsDone);
        strip->BytesWritten = static_cast<TW_UINT32>(rows * row);
        m.rowsDone += rows;
        m.state = 7;
        return m.rowsDone >= static_cast<std::uint64_t>(kTestPageLength) ? TWRC_XFERDONE : TWRC_SUCCESS;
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
            m.appId = m.nextId++;
            origin->Id = m.appId;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDSM) {
            if (m.state != 3)
                return TwainFail(TWCC_SEQERROR);
            m.state = 2;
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
