// The scanner client: the application side of the TWAIN protocol. It loads the data source
// manager of the Windows folder, lets the user choose a source, opens and enables it with its own
// window, hands the main window's messages to it while it is enabled and, when the source has
// images ready, pulls them by buffered memory transfer into packed DIBs that it sends to the main
// window one by one (kScannerImageMessage); the receiver turns each into a new picture window.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinLibrary.h"
#include "scan/ShellScanPorts.h"
#include "platform/win32/WinTwain.h"

class PImport : public LW::ScannerClient {
public:
    // The manager's entry as the client calls it.
    using Entry = std::function<twain::TW_UINT16(twain::TW_IDENTITY* origin, twain::TW_IDENTITY* dest,
                                                 twain::TW_UINT32 group, twain::TW_UINT16 dat,
                                                 twain::TW_UINT16 msg, twain::TW_MEMREF data)>;

    PImport();
    ~PImport() override;
    PImport(const PImport&) = delete;
    PImport& operator=(const PImport&) = delete;

    // Tests give an entry function in place of the manager library (empty: load the library).
    void SetEntryForTesting(Entry entry) { m_testEntry = std::move(entry); }

    void SelectSource() override;
    void Acquire() override { AcquireScan(); }
    // True when the source was enabled.
    bool AcquireScan();
    void ProcessEvent(TMessage& message) override;
    void OnImageReceived(TMessage& message) override;
    bool IsSourceWindow(HWND window) const override;
    void OnTransferReady(HWND window);
    // Pulls every pending image; the last TWAIN return code.
    twain::TW_UINT16 TransferImages(HWND window);

    bool ManagerOpen() const { return managerOpen; }
    bool SourceOpen() const { return sourceOpen; }
    bool SourceEnabled() const { return sourceEnabled; }
    std::uint16_t AcquireMode() const { return acquireMode; }
    const twain::TW_IDENTITY& ApplicationIdentity() const { return appIdentity; }
    const twain::TW_IDENTITY& SourceIdentity() const { return sourceIdentity; }
    bool ManagerLoaded() const { return module != nullptr; }

    // The DIB block's sizes for an image: 0 in bitsSize when the image is refused (a side of 0 or
    // less, or over the pixel cap). A preferred buffer of 0 counts as one row.
    struct DibLayout {
        std::uint64_t rowBytes = 0;
        std::uint64_t imageBytes = 0;
        std::uint64_t preferred = 0;
        std::uint64_t bitsSize = 0;
    };
    static DibLayout ComputeDibLayout(std::int64_t width, std::int64_t length, int bitsPerPixel,
                                      std::uint32_t preferred);
    static int DibColorCount(const BITMAPINFOHEADER* header);
    // False with the sequence-error line on the debug console when no source is open.
    bool CloseSource();

private:
    twain::TW_UINT16 Call(twain::TW_IDENTITY* dest, twain::TW_UINT32 group, twain::TW_UINT16 dat,
                          twain::TW_UINT16 msg, twain::TW_MEMREF data);
    HWND MainWindow() const;
    void SourceClosed();
    bool OpenManager();
    bool CloseManager();
    void ChooseSource();
    bool BeginAcquire(HWND window, bool showUI, std::uint16_t mode);
    bool OpenSource();
    twain::TW_UINT16 SetMemoryTransfer();
    bool EnableSource(bool showUI);
    bool DisableSource();
    void EndSession();
    void Shutdown();
    void UnloadManager();
    // Ends the current image's transfer; the pending count the source gives.
    twain::TW_UINT16 EndTransfer();
    void ResetDib();
    HBITMAP DibToBitmap(HWND window, HGLOBAL dib);

    // The receiver's working fields.
    void* dibBits = nullptr;
    HGLOBAL dibHandle = nullptr;
    HBITMAP deviceBitmap = nullptr;

    bool managerOpen = false;
    bool sourceOpen = false;
    bool sourceEnabled = false;
    twain::TW_USERINTERFACE userInterface{};
    HMODULE module = nullptr;
    twain::DSMENTRYPROC entry = nullptr;
    twain::TW_IDENTITY appIdentity{};
    twain::TW_IDENTITY sourceIdentity{};
    std::uint16_t acquireMode = 0;
    Entry m_testEntry;
};
