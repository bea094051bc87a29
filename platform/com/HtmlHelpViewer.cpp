#include "platform/com/HtmlHelp.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

std::mutex& MHtmlHelpViewer()
{
    static std::mutex m;
    return m;
}

lwplatform::test::HelpPageHook& HookHtmlHelpViewer()
{
    static auto* hook = new lwplatform::test::HelpPageHook;
    return *hook;
}

std::string& FolderOverride()
{
    static auto* folder = new std::string;
    return *folder;
}

constexpr const char* kViewerClass = "LwHelpViewer";
constexpr int kViewerWidth = 720;
constexpr int kViewerHeight = 540;
constexpr int kViewerMargin = 12;
// Beside the window help was asked from: the gap to it, and the least size the viewer shrinks to
// where the room beside that window is narrower than the viewer.
constexpr int kViewerGap = 8;
constexpr int kViewerLeastWidth = 240;
constexpr int kViewerLeastHeight = 200;
constexpr int kViewerLineStep = 20;
// A help page is a small file of the program's; anything larger is not shown.
constexpr long kViewerMaxPageBytes = 4 * 1024 * 1024;

// What the viewer window shows: one page of the help folder and the pages before it.
struct HelpViewerState {
    std::string page; // host path
    std::unique_ptr<QTextDocument> document;
    int scroll = 0;
    std::vector<std::string> history;
};

HWND g_helpViewer = nullptr;
// The window the page on show stands beside (null: none, or the desktop), and the one the next
// page is to stand beside.
HWND g_helpBeside = nullptr;
HWND g_nextBeside = nullptr;
// The window that was active when the page on show was asked for: closing the viewer gives it
// the front back (not to the viewer's owner, which may stand behind it).
HWND g_helpAskedFrom = nullptr;

// Whether the handle is still the viewer's window (a reset window system may have given the
// handle to another window).
bool IsViewerWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return false;
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return std::string(name) == kViewerClass;
}

HelpViewerState* StateOfHelpViewer(HWND window)
{
    return reinterpret_cast<HelpViewerState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

bool IsRegularFileHelpViewer(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The page's bytes, at most kViewerMaxPageBytes; nullopt when it cannot be read.
std::optional<QByteArray> ReadPageHelpViewer(const std::string& path)
{
    if (!IsRegularFileHelpViewer(path))
        return std::nullopt;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    QByteArray bytes;
    char buffer[16384];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (bytes.size() + static_cast<long>(n) > kViewerMaxPageBytes) {
            std::fclose(file);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    std::fclose(file);
    return bytes;
}

SIZE ClientSizeHelpViewer(HWND window)
{
    RECT r{};
    GetClientRect(window, &r);
    return SIZE{std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top)};
}

int MaxScrollHelpViewer(HWND window, const HelpViewerState& state)
{
    if (!state.document)
        return 0;
    const int height = static_cast<int>(state.document->size().height() + 0.5);
    return std::max(0, height - static_cast<int>(ClientSizeHelpViewer(window).cy));
}

void ScrollHelpViewer(HWND window, HelpViewerState& state, int to)
{
    const int scroll = std::clamp(to, 0, MaxScrollHelpViewer(window, state));
    if (scroll != state.scroll) {
        state.scroll = scroll;
        InvalidateRect(window, nullptr, FALSE);
    }
}

// The top of the anchor's block in the document, or nullopt when the page has no such anchor.
std::optional<int> AnchorTopHelpViewer(const QTextDocument& document, const QString& name)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name))
                return static_cast<int>(document.documentLayout()->blockBoundingRect(block).top());
    return std::nullopt;
}

// Shows the page (host path) with the fragment; false when it cannot be read.
bool ShowPageHelpViewer(HWND window, HelpViewerState& state, const std::string& page, const std::string& fragment)
{
    const std::optional<QByteArray> bytes = ReadPageHelpViewer(page);
    if (!bytes)
        return false;
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(kViewerMargin);
    document->setBaseUrl(QUrl::fromLocalFile(QString::fromStdString(page)));
    document->setHtml(QString::fromUtf8(*bytes));
    document->setTextWidth(std::max<LONG>(1, ClientSizeHelpViewer(window).cx));
    state.document = std::move(document);
    state.page = page;
    state.scroll = 0;
    if (!fragment.empty())
        if (const std::optional<int> top = AnchorTopHelpViewer(*state.document, QString::fromStdString(fragment)))
            state.scroll = std::clamp(*top, 0, MaxScrollHelpViewer(window, state));
    QString title = state.document->metaInformation(QTextDocument::DocumentTitle).trimmed();
    if (title.isEmpty())
        title = QString::fromStdString(page.substr(page.find_last_of('/') + 1));
    SetWindowTextA(window, title.toUtf8().constData());
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

// The help page a link of the shown page leads to (host path and fragment), when it is a page of
// the help folder: a relative link resolved against the shown page's folder that stays inside the
// help folder and names a file. Web and mail addresses go to the desktop; anything else is ignored.
bool FollowLinkHelpViewer(HWND window, HelpViewerState& state, const QString& href)
{
    const QUrl link(href);
    if (link.scheme() == "http" || link.scheme() == "https" || link.scheme() == "mailto")
        return QDesktopServices::openUrl(link);
    if (!link.scheme().isEmpty() || !link.host().isEmpty())
        return false;
    const std::string fragment = link.fragment().toStdString();
    if (link.path().isEmpty()) {
        const std::optional<int> top = AnchorTopHelpViewer(*state.document, QString::fromStdString(fragment));
        if (top)
            ScrollHelpViewer(window, state, *top);
        return top.has_value();
    }
    const QString base = QString::fromStdString(state.page.substr(0, state.page.find_last_of('/') + 1));
    const QString target = QUrl::fromLocalFile(base).resolved(QUrl(link.path())).toLocalFile();
    const std::string root = lwplatform::HelpFolderHost();
    char resolvedRoot[PATH_MAX];
    char resolvedTarget[PATH_MAX];
    if (root.empty() || !realpath(root.c_str(), resolvedRoot) || !realpath(target.toUtf8().constData(), resolvedTarget))
        return false;
    const std::string inside = std::string(resolvedRoot) + "/";
    if (std::string(resolvedTarget).compare(0, inside.size(), inside) != 0)
        return false;
    const std::string previous = state.page;
    if (!ShowPageHelpViewer(window, state, resolvedTarget, fragment))
        return false;
    state.history.push_back(previous);
    return true;
}

std::optional<QString> AnchorAtHelpViewer(HWND window, const HelpViewerState& state, int x, int y)
{
    (void)window;
    if (!state.document)
        return std::nullopt;
    const QString href = state.document->documentLayout()->anchorAt(QPointF(x, y + state.scroll));
    if (href.isEmpty())
        return std::nullopt;
    return href;
}

void PaintHelpViewer(HWND window, HelpViewerState& state)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    const SIZE size = ClientSizeHelpViewer(window);
    if (dc && size.cx > 0 && size.cy > 0) {
        QImage image(size.cx, size.cy, QImage::Format_ARGB32);
        image.fill(Qt::white);
        if (state.document) {
            QPainter painter(&image);
            painter.translate(0, -state.scroll);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, state.scroll, size.cx, size.cy);
            context.palette.setColor(QPalette::Text, Qt::black);
            state.document->documentLayout()->draw(&painter, context);
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = size.cx;
        info.bmiHeader.biHeight = -size.cy; // top-down, as the image's rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(size.cx), static_cast<DWORD>(size.cy), 0, 0, 0,
                          static_cast<UINT>(size.cy), image.constBits(), &info, DIB_RGB_COLORS);
    }
    EndPaint(window, &ps);
}

LRESULT CALLBACK HelpViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HelpViewerState* state = StateOfHelpViewer(window);
    switch (message) {
    case WM_PAINT:
        if (!state)
            break;
        PaintHelpViewer(window, *state);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        if (state && state->document) {
            state->document->setTextWidth(std::max<LONG>(1, ClientSizeHelpViewer(window).cx));
            state->scroll = std::clamp(state->scroll, 0, MaxScrollHelpViewer(window, *state));
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (state)
            ScrollHelpViewer(window, *state, state->scroll - GET_WHEEL_DELTA_WPARAM(wParam) * 3 * kViewerLineStep / 120);
        return 0;
    case WM_KEYDOWN:
        if (!state)
            break;
        switch (wParam) {
        case VK_UP: ScrollHelpViewer(window, *state, state->scroll - kViewerLineStep); return 0;
        case VK_DOWN: ScrollHelpViewer(window, *state, state->scroll + kViewerLineStep); return 0;
        case VK_PRIOR: ScrollHelpViewer(window, *state, state->scroll - ClientSizeHelpViewer(window).cy); return 0;
        case VK_NEXT: ScrollHelpViewer(window, *state, state->scroll + ClientSizeHelpViewer(window).cy); return 0;
        case VK_HOME: ScrollHelpViewer(window, *state, 0); return 0;
        case VK_END: ScrollHelpViewer(window, *state, MaxScrollHelpViewer(window, *state)); return 0;
        case VK_BACK:
            // Back to the page shown before.
            while (!state->history.empty()) {
                const std::string previous = state->history.back();
                state->history.pop_back();
                if (ShowPageHelpViewer(window, *state, previous, std::string()))
                    break;
            }
            return 0;
        default: break;
        }
        break;
    case WM_LBUTTONUP:
        if (state)
            if (const std::optional<QString> href = AnchorAtHelpViewer(window, *state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
                FollowLinkHelpViewer(window, *state, *href);
        return 0;
    case WM_SETCURSOR:
        if (state && LOWORD(lParam) == HTCLIENT) {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(window, &p);
            if (AnchorAtHelpViewer(window, *state, p.x, p.y)) {
                SetCursor(LoadCursorA(nullptr, IDC_HAND));
                return TRUE;
            }
        }
        break;
    case WM_CLOSE: {
        // The window help was asked from comes to the front first, so that the viewer, no longer
        // active when it goes, hands the front to no other window.
        const HWND askedFrom = g_helpAskedFrom;
        g_helpAskedFrom = nullptr;
        if (askedFrom && askedFrom != window && IsWindow(askedFrom) && IsWindowVisible(askedFrom) &&
            IsWindowEnabled(askedFrom))
            SetForegroundWindow(askedFrom);
        DestroyWindow(window);
        return 0;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete state;
        if (g_helpViewer == window)
            g_helpViewer = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The viewer window, made (hidden) when there is none; null when it cannot be made.
HWND ViewerWindowOf(HWND owner)
{
    if (IsViewerWindow(g_helpViewer))
        return g_helpViewer;
    g_helpViewer = nullptr;
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, kViewerClass, &existing)) {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = HelpViewerProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kViewerClass;
        if (!RegisterClassA(&wc))
            return nullptr;
    }
    HWND window = CreateWindowExA(0, kViewerClass, "", WS_OVERLAPPEDWINDOW, 0, 0, kViewerWidth, kViewerHeight, owner,
                                  nullptr, nullptr, nullptr);
    if (!window)
        return nullptr;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new HelpViewerState));
    g_helpViewer = window;
    return window;
}

} // namespace

namespace lwplatform {

RECT HelpViewerPlace(const RECT* caller, const RECT& screen)
{
    const int screenWidth = std::max<int>(1, screen.right - screen.left);
    const int screenHeight = std::max<int>(1, screen.bottom - screen.top);
    const int width = std::min(kViewerWidth, screenWidth);
    const int height = std::min(kViewerHeight, screenHeight);
    const auto within = [](int from, int size, int low, int high) {
        return std::clamp(from, low, std::max(low, high - size));
    };
    const auto centredOver = [&](const RECT& over) {
        const int left = within((over.left + over.right - width) / 2, width, screen.left, screen.right);
        const int top = within((over.top + over.bottom - height) / 2, height, screen.top, screen.bottom);
        return RECT{left, top, left + width, top + height};
    };
    if (!caller)
        return centredOver(screen);
    const RECT& c = *caller;
    // The room on each side of the caller, in the order the sides are tried.
    enum Side { Right, Left, Below, Above };
    const int room[] = {
        static_cast<int>(screen.right - (c.right + kViewerGap)),
        static_cast<int>((c.left - kViewerGap) - screen.left),
        static_cast<int>(screen.bottom - (c.bottom + kViewerGap)),
        static_cast<int>((c.top - kViewerGap) - screen.top),
    };
    const auto placedAt = [&](int side) {
        if (side == Right || side == Left) {
            const int w = std::min(width, room[side]);
            const int left =
                side == Right ? static_cast<int>(c.right) + kViewerGap : static_cast<int>(c.left) - kViewerGap - w;
            const int top = within(c.top, height, screen.top, screen.bottom);
            return RECT{left, top, left + w, top + height};
        }
        const int h = std::min(height, room[side]);
        const int top =
            side == Below ? static_cast<int>(c.bottom) + kViewerGap : static_cast<int>(c.top) - kViewerGap - h;
        const int left = within(c.left, width, screen.left, screen.right);
        return RECT{left, top, left + width, top + h};
    };
    // A side with room for the whole viewer; else the side left or right with the most room for a
    // narrower one (a page reads better narrow than low); else above or below; else (a caller
    // that fills the screen) over the caller's middle.
    for (int side : {Right, Left, Below, Above})
        if (room[side] >= ((side == Right || side == Left) ? width : height))
            return placedAt(side);
    const int across = room[Right] >= room[Left] ? Right : Left;
    if (room[across] >= kViewerLeastWidth)
        return placedAt(across);
    const int along = room[Below] >= room[Above] ? Below : Above;
    if (room[along] >= kViewerLeastHeight)
        return placedAt(along);
    return centredOver(c);
}

std::string HelpFolderHost()
{
    {
        std::lock_guard<std::mutex> guard(MHtmlHelpViewer());
        if (!FolderOverride().empty())
            return FolderOverride();
    }
    const std::string program = ProgramFolderHost();
    return program.empty() ? std::string() : program + "/help";
}

bool OpenHelpPage(const HelpPageRequest& asked)
{
    HelpPageRequest request = asked;
    HWND caller = request.owner == GetDesktopWindow() ? nullptr : request.owner;
    if (caller && !IsWindow(caller))
        caller = nullptr;
    const HWND nextBeside = g_nextBeside;
    g_nextBeside = nullptr;
    request.beside = nextBeside && IsWindow(nextBeside) ? nextBeside : caller;
    test::HelpPageHook hook;
    {
        std::lock_guard<std::mutex> guard(MHtmlHelpViewer());
        hook = HookHtmlHelpViewer();
    }
    if (hook)
        return hook(request);
    if (request.hostPage.empty() || !EnsureGuiApplication())
        return false;
    const bool fresh = !IsViewerWindow(g_helpViewer);
    const HWND active = GetActiveWindow();
    if (active && active != g_helpViewer)
        g_helpAskedFrom = active;
    // Owned by the window at the top of the caller's owners (the main window), so that it stays
    // above it and outlives the dialogs help is asked from.
    HWND viewer = ViewerWindowOf(caller ? GetAncestor(caller, GA_ROOTOWNER) : nullptr);
    HelpViewerState* state = viewer ? StateOfHelpViewer(viewer) : nullptr;
    if (!state)
        return false;
    // Beside the window it was asked from, when it is new or asked from another window; where the
    // user put it while the same window asks again. A new window is placed before the page is
    // laid out, one that moves after the page could be shown.
    const HWND beside = request.beside;
    const bool place = fresh || beside != g_helpBeside;
    const auto placeBeside = [&] {
        const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        RECT besideRect{};
        const bool known = beside && GetWindowRect(beside, &besideRect);
        const RECT at = HelpViewerPlace(known ? &besideRect : nullptr, screen);
        SetWindowPos(viewer, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    if (fresh)
        placeBeside();
    const std::string previous = state->page;
    if (!ShowPageHelpViewer(viewer, *state, request.hostPage, request.fragment)) {
        if (fresh)
            DestroyWindow(viewer);
        return false;
    }
    if (!previous.empty())
        state->history.push_back(previous);
    if (place && !fresh) {
        placeBeside();
        // The page was laid out for the old width: its anchor is sought again.
        const QString anchor = QString::fromStdString(request.fragment);
        if (!anchor.isEmpty())
            if (const std::optional<int> top = AnchorTopHelpViewer(*state->document, anchor))
                ScrollHelpViewer(viewer, *state, *top);
    }
    g_helpBeside = beside;
    // A modal dialog the help was asked from disabled the windows that were there before it,
    // this one among them: the page is there to be read and its links followed.
    EnableWindow(viewer, TRUE);
    ShowWindow(viewer, SW_SHOWNORMAL);
    SetForegroundWindow(viewer);
    return true;
}

void SetHelpViewerBeside(HWND window)
{
    g_nextBeside = window;
}

HWND HelpViewerWindow()
{
    return IsViewerWindow(g_helpViewer) ? g_helpViewer : nullptr;
}

void CloseHelpViewer()
{
    if (HWND viewer = HelpViewerWindow())
        DestroyWindow(viewer);
    g_helpViewer = nullptr;
}

namespace test {

HelpPageHook SetHelpPageHook(HelpPageHook hook)
{
    std::lock_guard<std::mutex> guard(MHtmlHelpViewer());
    HelpPageHook previous = std::move(HookHtmlHelpViewer());
    HookHtmlHelpViewer() = std::move(hook);
    return previous;
}

void SetHelpFolderHost(const std::string& hostFolder)
{
    std::lock_guard<std::mutex> guard(MHtmlHelpViewer());
    FolderOverride() = hostFolder;
}

} // namespace test

} // namespace lwplatform
