// A scripted data source manager with one source, and a test host whose window does what the
// main window does with the image message, for the scanner client's protocol and transfer tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinUser.h"
#include "scan/PImport.h"

namespace scantest {

using namespace twain;

// One image the source holds.
struct ScriptedImage {
    std::int32_t width = 0;
    std::int32_t length = 0;
    std::int16_t bitsPerPixel = 24;
    std::int16_t pixelType = TWPT_RGB;
    std::vector<std::uint8_t> rows; // the bytes the source delivers, rows padded to 4 bytes
    std::uint32_t preferred = 64;
    // Pixel flavor answered (-1: the capability call fails).
    int flavor = 0;
    // Palette answered: its colours, and the count it claims (-1: the palette call fails).
    std::vector<std::uint8_t> paletteRgb;
    int paletteCount = -1;
    bool imageInfoFails = false;
    bool secondSetupFails = false;
    // The code after the last strip (TWRC_XFERDONE, or TWRC_CANCEL / TWRC_FAILURE).
    TW_UINT16 endCode = TWRC_XFERDONE;
    // Bytes reported beyond what was written, and strips written even past the offered length.
    std::uint32_t overReport = 0;
    // Bytes written in each strip whatever length was offered (0: the offered length).
    std::uint32_t stripBytes = 0;
    // Keeps answering success without ever finishing.
    bool neverDone = false;
};

struct ScriptedManager {
    bool openDsmFails = false;
    bool openDsFails = false;
    bool setCapFails = false;
    bool enableFails = false;
    bool disableFails = false;
    // Answered by the next MSG_PROCESSEVENT.
    TW_UINT16 nextEvent = MSG_NULL;
    // MSG_USERSELECT: the product chosen, or empty for a cancel.
    std::string userChoice = "test:1";
    std::string defaultSource = "test:0";
    std::vector<ScriptedImage> images;
    std::size_t current = 0;
    std::uint64_t offset = 0;
    int strips = 0;

    bool managerOpen = false;
    bool sourceOpen = false;
    bool enabled = false;
    std::string openedSource;
    std::vector<std::string> calls;
    std::vector<TW_UINT16> showUiSeen;
    int resets = 0;

    PImport::Entry MakeEntry()
    {
        return [this](TW_IDENTITY*, TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg,
                      TW_MEMREF data) { return Handle(dest, group, dat, msg, data); };
    }

    static void SetName(TW_STR32& field, const std::string& text)
    {
        std::memset(field.text, 0, sizeof field.text);
        std::strncpy(field.text, text.c_str(), sizeof field.text - 1);
    }

    TW_UINT16 Handle(TW_IDENTITY*, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
    {
        calls.push_back(std::to_string(group) + "/" + std::to_string(dat) + "/" + std::to_string(msg));
        if (group == DG_CONTROL && dat == DAT_PARENT) {
            if (msg == MSG_OPENDSM) {
                if (openDsmFails)
                    return TWRC_FAILURE;
                managerOpen = true;
                return TWRC_SUCCESS;
            }
            if (msg == MSG_CLOSEDSM && managerOpen && !sourceOpen) {
                managerOpen = false;
                return TWRC_SUCCESS;
            }
            return TWRC_FAILURE;
        }
        if (group == DG_CONTROL && dat == DAT_IDENTITY) {
            auto* id = static_cast<TW_IDENTITY*>(data);
            if (msg == MSG_GETDEFAULT) {
                SetName(id->ProductName, defaultSource);
                return TWRC_SUCCESS;
            }
            if (msg == MSG_USERSELECT) {
                if (userChoice.empty())
                    return TWRC_CANCEL;
                id->Id = 7;
                SetName(id->ProductName, userChoice);
                return TWRC_SUCCESS;
            }
            if (msg == MSG_OPENDS) {
                if (!managerOpen || sourceOpen || openDsFails)
                    return TWRC_FAILURE;
                openedSource = id->ProductName.text[0] ? id->ProductName.text : defaultSource;
                id->Id = 9;
                SetName(id->ProductName, openedSource);
                sourceOpen = true;
                return TWRC_SUCCESS;
            }
            if (msg == MSG_CLOSEDS) {
                if (!sourceOpen || enabled)
                    return TWRC_FAILURE;
                sourceOpen = false;
                return TWRC_SUCCESS;
            }
            return TWRC_FAILURE;
        }
        if (group == DG_CONTROL && dat == DAT_CAPABILITY && msg == MSG_SET)
            return setCapFails ? TWRC_FAILURE : TWRC_SUCCESS;
        if (group == DG_CONTROL && dat == DAT_USERINTERFACE) {
            auto* ui = static_cast<TW_USERINTERFACE*>(data);
            showUiSeen.push_back(ui->ShowUI);
            if (msg == MSG_ENABLEDS) {
                if (enableFails || !sourceOpen)
                    return TWRC_FAILURE;
                enabled = true;
                return TWRC_SUCCESS;
            }
            if (msg == MSG_DISABLEDS) {
                if (disableFails || !enabled)
                    return TWRC_FAILURE;
                enabled = false;
                return TWRC_SUCCESS;
            }
        }
        if (group == DG_CONTROL && dat == DAT_EVENT) {
            static_cast<TW_EVENT*>(data)->TWMessage = nextEvent;
            nextEvent = MSG_NULL;
            return TWRC_NOTDSEVENT;
        }
        if (current >= images.size())
            return TWRC_FAILURE;
        ScriptedImage& image = images[current];
        if (group == DG_IMAGE && dat == DAT_IMAGEINFO) {
            if (image.imageInfoFails)
                return TWRC_FAILURE;
            auto* info = static_cast<TW_IMAGEINFO*>(data);
            info->ImageWidth = image.width;
            info->ImageLength = image.length;
            info->BitsPerPixel = image.bitsPerPixel;
            info->PixelType = image.pixelType;
            offset = 0;
            strips = 0;
            return TWRC_SUCCESS;
        }
        if (group == DG_CONTROL && dat == DAT_SETUPMEMXFER) {
            ++strips;
            if (image.secondSetupFails && strips > 1)
                return TWRC_FAILURE;
            static_cast<TW_SETUPMEMXFER*>(data)->Preferred = image.preferred;
            return TWRC_SUCCESS;
        }
        if (group == DG_CONTROL && dat == DAT_CAPABILITY && msg == MSG_GETCURRENT) {
            if (image.flavor < 0)
                return TWRC_FAILURE;
            auto* cap = static_cast<TW_CAPABILITY*>(data);
            cap->ConType = TWON_ONEVALUE;
            cap->hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
            auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
            value->ItemType = TWTY_UINT16;
            value->Item = static_cast<TW_UINT32>(image.flavor);
            GlobalUnlock(cap->hContainer);
            return TWRC_SUCCESS;
        }
        if (group == DG_IMAGE && dat == DAT_PALETTE8) {
            if (image.paletteCount < 0)
                return TWRC_FAILURE;
            auto* palette = static_cast<TW_PALETTE8*>(data);
            palette->NumColors = static_cast<TW_UINT16>(image.paletteCount);
            for (std::size_t i = 0; i < image.paletteRgb.size() / 3 && i < 256; ++i) {
                palette->Colors[i].Channel1 = image.paletteRgb[3 * i];
                palette->Colors[i].Channel2 = image.paletteRgb[3 * i + 1];
                palette->Colors[i].Channel3 = image.paletteRgb[3 * i + 2];
            }
            return TWRC_SUCCESS;
        }
        if (group == DG_IMAGE && dat == DAT_IMAGEMEMXFER) {
            auto* strip = static_cast<TW_IMAGEMEMXFER*>(data);
            if (image.neverDone) {
                strip->BytesWritten = 0;
                return TWRC_SUCCESS;
            }
            if (image.endCode != TWRC_XFERDONE && offset > 0)
                return image.endCode;
            std::uint64_t n = std::min<std::uint64_t>(image.rows.size() - offset, image.stripBytes != 0
                                                                                    ? image.stripBytes
                                                                                    : strip->Memory.Length);
            std::memcpy(strip->Memory.TheMem, image.rows.data() + offset, n);
            offset += n;
            strip->BytesWritten = static_cast<TW_UINT32>(n) + image.overReport;
            if (image.endCode != TWRC_XFERDONE)
                return TWRC_SUCCESS;
            return offset >= image.rows.size() ? TWRC_XFERDONE : TWRC_SUCCESS;
        }
        if (group == DG_CONTROL && dat == DAT_PENDINGXFERS) {
            auto* pending = static_cast<TW_PENDINGXFERS*>(data);
            if (msg == MSG_RESET) {
                ++resets;
                images.clear();
                current = 0;
                pending->Count = 0;
                return TWRC_SUCCESS;
            }
            ++current;
            pending->Count = static_cast<TW_UINT16>(images.size() - current);
            return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    }
};

// The main window's part: the image message goes to the client; pictures are kept here.
class TestHost : public LW::ScanHostPort {
public:
    TestHost();
    ~TestHost() override;
    HWND ScanWindow() const override { return window; }
    void OnScanSourceClosed() override { ++closedCalls; }
    int NextUntitledNumber() override { return untitled++; }
    bool AddPictureWindow(LW::Picture* picture) override
    {
        if (!acceptWindows)
            return false;
        pictures.emplace_back(picture);
        return true;
    }
    void CountUsage(const GString& name) override { counted.push_back(name.c_str()); }
    void DebugPrint(const char* text) override { console.push_back(text); }

    HWND window = nullptr;
    PImport* client = nullptr;
    int closedCalls = 0;
    int untitled = 4;
    bool acceptWindows = true;
    std::vector<std::unique_ptr<LW::Picture>> pictures;
    std::vector<std::string> counted;
    std::vector<std::string> console;
    std::vector<WPARAM> imageMessages;
};

// The picture's pixel as 0xRRGGBB.
inline std::uint32_t PixelRgb(LW::Picture& picture, int x, int y)
{
    const std::uint8_t* p = picture.GetBackground()->GetPixMap()->GetBytes() +
                            4 * (static_cast<std::size_t>(y) * picture.GetBackground()->GetPixMap()->GetSize().cx + x);
    return (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

// The manager library's test hooks (null when the library has none).
struct ManagerHooks {
    int (*pressSourceButton)(int id) = nullptr;
    HWND (*sourceWindow)() = nullptr;
    void (*showTestSource)(int shown) = nullptr;
    // SANE starts anew with the next session and reads its configuration again.
    void (*restartSane)() = nullptr;
};
ManagerHooks HooksOf(HMODULE manager);

// Hands the test window's queued messages to the client, as the main window does while scanning,
// until `done` holds or the bound passes (the source's worker reads the page meanwhile); false
// when the bound passed.
bool PumpToClientUntil(TestHost& host, PImport& client, const std::function<bool()>& done,
                       std::chrono::milliseconds bound = std::chrono::seconds(60));

// Presses the source window's Scan button and hands the messages to the client until it has
// closed the manager again: false when there was no window or the bound passed.
bool ScanFromSourceWindow(HMODULE manager, TestHost& host, PImport& client);

// SANE takes the folder of its configuration from the environment once in a process and keeps
// its scanner backends loaded: every scanner test of the program uses this one folder (made on
// first use, named in SANE_CONFIG_DIR, removed at exit) and writes the files it needs into it.
const std::string& SaneConfigDir();

} // namespace scantest
