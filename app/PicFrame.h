// TPicFrame: the child window that shows one picture inside the main window's frame panel. It
// owns the picture, keeps the view state (zoom, scroll position, the picture point at the centre),
// converts between client and picture coordinates, collects what needs repainting and has the
// picture's renderer draw it, and hands every mouse and key event to the current tool. Three timers
// animate the selection outline, repeat brush dabs while the pointer rests, and scroll while the
// pointer rests near the edge during a drag. It also carries the context menu, the view menu, the
// foreground switch of DVD-layout backgrounds and the drop handlers.
#pragma once

#include <functional>
#include <memory>

#include "app/PictureView.h"
#include "app/PictureWindowLink.h"
#include "libs/GCL/GDropTarget.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GPtrOwnerVector.h"
#include "libs/GCL/GString.h"
#include "kit/SkinFormKinds.h"
#include "tools/ToolFrame.h"
#include "tools/ToolModeSrv.h"

class GTimer;
class GcButton;
class GcPictureFramePanel;
class TObjectManager;
class TPicFrame;

using CbPicFrameVector = GPtrOwnerVector<GFunctorBase1_void<TPicFrame*>*>;

// Hands dropped layer records (the program's layer format) to the main window.
class PicFrameDropPCLayer1Handler : public GDropTargetTypeHandler {
public:
    explicit PicFrameDropPCLayer1Handler(TPicFrame* frame) : frame(frame) {}
    GClipboardFormat GetFormat() override { return GCF_LAYER; }
    void Drop(const void* data, SIZE_T size, const POINTL& point) override;

private:
    TPicFrame* frame;
};

// Hands dropped device-independent bitmaps to the main window.
class PicFrameDropDIBHandler : public GDropTargetTypeHandler {
public:
    explicit PicFrameDropDIBHandler(TPicFrame* frame) : frame(frame) {}
    GClipboardFormat GetFormat() override { return GCF_DIB; }
    void Drop(const void* data, SIZE_T size, const POINTL& point) override;

private:
    TPicFrame* frame;
};

// Passes files dropped on the window on to the nearest enclosing window that takes dropped files
// (the main window), as if they had been dropped there: the window's drop target would otherwise
// refuse them, since no other handler reads a file list.
class PicFrameDropFilesHandler : public GDropTargetTypeHandler {
public:
    explicit PicFrameDropFilesHandler(TPicFrame* frame) : frame(frame) {}
    GClipboardFormat GetFormat() override { return GCF_FILES; }
    void Drop(const void* data, SIZE_T size, const POINTL& point) override;

private:
    TPicFrame* frame;
};

// Also the picture window the shell's picture dialogs work on.
class TPicFrame : public PictureFrameSkinForm, public ToolFrame, public PictureWindowLink {
public:
    // Takes ownership of the picture. Does not add itself to the panel.
    TPicFrame(TComponent* owner, LW::Picture* picture, GcPictureFramePanel* framePanel);
    ~TPicFrame() override;
    AnsiString ClassName() const override { return "TPicFrame"; }

    // ---- Queries ----
    LW::Picture* GetPicture() const override { return picture.get(); }
    double GetZoom() const override { return zoom; }
    GString GetZoomText() const { return FormatZoom(zoom); }
    static GString FormatZoom(double zoom);
    // The temporary tool when asked for and one is set, else the current tool; null without one.
    ToolMode* GetCurrentTool(bool temporary) const;
    const GPoint& GetCentre() const { return centre; }
    const GRect& GetDirtyRect() const { return dirty; }
    int GetOutlinePhase() const { return outlinePhase; }
    bool GetShowSelection() const { return showSelection; }
    LW::PictureView* GetView() const;

    // ---- Coordinates ----
    GPoint ClientToPicture(const GPoint& client) const override;
    GPoint GetScrollOrigin() const override;
    GPoint PictureToClient(const GPoint& picture) const override;
    GPoint PictureToClientF(double x, double y) const override;
    GRect PictureRectToClient(const GRect& picture, bool grow) const override;
    int GetHPos() const;
    int GetVPos() const;

    // ---- Zoom and scroll ----
    void SetZoom(double zoom, const GPoint& centre, bool resizeWindow);
    void SetZoom(double zoom, bool resizeWindow) override;
    void ZoomAtPoint(double zoom, const GPoint& client, bool resizeWindow);
    void UpdateScrollBars();
    void AddZoomListener(GFunctorBase1_void<TPicFrame*>* listener);

    // ---- Invalidation and painting ----
    void InvalidateClient() override;
    void InvalidateRect(const GRect& client) override;
    void ClearDirtyRect() { dirty = GRect(); }
    void Refresh() override;
    void RenderToBuffer(const GRect& client);
    void RepaintDirty() override;
    bool SetMouseCursor(GMouseCursorIcon icon) override { return SkinForm::SetMouseCursor(icon); }
    bool CaptureMouse() override { return SkinForm::CaptureMouse(); }
    bool ReleaseMouse() override { return SkinForm::ReleaseMouse(); }
    void AddOverlay(OverlayObject* overlay) override;
    void RemoveOverlay(OverlayObject* overlay) override;
    void SetShowSelection(bool show) override { showSelection = show; }
    // Redraws the whole window from its picture.
    void RepaintWindow() override { SkinForm::RepaintWindow(); }

    // ---- Tool support ----
    void EnableBrushHoldTimer(bool enable) override;
    void SetTemporaryTool(ToolModeID id) override;
    void EndTemporaryTool() override;
    void ResendMouseMove(bool refresh) override;

    void UpdateCaption();

    // ---- Menus, foreground switch, drops ----
    void ShowContextMenu(const GPoint& point, bool isScreenPoint) override;
    void ShowViewMenu(const GPoint& clientPoint) override;

    // ---- The object, crop and view tools ----
    void SetZoomCentred(double value, const GPoint& centre, bool resizeWindow) override { SetZoom(value, centre, resizeWindow); }
    GSize GetClientAreaSize() const override { return SkinForm::GetClientSize(); }
    GPoint GetScrollPosition() const override { return GPoint(GetHPos(), GetVPos()); }
    void ScrollToPosition(const GPoint& position) override { SkinForm::ScrollTo(position); }
    GPoint ScreenPointToClient(const GPoint& screen) const override { return SkinForm::ScreenToClient(screen); }
    void RepaintWholeWindow() override { SkinForm::RepaintWindow(); }
    bool AddDragOutHandler(GDropSourceTypeHandler* handler) override { return AddDropSourceHandler(handler); }
    bool RemoveDragOutHandler(GDropSourceTypeHandler* handler) override { return RemoveDropSourceHandler(handler); }
    char RunDragOut(char* effect) override { return DoDragDrop(effect); }
    void RenameObjectClick(TObject* sender);
    void OnForegroundClick(GcButton* button);
    void RegisterDropTargets();
    TPopupMenu* GetContextMenu() const { return contextMenu.get(); }
    TPopupMenu* GetViewMenu() const { return viewMenu.get(); }
    GcButton* GetForegroundButton() const { return foregroundButton.get(); }
    // The main window's handler of a drop on this window.
    void DropData(GClipboardFormat format, const void* data, SIZE_T size, const POINTL& screenPoint);

    // The timers, reachable for their owner's tests.
    GTimer* GetOutlineTimer() const { return outlineTimer.get(); }
    GTimer* GetBrushHoldTimer() const { return brushHoldTimer.get(); }
    GTimer* GetAutoScrollTimer() const { return autoScrollTimer.get(); }

    // How the object manager is told to redraw its list after a rename (the object manager is
    // given as Core holds it; nothing happens while it is null or no function is set).
    static void SetObjectManagerRefresh(std::function<void(TObjectManager*)> refresh);

    // A closed window has left its panel and lost its window handle, so the form's own release
    // cannot reach it: it waits here and is deleted, with its picture, once the current message is
    // done. DeleteClosedFrames deletes the waiting windows at once (at the program's end, before
    // the panels they stood in go). When that leaves the panel without pictures, the memory kept
    // for pictures goes back to the system (ReleaseMemoryOfClosedPictures).
    static void DeleteClosedFrames();
    // Returns the pixel blocks the memory service keeps for reuse and the heap's free pages.
    static void ReleaseMemoryOfClosedPictures();

    // ---- The skinned form's operations ----
    using SkinForm::KeyDown;
    using SkinForm::KeyUp;
    GcSizeConstraints GetSizeConstraints() override;
    void Paint(GCanvas& canvas) override;
    bool KeyDown(const SkinKeyRecord& key) override;
    bool KeyUp(const SkinKeyRecord& key) override;
    bool ScrollClient(int dx, int dy) override;
    void Activated() override;
    void Deactivated() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void CaptureEnter(TShiftState shift) override;
    void CaptureLeave(TShiftState shift) override;
    bool MayClose() override;
    void Closing() override;
    bool NoClassCursor() override { return true; }

    // ---- The form's published handlers ----
    void FormClose(TObject* sender, TCloseAction& action);
    void FormDblClick(TObject* sender);
    void FormKeyPress(TObject* sender, char& key);
    // Keeps the code point of a typed character: the class library's key event passes one byte.
    void WndProc(TMessage& message) override;
    void FormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void FormMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void FormMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void FormMouseWheel(TObject* sender, TShiftState shift, int delta, const TPoint& mousePos, bool& handled);
    void FormResize(TObject* sender);
    void FormShortCut(TWMKey& message, bool& handled);

private:
    void BuildMenus();
    void EnableContextItems(TObject* sender);
    void OutlineTick(GTimer* timer);
    // A selection or an active object whose outline the timer animates.
    bool HasOutline() const;
    // Starts the outline timer of the active window again once there is an outline to animate.
    void ResumeOutlineTimer();
    void BrushHoldTick(GTimer* timer);
    void AutoScrollTick(GTimer* timer);
    // The zoom's first steps shared by SetZoom and ZoomAtPoint: clamp, listeners, caption, and the
    // window size to use.
    GSize ApplyZoom(double newZoom, bool resizeWindow);
    LW::RenderRequest MakeRequest(const GRect& rect, GCanvas* canvas);
    // Keeps the view's buffer at the client size.
    void EnsureBuffer();
    GPoint CursorClientPoint() const;

    std::unique_ptr<LW::Picture> picture;
    OverlayObjectVector overlays;
    GRect dirty;
    double zoom = 1.0;
    GPoint centre;
    CbPicFrameVector zoomListeners;
    DWORD lastMoveTime = 0;
    GPoint autoScrollPoint;
    bool afterDoubleClick = false;
    // The code point of the character being typed (WM_CHAR).
    unsigned typedCharacter = 0;
    int outlinePhase = 0;
    std::unique_ptr<GTimer> autoScrollTimer;
    std::unique_ptr<GTimer> brushHoldTimer;
    std::unique_ptr<GTimer> outlineTimer;
    std::unique_ptr<TPopupMenu> contextMenu;
    std::unique_ptr<TPopupMenu> viewMenu;
    TMenuItem* maskItem = nullptr;
    bool showSelection = true;
    std::unique_ptr<GcButton> foregroundButton;
    bool dragStarted = false;
    GPoint downPoint;
    PicFrameDropPCLayer1Handler layerDropHandler;
    PicFrameDropDIBHandler dibDropHandler;
    PicFrameDropFilesHandler filesDropHandler;
    GcPictureFramePanel* framePanel;
    // The overlay lists of the request being drawn (kept to avoid allocating per request).
    OverlayObjectVectors requestOverlays;
    TShortCutEvent savedShortCut;
};

// Keys of the numeric keypad the zoom commands use, and the temporary tool of the space bar.
constexpr int kVkSubtract = 109;
constexpr int kVkAdd = 107;
constexpr int kVkSpace = 32;
