#include "capture/CaptureService.h"

#include <algorithm>
#include <memory>

#include "imageio/FileDlgFilter.h"
#include "imageio/GImageLimits.h"
#include "kit/KitMessageBox.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GResource.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "platform/win32/WinCapture.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"
#include "capture/CaptureHost.h"

namespace {

CaptureHost* g_captureHost = nullptr;

constexpr int kMaxFoldersCapture = 10;
// Authored texts: the hot key could not be registered; the screen could not be read.
constexpr int kHotKeyFailedTextCapture = 59850;
constexpr int kScreenReadFailedTextCapture = 59851;

GString FolderKeyCapture(int i)
{
    GString key;
    key.Format("DestDir%d", i);
    return key;
}

// A top-down DIB section of the size (32 bits a pixel, the platform's DIB form; the colour bytes
// are B, G, R as in a 24-bit one), its bits and its memory DC.
struct Dib24Capture {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    const std::uint32_t* bits = nullptr;
    ~Dib24Capture()
    {
        if (dc && old)
            SelectObject(dc, old);
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
    }
};

} // namespace

CaptureHost* SetCaptureHost(CaptureHost* host)
{
    CaptureHost* previous = g_captureHost;
    g_captureHost = host;
    return previous;
}

CaptureHost* GetCaptureHost()
{
    return g_captureHost;
}

CaptureClass::CaptureClass() : GTimer(new GFunctor1_void<CaptureClass, GTimer*>(this, &CaptureClass::OnTimer), 0)
{
    m_settings.area = 0;
    m_settings.hotKeyMode = true;
    m_settings.saveToFile = false;
    m_settings.drawCursor = true;
    // F12: the program's own keys (F1 help, F5 to F7 effects, F9 full screen, F10 the whole
    // picture) stay the program's.
    m_settings.hotKeyIndex = kDefaultHotKeyIndex;
    m_settings.repeat = false;
    m_settings.delaySeconds = 10;
    m_settings.fileFormat = ImageFormatJPEG;
    CaptureHost* host = GetCaptureHost();
    if (!host)
        return;
    GIniFile ini(host->SettingsIniFile());
    m_settings.fileFormat = SanitizeFormat(ini.ReadInt("Capture", "Format", ImageFormatJPEG));
    for (int i = 0; i < kMaxFoldersCapture; ++i) {
        const GString value = ini.ReadString("Capture", FolderKeyCapture(i), "");
        if (value.IsEmpty())
            break;
        const GFileName folder(value);
        // Stored with a trailing separator: the saved file's name is appended to the folder.
        if (folder.DirExists())
            m_settings.folders.push_back(folder.WithSeparator());
    }
}

CaptureClass::~CaptureClass()
{
    CaptureHost* host = GetCaptureHost();
    if (!host)
        return;
    GIniFile ini(host->SettingsIniFile());
    ini.WriteInt("Capture", "Format", m_settings.fileFormat);
    const int n = std::min<int>(static_cast<int>(m_settings.folders.size()), kMaxFoldersCapture);
    for (int i = 0; i < n; ++i)
        ini.WriteString("Capture", FolderKeyCapture(i), m_settings.folders[static_cast<std::size_t>(i)]);
}

GImageFormat CaptureClass::SanitizeFormat(int value)
{
    if (value < 0 || value > 255)
        return ImageFormatJPEG;
    const SaveFileDlgFilter writable;
    if (writable.IndexOf(static_cast<GImageFormat>(value)) < 0)
        return ImageFormatJPEG;
    return static_cast<GImageFormat>(value);
}

void CaptureClass::HotKeyOf(int index, UINT& modifiers, UINT& virtualKey)
{
    index = std::clamp(index, 0, 35);
    static constexpr UINT kModifiers[3] = {0, MOD_ALT, MOD_CONTROL};
    modifiers = kModifiers[index / 12];
    virtualKey = static_cast<UINT>(VK_F12 - index % 12);
}

CaptureSettings CaptureClass::GetSettings() const
{
    return m_settings;
}

bool CaptureClass::SetSettings(const CaptureSettings& settings)
{
    m_settings = settings;
    m_settings.fileFormat = SanitizeFormat(settings.fileFormat);
    return Arm();
}

bool CaptureClass::Arm()
{
    CaptureHost* host = GetCaptureHost();
    HWND window = host ? host->MainWindowHandle() : nullptr;
    if (!m_settings.hotKeyMode) {
        // A key armed before is released: it would go on capturing beside the timer.
        if (window)
            UnregisterHotKey(window, kHotKeyId);
        SetInterval(std::max(1, m_settings.delaySeconds) * 1000);
        return Start();
    }
    // A timer armed before is stopped: each of its ticks would capture again.
    GTimer::Stop();
    UINT modifiers = 0, key = 0;
    HotKeyOf(m_settings.hotKeyIndex, modifiers, key);
    if (!window || !RegisterHotKey(window, kHotKeyId, modifiers, key)) {
        ShowErrorBox(LoadGStr(kHotKeyFailedTextCapture));
        return false;
    }
    return true;
}

void CaptureClass::DisarmTrigger(bool force)
{
    CaptureHost* host = GetCaptureHost();
    HWND window = host ? host->MainWindowHandle() : nullptr;
    if (force) {
        GTimer::Stop();
        if (window)
            UnregisterHotKey(window, kHotKeyId);
        return;
    }
    if (!m_settings.hotKeyMode || m_settings.repeat)
        GTimer::Stop();
    else if (window)
        UnregisterHotKey(window, kHotKeyId);
}

void CaptureClass::Stop()
{
    DisarmTrigger(true);
}

void CaptureClass::OnHotKey(TMessage&)
{
    Deliver(Grab());
}

void CaptureClass::OnTimer(GTimer*)
{
    Deliver(Grab());
}

LW::Picture* CaptureClass::Grab()
{
    DisarmTrigger(false);
    switch (m_settings.area) {
    case 0:
        return GrabRect(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    case 1: {
        HWND window = GetForegroundWindow();
        RECT rect{};
        if (!window || !GetWindowRect(window, &rect))
            return nullptr;
        return GrabRect(rect);
    }
    case 2: {
        HWND window = GetForegroundWindow();
        RECT rect{};
        if (!window || !GetClientRect(window, &rect))
            return nullptr;
        POINT topLeft{rect.left, rect.top}, bottomRight{rect.right, rect.bottom};
        if (!ClientToScreen(window, &topLeft) || !ClientToScreen(window, &bottomRight))
            return nullptr;
        return GrabRect(RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
    }
    default:
        return nullptr;
    }
}

HCURSOR CaptureClass::GetCursorHandle() const
{
    POINT at{};
    GetCursorPos(&at);
    HWND under = WindowFromPoint(at);
    // One input queue serves every window here, so the attach step always succeeds; the cursor is
    // the one shown under the mouse, else the arrow.
    const DWORD thread = under ? GetWindowThreadProcessId(under, nullptr) : 0;
    if (thread && thread != GetCurrentThreadId())
        AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
    // Over no window of the program the display's own cursor is the one shown.
    HCURSOR cursor = under ? GetCursor() : lwplatform::OutsideCursor();
    if (thread && thread != GetCurrentThreadId())
        AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    return cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW);
}

LW::Picture* CaptureClass::GrabRect(const RECT& rect)
{
    const long long width = static_cast<long long>(rect.right) - rect.left;
    const long long height = static_cast<long long>(rect.bottom) - rect.top;
    // An empty area gives no picture; a rectangle of another program's window is outside data and
    // is held to the pixel cap of the picture readers before anything is allocated.
    if (width <= 0 || height <= 0 || CheckImageSize(width, height) != ImgOk)
        return nullptr;
    Dib24Capture dib;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dib.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib.bitmap || !bits)
        return nullptr;
    dib.bits = static_cast<const std::uint32_t*>(bits);
    dib.dc = CreateCompatibleDC(nullptr);
    if (!dib.dc)
        return nullptr;
    dib.old = SelectObject(dib.dc, dib.bitmap);
    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    HCURSOR cursor = m_settings.drawCursor ? GetCursorHandle() : nullptr;
    const BOOL copied = BitBlt(dib.dc, 0, 0, static_cast<int>(width), static_cast<int>(height), screen, rect.left,
                               rect.top, SRCCOPY);
    if (copied && cursor) {
        POINT at{};
        ICONINFO icon{};
        if (GetCursorPos(&at) && GetIconInfo(cursor, &icon)) {
            DrawIcon(dib.dc, at.x - static_cast<int>(icon.xHotspot) - rect.left,
                     at.y - static_cast<int>(icon.yHotspot) - rect.top, cursor);
            if (icon.hbmMask)
                DeleteObject(icon.hbmMask);
            if (icon.hbmColor)
                DeleteObject(icon.hbmColor);
        }
    }
    ReleaseDC(nullptr, screen);
    if (!copied) {
        // A black picture is not a capture: the user is told the screen could not be read.
        ShowErrorBox(LoadGStr(kScreenReadFailedTextCapture));
        return nullptr;
    }
    GdiFlush();
    std::unique_ptr<LW::Picture> picture;
    try {
        picture = std::make_unique<LW::Picture>(GSize(static_cast<int>(width), static_cast<int>(height)));
    } catch (...) {
        return nullptr;
    }
    PixMapARGB32* map = picture->GetBackground()->GetPixMap();
    if (!map || !map->GetBits())
        return nullptr;
    // Captured pixels are opaque.
    const long long count = width * height;
    std::uint32_t* out = map->GetBits();
    for (long long i = 0; i < count; ++i)
        out[i] = 0xFF000000u | (dib.bits[i] & 0x00FFFFFFu);
    return picture.release();
}

void CaptureClass::Deliver(LW::Picture* picture)
{
    std::unique_ptr<LW::Picture> owned(picture);
    CaptureHost* host = GetCaptureHost();
    if (!owned || !host)
        return;
    if (m_settings.saveToFile) {
        // No destination folder: the capture is dropped without a message.
        if (!m_settings.folders.empty())
            host->SaveCapture(owned.get(), static_cast<GImageFormat>(m_settings.fileFormat), m_settings.folders.front());
        return;
    }
    host->AddCapturedPicture(owned.release(), !m_settings.repeat);
}
