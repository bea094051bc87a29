// The screen back end on Qt: one frameless QWindow with a backing store per visible top-level
// window of the window system.
#include "platform/win32/WinScreen.h"

#include "platform/win32/WinCaptureInternal.h"
#include "platform/win32/WinDragDrop.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdiInternal.h"
#include "platform/win32/WinIconInternal.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinWindowHost.h"
#include "platform/win32/WinWindowInternal.h"

#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QBitmap>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

using lwplatform::MouseButton;

POINT TopLeftOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{r.left, r.top};
}

MouseButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::None;
    }
}

// The virtual key of a key of the numeric keypad, 0 for none. With Num Lock on the display reports
// the digits and the decimal point; with it off the same keys come as the cursor keys they carry
// (7 Home, 8 Up, 9 Page Up, 4 Left, 5 Clear, 6 Right, 1 End, 2 Down, 3 Page Down, 0 Insert,
// the point Delete), which keep those keys' virtual keys. The operators and Enter do not depend on
// Num Lock.
int KeypadVirtualKeyOf(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return VK_NUMPAD0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Slash: return VK_DIVIDE;
    // A keypad whose layout writes a decimal comma reports the comma.
    case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Enter: case Qt::Key_Return: return VK_RETURN;
    default: return 0;
    }
}

// The virtual key of a Qt key, 0 for keys that only type text.
int VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        if (const int vk = KeypadVirtualKeyOf(key))
            return vk;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_Clear: return VK_CLEAR;
    default: return 0;
    }
}

Qt::CursorShape ShapeOf(HCURSOR cursor)
{
    switch (static_cast<UINT>(reinterpret_cast<ULONG_PTR>(cursor))) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32516: return Qt::UpArrowCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    case 32650: return Qt::BusyCursor;
    case 32651: return Qt::WhatsThisCursor;
    case 32700: return Qt::SplitHCursor;
    default: return Qt::ArrowCursor;
    }
}

// Where SetCursorPos last put the real pointer, until the display reports that move.
std::optional<POINT> g_placedCursor;

// True while the display gives its keyboard to another program (or the desktop): the program's own
// activations do not take it back then; the user's switch back to the program does.
bool g_displayAway = false;

// The tests' answer to which window has the display's keyboard (SetDisplayFocusAnswer).
std::function<HWND()> g_displayFocusAnswer;

// Whether one of the program's windows has the display's keyboard now, as the server says; false
// when that cannot be asked (no X display).
bool DisplayFocusOnProgram();

// True (once) for the display's report of the move that SetCursorPos made: the window system has
// delivered it already. Any other move ends the wait.
bool SkipPlacedMove(POINT p)
{
    if (!g_placedCursor)
        return false;
    const bool placed = g_placedCursor->x == p.x && g_placedCursor->y == p.y;
    g_placedCursor.reset();
    return placed;
}

// While the program is busy (RefuseDisplayPresses), the display's presses are refused; the buttons
// and keys (by scan code, else by key) whose presses were refused lose their releases and repeats too.
bool g_refusePresses = false;
Qt::MouseButtons g_refusedButtons;
std::set<int> g_refusedKeys;

int RefusedKeyOf(const QKeyEvent* e)
{
    return e->nativeScanCode() != 0 ? static_cast<int>(e->nativeScanCode()) : -e->key();
}

bool PlatformIsDisplay()
{
    const QString name = QGuiApplication::platformName();
    return !name.isEmpty() && name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

// One top-level window of the window system on the display.
class ScreenWindow final : public QWindow {
public:
    explicit ScreenWindow(HWND window) : m_window(window), m_store(this) {}

    HWND Window() const { return m_window; }

    void SetRect(const RECT& rect)
    {
        const QRect wanted(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        if (geometry() == wanted)
            return;
        m_syncing = true;
        setGeometry(wanted);
        m_syncing = false;
        m_store.resize(wanted.size());
    }

    // Copies part of the window's image as presented (opaque, or with its layered attributes;
    // window coordinates) to the display.
    void Paint(const QRect& dirty)
    {
        if (!isExposed())
            return;
        const QImage* image = lwplatform::TopLevelImage(m_window);
        if (!image || image->isNull())
            return;
        if (m_store.size() != image->size())
            m_store.resize(image->size());
        const QRect area = dirty.intersected(QRect(QPoint(0, 0), image->size()));
        if (area.isEmpty())
            return;
        const bool layeredOrShaped = ApplyLayering();
        const QRegion region(area);
        m_store.beginPaint(region);
        if (QPaintDevice* device = m_store.paintDevice()) {
            // The store's own image takes the pixels straight from the window's image where it
            // can; otherwise they are drawn from the presented image.
            auto* target = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
            if (!target || !lwplatform::PresentTopLevelOpaque(m_window, area, *target)) {
                const RECT part{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
                QImage shown = lwplatform::PresentedTopLevelImage(m_window, &part);
                if (layeredOrShaped)
                    MakeOpaque(shown);
                QPainter painter(device);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(area.topLeft(), shown);
            }
        }
        m_store.endPaint();
        m_store.flush(region);
    }

    void PaintAll()
    {
        Paint(QRect(QPoint(0, 0), size()));
    }

    // The window's shape and opacity on the display: its window region and a layered window's
    // colour key cut the window's shape (what lies outside shows what is below and passes clicks
    // on), a layered window's alpha becomes its opacity. True when the window is shaped or layered
    // with attributes (its pixels are then drawn opaque: the shape and the opacity do the rest,
    // whatever the surface).
    bool ApplyLayering()
    {
        QRegion shape;
        const bool regioned = lwplatform::TopLevelRegion(m_window, shape);
        bool keyed = false;
        const bool layered = ApplyAttributes(shape, keyed);
        if (regioned || keyed) {
            setMask(shape);
            m_masked = true;
        } else if (m_masked) {
            setMask(QRegion());
            m_masked = false;
        }
        return regioned || layered;
    }

    // A layered window's attributes: the opacity, and the colour key's cut-out (`keyed`), which
    // replaces `shape`: the presented image it is made from is already cut to the window region.
    bool ApplyAttributes(QRegion& shape, bool& keyed)
    {
        const bool layeredStyle = (GetWindowLongA(m_window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        if (!layeredStyle && !m_layered)
            return false;
        COLORREF key = 0;
        BYTE alpha = 255;
        DWORD flags = 0;
        const DWORD error = GetLastError();
        const bool attributes = GetLayeredWindowAttributes(m_window, &key, &alpha, &flags);
        SetLastError(error);
        if (!attributes) {
            if (m_layered)
                setOpacity(1.0);
            m_layered = false;
            return false;
        }
        m_layered = true;
        setOpacity((flags & LWA_ALPHA) ? alpha / 255.0 : 1.0);
        if (!(flags & LWA_COLORKEY))
            return true;
        const QImage all = lwplatform::PresentedTopLevelImage(m_window);
        QImage cut(all.size(), QImage::Format_ARGB32);
        for (int y = 0; y < all.height(); ++y) {
            const auto* in = reinterpret_cast<const quint32*>(all.constScanLine(y));
            auto* out = reinterpret_cast<quint32*>(cut.scanLine(y));
            for (int x = 0; x < all.width(); ++x)
                out[x] = (in[x] >> 24) ? 0xFF000000u : 0u;
        }
        shape = QRegion(QBitmap::fromImage(cut.createAlphaMask()));
        keyed = true;
        return true;
    }

    static void MakeOpaque(QImage& image)
    {
        const int width = image.width();
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] |= 0xFF000000u;
        }
    }

protected:
    bool event(QEvent* e) override
    {
        if (!IsWindow(m_window)) {
            // Its window is gone and this one is about to be deleted: input and geometry changes
            // have nowhere to go.
            switch (e->type()) {
            case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::Wheel:
            case QEvent::Move: case QEvent::Resize: case QEvent::Close: case QEvent::WindowActivate:
                e->accept();
                return true;
            default:
                return QWindow::event(e);
            }
        }
        switch (e->type()) {
        case QEvent::UpdateRequest:
            PaintAll();
            return true;
        case QEvent::WindowActivate:
            // The display gave this window the keyboard (a click, a window manager, the program's
            // own request). A report the display has overtaken already (the program asked for
            // another of its windows meanwhile) is left: the report of the newer state follows.
            if (DisplayFocusKnownElsewhere())
                return QWindow::event(e);
            g_displayAway = false;
            lwplatform::detail::ActivateForDisplay(m_window);
            return QWindow::event(e);
        case QEvent::WindowDeactivate:
            DisplayDeactivated();
            return QWindow::event(e);
        case QEvent::Close:
            // The window system decides: the close box of the frame it draws, or Alt+F4.
            PostMessageA(m_window, WM_SYSCOMMAND, SC_CLOSE, 0);
            e->ignore();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (g_refusePresses) {
                // A drop now would act while the program is busy: the drag is refused, and what
                // it had entered is left.
                if (e->type() == QEvent::Drop)
                    lwplatform::ExternalDragLeave();
                e->ignore();
                return true;
            }
            Drag(static_cast<QDropEvent*>(e));
            return true;
        case QEvent::DragLeave:
            lwplatform::ExternalDragLeave();
            e->accept();
            return true;
        default:
            return QWindow::event(e);
        }
    }

    void exposeEvent(QExposeEvent*) override
    {
        if (isExposed())
            PaintAll();
    }

    void resizeEvent(QResizeEvent*) override
    {
        m_store.resize(size());
        if (m_syncing)
            return;
        // The display's window manager sized the window: the window system follows.
        RECT r{};
        GetWindowRect(m_window, &r);
        if (r.right - r.left != width() || r.bottom - r.top != height())
            SetWindowPos(m_window, nullptr, 0, 0, width(), height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void moveEvent(QMoveEvent*) override
    {
        if (m_syncing)
            return;
        RECT r{};
        GetWindowRect(m_window, &r);
        if (r.left != x() || r.top != y())
            SetWindowPos(m_window, nullptr, x(), y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void mousePressEvent(QMouseEvent* e) override { Mouse(e, lwplatform::MouseAction::Down); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, lwplatform::MouseAction::Up); }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, lwplatform::MouseAction::Move); }
    // The window system recognises double clicks itself from the presses.
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }

    void wheelEvent(QWheelEvent* e) override
    {
        if (g_refusePresses) {
            e->accept();
            return;
        }
        const POINT p = ScreenPoint(e->position());
        const int delta = e->angleDelta().y();
        if (delta != 0)
            lwplatform::InjectMouseWheel(delta, p.x, p.y);
        e->accept();
    }

    void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }

private:
    // Input is placed by the window's own rectangle, wherever the display put the Qt window.
    POINT ScreenPoint(const QPointF& local) const
    {
        const POINT origin = TopLeftOf(m_window);
        const QPoint p = local.toPoint();
        return POINT{origin.x + p.x(), origin.y + p.y()};
    }

    void Mouse(QMouseEvent* e, lwplatform::MouseAction action)
    {
        lwplatform::MouseInput input;
        input.action = action;
        input.point = ScreenPoint(e->position());
        input.eventTime = static_cast<DWORD>(e->timestamp());
        if (action == lwplatform::MouseAction::Down && g_refusePresses) {
            g_refusedButtons |= e->button();
            e->accept();
            return;
        }
        if (action == lwplatform::MouseAction::Up && (g_refusedButtons & e->button())) {
            g_refusedButtons &= ~Qt::MouseButtons(e->button());
            e->accept();
            return;
        }
        if (action != lwplatform::MouseAction::Move) {
            input.button = ButtonOf(e->button());
            if (input.button == MouseButton::None) {
                e->accept();
                return;
            }
        }
        if (action == lwplatform::MouseAction::Move && SkipPlacedMove(input.point)) {
            e->accept();
            return;
        }
        lwplatform::InjectMouse(input);
        // A pointer confined by ClipCursor is moved back inside on the display.
        const POINT now = lwplatform::CursorPosition();
        if (action == lwplatform::MouseAction::Move && (now.x != input.point.x || now.y != input.point.y)) {
            g_placedCursor = now;
            QCursor::setPos(screen(), QPoint(now.x, now.y));
        }
        e->accept();
    }

    // True when the display is known to give its keyboard to another window than this one now
    // (asked of the server, not read from its events, which may lag behind).
    bool DisplayFocusKnownElsewhere() const
    {
        if (g_displayFocusAnswer)
            return g_displayFocusAnswer() != m_window;
        if (!lwplatform::x11::Available())
            return false;
        const unsigned long focus = lwplatform::x11::KeyboardFocusWindow();
        return focus != 0 && focus != 1 && focus != static_cast<unsigned long>(winId());
    }

    // The display took the activation from this window. When it went to no window of ours (another
    // program's window was clicked, the desktop), the program loses its activation as on Windows
    // (DeactivateForDisplay). Activation moving between two of our windows is left to
    // WindowActivate. The toolkit also reports that no window has the keyboard when the display
    // takes it from one window and has not yet said which one got it; the server is asked then,
    // and when one of our windows has the keyboard nothing is undone.
    void DisplayDeactivated()
    {
        QWindow* now = QGuiApplication::focusWindow();
        if (!g_displayFocusAnswer && now && dynamic_cast<ScreenWindow*>(now))
            return;
        if (DisplayFocusOnProgram())
            return;
        g_displayAway = true;
        lwplatform::detail::DeactivateForDisplay();
    }

    // A drag from another program over this window: handed to the drop target of the window
    // system's window under the point. Qt's drop actions use the same bits as DROPEFFECT_.
    void Drag(QDropEvent* e)
    {
        const POINT p = ScreenPoint(e->position());
        DWORD keys = MK_LBUTTON;
        if (e->modifiers() & Qt::ShiftModifier)
            keys |= MK_SHIFT;
        if (e->modifiers() & Qt::ControlModifier)
            keys |= MK_CONTROL;
        const DWORD allowed = static_cast<DWORD>(e->possibleActions().toInt()) &
                              (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
        DWORD effect = DROPEFFECT_NONE;
        if (e->type() == QEvent::DragEnter)
            effect = lwplatform::ExternalDragEnter(e->mimeData(), p, keys, allowed);
        else if (e->type() == QEvent::DragMove)
            effect = lwplatform::ExternalDragOver(p, keys, allowed);
        else
            effect = lwplatform::ExternalDrop(e->mimeData(), p, keys, allowed);
        const Qt::DropAction action = (effect & DROPEFFECT_MOVE)   ? Qt::MoveAction
                                      : (effect & DROPEFFECT_COPY) ? Qt::CopyAction
                                      : (effect & DROPEFFECT_LINK) ? Qt::LinkAction
                                                                   : Qt::IgnoreAction;
        if (action == Qt::IgnoreAction) {
            e->ignore();
            return;
        }
        e->setDropAction(action);
        e->accept();
    }

    void Key(QKeyEvent* e, bool down)
    {
        e->accept();
        if (!down && e->isAutoRepeat())
            return;
        const int refused = RefusedKeyOf(e);
        if (down && g_refusedKeys.count(refused))
            return; // a refused key's repeat
        if (down && g_refusePresses) {
            // The repeat of a key pressed before the program was busy is dropped; its release
            // still comes.
            if (!e->isAutoRepeat())
                g_refusedKeys.insert(refused);
            return;
        }
        if (!down && g_refusedKeys.erase(refused))
            return;
        // A key from the display shows that the program has the display's keyboard: a program
        // that took itself for inactive is active again first (its active window and focus back).
        if (down && !GetActiveWindow()) {
            g_displayAway = false;
            lwplatform::detail::ActivateForDisplay(m_window);
        }
        const int vk = VirtualKeyOf(e->key(), e->modifiers());
        if (vk) {
            lwplatform::InjectKey(vk, down);
            return;
        }
        // A character without a key of its own on the US layout: typed as text.
        if (down && !e->text().isEmpty() && e->text().at(0).isPrint())
            lwplatform::InjectText(e->text().toUtf8().constData());
    }

    HWND m_window;
    QBackingStore m_store;
    bool m_syncing = false;
    bool m_layered = false;
    bool m_masked = false;
};

class ScreenHost final : public lwplatform::WindowHost {
public:
    ~ScreenHost() override = default;

    void TopLevelShown(HWND window, const RECT& rect) override
    {
        ScreenWindow* w = Ensure(window);
        if (!w)
            return;
        w->SetRect(rect);
        w->setCursor(m_cursor);
        w->ApplyLayering();
        w->show();
        w->PaintAll(); // no-op until the display exposes it; the expose event paints then
        // The display maps a new window on top of all others: the windows the window system
        // keeps above it (those it owns, topmost ones) go back above it.
        RestackAbove(window);
        // A window activated while it was hidden (a main window given the focus before it is
        // shown) asked for the display's keyboard when it had nothing on the display to take it:
        // it takes it now. Else the keys would stay with the window that had them (a start-up
        // window), and when that one goes the display would take the program for left.
        if (GetActiveWindow() == window)
            TopLevelActivated(window);
    }

    void TopLevelHidden(HWND window) override
    {
        if (ScreenWindow* w = Find(window))
            w->hide();
    }

    void TopLevelMoved(HWND window, const RECT& rect) override
    {
        if (ScreenWindow* w = Find(window)) {
            w->SetRect(rect);
            w->PaintAll();
        }
    }

    void TopLevelRepainted(HWND window, const RECT& dirty) override
    {
        if (ScreenWindow* w = Find(window))
            w->Paint(QRect(dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top));
    }

    void TopLevelDestroyed(HWND window) override
    {
        auto it = m_windows.find(window);
        if (it == m_windows.end())
            return;
        // The call may come from inside one of the Qt window's own event handlers (a window
        // procedure destroying its window): the Qt window goes once control is back in the loop.
        it->second->hide();
        it->second.release()->deleteLater();
        m_windows.erase(it);
    }

    void TopLevelRaised(HWND window) override
    {
        if (ScreenWindow* w = Find(window))
            w->raise();
        // Raising a window lifts the windows it owns with it (a message box stays above the
        // window it belongs to): the display's stacking follows the window system's order.
        RestackAbove(window);
    }

    void TopLevelActivated(HWND window) override
    {
        // While the user works in another program the program does not take the keyboard.
        if (!PlatformIsDisplay() || g_displayAway)
            return;
        ScreenWindow* w = Find(window);
        if (!w || !w->isVisible() || w->type() == Qt::ToolTip || (w->flags() & Qt::WindowDoesNotAcceptFocus))
            return;
        if (lwplatform::x11::Available() && !lwplatform::x11::WindowManagerRunning()) {
            // No window manager decides: the program gives the keyboard to its window itself, at
            // once (the window is mapped: the request follows its showing on the same connection).
            const unsigned long id = static_cast<unsigned long>(w->winId());
            if (lwplatform::x11::KeyboardFocusWindow() == id || lwplatform::x11::SetInputFocus(id))
                return;
        }
        if (QGuiApplication::focusWindow() != w)
            w->requestActivate();
    }

    void TopLevelTextChanged(HWND window) override
    {
        if (ScreenWindow* w = Find(window))
            w->setTitle(TitleOf(window));
    }

    void TopLevelLayeringChanged(HWND window) override
    {
        if (ScreenWindow* w = Find(window)) {
            w->ApplyLayering();
            w->PaintAll();
        }
    }

    bool BeginMoveSize(HWND window, int hitTest, POINT screenPoint) override
    {
        ScreenWindow* w = Find(window);
        if (!w || !PlatformIsDisplay())
            return false;
        bool started = false;
        if (hitTest == HTCAPTION) {
            started = w->startSystemMove();
        } else {
            Qt::Edges edges;
            if (hitTest == HTLEFT || hitTest == HTTOPLEFT || hitTest == HTBOTTOMLEFT)
                edges |= Qt::LeftEdge;
            if (hitTest == HTRIGHT || hitTest == HTTOPRIGHT || hitTest == HTBOTTOMRIGHT)
                edges |= Qt::RightEdge;
            if (hitTest == HTTOP || hitTest == HTTOPLEFT || hitTest == HTTOPRIGHT)
                edges |= Qt::TopEdge;
            if (hitTest == HTBOTTOM || hitTest == HTBOTTOMLEFT || hitTest == HTBOTTOMRIGHT)
                edges |= Qt::BottomEdge;
            started = edges && w->startSystemResize(edges);
        }
        if (started) {
            // The window manager keeps the button from here on; the window system sees it go up.
            lwplatform::InjectMouseButton(MouseButton::Left, false, screenPoint.x, screenPoint.y);
        }
        return started;
    }

    int SystemMetric(int index) override
    {
        if (!PlatformIsDisplay())
            return WindowHost::SystemMetric(index);
        QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary)
            return WindowHost::SystemMetric(index);
        const QRect geometry = primary->geometry();
        const QRect available = primary->availableGeometry();
        const QRect virtualGeometry = primary->virtualGeometry();
        switch (index) {
        case SM_CXSCREEN: return geometry.width();
        case SM_CYSCREEN: return geometry.height();
        case SM_CXFULLSCREEN: return available.width();
        case SM_CYFULLSCREEN: return available.height();
        case SM_XVIRTUALSCREEN: return virtualGeometry.x();
        case SM_YVIRTUALSCREEN: return virtualGeometry.y();
        case SM_CXVIRTUALSCREEN: return virtualGeometry.width();
        case SM_CYVIRTUALSCREEN: return virtualGeometry.height();
        case SM_CMONITORS: return static_cast<int>(QGuiApplication::screens().size());
        default: return WindowHost::SystemMetric(index);
        }
    }

    RECT WorkArea() override
    {
        QScreen* primary = PlatformIsDisplay() ? QGuiApplication::primaryScreen() : nullptr;
        if (!primary)
            return WindowHost::WorkArea();
        const QRect a = primary->availableGeometry();
        return RECT{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
    }

    void CursorPlaced(POINT p) override
    {
        if (!PlatformIsDisplay())
            return;
        const QPoint now = QCursor::pos();
        if (now.x() == p.x && now.y() == p.y)
            return;
        g_placedCursor = p;
        QCursor::setPos(QGuiApplication::primaryScreen(), QPoint(p.x, p.y));
    }

    void CursorShapeChanged(HCURSOR cursor) override
    {
        // A cursor loaded from a module is made from its pixels and hot spot.
        POINT hot{0, 0};
        const QImage picture = lwplatform::detail::CursorImage(cursor, &hot);
        if (!picture.isNull())
            m_cursor = QCursor(QPixmap::fromImage(picture), hot.x, hot.y);
        else
            m_cursor = QCursor(cursor ? ShapeOf(cursor) : Qt::BlankCursor);
        for (auto& [window, w] : m_windows)
            w->setCursor(m_cursor);
    }

    // Raises, bottom to top, every shown window that the window system keeps above `window`, so
    // that the display stacks them as the window system does: without a window manager the
    // display raises only the window it is told to.
    void RestackAbove(HWND window)
    {
        const std::vector<HWND> order = lwplatform::TopLevelWindows(true); // topmost first
        const auto at = std::find(order.begin(), order.end(), window);
        if (at == order.end())
            return;
        for (auto it = std::make_reverse_iterator(at); it != order.rend(); ++it)
            if (ScreenWindow* above = Find(*it))
                if (above->isVisible())
                    above->raise();
    }

    ScreenWindow* Find(HWND window)
    {
        auto it = m_windows.find(window);
        return it == m_windows.end() ? nullptr : it->second.get();
    }

    // True when the display window `id` shows one of the program's windows.
    bool Shows(unsigned long id) const
    {
        for (const auto& [window, w] : m_windows)
            if (w->isVisible() && static_cast<unsigned long>(w->winId()) == id)
                return true;
        return false;
    }

    void Clear() { m_windows.clear(); }

private:
    static QString TitleOf(HWND window)
    {
        char text[512] = {};
        GetWindowTextA(window, text, sizeof text);
        return QString::fromUtf8(text);
    }

    ScreenWindow* Ensure(HWND window)
    {
        if (ScreenWindow* w = Find(window))
            return w;
        const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
        Qt::WindowFlags flags = Qt::FramelessWindowHint;
        const bool captionless = (style & WS_CAPTION) != WS_CAPTION;
        if ((style & WS_POPUP) && captionless && GetWindow(window, GW_OWNER))
            flags |= Qt::ToolTip; // menus and drop-downs: no window manager in the way
        else if (exStyle & WS_EX_TOOLWINDOW)
            flags |= Qt::Tool;
        else
            flags |= Qt::Window;
        if (exStyle & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        if (exStyle & WS_EX_NOACTIVATE)
            flags |= Qt::WindowDoesNotAcceptFocus;
        auto w = std::make_unique<ScreenWindow>(window);
        w->setFlags(flags);
        w->setSurfaceType(QSurface::RasterSurface);
        w->setTitle(TitleOf(window));
        ScreenWindow* raw = w.get();
        m_windows[window] = std::move(w);
        return raw;
    }

    std::map<HWND, std::unique_ptr<ScreenWindow>> m_windows;
    QCursor m_cursor{Qt::ArrowCursor};
};

ScreenHost* g_host = nullptr;
bool g_pumping = false;

bool DisplayFocusOnProgram()
{
    if (g_displayFocusAnswer)
        return g_displayFocusAnswer() != nullptr;
    if (!g_host || !lwplatform::x11::Available())
        return false;
    const unsigned long focus = lwplatform::x11::KeyboardFocusWindow();
    return focus > 1 && g_host->Shows(focus);
}

// The event dispatcher of the Qt application's thread while the back end runs on a real display:
// the GUI thread's message loops wait in it, so the display's events wake them. Other threads
// wake it when they give the window system's queue something.
std::atomic<QAbstractEventDispatcher*> g_waitDispatcher{nullptr};

// Receives the timer that bounds a wait for the display; the timer's event ends the wait.
class ScreenWaitBound final : public QObject {
protected:
    void timerEvent(QTimerEvent*) override {}
};
ScreenWaitBound* g_waitBound = nullptr;

} // namespace

namespace lwplatform {

void ResetNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

bool StartScreen()
{
    if (g_host)
        return true;
    if (!gdi::EnsureGuiApplication())
        return false;
    ResetNumericLocale();
    g_host = new ScreenHost;
    SetWindowHost(g_host);
    if (PlatformIsDisplay()) {
        // No timer polls the display: the message loops wait in the dispatcher (WaitForScreenEvents).
        if (!g_waitBound)
            g_waitBound = new ScreenWaitBound;
        g_waitDispatcher.store(QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()));
    }
    return true;
}

void StopScreen()
{
    if (!g_host)
        return;
    g_waitDispatcher.store(nullptr);
    g_displayAway = false;
    // The releases the display owes for refused presses are not waited for by a later start.
    g_refusedButtons = Qt::NoButton;
    g_refusedKeys.clear();
    if (CurrentWindowHost() == g_host)
        SetWindowHost(nullptr);
    g_host->Clear();
    delete g_host;
    g_host = nullptr;
}

bool IsScreenStarted()
{
    return g_host != nullptr;
}

bool ScreenIsDisplay()
{
    return g_host && PlatformIsDisplay();
}

void ProcessScreenEvents()
{
    if (g_pumping || !QGuiApplication::instance())
        return;
    g_pumping = true;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_pumping = false;
}

void PaintWhileBusy()
{
    // A window's painting that itself works long (and ticks) does not paint the windows again
    // from inside: the window being painted still waits for its paint.
    thread_local bool painting = false;
    if (painting || !lwplatform::detail::OnGuiThread())
        return;
    struct Painting {
        Painting() { painting = true; }
        ~Painting() { painting = false; }
    } scope;
    PaintPendingWindows();
    QCoreApplication* app = QCoreApplication::instance();
    if (!g_host || g_pumping || !app || QThread::currentThread() != app->thread())
        return;
    // The display's events: exposures and screen updates paint from the windows' images, input
    // goes into the queue (it is not dispatched), presses are refused while that is on.
    g_pumping = true;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    g_pumping = false;
    // What those events invalidated (a window sized by the window manager).
    PaintPendingWindows();
}

void RefuseDisplayPresses(bool on)
{
    g_refusePresses = on;
}

bool RefusingDisplayPresses()
{
    return g_refusePresses;
}

bool CanWaitForScreenEvents()
{
    if (!g_host || g_pumping || !g_waitDispatcher.load())
        return false;
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void WaitForScreenEvents(int timeoutMs)
{
    if (!CanWaitForScreenEvents()) {
        ProcessScreenEvents();
        return;
    }
    g_pumping = true;
    QCoreApplication::sendPostedEvents();
    int bound = 0;
    if (timeoutMs > 0)
        bound = g_waitBound->startTimer(std::chrono::milliseconds(timeoutMs), Qt::PreciseTimer);
    const bool wait = timeoutMs < 0 || bound != 0;
    QCoreApplication::processEvents(wait ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                                         : QEventLoop::AllEvents);
    if (bound)
        g_waitBound->killTimer(bound);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_pumping = false;
}

void WakeScreenWait()
{
    if (QAbstractEventDispatcher* dispatcher = g_waitDispatcher.load())
        dispatcher->wakeUp();
}

void TakeWaitingScreenInput()
{
    if (!lwplatform::detail::OnGuiThread() || !g_host)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        ProcessScreenEvents();
}

namespace test {

void SetDisplayFocusAnswer(std::function<HWND()> answer)
{
    g_displayFocusAnswer = std::move(answer);
}

} // namespace test

QWindow* ScreenWindowOf(HWND window)
{
    if (!g_host)
        return nullptr;
    ScreenWindow* w = g_host->Find(window);
    return (w && w->isVisible()) ? w : nullptr;
}

} // namespace lwplatform
