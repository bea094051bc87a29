/*
 * Runs the window that shows one picture: mouse, key, wheel and timer events become calls on the
 * current tool, and drawing goes through the picture's view. The mouse handlers turn client
 * coordinates into picture coordinates with the zoom and scroll position, call the tool and then
 * Refresh, which renders the picture's dirty area into the view's buffer and repaints the window's
 * own dirty area. Zoom changes pass through ApplyZoom, which settles the factor and the window
 * size before the scroll position is computed from them. Timers animate the outline, repeat a held
 * brush and scroll during drags near the edge. A closed window is only hidden and queued; a posted
 * message deletes it later, when the closing call has returned.
 */
#include "app/PicFrame.h"

#include "libs/GCL/GWindows1252.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/MainFormBase.h"
#include "document/BrushStroke.h"
#include "document/ControlID.h"
#include "document/Effect.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/PixChannelSoften.h"
#include "document/Selection.h"
#include "document/SessionSrv.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/MemSrv.h"
#include "libs/GCL/GTimer.h"
#include "kit/GCanvas.h"
#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/SkinSrv.h"
#include "kit/TEditDlg.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"

namespace {

// Zoom factors, not percentages: ApplyZoom keeps every zoom between 10% and 2000%.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 20.0;
// Width in client pixels of the strip along each edge where a drag scrolls the picture. It is also
// the largest step of one scroll tick.
constexpr int kAutoScrollBand = 30;
// Half the side, in client pixels, of the square around the press point that a drag must leave
// before some tools hear of it.
constexpr int kDragThreshold = 4;

// The hook lives in a function-local static, so it is constructed on first use whatever the order
// in which other files' statics are set up.
std::function<void(TObjectManager*)>& ObjectManagerRefresh()
{
    static std::function<void(TObjectManager*)> refresh;
    return refresh;
}

// Rounds toward zero, so 2.9 gives 2 and -0.5 gives 0. The coordinate conversions inherit this,
// which is why they are not exact inverses of each other.
inline int Trunc(double v) { return static_cast<int>(v); }

// The keys and buttons held now, as the shift state of the mouse events.
TShiftState KeysAndButtonsNow()
{
    TShiftState shift = 0;
    // The high bit of GetAsyncKeyState tells that the key is down at this moment; the other bits
    // are masked off.
    const auto down = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
    if (down(VK_SHIFT))
        shift |= ssShift;
    if (down(VK_MENU))
        shift |= ssAlt;
    if (down(VK_CONTROL))
        shift |= ssCtrl;
    if (down(VK_LBUTTON))
        shift |= ssLeft;
    if (down(VK_RBUTTON))
        shift |= ssRight;
    if (down(VK_MBUTTON))
        shift |= ssMiddle;
    return shift;
}

// Whatever is neither left nor right counts as the middle button.
int ButtonIndex(TMouseButton button)
{
    return button == mbLeft ? ToolButtonLeft : button == mbRight ? ToolButtonRight : ToolButtonMiddle;
}

// Null while there is no core, so callers must test the result.
ToolModeSrv* Tools() { return TheCore ? TheCore->GetToolModeSrv() : nullptr; }

// A textId of 0 makes a separator, since a menu item with the caption "-" is drawn as a line. A
// positive tag on a top-level item of the context menu is read as a ControlID by
// EnableContextItems, so set one only for a command with such an ID.
TMenuItem* NewItem(TComponent* owner, int textId, std::function<void(TObject*)> click = {}, int tag = 0)
{
    auto* item = new TMenuItem(owner);
    item->SetCaption(textId ? AnsiString(LoadGStr(textId).c_str()) : AnsiString("-"));
    item->SetTag(tag);
    if (click)
        item->OnClick = std::move(click);
    return item;
}

// Closed picture windows waiting for their deletion, and the message-only window whose posted
// message deletes them once the message that closed them is done.
constexpr UINT kDeleteClosedFramesMessage = WM_APP + 0x3A1;

// A window stays listed from FormClose until DeleteClosedFrames takes it off or its destructor
// removes it, so the list holds no pointer to a deleted window.
std::vector<TPicFrame*>& ClosedFramesOfPicFrame()
{
    static std::vector<TPicFrame*> frames;
    return frames;
}

LRESULT CALLBACK ClosedFramesProcOfPicFrame(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kDeleteClosedFramesMessage) {
        // Runs from the message loop, after the handler that closed the window has returned, so
        // the window's own methods are no longer on the stack because of that close.
        TPicFrame::DeleteClosedFrames();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Posts the deletion; false when no window could be made to receive it.
bool PostDeleteOfClosedFrames()
{
    constexpr const char* kClassName = "LwClosedPictureWindows";
    static HWND window = nullptr;
    // A handle of a window since destroyed may name another window now: the class tells.
    char className[32] = {};
    if (!window || !IsWindow(window) || GetClassNameA(window, className, sizeof className) <= 0 ||
        std::strcmp(className, kClassName) != 0) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ClosedFramesProcOfPicFrame;
        wc.lpszClassName = kClassName;
        RegisterClassA(&wc); // fails harmlessly when the class is registered already
        window = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    // PostMessage returns at once; the deletion happens when the message is fetched.
    return window && PostMessageA(window, kDeleteClosedFramesMessage, 0, 0);
}

// Runs a main-window handler when there is a main window.
std::function<void(TObject*)> MainCommand(void (MainFormBase::*handler)())
{
    // MainForm is read at the click and not when the menu is built, so the menus may be made
    // before the main window exists.
    return [handler](TObject*) {
        if (MainForm)
            (MainForm->*handler)();
    };
}

} // namespace

// ---- Drop handlers ----

void PicFrameDropPCLayer1Handler::Drop(const void* data, SIZE_T size, const POINTL& point)
{
    // A layer dragged out of the active window and dropped back on it stays where it is.
    if (frame->IsActive())
        return;
    frame->DropData(GCF_LAYER, data, size, point);
}

void PicFrameDropDIBHandler::Drop(const void* data, SIZE_T size, const POINTL& point)
{
    frame->DropData(GCF_DIB, data, size, point);
}

void PicFrameDropFilesHandler::Drop(const void* data, SIZE_T size, const POINTL& point)
{
    // The list is read within its size and written anew, so the receiver never sees the
    // sender's bytes; it is posted because opening a file may show a box, which must not run
    // inside the drop.
    std::vector<std::string> names;
    // A list that can't be parsed, or that names no file, ends the drop with nothing posted.
    if (!lwplatform::ParseFileDrop(data, static_cast<std::size_t>(size), &names) || names.empty())
        return;
    // Climbs from this window through its parents to the first that accepts dropped files. Past
    // the topmost window GetAncestor gives null, which ends the loop and the drop.
    HWND receiver = frame->Handle();
    while (receiver && !(GetWindowLongA(receiver, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
        receiver = GetAncestor(receiver, GA_PARENT);
    if (!receiver)
        return;
    // The drop point arrives in screen coordinates, while a file drop list carries it in the
    // client coordinates of the window that receives it.
    POINT client{point.x, point.y};
    ScreenToClient(receiver, &client);
    // Once posted, the memory belongs to the receiver of WM_DROPFILES. Only when posting fails is
    // it still ours to free.
    HGLOBAL list = lwplatform::MakeFileDrop(names, client);
    if (list && !PostMessageA(receiver, WM_DROPFILES, reinterpret_cast<WPARAM>(list), 0))
        GlobalFree(list);
}

// ---- Construction ----

TPicFrame::TPicFrame(TComponent* owner, LW::Picture* picture, GcPictureFramePanel* framePanel)
    : PictureFrameSkinForm(owner, framePanel),
      picture(picture),
      layerDropHandler(this),
      dibDropHandler(this),
      filesDropHandler(this),
      framePanel(framePanel)
{
    SetColor(clGray);
    SetCursor(crCross);
    GetHorzScrollBar()->SetEnabled(true);
    GetVertScrollBar()->SetEnabled(true);
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnDblClick = [this](TObject* sender) { FormDblClick(sender); };
    OnKeyPress = [this](TObject* sender, char& key) { FormKeyPress(sender, key); };
    OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { FormMouseDown(s, b, sh, x, y); };
    OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
    OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { FormMouseUp(s, b, sh, x, y); };
    OnMouseWheel = [this](TObject* s, TShiftState sh, int delta, TPoint pos, bool& handled) {
        FormMouseWheel(s, sh, delta, pos, handled);
    };
    OnResize = [this](TObject* sender) { FormResize(sender); };
    // The handler set before is kept, because FormShortCut replaces it and passes each key on to
    // it.
    savedShortCut = OnShortCut;
    OnShortCut = [this](TWMKey& message, bool& handled) { FormShortCut(message, handled); };

    BuildMenus();
    // Only pictures of kind 2 get the foreground switch. It starts pressed, so the first render
    // request already has its foreground flag set.
    if (picture && picture->GetKind() == 2) {
        foregroundButton = std::make_unique<GcButton>(nullptr);
        SkinSrv* skins = GetSkinSrv();
        if (skins && skins->GetControlsSkin())
            foregroundButton->SetPhases(skins->GetControlsSkin()->GetButtonPhases("Foreground"));
        foregroundButton->SetHint(LoadGStr(50339));
        foregroundButton->SetToggle(true);
        foregroundButton->SetDown(true);
        foregroundButton->SetOnClick(new GFunctor1_void<TPicFrame, GcButton*>(this, &TPicFrame::OnForegroundClick));
        foregroundButton->SetParentWindow(this);
        foregroundButton->MoveTo(10, 10);
        foregroundButton->Show();
    }
    // The timers must exist before the window is painted or activated: ResumeOutlineTimer and the
    // event handlers use them without a null test.
    autoScrollTimer = std::make_unique<GTimer>(new GFunctor1_void<TPicFrame, GTimer*>(this, &TPicFrame::AutoScrollTick), 50);
    brushHoldTimer = std::make_unique<GTimer>(new GFunctor1_void<TPicFrame, GTimer*>(this, &TPicFrame::BrushHoldTick), 5);
    outlineTimer = std::make_unique<GTimer>(new GFunctor1_void<TPicFrame, GTimer*>(this, &TPicFrame::OutlineTick), 150);
    // The integer middle of the picture, (400, 300) for 801 x 600. SetZoom without a point zooms
    // about it until a scroll or another zoom moves it.
    if (picture)
        centre = GPoint(picture->GetWidth() / 2, picture->GetHeight() / 2);
    UpdateCaption();
}

TPicFrame::~TPicFrame()
{
    // Takes the window off the waiting list in case it is deleted by other means than
    // DeleteClosedFrames, which would otherwise delete it a second time.
    std::erase(ClosedFramesOfPicFrame(), this);
    // A window deleted without closing leaves the panel all the same.
    if (framePanel && framePanel->FindFrame(picture.get()) == this)
        framePanel->RemoveFrame(this);
    // The timers go before the rest because their callbacks point at this object and use the
    // members torn down below.
    autoScrollTimer.reset();
    brushHoldTimer.reset();
    outlineTimer.reset();
    RevokeDropTarget();
    OnShortCut = nullptr;
    foregroundButton.reset();
    contextMenu.reset();
    viewMenu.reset();
    // Overlays are not owned here. They outlive the window and only lose their pointer to it.
    for (OverlayObject* overlay : overlays)
        overlay->SetFrame(nullptr);
}

void TPicFrame::BuildMenus()
{
    contextMenu = std::make_unique<TPopupMenu>(nullptr);
    TMenuItem* root = contextMenu->Items();
    // This item marks where the fixed part of the menu begins: ShowContextMenu puts its object
    // entries before it, and EnableContextItems starts from it. The mover tool is chosen only when
    // an object was really made from the selection.
    maskItem = NewItem(contextMenu.get(), 49822, [this](TObject*) {
        if (picture && picture->CreateObjectFromSelection() && TheCore)
            TheCore->SetToolMode(ToolObjectMover, false);
    }, LW::Ctl::MaskToObjItem);
    root->Add(maskItem);
    root->Add(NewItem(contextMenu.get(), 0));
    root->Add(NewItem(contextMenu.get(), 49257, MainCommand(&MainFormBase::CutItemClick), LW::Ctl::CutItem));
    root->Add(NewItem(contextMenu.get(), 49654, MainCommand(&MainFormBase::EditCopy1Execute), LW::Ctl::CopyItem));
    TMenuItem* paste = NewItem(contextMenu.get(), 49436, {}, LW::Ctl::PasteMenu);
    paste->Add(NewItem(contextMenu.get(), 49219, MainCommand(&MainFormBase::EditPaste1Execute)));
    paste->Add(NewItem(contextMenu.get(), 49602, MainCommand(&MainFormBase::PastePicItemClick)));
    paste->Add(NewItem(contextMenu.get(), 49221, MainCommand(&MainFormBase::PastePicObjItemClick)));
    root->Add(paste);
    root->Add(NewItem(contextMenu.get(), 0));
    root->Add(NewItem(contextMenu.get(), 50106, [this](TObject* sender) { RenameObjectClick(sender); }));
    TMenuItem* arrange = NewItem(contextMenu.get(), 49227, {}, LW::Ctl::ObjOrderItem);
    // The position in this array is the direction handed to ChangeLayerOrder, so the texts can't
    // be reordered on their own.
    const int orderTexts[] = {49777, 49773, 49451, 49452};
    for (int direction = 0; direction < 4; ++direction) {
        arrange->Add(NewItem(contextMenu.get(), orderTexts[direction], [this, direction](TObject*) {
            if (picture)
                picture->ChangeLayerOrder(picture->GetActiveIndex(), static_cast<std::uint8_t>(direction));
        }));
    }
    root->Add(arrange);
    root->Add(NewItem(contextMenu.get(), 49700, MainCommand(&MainFormBase::DelObjItemClick), LW::Ctl::DelObjItem));
    root->Add(NewItem(contextMenu.get(), 49432, MainCommand(&MainFormBase::MergeObjItemClick), LW::Ctl::MergeObjItem));
    root->Add(NewItem(contextMenu.get(), 49209, MainCommand(&MainFormBase::MergeAllObjItemClick), LW::Ctl::MergeAllObjItem));
    // The enabled states are worked out each time the menu is about to open, so they needn't be
    // kept up to date in between.
    contextMenu->OnPopup = [this](TObject* sender) { EnableContextItems(sender); };

    viewMenu = std::make_unique<TPopupMenu>(nullptr);
    TMenuItem* view = viewMenu->Items();
    view->Add(NewItem(viewMenu.get(), 49529, MainCommand(&MainFormBase::ViewAllItemClick)));
    view->Add(NewItem(viewMenu.get(), 50277, MainCommand(&MainFormBase::Zoom100ButtonClick)));
    TMenuItem* zoomIn = NewItem(viewMenu.get(), 49443, MainCommand(&MainFormBase::ZoomInItemClick));
    zoomIn->SetHint(LoadGStr(49444).c_str());
    view->Add(zoomIn);
    TMenuItem* zoomOut = NewItem(viewMenu.get(), 49266, MainCommand(&MainFormBase::ZoomOutItemClick));
    zoomOut->SetHint(LoadGStr(49267).c_str());
    view->Add(zoomOut);
}

// ---- Queries ----

GString TPicFrame::FormatZoom(double value)
{
    // Whole factors print as a padded integer, others with fewer decimals as they grow: 1.0 gives
    // " 100%", 0.5 gives "50.00%", 1.3 gives "130.0%" and 12.5 gives "1250%".
    const double p = value * 100.0;
    char text[64];
    if (value == std::trunc(value))
        std::snprintf(text, sizeof text, "%4d%%", Trunc(p));
    else if (value < 1.0)
        std::snprintf(text, sizeof text, "%#2.2f%%", p);
    else if (value < 10.0)
        std::snprintf(text, sizeof text, "%#3.1f%%", p);
    else
        std::snprintf(text, sizeof text, "%d%%", Trunc(p));
    return GString(text);
}

ToolMode* TPicFrame::GetCurrentTool(bool temporary) const
{
    ToolModeSrv* srv = Tools();
    return srv ? srv->GetCurrent(temporary) : nullptr;
}

LW::PictureView* TPicFrame::GetView() const
{
    // Null without a picture or when its view is of another type; the callers then draw nothing.
    return picture ? dynamic_cast<LW::PictureView*>(picture->GetView()) : nullptr;
}

// ---- Coordinates ----

int TPicFrame::GetHPos() const { return GetHorzScrollBar()->GetPosition(); }
int TPicFrame::GetVPos() const { return GetVertScrollBar()->GetPosition(); }

GPoint TPicFrame::ClientToPicture(const GPoint& client) const
{
    // The scroll position counts zoomed pixels, so it is added before the division. At zoom 2,
    // scrolled to 100, client x 50 is picture x (100 + 50) / 2 = 75.
    return GPoint(Trunc((GetHPos() + client.x) / zoom), Trunc((GetVPos() + client.y) / zoom));
}

GPoint TPicFrame::GetScrollOrigin() const { return GPoint(Trunc(GetHPos() / zoom), Trunc(GetVPos() / zoom)); }

GPoint TPicFrame::PictureToClient(const GPoint& p) const { return PictureToClientF(p.x, p.y); }

GPoint TPicFrame::PictureToClientF(double x, double y) const
{
    // The reverse of ClientToPicture: at zoom 2, scrolled to 100, picture x 75 gives 75 * 2 - 100
    // = 50. Client x 51 also maps to picture x 75, so a round trip may land on the first client
    // pixel of the picture pixel.
    return GPoint(Trunc(x * zoom - GetHPos()), Trunc(y * zoom - GetVPos()));
}

GRect TPicFrame::PictureRectToClient(const GRect& r, bool grow) const
{
    const GPoint a = PictureToClient(GPoint(r.left, r.top));
    const GPoint b = PictureToClient(GPoint(r.right, r.bottom));
    if (a == b)
        return GRect();
    // Growing makes up for the truncated corners. At zoom 0.5 without scrolling, a right edge of
    // 21 becomes 10 although the picture reaches 10.5; with 2 added, the rectangle covers that
    // half pixel too.
    if (grow)
        return GRect(a.x - 1, a.y - 1, b.x + 2, b.y + 2);
    return GRect(a, b);
}

// ---- Zoom and scroll ----

GSize TPicFrame::ApplyZoom(double newZoom, bool resizeWindow)
{
    // A NaN fails both comparisons and passes through unchanged; the next test catches it, as only
    // a NaN differs from itself.
    zoom = newZoom < kMinZoom ? kMinZoom : newZoom > kMaxZoom ? kMaxZoom : newZoom;
    if (!(zoom == zoom))
        zoom = 1.0;
    // Listeners run when the zoom is new but the window size and scroll position are still the old
    // ones, so they shouldn't convert coordinates here.
    for (auto* listener : zoomListeners)
        (*listener)(this);
    UpdateCaption();
    // The window keeps its size when no resize was asked for, when it is maximized or when it has
    // no picture.
    if (!resizeWindow || IsMaximized() || !picture)
        return GetSize();
    // The size at which the whole zoomed picture would just fit inside the frame. The panel, when
    // there is one, has the last word on it.
    int width = Trunc(picture->GetWidth() * zoom + GetFrameWidth(false));
    int height = Trunc(picture->GetHeight() * zoom + GetFrameHeight(false));
    if (framePanel)
        return framePanel->FitFrameSize(this, GSize(width, height));
    return GSize(width, height);
}

void TPicFrame::SetZoom(double newZoom, const GPoint& newCentre, bool resizeWindow)
{
    // The size is the one the window is about to get, so half the client area is derived from it
    // and not from the current client rectangle.
    const GSize size = ApplyZoom(newZoom, resizeWindow);
    const int cw = (size.cx - GetFrameWidth(false)) / 2;
    const int ch = (size.cy - GetFrameHeight(false)) / 2;
    // Puts newCentre in the middle of the client area. With a client width of 800, zoom 2 and
    // centre x 300, the half width covers 200 picture pixels, so the scroll position is (300 -
    // 200) * 2 = 200.
    const int hpos = Trunc((newCentre.x - cw / zoom) * zoom);
    const int vpos = Trunc((newCentre.y - ch / zoom) * zoom);
    const GSize range = picture ? GSize(Trunc(picture->GetWidth() * zoom), Trunc(picture->GetHeight() * zoom)) : GSize();
    SetSizeAndScroll(size, range, GPoint(hpos, vpos));
    // Stored after the scrolling because ScrollClient writes centre too, computed back from
    // truncated coordinates. The point asked for must win, or repeated zooming would drift.
    centre = newCentre;
    InvalidateWindow();
}

void TPicFrame::SetZoom(double newZoom, bool resizeWindow) { SetZoom(newZoom, centre, resizeWindow); }

void TPicFrame::ZoomAtPoint(double newZoom, const GPoint& p, bool resizeWindow)
{
    // The old zoom and scroll position are read first, since ApplyZoom overwrites the zoom and
    // both are needed to find the picture point under p.
    const double oldZoom = zoom;
    const int hpos = GetHPos();
    const int vpos = GetVPos();
    const GSize size = ApplyZoom(newZoom, resizeWindow);
    // Keeps the picture point under p where it is. From zoom 1 to 2, scrolled to 100 with p.x 50,
    // the point is 150, and the new scroll position 150 * 2 - 50 = 250 shows it at 50 again.
    const int h = Trunc((hpos + p.x) / oldZoom * zoom - p.x);
    const int v = Trunc((vpos + p.y) / oldZoom * zoom - p.y);
    const GSize range = picture ? GSize(Trunc(picture->GetWidth() * zoom), Trunc(picture->GetHeight() * zoom)) : GSize();
    SetSizeAndScroll(size, range, GPoint(h, v));
    // Read back from the window and not computed, because the scroll position actually reached may
    // differ from the one asked for.
    centre = ClientToPicture(GPoint(GetClientWidth() / 2, GetClientHeight() / 2));
    // The pointer may now be over another picture point, so the tool is told. No refresh is
    // needed, as the whole window is invalidated next.
    ResendMouseMove(false);
    InvalidateWindow();
}

void TPicFrame::UpdateScrollBars()
{
    if (!picture)
        return;
    // Sets the scroll range anew from the picture's size and the zoom while asking for the same
    // scroll position.
    SetScroll(GSize(Trunc(picture->GetWidth() * zoom), Trunc(picture->GetHeight() * zoom)), GPoint(GetHPos(), GetVPos()));
}

void TPicFrame::AddZoomListener(GFunctorBase1_void<TPicFrame*>* listener)
{
    // Null is ignored. Only the pointer is kept and ApplyZoom calls it on every zoom, so the
    // listener must stay valid as long as the window can be zoomed.
    if (listener)
        zoomListeners.push_back(listener);
}

// ---- Invalidation and painting ----

void TPicFrame::InvalidateClient() { dirty = GRect::Union(GetLocalRect(), dirty); }

void TPicFrame::InvalidateRect(const GRect& client)
{
    const GRect r = GRect::Intersect(GetLocalRect(), client);
    if (r.IsEmpty())
        return;
    // The dirty area is one bounding rectangle: (0,0)-(10,10) and (90,90)-(100,100) together
    // become (0,0)-(100,100), with everything in between.
    dirty = dirty.IsEmpty() ? r : GRect::Union(dirty, r);
}

void TPicFrame::EnsureBuffer()
{
    LW::PictureView* view = GetView();
    if (!view)
        return;
    const GSize size = GetClientSize();
    const PixMapARGB32* buffer = view->GetBuffer();
    // A client area without width or height leaves the buffer as it is, and a buffer that already
    // fits is kept, so calling this before each drawing is cheap.
    if (size.cx > 0 && size.cy > 0 && (!buffer || buffer->GetSize() != size))
        view->SetBufferSize(size);
}

LW::RenderRequest TPicFrame::MakeRequest(const GRect& rect, GCanvas* canvas)
{
    // The request only points at this member list, so it is good until the next MakeRequest and
    // must be used up at once.
    requestOverlays.clear();
    requestOverlays.push_back(&overlays);
    // The current tool is shared by all picture windows, so its overlays are drawn only in the
    // active one.
    if (IsActive()) {
        ToolMode* tool = GetCurrentTool(false);
        if (tool && tool->GetOverlays())
            requestOverlays.push_back(tool->GetOverlays());
    }
    LW::RenderRequest request;
    request.picture = picture.get();
    request.canvas = canvas;
    request.overlays = &requestOverlays;
    request.rect = rect;
    request.clientSize = GetClientSize();
    request.zoom = zoom;
    request.hpos = GetHPos();
    request.vpos = GetVPos();
    request.phase = outlinePhase;
    request.showSelection = showSelection;
    request.foreground = picture && picture->GetKind() == 2 && foregroundButton && foregroundButton->IsDown();
    return request;
}

void TPicFrame::Paint(GCanvas& canvas)
{
    LW::PictureView* view = GetView();
    if (!view)
        return;
    ResumeOutlineTimer();
    EnsureBuffer();
    // Only the clip box is drawn, and straight to the canvas given.
    view->Render(MakeRequest(canvas.GetClipBox(), &canvas));
}

void TPicFrame::RenderToBuffer(const GRect& client)
{
    LW::PictureView* view = GetView();
    if (!view)
        return;
    ResumeOutlineTimer();
    EnsureBuffer();
    // Without a canvas there is no screen to draw on: this brings the view's buffer up to date,
    // and the screen follows in RepaintDirty.
    view->Render(MakeRequest(client, nullptr));
}

void TPicFrame::Refresh()
{
    ResumeOutlineTimer();
    if (picture && !picture->GetDirtyRect().IsEmpty()) {
        // The picture's dirty area is in picture pixels. It is grown so that truncation leaves no
        // stale line along its edges.
        const GRect r = PictureRectToClient(picture->GetDirtyRect(), true);
        RenderToBuffer(r);
        InvalidateRect(r);
        // Cleared only after its area was rendered and marked for the window; left standing, it
        // would be rendered again at each Refresh.
        picture->ClearDirtyRect();
    }
    // Runs even when the picture is unchanged, since InvalidateRect and InvalidateClient may have
    // marked an area of the window by themselves.
    RepaintDirty();
}

void TPicFrame::RepaintDirty()
{
    ResumeOutlineTimer();
    if (dirty.IsEmpty())
        return;
    LW::PictureView* view = GetView();
    // Draws at once on the window's own DC without waiting for a paint message, so tool feedback
    // keeps up with the pointer.
    HDC dc = (view && HandleAllocated()) ? GetDC(Handle()) : nullptr;
    if (dc) {
        GCanvas canvas(dc);
        view->RenderSelection(MakeRequest(dirty, &canvas));
        ReleaseDC(Handle(), dc);
    }
    ClearDirtyRect();
}

void TPicFrame::AddOverlay(OverlayObject* overlay)
{
    if (!overlay)
        return;
    // The caller keeps ownership and must remove the overlay before deleting it, as every later
    // drawing goes through this list.
    overlays.push_back(overlay);
    overlay->SetFrame(this);
}

void TPicFrame::RemoveOverlay(OverlayObject* overlay)
{
    auto it = std::find(overlays.begin(), overlays.end(), overlay);
    // An overlay not in this window's list keeps its frame pointer, which may name another window.
    if (it == overlays.end())
        return;
    overlays.erase(it);
    overlay->SetFrame(nullptr);
}

// ---- Tool support ----

void TPicFrame::EnableBrushHoldTimer(bool enable) { brushHoldTimer->SetRunning(enable); }

void TPicFrame::SetTemporaryTool(ToolModeID id)
{
    ToolModeSrv* srv = Tools();
    ToolMode* tool = GetCurrentTool(true);
    // Asking again for the tool in force does nothing, so repeated requests neither set it anew
    // nor send extra mouse moves.
    if (!srv || (tool && tool->GetID() == id))
        return;
    srv->SetTemporary(id);
    // The new tool learns the pointer's position right away and needn't wait for the mouse to
    // move.
    ResendMouseMove(true);
}

void TPicFrame::EndTemporaryTool()
{
    if (ToolModeSrv* srv = Tools())
        srv->ClearTemporary();
    ResendMouseMove(true);
}

GPoint TPicFrame::CursorClientPoint() const
{
    POINT p{0, 0};
    GetCursorPos(&p);
    return ScreenToClient(GPoint(p.x, p.y));
}

void TPicFrame::ResendMouseMove(bool refresh)
{
    ToolMode* tool = GetCurrentTool(true);
    if (tool) {
        // The position and buttons are read from the system now, so this also works from timers
        // and key handlers, which carry no mouse data.
        const GPoint client = CursorClientPoint();
        tool->MouseMove(this, client, ClientToPicture(client), static_cast<std::uint8_t>(KeysAndButtonsNow()));
    }
    if (refresh)
        Refresh();
}

void TPicFrame::UpdateCaption()
{
    // The caption is built as path, size, zoom and, when the current layer has an effect, the
    // effect's name: "name, [800x600] zoom <effect>".
    if (!picture)
        return;
    // The file as the user's own system names it.
    GString caption = lwplatform::DisplayPath(picture->GetName().c_str()).c_str();
    caption += ", [";
    caption += GString(picture->GetWidth());
    caption += "x";
    caption += GString(picture->GetHeight());
    caption += "] ";
    caption += GetZoomText();
    const LW::Layer* layer = picture->GetCurrentLayer();
    if (layer && layer->GetEffect()) {
        caption += " <";
        caption += layer->GetEffect()->GetName();
        caption += ">";
    }
    SetCaption(caption);
}

// ---- Timers ----

bool TPicFrame::HasOutline() const
{
    return picture && (picture->HasSelection() || picture->GetActiveObject());
}

void TPicFrame::ResumeOutlineTimer()
{
    // The counterpart of the stop in OutlineTick, called from the painting paths. Only the active
    // window animates its outline.
    if (IsActive() && !outlineTimer->IsRunning() && HasOutline())
        outlineTimer->Start();
}

void TPicFrame::OutlineTick(GTimer*)
{
    if (!HasOutline()) {
        // Nothing to animate: the timer rests until a repaint finds an outline again (a new
        // selection or object always repaints the window), so an idle window wakes nobody.
        outlineTimer->Stop();
        return;
    }
    GRect area;
    // An active object takes precedence over the selection. Without one, HasOutline has already
    // established that there is a selection to take the bounds from.
    if (const LW::Layer* object = picture->GetActiveObject())
        area = object->GetRect();
    else
        area = picture->GetSelection()->GetBounds();
    const GRect client = PictureRectToClient(area, true);
    LW::PictureView* view = GetView();
    HDC dc = (view && HandleAllocated()) ? GetDC(Handle()) : nullptr;
    if (dc) {
        GCanvas canvas(dc);
        view->RenderSelection(MakeRequest(client, &canvas));
        ReleaseDC(Handle(), dc);
    }
    // Every render request carries this count, so the next drawing shows the outline one step
    // further on.
    ++outlinePhase;
}

void TPicFrame::BrushHoldTick(GTimer*)
{
    // Uses the real button state, so a timer left running does nothing once the buttons are up.
    if (!(KeysAndButtonsNow() & (ssLeft | ssRight)))
        return;
    ToolMode* tool = GetCurrentTool(false);
    LW::BrushBase* brush = tool ? tool->GetBrush() : nullptr;
    if (!brush || !picture)
        return;
    const int spray = brush->GetSpray();
    // Also keeps the division below from dividing by zero.
    if (spray <= 0)
        return;
    // Milliseconds between repeats, falling with the square of the spray: 10 gives 100, 50 gives
    // 4, and above 100 the integer division gives 0, so every tick repeats.
    const DWORD interval = static_cast<DWORD>(10000 / (spray * spray));
    const DWORD now = GetTickCount();
    // FormMouseMove sets lastMoveTime as well, so the repeats begin only when the pointer has
    // rested for the interval.
    if (now - lastMoveTime < interval)
        return;
    lastMoveTime = now;
    // The stroke is reset before the move is sent again from the same spot, so the brush doesn't
    // treat it as a continuation of the last one.
    brush->ResetStroke();
    ResendMouseMove(true);
}

void TPicFrame::AutoScrollTick(GTimer*)
{
    GRect inner = GetClientRect();
    inner.Inflate(-kAutoScrollBand);
    const GPoint& p = autoScrollPoint;
    // The distance past the inner rectangle is the scroll step, so scrolling speeds up toward the
    // edge. With a client width of 800 the inner part runs from 30 to 770: x 10 gives -20, x 785
    // gives 15, and x 400 gives 0.
    const int dx = p.x < inner.left ? p.x - inner.left : p.x >= inner.right ? p.x - inner.right : 0;
    const int dy = p.y < inner.top ? p.y - inner.top : p.y >= inner.bottom ? p.y - inner.bottom : 0;
    const auto inBand = [](int d) { return std::abs(d) >= 1 && std::abs(d) <= kAutoScrollBand; };
    // One axis in the band is enough to scroll; the other then usually adds 0.
    if (!inBand(dx) && !inBand(dy))
        return;
    ScrollTo(GPoint(GetHPos() + dx, GetVPos() + dy));
    UpdateWindow();
    InvalidateClient();
    RepaintDirty();
    // The picture has moved under a resting pointer, so the tool gets a move with the new picture
    // point and can carry its drag along.
    ResendMouseMove(true);
}

// ---- The skinned form's operations ----

GcSizeConstraints TPicFrame::GetSizeConstraints()
{
    // From 128 x 128 pixels up to the size of the primary screen.
    return GcSizeConstraints(128, 128, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

bool TPicFrame::KeyDown(const SkinKeyRecord& key)
{
    ToolMode* tool = GetCurrentTool(true);
    if (!tool)
        return false;
    // The space bar lends the hand tool while it is held. Key repeats, and a press while the left
    // button is down, change nothing, yet the key still counts as handled and the tool doesn't see
    // it.
    if (tool->AllowsSpaceHand() && key.key == kVkSpace) {
        const ToolModeSrv* srv = Tools();
        if (!(KeysAndButtonsNow() & ssLeft) && !(srv && srv->GetTemporary()))
            SetTemporaryTool(ToolHand);
        return true;
    }
    const bool handled =
        tool->KeyDown(this, ToolKeyEvent{key.key, key.firstPress, static_cast<std::uint8_t>(key.shift)});
    // The tool may have changed the picture or marked areas of the window; this brings them to the
    // screen.
    Refresh();
    return handled;
}

bool TPicFrame::KeyUp(const SkinKeyRecord& key)
{
    ToolMode* tool = GetCurrentTool(true);
    if (!tool)
        return false;
    if (tool->AllowsSpaceHand() && key.key == kVkSpace) {
        // Ends whatever temporary tool is set, also when the press itself didn't start one.
        EndTemporaryTool();
        return true;
    }
    const bool handled = tool->KeyUp(this, ToolKeyEvent{key.key, false, static_cast<std::uint8_t>(key.shift)});
    Refresh();
    return handled;
}

bool TPicFrame::ScrollClient(int dx, int dy)
{
    // Keeps centre on what is visible now, so that the next zoom without a point of its own stays
    // there.
    centre = ClientToPicture(GPoint(GetClientWidth() / 2, GetClientHeight() / 2));
    if (LW::PictureView* view = GetView())
        view->ScrollBuffer(dx, dy);
    return false;
}

void TPicFrame::Activated()
{
    if (!picture)
        return;
    if (MainForm)
        MainForm->OnFrameActivated(this);
    // Started without asking for an outline: the first tick stops it again when there is none.
    outlineTimer->Start();
}

void TPicFrame::Deactivated()
{
    outlineTimer->Stop();
    if (picture && MainForm)
        MainForm->OnFrameDeactivated(this);
}

void TPicFrame::MouseEnter()
{
    if (ToolMode* tool = GetCurrentTool(true))
        tool->MouseEnterWindow(this);
    Refresh();
}

void TPicFrame::MouseLeave()
{
    if (ToolMode* tool = GetCurrentTool(true))
        tool->MouseLeaveWindow(this);
    Refresh();
}

void TPicFrame::CaptureEnter(TShiftState)
{
    if (ToolMode* tool = GetCurrentTool(true))
        tool->MouseEnterClient(this);
    Refresh();
}

void TPicFrame::CaptureLeave(TShiftState)
{
    // Without this the picture would go on scrolling from the last point in the band after the
    // pointer has left.
    autoScrollTimer->Stop();
    if (ToolMode* tool = GetCurrentTool(true))
        tool->MouseLeaveClient(this);
    Refresh();
}

// Without a main window nothing stands against closing; otherwise it decides.
bool TPicFrame::MayClose() { return !MainForm || MainForm->OnFrameClosing(this); }

// The window lives on hidden until its deletion, and it must not take drops in the meantime. The
// destructor revokes again for windows deleted without closing.
void TPicFrame::Closing() { RevokeDropTarget(); }

// ---- Published handlers ----

void TPicFrame::FormClose(TObject*, TCloseAction& action)
{
    // Released here rather than by the form: the panel took the window handle the form's release
    // would post to.
    action = caHide;
    std::vector<TPicFrame*>& closed = ClosedFramesOfPicFrame();
    // A second close before the deletion adds neither an entry nor a message.
    if (std::find(closed.begin(), closed.end(), this) != closed.end())
        return;
    // Should the post fail, the window waits for the next close's deletion or the program's end.
    closed.push_back(this);
    PostDeleteOfClosedFrames();
}

void TPicFrame::DeleteClosedFrames()
{
    std::vector<TPicFrame*>& closed = ClosedFramesOfPicFrame();
    GcPictureFramePanel* panel = nullptr;
    bool deleted = false;
    // The list is looked at afresh each time round, because a destructor may change it.
    while (!closed.empty()) {
        TPicFrame* frame = closed.back();
        // Taken off before the deletion, so a nested call can't find the same window again.
        closed.pop_back();
        // Remembered before the window goes, since the panel's frame count is asked for after the
        // loop.
        panel = frame->framePanel ? frame->framePanel : panel;
        delete frame;
        deleted = true;
    }
    // With the last picture gone, the pixel blocks kept for the next picture of about its size and
    // the heap's free pages go back to the system: a program at rest holds no picture's memory.
    if (deleted && panel && panel->GetFrameCount() == 0)
        ReleaseMemoryOfClosedPictures();
}

void TPicFrame::ReleaseMemoryOfClosedPictures()
{
    MemSrv::Get().ReleaseKeptBlocks();
    SoftenReleaseKeptMemory();
    // Asks the C library to give the free memory at the top of its heap back, with no reserve
    // kept.
    malloc_trim(0);
}

void TPicFrame::FormDblClick(TObject*)
{
    if (ToolMode* tool = GetCurrentTool(true)) {
        const GPoint client = CursorClientPoint();
        tool->DoubleClick(this, client, ClientToPicture(client));
    }
    Refresh();
    // The button is still down at this point. FormMouseUp uses this flag to swallow the release
    // that ends the double click.
    afterDoubleClick = true;
}

void TPicFrame::WndProc(TMessage& message)
{
    // Kept before the form handles the message, as the key event it raises passes on just one byte
    // of the character.
    if (message.Msg == WM_CHAR)
        typedCharacter = static_cast<unsigned>(message.WParam);
    PictureFrameSkinForm::WndProc(message);
}

void TPicFrame::FormKeyPress(TObject*, char& key)
{
    ToolMode* tool = GetCurrentTool(true);
    if (!tool)
        return;
    // The tools take a Windows-1252 character: the typed one when the set has it (the key event
    // holds only its low byte), none when the set lacks it.
    const auto byte = static_cast<unsigned char>(key);
    unsigned char code = byte;
    // A matching low byte tells that the saved character belongs to this event. The euro sign
    // U+20AC arrives as byte 0xAC and is turned into 0x80; U+0141 is not in the set and is
    // dropped. Without a match the byte is used as it came.
    if ((typedCharacter & 0xFFu) == byte && !UnicodeToWindows1252(static_cast<char32_t>(typedCharacter), code))
        return;
    tool->KeyPress(this, static_cast<char>(code));
}

void TPicFrame::FormMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y)
{
    if (HandleAllocated())
        ::SetFocus(Handle());
    // A second button pressed during a drag, and the second press of a double click, don't start a
    // new tool action.
    if ((button == mbRight && (shift & ssLeft)) || (button == mbLeft && (shift & ssRight)) || (shift & ssDouble))
        return;
    ToolMode* tool = GetCurrentTool(true);
    const GPoint client(x, y);
    if (tool) {
        // Captured before the tool hears of the press, so the moves and the release reach this
        // window even when the pointer leaves it.
        if (tool->CapturesMouse())
            CaptureMouse();
        tool->MouseDown(this, client, ClientToPicture(client), static_cast<std::uint8_t>(shift), ButtonIndex(button));
    }
    // The centre of the square that FormMouseMove uses to tell a drag from a shaky click.
    downPoint = client;
    Refresh();
}

void TPicFrame::FormMouseMove(TObject*, TShiftState shift, int x, int y)
{
    // Real movement puts off the next repeat in BrushHoldTick.
    lastMoveTime = GetTickCount();
    const GPoint client(x, y);
    const bool left = (shift & ssLeft) != 0;
    ToolMode* tool = GetCurrentTool(true);
    if (tool && tool->WantsAutoScroll(left)) {
        GRect inner = GetClientRect();
        inner.Inflate(-kAutoScrollBand);
        // Inside the client area but outside its inner part means in the edge band, the only place
        // where a drag scrolls.
        if (GetClientRect().Contains(client) && !inner.Contains(client)) {
            autoScrollPoint = client;
            autoScrollTimer->Start();
        } else {
            autoScrollTimer->Stop();
        }
    } else {
        autoScrollTimer->Stop();
    }
    bool deliver = tool != nullptr;
    // For tools with a drag threshold, moves close to the press are held back. After a press at
    // (100, 100), a move to (102, 100) is withheld and one to (110, 100) gets through; from then
    // on every move passes until the button is released.
    if (tool && left && tool->UsesDragThreshold() && !dragStarted) {
        const GRect square(downPoint.x - kDragThreshold, downPoint.y - kDragThreshold, downPoint.x + kDragThreshold,
                           downPoint.y + kDragThreshold);
        if (square.Contains(client))
            deliver = false;
        else
            dragStarted = true;
    }
    if (deliver)
        tool->MouseMove(this, client, ClientToPicture(client), static_cast<std::uint8_t>(shift));
    Refresh();
}

void TPicFrame::FormMouseUp(TObject*, TMouseButton button, TShiftState shift, int x, int y)
{
    autoScrollTimer->Stop();
    // The press of this release was never given to the tool, because FormMouseDown skips double
    // clicks, so the tool gets no MouseUp either.
    if (button == mbLeft && afterDoubleClick) {
        afterDoubleClick = false;
        return;
    }
    // While the other main button is still held the action goes on; the tool hears only of the
    // last release.
    if (shift & (ssLeft | ssRight))
        return;
    ToolMode* tool = GetCurrentTool(true);
    const GPoint client(x, y);
    if (tool)
        tool->MouseUp(this, client, ClientToPicture(client), static_cast<std::uint8_t>(shift), ButtonIndex(button));
    Refresh();
    // The capture ends after the tool's MouseUp, so the tool finishes its work with the mouse
    // still held.
    if (tool && tool->CapturesMouse())
        ReleaseMouse();
    dragStarted = false;
}

void TPicFrame::FormMouseWheel(TObject*, TShiftState, int delta, const TPoint& mousePos, bool& handled)
{
    // The keyboard stayed here while the pointer went elsewhere (onto an effect panel's slider):
    // the turn goes on to the main window, which gives it to what the pointer is on.
    if (HandleAllocated()) {
        // Returning with handled untouched is what lets the turn travel on.
        const HWND under = WindowFromPoint(POINT{mousePos.x, mousePos.y});
        if (under != Handle() && !IsChild(Handle(), under))
            return;
    }
    handled = true;
    // The second factor is 1 / 1.3, so a turn back undoes a turn forward unless a zoom limit came
    // in between. Only the sign of delta counts, not its size.
    const double factor = delta > 0 ? 1.3 : 0.7692307692307692;
    const bool resize = TheCore && TheCore->adaptWindowSize.Get();
    ZoomAtPoint(zoom * factor, CursorClientPoint(), resize);
}

void TPicFrame::FormResize(TObject*)
{
    // The buffer follows the client size at once, and the whole window is then drawn anew.
    if (LW::PictureView* view = GetView())
        view->SetBufferSize(GetClientSize());
    InvalidateWindow();
}

void TPicFrame::FormShortCut(TWMKey& message, bool& handled)
{
    // Plus and minus on the number pad show the picture point under the pointer, such as "120,45",
    // in the status text. The key isn't marked as handled here, so it still goes to the earlier
    // handler.
    if ((message.CharCode == kVkSubtract || message.CharCode == kVkAdd) && MainForm) {
        const GPoint client = CursorClientPoint();
        if (GetClientRect().Contains(client)) {
            const GPoint p = ClientToPicture(client);
            GString text(p.x);
            text += ",";
            text += GString(p.y);
            MainForm->ShowStatusText(text);
        }
    }
    if (savedShortCut)
        savedShortCut(message, handled);
}

// ---- Menus, foreground switch, drops ----

void TPicFrame::ShowContextMenu(const GPoint& point, bool isScreenPoint)
{
    const GPoint screen = isScreenPoint ? point : ClientToScreen(point);
    TMenuItem* root = contextMenu->Items();
    // Removes the object entries and the separator left by the last opening, until maskItem is
    // first again. On the first opening it is at 0 already.
    while (root->IndexOf(maskItem) > 0)
        root->Delete(0);
    if (picture) {
        const GPoint at = ClientToPicture(ScreenToClient(screen));
        const std::vector<LW::Layer*> objects = picture->GetObjectsAt(at);
        int position = 0;
        for (LW::Layer* object : objects) {
            // The click uses the index and not the layer's pointer, so the menu item holds nothing
            // that could dangle.
            const int index = object->GetIndex();
            if (index <= 0)
                continue; // the background is no object
            TMenuItem* item = NewItem(contextMenu.get(), 0, [this, index](TObject*) {
                if (picture)
                    picture->SetActiveIndex(index);
            }, index);
            // NewItem gave this item the separator's caption because its textId is 0; the object's
            // name replaces it.
            item->SetCaption(object->GetName().c_str());
            root->Insert(position++, item);
        }
        // Two objects take positions 0 and 1, the separator takes 2 and maskItem moves to 3.
        // Without objects there is no separator.
        if (position > 0)
            root->Insert(position, NewItem(contextMenu.get(), 0));
    }
    contextMenu->Popup(screen.x, screen.y);
}

void TPicFrame::EnableContextItems(TObject*)
{
    const LW::SessionSrv* sessions = TheCore ? TheCore->GetSessionSrv() : nullptr;
    TMenuItem* root = contextMenu->Items();
    // Starts at maskItem because the tags of the object entries before it are layer indexes and
    // would be mistaken for control IDs.
    for (int i = root->IndexOf(maskItem); i >= 0 && i < root->Count(); ++i) {
        TMenuItem* item = root->Items(i);
        // Items with tag 0, such as the separators and the rename entry, are left as they are.
        // Without a session service every tagged item is enabled.
        if (item->Tag() > 0)
            item->SetEnabled(!sessions || sessions->IsEnabled(static_cast<LW::ControlID>(item->Tag())));
    }
}

void TPicFrame::ShowViewMenu(const GPoint& clientPoint)
{
    const GPoint screen = ClientToScreen(clientPoint);
    viewMenu->Popup(screen.x, screen.y);
}

void TPicFrame::RenameObjectClick(TObject*)
{
    LW::Layer* layer = picture ? picture->GetCurrentLayer() : nullptr;
    if (!layer)
        return;
    {
        // The inner block destroys the dialog before the object manager is refreshed.
        GString label = LoadGStr(49781);
        label += ":";
        TEditDlg dialog(this, label, LoadGStr(50299));
        dialog.SetText(layer->GetName());
        // The name changes only when the dialog ends with 1; any other result leaves the layer as
        // it was.
        if (dialog.RunModal() == 1)
            layer->SetName(dialog.GetText());
    }
    // Skipped unless both an object manager and a refresh hook are there; it also runs after a
    // cancelled dialog.
    if (TheCore && TheCore->objectManager && ObjectManagerRefresh())
        ObjectManagerRefresh()(TheCore->objectManager);
}

void TPicFrame::SetObjectManagerRefresh(std::function<void(TObjectManager*)> refresh)
{
    // The hook is shared by all picture windows. Setting an empty function turns the refresh off.
    ObjectManagerRefresh() = std::move(refresh);
}

// The button's state is read by MakeRequest, so repainting is all it takes to show the change.
void TPicFrame::OnForegroundClick(GcButton*) { RepaintWindow(); }

void TPicFrame::RegisterDropTargets()
{
    // The handlers are members of this window, so the registration must not outlive it; Closing
    // and the destructor revoke it. They are added before the window becomes a drop target.
    AddDropTargetHandler(&layerDropHandler);
    AddDropTargetHandler(&dibDropHandler);
    AddDropTargetHandler(&filesDropHandler);
    RegisterDropTarget();
}

void TPicFrame::DropData(GClipboardFormat format, const void* data, SIZE_T size, const POINTL& screenPoint)
{
    if (!MainForm)
        return;
    // Drops come in screen coordinates; the main window gets the picture point, with scroll and
    // zoom already taken into account.
    const GPoint client = ScreenToClient(GPoint(screenPoint.x, screenPoint.y));
    MainForm->DropOnFrame(this, format, data, static_cast<std::size_t>(size), ClientToPicture(client));
}
