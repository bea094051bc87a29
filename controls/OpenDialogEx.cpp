/*
 * Runs the system's file dialog with a hook that fills and paints an extra panel. Execute blocks
 * in GetOpenFileNameA while Hook passes the panel's messages to the object in g_current. A
 * selection change leads to UpdatePreview, which has a thumbnail loaded into the DIB section's
 * pixels and writes the information lines; a later WM_PAINT copies those pixels to the screen. The
 * choice comes back in m_file, which GetFileNames splits. m_ofn holds raw pointers into other
 * members, so these must stay in place while it is in use.
 */
#include "controls/OpenDialogEx.h"

#include "controls/FileDialogSupport.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GTmpWaitCursor.h"
#include "kit/DisplayGamma.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr int OpenStringId = 49856;
constexpr int InfoStringId = 49321;
constexpr int SwitchStringId = 50170;
constexpr int BrowserStringId = 49345;
constexpr int WidthStringId = 49341;
constexpr int HeightStringId = 49579;
constexpr int PixelsStringId = 50284;
constexpr int UnavailableStringId = 49806;
constexpr int DpiStringId = 50371;
constexpr int UnknownStringId = 50372;
constexpr int BytesStringId = 49342;
// The preview area in pixels once the dialog is open.
constexpr int PreviewAreaSize = 174;

// Set by the constructor and again by Execute, so Hook finds the object whose dialog is running
// even if another was built in between.
OpenDialogEx* g_current = nullptr;

GString Text(int id)
{
    return LoadGStr(id);
}

// A depth without a case gets the unavailable text; 0 shares the text of 32.
int DepthStringId(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 64: return 59862;
    case 48: return 59861;
    case 0:
    case 32: return 49164;
    case 24: return 49165;
    case 16: return 49166;
    case 15: return 49167;
    case 8: return 49168;
    case 4: return 49169;
    case 1: return 49170;
    default: return UnavailableStringId;
    }
}

// Two decimals with a point, whatever the process's locale.
std::string Fixed2(double value)
{
    // 72 becomes "72.00"; a value too long for the buffer makes to_chars fail and yields "0.00".
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return end.ec == std::errc() ? std::string(text, end.ptr) : std::string("0.00");
}

bool FileSize(const std::string& path, std::uint64_t& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 0 give 4294967296.
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// Invalidates the preview area through the hook dialog, whose WM_PAINT draws it.
void InvalidatePreview(HWND hook, HWND preview)
{
    const RECT r = ControlRectIn(preview, hook);
    // No erase is requested, since PaintPreview fills the area white itself.
    InvalidateRect(hook, &r, FALSE);
}

void FillWhite(HWND preview)
{
    HDC dc = GetDC(preview);
    RECT r{0, 0, PreviewAreaSize, PreviewAreaSize + 1};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(preview, dc);
}

} // namespace

OpenDialogEx::OpenDialogEx(bool multipleSelection) : m_file(FileBufferSize, '\0'), m_multiple(multipleSelection)
{
    g_current = this;
    m_ofn.lStructSize = FileDialogRecordSize();
    m_ofn.hwndOwner = FileDialogOwner();
    m_ofn.hInstance = GetResourceModule();
    m_ofn.nFilterIndex = 1;
    // The dialog takes its initial file name from this buffer and writes the choice into it. The
    // zero fill means no name at first. The vector must not be resized while the record points
    // into it.
    m_ofn.lpstrFile = m_file.data();
    m_ofn.nMaxFile = FileBufferSize;
    m_ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;
    if (multipleSelection)
        m_ofn.Flags |= OFN_ALLOWMULTISELECT;
    m_ofn.lpfnHook = &OpenDialogEx::Hook;
    m_ofn.lpTemplateName = "MYOPENDIALOGEX";
    m_ofn.lCustData = reinterpret_cast<LPARAM>(this);

    m_header.bmiHeader.biSize = 40;
    m_header.bmiHeader.biWidth = PreviewSize;
    // A negative height stores the rows from the top down, so pixel (x, y) is m_bits[y *
    // PreviewSize + x].
    m_header.bmiHeader.biHeight = -PreviewSize;
    m_header.bmiHeader.biPlanes = 1;
    m_header.bmiHeader.biBitCount = 32;
    HWND owner = m_ofn.hwndOwner;
    HDC dc = GetDC(owner);
    void* bits = nullptr;
    m_section = CreateDIBSection(dc, &m_header, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The pixels belong to the section and are freed with it. If creating it failed, the pointer
    // is null and UpdatePreview shows the file as unavailable.
    m_bits = static_cast<std::uint32_t*>(bits);
    ReleaseDC(owner, dc);
}

OpenDialogEx::~OpenDialogEx()
{
    if (m_section)
        DeleteObject(m_section);
    if (g_current == this)
        g_current = nullptr;
}

void OpenDialogEx::SetFilter(const GString& filter)
{
    m_filter = filter;
    // The record points into m_filterCopy, so the pointer is set anew whenever the copy changes.
    // An empty filter becomes a null pointer.
    m_filterCopy = NulSeparatedFilter(filter);
    m_ofn.lpstrFilter = m_filterCopy.empty() ? nullptr : m_filterCopy.c_str();
}

bool OpenDialogEx::Execute(bool& browser)
{
    g_current = this;
    m_title = Text(OpenStringId) + "...";
    m_ofn.lpstrTitle = m_title.c_str();
    // Cleared before each run, or an earlier press would be reported again. After a press the
    // dialog closes as cancelled, so the result is false and browser is true.
    m_browserPressed = false;
    const bool chosen = GetOpenFileNameA(&m_ofn) != FALSE;
    RemovePendingMouseMessage();
    browser = m_browserPressed;
    return chosen;
}

GFileNameVector OpenDialogEx::GetFileNames() const
{
    GFileNameVector names;
    const char* p = m_file.data();
    const char* end = m_file.data() + m_file.size();
    const std::size_t first = strnlen(p, m_file.size());
    // Nothing was chosen, or the buffer holds no terminator; both give an empty list.
    if (first == 0 || first == m_file.size())
        return names;
    const char* next = p + first + 1;
    // One file is a full path followed by a second NUL. Several are the folder and then the bare
    // names: "C:\pics", "a.png", "b.png", each ended by a NUL, with an empty name closing the
    // list. Here first is 7, next starts at index 8, and the loop joins the folder to either name.
    if (next >= end || *next == '\0') {
        names.push_back(GFileName(p));
        return names;
    }
    GFileName folder(p);
    folder.AddSeparator();
    while (next < end && *next != '\0') {
        const std::size_t n = strnlen(next, static_cast<std::size_t>(end - next));
        // A name that runs to the end of the buffer without a NUL is cut short, so it is dropped.
        if (next + n == end)
            break;
        names.push_back(GFileName(folder + GString(next)));
        next += n + 1;
    }
    return names;
}

GFileName OpenDialogEx::GetFirstFolder() const
{
    const GFileNameVector names = GetFileNames();
    return names.empty() ? GFileName() : GFileName(names[0].GetPath());
}

void OpenDialogEx::InitDialog(HWND hook, LPARAM record)
{
    HWND preview = GetDlgItem(hook, PreviewId);
    RECT r = ControlRectIn(preview, hook);
    // 174 pixels hold the 170 of the picture and the offset of 2 that PaintPreview adds on either
    // side.
    MoveWindow(preview, r.left, r.top, PreviewAreaSize, PreviewAreaSize, TRUE);
    m_thumbnail.Clear();
    CheckDlgButton(hook, PreviewSwitchId, m_preview ? BST_CHECKED : BST_UNCHECKED);
    SetWindowLongPtrA(hook, GWLP_USERDATA, record);
    SetDlgItemTextA(hook, InfoGroupId, Text(InfoStringId).c_str());
    SetDlgItemTextA(hook, PreviewSwitchId, Text(SwitchStringId).c_str());
    SetDlgItemTextA(hook, BrowserButtonId, Text(BrowserStringId).c_str());
    // Comes after the captions are set, because the button's width is measured from its text.
    PlaceBrowserButton(hook);
}

void OpenDialogEx::PlaceBrowserButton(HWND hook) const
{
    // Under the Cancel button and 10 pixels wider to its left, or as wide as its text needs (with
    // a margin of 8 on either side), keeping the right edge in line with Cancel.
    HWND button = GetDlgItem(hook, BrowserButtonId);
    char text[256] = {};
    GetWindowTextA(button, text, sizeof text);
    HDC dc = GetDC(button);
    // A fresh DC has the system font selected; the button's own font must be in place for the
    // measured width to fit.
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(button, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    SelectObject(dc, previous);
    ReleaseDC(button, dc);
    const RECT cancel = ControlRectIn(GetDlgItem(GetParent(hook), IDCANCEL), hook);
    // With a Cancel button 75 wide and a text 90 wide, the choice is between 85 and 106, so the
    // button becomes 106 wide.
    const int width = std::max<int>(cancel.right - cancel.left + 10, size.cx + 16);
    MoveWindow(button, cancel.right - width, cancel.bottom + 8, width, cancel.bottom - cancel.top, TRUE);
}

void OpenDialogEx::ShowUnavailable(HWND hook)
{
    SetDlgItemTextA(hook, SizeLineId, Text(UnavailableStringId).c_str());
    SetDlgItemTextA(hook, DepthLineId, "");
    SetDlgItemTextA(hook, ResolutionLineId, "");
    m_thumbnail.Clear();
}

void OpenDialogEx::ApplyDisplayGamma()
{
    const std::uint8_t* tables = GetDisplayGammaTables();
    // The limits keep the loops inside the 170 x 170 buffer whatever size the thumbnail reports.
    const int width = std::min(m_thumbnail.previewWidth, PreviewSize);
    const int height = std::min(m_thumbnail.previewHeight, PreviewSize);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The tables follow each other as red, green and blue, 256 entries each: 0xFF102030
            // reads entries 16, 288 and 560 and keeps its top byte. The pixels are changed in
            // place, so this may run just once after each load.
            std::uint32_t& p = m_bits[y * PreviewSize + x];
            const std::uint32_t b = tables[512 + (p & 0xFF)];
            const std::uint32_t g = tables[256 + ((p >> 8) & 0xFF)];
            const std::uint32_t r = tables[(p >> 16) & 0xFF];
            p = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
}

void OpenDialogEx::UpdatePreview(HWND hook)
{
    GTmpWaitCursor waitCursor;
    HWND preview = GetDlgItem(hook, PreviewId);
    // The old picture disappears at once, before a load that may take a while.
    FillWhite(preview);
    const std::string path = DialogText(GetParent(hook), CDM_GETFILEPATH);
    LoaderSrv* service = GetCurrentLoaderSrv();
    std::uint64_t size = 0;
    // The tests run from left to right, so the loader is called only with a path that names a
    // file, a service and a pixel buffer.
    const bool read = !path.empty() && FileSize(path, size) && service && m_bits &&
                      service->LoadThumbnail(GFileName(path.c_str()), m_thumbnail, m_preview,
                                             GSize(PreviewSize, PreviewSize), m_bits);
    if (!read) {
        ShowUnavailable(hook);
        InvalidatePreview(hook, preview);
        return;
    }
    const GString sizeLine = Text(WidthStringId) + ": " + GString(m_thumbnail.width) + "  " + Text(HeightStringId) +
                             ": " + GString(m_thumbnail.height) + " " + Text(PixelsStringId);
    SetDlgItemTextA(hook, SizeLineId, sizeLine.c_str());
    SetDlgItemTextA(hook, DepthLineId, Text(DepthStringId(m_thumbnail.bitsPerPixel)).c_str());
    // A horizontal resolution of 0 stands for unknown; otherwise both values are shown, as in
    // "72.00, 72.00". The file size follows on the same line.
    std::string resolution = m_thumbnail.xResolution == 0
                                 ? std::string(Text(DpiStringId).c_str()) + " " + Text(UnknownStringId).c_str()
                                 : Fixed2(m_thumbnail.xResolution) + ", " + Fixed2(m_thumbnail.yResolution) + " " +
                                       Text(DpiStringId).c_str();
    resolution += ";  " + std::to_string(size) + " " + Text(BytesStringId).c_str();
    SetDlgItemTextA(hook, ResolutionLineId, resolution.c_str());
    // The lines above are filled with the switch off too. The thumbnail is cleared only now
    // because they read its fields.
    if (m_preview)
        ApplyDisplayGamma();
    else
        m_thumbnail.Clear();
    InvalidatePreview(hook, preview);
}

void OpenDialogEx::PaintPreview(HWND hook) const
{
    HWND preview = GetDlgItem(hook, PreviewId);
    RECT update{};
    RECT area = ControlRectIn(preview, hook);
    // The update region is still intact here, as Hook runs before the dialog's default painting.
    // Nothing is drawn when the preview lies outside it.
    if (!GetUpdateRect(hook, &update, FALSE) || !IntersectRect(&area, &area, &update))
        return;
    FillWhite(preview);
    const int width = std::min(m_thumbnail.previewWidth, PreviewSize);
    const int height = std::min(m_thumbnail.previewHeight, PreviewSize);
    if (width > 0 && height > 0 && m_section) {
        HDC dc = GetDC(preview);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, m_section);
        // Centres the picture: a width of 100 starts at column 37, the full 170 at column 2.
        BitBlt(dc, (PreviewSize - width) / 2 + 2, (PreviewSize - height) / 2 + 2, width, height, memory, 0, 0,
               SRCCOPY);
        // The section must leave the memory DC, because a bitmap can be selected into only one DC
        // at a time and can't be deleted while selected.
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(preview, dc);
    }
    // Keeps the preview control from painting itself over the picture just drawn.
    ValidateRect(preview, nullptr);
}

void OpenDialogEx::BrowserPressed(HWND hook)
{
    // The folder is read before WM_CLOSE is sent, while the dialog can still answer.
    m_browserFolder = GFileName(DialogText(GetParent(hook), CDM_GETFOLDERPATH).c_str());
    m_browserPressed = true;
    SendMessageA(GetParent(hook), WM_CLOSE, 0, 0);
}

UINT_PTR CALLBACK OpenDialogEx::Hook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam)
{
    OpenDialogEx* self = g_current;
    if (!self)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        self->InitDialog(hook, lParam);
        return TRUE;
    case WM_SIZE:
        self->PlaceBrowserButton(hook);
        return FALSE;
    case WM_PAINT:
        self->PaintPreview(hook);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == PreviewSwitchId) {
            self->m_preview = IsDlgButtonChecked(hook, PreviewSwitchId) == BST_CHECKED;
            // Switching on loads the current file again, because UpdatePreview kept no thumbnail
            // while the switch was off.
            if (self->m_preview)
                self->UpdatePreview(hook);
            return TRUE;
        }
        if (LOWORD(wParam) == BrowserButtonId && HIWORD(wParam) == BN_CLICKED) {
            self->BrowserPressed(hook);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        // Only the common header at the start of the structure is read, so the cast also serves
        // other notifications.
        const UINT code = reinterpret_cast<const OFNOTIFYA*>(lParam)->hdr.code;
        // The standard controls are laid out after WM_INITDIALOG: the button follows Cancel then.
        if (code == CDN_INITDONE)
            self->PlaceBrowserButton(hook);
        else if (code == CDN_SELCHANGE)
            self->UpdatePreview(hook);
        return FALSE;
    }
    default:
        return FALSE;
    }
}
