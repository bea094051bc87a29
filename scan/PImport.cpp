/*
 * Runs a TWAIN scanning session and turns each scanned image into a picture window. The session
 * nests three states, manager open, source open and source enabled; each has a flag, and they are
 * entered in that order and left in reverse. AcquireScan enters them, and ProcessEvent passes
 * window messages to the source and learns from it when an image is ready. TransferImages then
 * collects the strips in a global memory block laid out as a DIB and sends its handle to the
 * window. OnImageReceived takes over such a block, checks it, converts it into a picture and frees
 * it. The main window is reached through the scan host, which has to be set before a scan can
 * start.
 */
#include "scan/PImport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixChannelParallel.h"
#include "document/PixMapARGB32.h"
#include "imageio/GImageLimits.h"
#include "kit/KitMessageBox.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"

using namespace twain;

namespace {

// Not owned. While it is null, MainWindow answers null and BeginAcquire refuses to start, so
// whoever sets a host must keep it alive or set null before it goes.
LW::ScanHostPort* g_scanHost = nullptr;

// The base of a scanned picture's name; OnImageReceived appends the host's next untitled number to
// it.
constexpr int kScanUntitledStringId = 50105;
// Header and a full table of 256 entries in front of the bits.
constexpr std::uint64_t kDibExtraBytes = 1064;
// The size of a BITMAPINFOHEADER, after which the colour table starts. With 256 entries of 4 bytes
// it makes up the 1064 extra bytes above: 40 + 1024.
constexpr std::uint64_t kDibHeaderBytes = 40;
// A source that keeps answering success without writing is taken as failed after this many
// empty strips in a row, so the strip loop always ends.
constexpr int kMaxEmptyStrips = 64;

// strncpy writes no terminating zero when the text fills the count. Clearing the field and copying
// one byte less than its size keeps the last byte zero, so an overlong text is cut.
void CopyName(TW_STR32& field, const char* text)
{
    std::memset(field.text, 0, sizeof field.text);
    std::strncpy(field.text, text, sizeof field.text - 1);
}

// The transfer and the receiver both ask here, so a depth added to this list also needs a
// conversion in ScanBlockToPixels and an answer in DibColorCount.
bool ScanBitCountShown(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

} // namespace

namespace LW {

void SetScanHost(ScanHostPort* host)
{
    g_scanHost = host;
}

ScanHostPort* GetScanHost()
{
    return g_scanHost;
}

} // namespace LW

PImport::PImport()
{
    // This identity goes out as the sender of each call. The TWAIN manager fills in the Id when it
    // is opened, so it starts as 0.
    appIdentity.Id = 0;
    appIdentity.Version.MajorNum = 0;
    appIdentity.Version.MinorNum = 7;
    appIdentity.Version.Language = TWLG_USA;
    appIdentity.Version.Country = TWCY_USA;
    CopyName(appIdentity.Version.Info, "");
    appIdentity.ProtocolMajor = 1;
    appIdentity.ProtocolMinor = 7;
    appIdentity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyName(appIdentity.Manufacturer, "Oskiv");
    CopyName(appIdentity.ProductFamily, "");
    CopyName(appIdentity.ProductName, "");
}

PImport::~PImport()
{
    // The session has to be closed while the library is still loaded, since closing calls into it.
    // If the manager refused to close, managerOpen is still true and the library stays loaded
    // under it.
    Shutdown();
    ResetDib();
    if (!managerOpen)
        UnloadManager();
}

HWND PImport::MainWindow() const
{
    LW::ScanHostPort* host = LW::GetScanHost();
    return host ? host->ScanWindow() : nullptr;
}

bool PImport::IsSourceWindow(HWND window) const
{
    // The source names its window after itself and makes it over the window it was enabled for.
    if (!sourceEnabled || !userInterface.ShowUI || !window || !IsWindow(window) ||
        (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) || GetWindow(window, GW_OWNER) != MainWindow())
        return false;
    // strnlen stops at the field's end, so a name that fills the field without a terminating zero
    // is not read past it.
    const std::string name(sourceIdentity.ProductName.text, strnlen(sourceIdentity.ProductName.text, sizeof sourceIdentity.ProductName.text));
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    // An empty name has to be ruled out, because each title starts with the empty string. The
    // title may go on after the name: a source named "ABC" also matches "ABC - Settings".
    return !name.empty() && std::string_view(title).starts_with(name);
}

void PImport::SourceClosed()
{
    if (LW::ScanHostPort* host = LW::GetScanHost())
        host->OnScanSourceClosed();
}

// Each call to the manager and the source goes through here. A test entry takes precedence over
// the library, and without either the answer is TWRC_FAILURE instead of a call through a null
// pointer. A null dest addresses the manager itself.
TW_UINT16 PImport::Call(TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (m_testEntry)
        return m_testEntry(&appIdentity, dest, group, dat, msg, data);
    if (!entry)
        return TWRC_FAILURE;
    return entry(&appIdentity, dest, group, dat, msg, data);
}

// Both members are cleared together, since entry points into the module. A further call then finds
// null and frees nothing.
void PImport::UnloadManager()
{
    if (module)
        FreeLibrary(module);
    module = nullptr;
    entry = nullptr;
}

bool PImport::OpenManager()
{
    if (managerOpen)
        return true;
    // With a test entry no library is loaded, and module and entry stay as they are.
    if (!m_testEntry) {
        char folder[160] = {};
        GetWindowsDirectoryA(folder, sizeof folder);
        std::string path = folder;
        // The Windows folder usually comes without a trailing backslash, but it has one when it is
        // a drive's root.
        if (path.empty() || path.back() != '\\')
            path += '\\';
        path += "TWAIN_32.DLL";
        // The checked file is the one loaded: a library of that name elsewhere is never taken.
        if (GFileName(path.c_str()).FileExists())
            module = LoadLibraryA(path.c_str());
        // The entry point is looked up by its ordinal, 1, and not by name; MAKEINTRESOURCEA puts
        // the number where the name pointer would go.
        if (module)
            entry = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(module, MAKEINTRESOURCEA(1)));
        if (!module || !entry) {
            UnloadManager();
            ShowErrorBox("Error in Open, LoadLibrary, or GetProcAddress.\nTwain DLL may not exist.");
            return false;
        }
    }
    // The manager expects the address of the window handle and not the handle itself, hence the
    // local variable.
    HWND window = MainWindow();
    managerOpen = Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window) == TWRC_SUCCESS;
    // A manager that would not open is not kept loaded: each retry loads it anew.
    if (!managerOpen)
        UnloadManager();
    return managerOpen;
}

bool PImport::CloseManager()
{
    // TWAIN's states are left in reverse order, so an open source blocks the closing. When the
    // manager refuses, managerOpen stays true and the library stays loaded for another try.
    if (!managerOpen || sourceOpen)
        return false;
    HWND window = MainWindow();
    if (Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window) != TWRC_SUCCESS)
        return false;
    managerOpen = false;
    UnloadManager();
    sourceIdentity.Id = 0;
    return true;
}

void PImport::ChooseSource()
{
    if (sourceOpen)
        return;
    // The default source is fetched first so that the selection dialog can start on it; if that
    // fails, the dialog gets a zeroed identity. Selecting into a local copy leaves sourceIdentity
    // untouched when the user cancels.
    TW_IDENTITY chosen{};
    Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &chosen);
    if (Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen) == TWRC_SUCCESS)
        sourceIdentity = chosen;
}

void PImport::SelectSource()
{
    if (OpenManager()) {
        ChooseSource();
        CloseManager();
    }
}

bool PImport::AcquireScan()
{
    // Identities left from an earlier session are reset before a new one. While a source is open
    // they must stay, because calls to it are addressed by the Id it was given.
    if (!sourceOpen) {
        sourceIdentity.Id = 0;
        CopyName(sourceIdentity.ProductName, "");
        appIdentity.Id = 0;
    }
    return BeginAcquire(MainWindow(), true, 1);
}

bool PImport::BeginAcquire(HWND window, bool showUI, std::uint16_t mode)
{
    // Every failure gives the main window its scan commands back.
    if (!window) {
        SourceClosed();
        return false;
    }
    acquireMode = 0;
    if (!OpenManager()) {
        SourceClosed();
        return false;
    }
    if (!OpenSource()) {
        CloseManager();
        SourceClosed();
        return false;
    }
    if (SetMemoryTransfer() != TWRC_SUCCESS) {
        // CloseManager refuses while a source is open, so it is tried only after CloseSource
        // succeeded. CloseSource reports to the host itself then, which is why SourceClosed is not
        // called here.
        if (CloseSource())
            CloseManager();
        return false;
    }
    if (sourceEnabled)
        return true;
    const bool enabled = EnableSource(showUI);
    acquireMode = mode;
    if (!enabled) {
        if (CloseSource())
            CloseManager();
        acquireMode = 0;
        return false;
    }
    return true;
}

// Answers whether a source is open afterwards, so a source that was already open counts as
// success. Opening fills in the Id in sourceIdentity, which the later calls to the source need.
bool PImport::OpenSource()
{
    if (managerOpen && !sourceOpen) {
        if (Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceIdentity) == TWRC_SUCCESS)
            sourceOpen = true;
    }
    return sourceOpen;
}

// Asks the source to deliver images in memory strips, the only way TransferImages can take them.
// TWAIN accepts this setting only between opening and enabling the source, which fixes its place
// in BeginAcquire.
TW_UINT16 PImport::SetMemoryTransfer()
{
    TW_CAPABILITY cap{};
    cap.Cap = ICAP_XFERMECH;
    cap.ConType = TWON_ONEVALUE;
    // GHND gives a moveable, zeroed block, so it must be locked to be written. It is unlocked
    // again before the call, as the source locks the handle itself, and it is freed here whatever
    // the source answers.
    cap.hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    if (!cap.hContainer)
        return TWRC_FAILURE;
    auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer));
    if (!value) {
        GlobalFree(cap.hContainer);
        return TWRC_FAILURE;
    }
    value->ItemType = TWTY_UINT16;
    value->Item = TWSX_MEMORY;
    GlobalUnlock(cap.hContainer);
    const TW_UINT16 rc = Call(&sourceIdentity, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(cap.hContainer);
    return rc;
}

bool PImport::EnableSource(bool showUI)
{
    if (!sourceOpen || sourceEnabled)
        return false;
    // This is a member and not a local because IsSourceWindow later reads ShowUI from it.
    userInterface.ShowUI = showUI ? 1 : 0;
    userInterface.ModalUI = 0;
    userInterface.hParent = MainWindow();
    if (Call(&sourceIdentity, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &userInterface) != TWRC_SUCCESS)
        return false;
    sourceEnabled = true;
    return true;
}

// Answers false both when nothing is enabled and when the source refuses; in the second case the
// flag stays set. The callers go on to close the source only after true.
bool PImport::DisableSource()
{
    if (!sourceEnabled)
        return false;
    TW_USERINTERFACE ui{};
    ui.ShowUI = TWON_DONTCARE8;
    ui.ModalUI = 0;
    ui.hParent = MainWindow();
    if (Call(&sourceIdentity, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) != TWRC_SUCCESS)
        return false;
    sourceEnabled = false;
    return true;
}

bool PImport::CloseSource()
{
    if (!sourceOpen) {
        if (LW::ScanHostPort* host = LW::GetScanHost())
            host->DebugPrint("Cannot Close Source, Source Not Open, Sequence Error");
        return false;
    }
    // An enabled source has to be disabled first. A refused close changes nothing, so the call can
    // be repeated.
    if (sourceEnabled)
        return false;
    if (Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceIdentity) != TWRC_SUCCESS)
        return false;
    sourceOpen = false;
    sourceIdentity.Id = 0;
    CopyName(sourceIdentity.ProductName, "");
    SourceClosed();
    return true;
}

void PImport::ProcessEvent(TMessage& message)
{
    if (!managerOpen || !sourceOpen)
        return;
    // A TMessage carries no window, so the message is rebuilt as one for the main window. The
    // event only points to this local, which is enough because it is used during the call alone.
    MSG msg{};
    msg.hwnd = MainWindow();
    msg.message = message.Msg;
    msg.wParam = message.WParam;
    msg.lParam = message.LParam;
    TW_EVENT event{};
    event.pEvent = &msg;
    event.TWMessage = MSG_NULL;
    Call(&sourceIdentity, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    // The return code is not looked at; only what the source wrote to TWMessage counts. The
    // MSG_NULL set beforehand leads to the default branch when the source has nothing to report.
    switch (event.TWMessage) {
    case MSG_XFERREADY:
        if (acquireMode != 0)
            OnTransferReady(MainWindow());
        break;
    case MSG_CLOSEDSREQ:
    case MSG_CLOSEDSOK:
        // Each step runs only if the one before it succeeded, which keeps the order of disable,
        // close source, close manager.
        if (DisableSource() && CloseSource())
            CloseManager();
        break;
    default:
        break;
    }
}

void PImport::OnTransferReady(HWND window)
{
    if (!window)
        return;
    TransferImages(window);
    // When no image is left, TransferImages has usually ended the session, and EndSession has set
    // the mode to 0, so neither branch runs. They matter when the source refused to be disabled:
    // mode 2 tries once more, while mode 1 keeps its value as long as the manager is open.
    if (acquireMode == 1) {
        if (!managerOpen)
            acquireMode = 0;
    } else if (acquireMode == 2) {
        if (DisableSource())
            acquireMode = 0;
    }
}

void PImport::EndSession()
{
    // Stops at once when the source is not enabled, so a second call does nothing. After a refusal
    // acquireMode stays as it was.
    if (!DisableSource())
        return;
    if (CloseSource())
        CloseManager();
    acquireMode = 0;
}

// Unlike EndSession, this also closes a session that stopped halfway, with a source open but not
// enabled or with just the manager open.
void PImport::Shutdown()
{
    if (sourceEnabled && !DisableSource())
        return;
    if (sourceOpen) {
        if (CloseSource())
            CloseManager();
    } else if (managerOpen) {
        CloseManager();
    }
}

// ---- The transfer ----

PImport::DibLayout PImport::ComputeDibLayout(std::int64_t width, std::int64_t length, int bitsPerPixel,
                                             std::uint32_t preferred)
{
    // Each refusal returns the layout as constructed, and TransferImages recognises it by a
    // bitsSize of 0. A source that does not know the image's length reports -1 and is refused here
    // too.
    DibLayout layout;
    if (width <= 0 || length <= 0 || !ScanBitCountShown(bitsPerPixel))
        return layout;
    if (CheckImageSize(width, length) != ImgOk)
        return layout;
    // DIB rows are padded to whole 4-byte units. At 24 bits, 1001 pixels take 3003 bytes, and
    // (24024 + 31) / 32 * 4 gives 3004.
    layout.rowBytes = (static_cast<std::uint64_t>(bitsPerPixel) * static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    layout.imageBytes = layout.rowBytes * static_cast<std::uint64_t>(length);
    layout.preferred = preferred != 0 ? preferred : layout.rowBytes;
    // Room for whole strips, with one to spare when the image is an exact multiple. With strips of
    // 4096 bytes, an image of 10000 bytes gets 3 * 4096 = 12288, and so does one of 8192.
    layout.bitsSize = (layout.imageBytes / layout.preferred + 1) * layout.preferred;
    return layout;
}

// Answers how many images still wait. A failed call counts as none, which ends the loop in
// TransferImages.
TW_UINT16 PImport::EndTransfer()
{
    TW_PENDINGXFERS pending{};
    if (Call(&sourceIdentity, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS)
        return 0;
    return pending.Count;
}

TW_UINT16 PImport::TransferImages(HWND window)
{
    const HCURSOR waitCursor = LoadCursorA(nullptr, IDC_WAIT);
    const HCURSOR arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    SetCursor(waitCursor);
    TW_UINT16 pending = 0;
    TW_UINT16 rc = TWRC_SUCCESS;

    // The image cannot be taken at all: the source leaves its transfer state and the session ends,
    // so the scan commands come back.
    auto abandonAll = [&]() {
        TW_PENDINGXFERS reset{};
        Call(&sourceIdentity, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &reset);
        SetCursor(arrowCursor);
        EndSession();
    };
    // One image failed: its transfer ends and the window is told with 0.
    auto failImage = [&](HGLOBAL block) {
        SetCursor(arrowCursor);
        // The count has to be fetched here, because a continue in the do loop goes straight to the
        // test of pending. If further images wait, the loop goes on with the next one.
        pending = EndTransfer();
        if (block) {
            GlobalUnlock(block);
            GlobalFree(block);
        }
        if (pending == 0)
            EndSession();
        // OnImageReceived takes the 0 as no image: it drops what it held and returns.
        SendMessageA(window, LW::kScannerImageMessage, 0, 0);
    };

    do {
        TW_IMAGEINFO info{};
        rc = Call(&sourceIdentity, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
        if (rc != TWRC_SUCCESS) {
            abandonAll();
            return rc;
        }
        TW_SETUPMEMXFER setup{};
        Call(&sourceIdentity, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
        const DibLayout layout = ComputeDibLayout(info.ImageWidth, info.ImageLength, info.BitsPerPixel, setup.Preferred);
        if (layout.bitsSize == 0) {
            rc = TWRC_FAILURE;
            failImage(nullptr);
            continue;
        }
        // The block is not zero-filled as a whole: the strips write its rows, so only the header and
        // table and, once the transfer is done, the bytes no strip wrote are cleared (a fresh block
        // of megabytes is then touched once, by the strips).
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(layout.bitsSize + kDibExtraBytes));
        // A moveable block has an address only while locked, so it stays locked through the
        // transfer, until it is sent off or failImage unlocks it.
        auto* base = block ? static_cast<std::uint8_t*>(GlobalLock(block)) : nullptr;
        if (!base) {
            if (block)
                GlobalFree(block);
            abandonAll();
            return TWRC_FAILURE;
        }
        std::memset(base, 0, kDibExtraBytes);
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(base);
        header->biSize = kDibHeaderBytes;
        header->biWidth = info.ImageWidth;
        // A positive height formally means that the bottom row comes first, but the strips are
        // stored top row first. Both conversions in OnImageReceived rely on this, so neither side
        // can be changed alone.
        header->biHeight = info.ImageLength;
        header->biPlanes = 1;
        header->biBitCount = static_cast<WORD>(info.BitsPerPixel);
        header->biCompression = BI_RGB;
        // The field has 32 bits, so larger sizes are capped. It holds the room for whole strips
        // and not the exact image size.
        header->biSizeImage = static_cast<DWORD>(std::min<std::uint64_t>(layout.bitsSize, 0xffffffffu));
        header->biClrImportant = 0;
        auto* table = reinterpret_cast<RGBQUAD*>(base + kDibHeaderBytes);
        // Takes the colour as red, green, blue, while an RGBQUAD stores blue first.
        auto setEntry = [table](int i, int red, int green, int blue) {
            table[i].rgbBlue = static_cast<BYTE>(blue);
            table[i].rgbGreen = static_cast<BYTE>(green);
            table[i].rgbRed = static_cast<BYTE>(red);
            table[i].rgbReserved = 0;
        };
        auto greyRamp = [&]() {
            for (int i = 0; i < 256; ++i)
                setEntry(i, i, i, i);
            header->biClrUsed = 256;
        };
        if (info.PixelType == TWPT_BW) {
            // Chocolate means that a 0 bit is black. It is the assumption when the source does not
            // answer or answers with another container than a single value.
            TW_UINT16 flavor = TWPF_CHOCOLATE;
            TW_CAPABILITY cap{};
            cap.Cap = ICAP_PIXELFLAVOR;
            cap.ConType = TWON_DONTCARE16;
            if (Call(&sourceIdentity, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap) == TWRC_SUCCESS &&
                cap.hContainer) {
                if (cap.ConType == TWON_ONEVALUE && GlobalSize(cap.hContainer) >= sizeof(TW_ONEVALUE)) {
                    if (const auto* value = static_cast<const TW_ONEVALUE*>(GlobalLock(cap.hContainer))) {
                        flavor = static_cast<TW_UINT16>(value->Item & 0xffffu);
                        GlobalUnlock(cap.hContainer);
                    }
                }
                // The source allocated this container and the application has to free it, whether
                // or not its value could be used.
                GlobalFree(cap.hContainer);
            }
            if (flavor == TWPF_CHOCOLATE) {
                setEntry(0, 0, 0, 0);
                setEntry(1, 255, 255, 255);
            } else {
                setEntry(0, 255, 255, 255);
                setEntry(1, 0, 0, 0);
            }
            header->biClrUsed = 2;
        } else if (info.PixelType == TWPT_GRAY) {
            greyRamp();
        } else if (info.PixelType == TWPT_RGB) {
            header->biClrUsed = 0;
        } else {
            // Other pixel types use the source's palette. The count is checked against 1 to 256
            // because the space in front of the bits holds no more entries; without a usable
            // palette the table becomes a grey ramp.
            TW_PALETTE8 palette{};
            if (Call(&sourceIdentity, DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette) == TWRC_SUCCESS &&
                palette.NumColors >= 1 && palette.NumColors <= 256) {
                for (int i = 0; i < palette.NumColors; ++i)
                    setEntry(i, palette.Colors[i].Channel1, palette.Colors[i].Channel2, palette.Colors[i].Channel3);
                header->biClrUsed = palette.NumColors;
            } else {
                greyRamp();
            }
        }
        // The bits follow the entries actually counted, so biClrUsed must be final by now: 0
        // entries put them at byte 40, 2 at 48 and 256 at 1064. In each case bitsSize bytes or
        // more remain behind this point.
        std::uint8_t* bits = base + kDibHeaderBytes + 4u * header->biClrUsed;

        TW_SETUPMEMXFER again{};
        if (Call(&sourceIdentity, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &again) != TWRC_SUCCESS) {
            rc = TWRC_FAILURE;
            failImage(block);
            continue;
        }

        std::uint64_t written = 0;
        int emptyStrips = 0;
        for (;;) {
            // What is left of the bits area. The strip offered below is never longer than this,
            // and with no room left the source is not called again and the image fails.
            const std::uint64_t room = layout.bitsSize - written;
            TW_IMAGEMEMXFER strip{};
            strip.Compression = TWON_DONTCARE16;
            // The memory is the application's and is passed as a plain pointer, so the source
            // writes straight into the block.
            strip.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            strip.Memory.Length = static_cast<TW_UINT32>(std::min(layout.preferred, room));
            strip.Memory.TheMem = bits + written;
            rc = room == 0 ? TWRC_FAILURE : Call(&sourceIdentity, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
            // A strip, the last one too, may not have written beyond the length it was offered.
            if ((rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) && strip.BytesWritten > strip.Memory.Length)
                rc = TWRC_FAILURE;
            if (rc == TWRC_SUCCESS) {
                {
                    // A strip with data starts the count anew. 64 empty strips in a row are
                    // accepted, and the 65th fails the image.
                    emptyStrips = strip.BytesWritten == 0 ? emptyStrips + 1 : 0;
                    if (emptyStrips > kMaxEmptyStrips)
                        rc = TWRC_FAILURE;
                    written += strip.BytesWritten;
                }
                if (rc == TWRC_SUCCESS)
                    continue;
            } else if (rc == TWRC_XFERDONE) {
                // The last strip is not yet counted in written, so its bytes are added here.
                // Everything from there to the end of the block is cleared, which covers rows the
                // source left out and the spare space.
                std::uint8_t* const end = base + layout.bitsSize + kDibExtraBytes;
                std::uint8_t* const unwritten = bits + written + strip.BytesWritten;
                std::memset(unwritten, 0, static_cast<std::size_t>(end - unwritten));
                GlobalUnlock(block);
                SetCursor(arrowCursor);
                pending = EndTransfer();
                if (pending == 0)
                    EndSession();
                // SendMessageA returns only after the window has handled the message. The block's
                // ownership goes with it: this method does not touch the block afterwards, and
                // OnImageReceived frees it.
                SendMessageA(window, LW::kScannerImageMessage, reinterpret_cast<WPARAM>(block), 0);
                break;
            }
            // Only failures get here, since a successful strip continues and a finished transfer
            // breaks. The break leaves the strip loop, and the outer test decides about further
            // images.
            failImage(block);
            break;
        }
    } while (pending != 0);
    return rc;
}

// ---- The receiver ----

int PImport::DibColorCount(const BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    if (header->biSize == 12) {
        // The old core header keeps its bit count at byte 10.
        WORD bits = 0;
        std::memcpy(&bits, reinterpret_cast<const std::uint8_t*>(header) + 10, sizeof bits);
        return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    }
    // A count in the header wins over the one the bit depth implies. It is capped so that the
    // conversion to int cannot turn negative; callers must still check it against the table's real
    // room.
    if (header->biClrUsed != 0)
        return static_cast<int>(std::min<DWORD>(header->biClrUsed, 0x7fffffff));
    switch (header->biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Frees the block and the display bitmap of the last scan and clears the members, so repeated
// calls do nothing. dibBits points into the block and has to go with it.
void PImport::ResetDib()
{
    if (dibHandle)
        GlobalFree(dibHandle);
    dibHandle = nullptr;
    dibBits = nullptr;
    if (deviceBitmap)
        DeleteObject(deviceBitmap);
    deviceBitmap = nullptr;
}

HBITMAP PImport::DibToBitmap(HWND window, HGLOBAL dib)
{
    if (!window || !dib)
        return nullptr;
    auto* base = static_cast<std::uint8_t*>(GlobalLock(dib));
    if (!base)
        return nullptr;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(base);
    // The pixel rows start behind the header and its colour table.
    dibBits = base + header->biSize + 4u * static_cast<unsigned>(DibColorCount(header));
    HDC dc = GetDC(window);
    HBITMAP bitmap = nullptr;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(header);
    if (header->biBitCount == 1) {
        // One plane of one bit makes a monochrome bitmap whatever the display's format; SetDIBits
        // then fills it. The other branch creates a bitmap in the display's own format. The caller
        // owns the result in both cases.
        bitmap = CreateBitmap(header->biWidth, header->biHeight, 1, 1, nullptr);
        if (bitmap)
            SetDIBits(dc, bitmap, 0, static_cast<UINT>(header->biHeight), dibBits, info, DIB_RGB_COLORS);
    } else {
        bitmap = CreateDIBitmap(dc, header, CBM_INIT, dibBits, info, DIB_RGB_COLORS);
    }
    GlobalUnlock(dib);
    ReleaseDC(window, dc);
    return bitmap;
}

namespace {

// The block as the transfer makes it: a 40-byte header, sides above 0 under the pixel cap, a bit
// count the receiver shows, at most 256 colour entries and room for the table and all rows.
bool ScanDibBlockSound(const std::uint8_t* base, std::uint64_t blockSize)
{
    // Has to come first, as the copy below reads 40 bytes.
    if (blockSize < 40)
        return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, base, sizeof header);
    if (header.biSize != 40 || header.biWidth <= 0 || header.biHeight <= 0 || header.biPlanes != 1 ||
        header.biCompression != BI_RGB || !ScanBitCountShown(header.biBitCount))
        return false;
    if (CheckImageSize(header.biWidth, header.biHeight) != ImgOk)
        return false;
    const std::uint64_t colors = static_cast<std::uint64_t>(PImport::DibColorCount(&header));
    if (colors > 256)
        return false;
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(header.biBitCount) * header.biWidth + 31) / 32 * 4;
    // For 100 by 50 pixels at 1 bit, a row takes (100 + 31) / 32 * 4 = 16 bytes, and the block
    // needs 40 + 8 + 800 = 848. The 64-bit sums do not overflow, because the sides and the colour
    // count are already limited.
    const std::uint64_t need = 40 + 4 * colors + rowBytes * static_cast<std::uint64_t>(header.biHeight);
    return need <= blockSize;
}

// Pixels a band of the receiver's conversion holds at least, and below which it stays on the
// calling thread.
constexpr long long kScanRowsGrain = 1 << 17;

#if defined(__x86_64__)
// Samples red, green, blue to opaque 32-bit pixels, four at a time from 16 bytes read (12 used):
// answers how many pixels it did, leaving at least the last six to the caller so that no read
// passes the row's last sample.
__attribute__((target("ssse3"))) int ScanRgbToPixelsSsse3(const std::uint8_t* in, std::uint32_t* out, int width)
{
    // Each group of four indices picks blue, green and red out of a red, green, blue sample. The
    // -1 writes a zero byte, into which the alpha mask is then combined.
    const __m128i shuffle = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
    int x = 0;
    // A read ends at byte 3x + 16, and six remaining pixels reach to 3x + 18. With a width of 10
    // the passes run at x = 0 and 4 and the answer is 8, which leaves two pixels to the caller's
    // plain loop.
    for (; x + 6 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(v, shuffle), alpha));
    }
    return x;
}

bool ScanHaveSsse3()
{
    // The vector function is compiled for SSSE3 whatever the rest of the build targets, so it may
    // run only after the processor has been asked. The static keeps the answer for the rows that
    // follow.
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

// One 24-bit row of the block (samples in the source's order: red, green, blue) as picture pixels.
void ScanRgbRowToPixels(const std::uint8_t* in, std::uint32_t* out, int width)
{
    int x = 0;
#if defined(__x86_64__)
    if (ScanHaveSsse3())
        x = ScanRgbToPixelsSsse3(in, out, width);
#endif
    // Does the pixels the vector code left, or the whole row without it. Samples 0x10, 0x20, 0x30
    // become 0xff102030.
    for (; x < width; ++x)
        out[x] = 0xff000000u | (static_cast<std::uint32_t>(in[3 * x]) << 16) |
                 (static_cast<std::uint32_t>(in[3 * x + 1]) << 8) | in[3 * x + 2];
}

// One row of 4- or 8-bit colour indices as picture pixels through the block's table.
void ScanIndexedRowToPixels(const std::uint8_t* in, std::uint32_t* out, int width, int bits,
                            const std::uint32_t* table)
{
    if (bits == 8) {
        for (int x = 0; x < width; ++x)
            out[x] = table[in[x]];
        return;
    }
    // Two pixels share a byte, the left one in the high half: 0x3A gives entry 3 and then entry
    // 10.
    for (int x = 0; x < width; ++x)
        out[x] = table[(in[x / 2] >> ((x & 1) ? 0 : 4)) & 0xf];
}

// The picture's pixels straight from a sound block of 4, 8 or 24 bits: row y of the picture is
// row y of the block, which the source filled top row first; 24-bit samples come red first, a
// table holds blue, green, red. Table entries the header does not count are opaque black. Bands of
// rows go to the pixel workers, each thread writing (and so first touching) its own rows.
void ScanBlockToPixels(const std::uint8_t* base, const BITMAPINFOHEADER& header, std::uint32_t* out)
{
    const int width = header.biWidth;
    const int height = header.biHeight;
    const int bits = header.biBitCount;
    const int colors = PImport::DibColorCount(&header);
    // The rows start after all the entries the header counts, even when that is more than the bit
    // depth can address.
    const std::uint8_t* rows = base + kDibHeaderBytes + 4u * static_cast<unsigned>(colors);
    const std::size_t rowBytes = (static_cast<std::size_t>(bits) * static_cast<std::size_t>(width) + 31) / 32 * 4;
    std::uint32_t table[256];
    if (bits <= 8) {
        // Each index the bit depth allows gets an entry, 16 or 256 of them, so the row conversion
        // can look up colours without a range check.
        const int full = 1 << bits;
        const int used = colors == 0 || colors > full ? full : colors;
        const auto* entries = reinterpret_cast<const RGBQUAD*>(base + kDibHeaderBytes);
        for (int i = 0; i < full; ++i)
            table[i] = i < used ? 0xff000000u | (static_cast<std::uint32_t>(entries[i].rgbRed) << 16) |
                                      (static_cast<std::uint32_t>(entries[i].rgbGreen) << 8) | entries[i].rgbBlue
                                : 0xff000000u;
    }
    const long long pixels = static_cast<long long>(width) * height;
    const int threads = PixelThreadsFor(pixels, kScanRowsGrain);
    // A band holds about 32768 pixels: 13 rows at a width of 2480. Wider rows than that would give
    // 0, so at least one row is taken.
    const int bandRows = static_cast<int>(std::max<long long>(1, kScanRowsGrain / 4 / width));
    ParallelChunks(threads, height, bandRows, [&](int, int first, int end) {
        for (int y = first; y < end; ++y) {
            // The two strides differ: rows in the block are padded to 4 bytes, while the picture's
            // rows follow each other without a gap.
            const std::uint8_t* in = rows + rowBytes * static_cast<std::size_t>(y);
            std::uint32_t* to = out + static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
            if (bits == 24)
                ScanRgbRowToPixels(in, to, width);
            else
                ScanIndexedRowToPixels(in, to, width, bits, table);
        }
    });
}

} // namespace

void PImport::OnImageReceived(TMessage& message)
{
    ResetDib();
    // From here on this object owns the block from the message, and ResetDib frees it.
    dibHandle = reinterpret_cast<HGLOBAL>(message.WParam);
    if (!dibHandle)
        return;
    const auto* base = static_cast<const std::uint8_t*>(GlobalLock(dibHandle));
    if (!base) {
        dibHandle = nullptr;
        return;
    }
    const bool sound = ScanDibBlockSound(base, GlobalSize(dibHandle));
    BITMAPINFOHEADER header{};
    // The copy is limited to the block's real size, as the block may be smaller than a header. The
    // values are used only after the sound test below.
    std::memcpy(&header, base, std::min<std::size_t>(sizeof header, GlobalSize(dibHandle)));
    GlobalUnlock(dibHandle);
    LW::ScanHostPort* host = LW::GetScanHost();
    HWND window = MainWindow();
    if (!sound || !host || !window) {
        ResetDib();
        return;
    }
    const int width = header.biWidth;
    const int height = header.biHeight;
    // A black-and-white scan goes through the monochrome display bitmap, which matches its two
    // table colours to black and white; the other kinds are converted straight from the block.
    const bool monochrome = header.biBitCount == 1;

    if (monochrome) {
        deviceBitmap = DibToBitmap(window, dibHandle);
        if (!deviceBitmap) {
            ResetDib();
            return;
        }
    }
    // Running out of memory leaves picture null, so map, out and copied follow as null and false,
    // and the method ends by freeing the scan.
    std::unique_ptr<LW::Picture> picture;
    try {
        picture = std::make_unique<LW::Picture>(GSize(width, height));
    } catch (const GExNoMemory&) {
    } catch (const std::bad_alloc&) {
    }
    PixMapARGB32* map = picture ? picture->GetBackground()->GetPixMap() : nullptr;
    std::uint32_t* out = map ? map->GetBits() : nullptr;
    bool copied = out != nullptr;
    if (copied && !monochrome) {
        const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(dibHandle));
        copied = bytes != nullptr;
        if (copied) {
            ScanBlockToPixels(bytes, header, out);
            GlobalUnlock(dibHandle);
        }
    } else if (copied) {
        // The display bitmap's rows are read back as a bottom-up 32-bit DIB, one row at a time,
        // straight into the picture: the rows come out in the order the block holds them (first
        // row at the top).
        HDC windowDc = GetDC(window);
        BITMAPINFO rowInfo{};
        rowInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        rowInfo.bmiHeader.biWidth = width;
        rowInfo.bmiHeader.biHeight = height;
        rowInfo.bmiHeader.biPlanes = 1;
        rowInfo.bmiHeader.biBitCount = 32;
        rowInfo.bmiHeader.biCompression = BI_RGB;
        for (int y = 0; y < height && copied; ++y) {
            std::uint32_t* to = out + static_cast<std::size_t>(width) * static_cast<std::size_t>(y);
            // GetDIBits answers the number of rows it copied, so anything but 1 stops the loop and
            // the picture is dropped. It leaves the fourth byte of each pixel without alpha, which
            // is why the loop below sets it to opaque.
            copied = GetDIBits(windowDc, deviceBitmap, static_cast<UINT>(y), 1, to, &rowInfo, DIB_RGB_COLORS) == 1;
            for (int x = 0; copied && x < width; ++x)
                to[x] |= 0xff000000u;
        }
        ReleaseDC(window, windowDc);
    }
    if (copied) {
        GString name = LoadGStr(kScanUntitledStringId);
        // The number is drawn only once the pixels are there, so a failed conversion does not use
        // one up.
        name += GString(host->NextUntitledNumber());
        picture->SetFileName(GFileName(name));
        picture->SetModified(false);
        // The host takes ownership of the picture only when it answers true. The pointer is
        // released before the call so that the unique_ptr does not delete it a second time, and a
        // refused picture is deleted here.
        LW::Picture* shown = picture.release();
        if (host->AddPictureWindow(shown))
            host->CountUsage("ScannedImages");
        else
            delete shown;
    }
    // The picture holds its own pixels by now, so the block and the display bitmap can go, whether
    // or not the scan was shown.
    ResetDib();
}
