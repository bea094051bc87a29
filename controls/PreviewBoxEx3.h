// TPreviewBoxEx3: the before/after preview of the effect dialogs. A panel that shows a part of a
// picture unchanged (the before view) and as the current effect changes it (the after view), side
// by side or the after view alone, at one of 31 zoom steps (15 is 1:1; lower steps magnify), and
// lets the user drag the view. In image mode it compares two given pictures instead.
//
// Threads. The before view is drawn on the GUI thread. The after view is drawn by the box's own
// worker (TPreviewBoxEx3Thread) into an image of its own that is handed to the GUI thread, which
// shows it; the worker never touches a control. Every request takes a snapshot of what the view
// shows (zoom, offsets, size, maps, effect and mix settings) under the box's state lock, and the
// worker draws from that snapshot only. However many requests arrive while a pass runs, one more
// pass follows it, drawn from the latest: the latest request wins. The pictures, mask and effect are swapped
// under the render lock, which the worker holds for a whole pass, so a pass never sees a map
// being replaced. The effect's own parameters are the caller's: a change to them is followed by
// RequestRender.
//
// Lifetimes. The source, the mask, the image-mode maps, the provider and the environment are the
// caller's. Before any of them goes, the caller either replaces them (SetEffectPreview, SetImages,
// ChangeImages) or stops the box (StopRendering, or deleting the box); each waits for a pass under
// way, so on return the worker reads none of them. A box its owner hides and deletes later (a
// form released to the message loop) is stopped first, while its data is still there.
//
// TCallbackPreview: an image whose 32-bit bitmap is filled row by row by the owner's row function.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "controls/EffectCallbackProvider.h"
#include "controls/PreviewRender.h"
#include "libs/GCL/GRect.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

class PixChannel;
class PixMapARGB32;
class TPreviewBoxEx3;

class TPreviewBoxEx3Thread : public TThread {
public:
    explicit TPreviewBoxEx3Thread(TPreviewBoxEx3& box);
    AnsiString ClassName() const override { return "TPreviewBoxEx3Thread"; }

protected:
    void Execute() override;

private:
    TPreviewBoxEx3& m_box;
};

class TPreviewBoxEx3 : public TCustomPanel {
public:
    explicit TPreviewBoxEx3(TComponent* owner);
    ~TPreviewBoxEx3() override;
    AnsiString ClassName() const override { return "TPreviewBoxEx3"; }

    // Effect mode: the after view shows source through the provider's effect, mixed by
    // transparency (percent) and blend mode (0..18; others count as 0) inside the mask (null:
    // everywhere). The box keeps its own copy of the source as the after map. Then SetViewRect.
    void SetEffectPreview(const GRect& viewRect, const PixMapARGB32* source, PixChannel* mask, int transparency,
                          unsigned char blendMode, EffectCallbackProvider* provider, int width, int height, int left,
                          int top);
    // Image mode: the before view shows before, the after view after unchanged (neither owned;
    // both stay alive while the box shows them). Then SetViewRect.
    void SetImages(const GRect& viewRect, const PixMapARGB32* before, const PixMapARGB32* after, EffectEnv* env,
                   int width, int height, int left, int top);
    // Places the box, centres the view on viewRect (right and bottom inside) and picks the zoom
    // step that shows it whole; redraws.
    void SetViewRect(const GRect& viewRect, int width, int height, int left, int top);
    // Resizes the box: the before view is redrawn at once, the after view 150 ms after the last of
    // a run of resizes.
    void SetPreviewSize(int width, int height);
    // Asks the worker for one pass of the after view.
    void RequestRender();
    // Runs change while no pass reads the maps, so the caller may rewrite the after map of image
    // mode in place; a pending pass is dropped (ask again with RequestRender).
    void ChangeImages(const std::function<void()>& change);
    // Ends the worker for good: a pending pass is dropped, a pass under way is waited for, and the
    // box lets go of the maps, mask, provider and environment it was given. On return nothing of
    // the caller's is read again, on the worker or on this thread; later requests, views and
    // resizes draw nothing from them. Safe to call more than once; the destructor calls it.
    void StopRendering();
    // True once StopRendering has run (or the box is being destroyed).
    bool RenderingStopped() const;
    // The zoom step, clamped to 0..30; nothing else changes.
    void SetZoom(int zoom) { m_zoom = std::clamp(zoom, kPreviewMinZoom, kPreviewMaxZoom); }
    int Zoom() const { return m_zoom; }
    // Shows the view at the zoom step (clamped to 0..30) about its centre, as the zoom bar would,
    // replacing the step SetViewRect chose; redraws.
    void ShowZoom(int zoom);

    // The single view (the after view alone) for every box; false at start.
    static void SetSinglePreview(bool single);
    static bool GetSinglePreview();

    // True when no pass is asked for or running and the last result has been shown.
    bool RenderIdle() const;
    // True once closing or StopRendering has asked the worker to stop (it may still be inside a
    // pass).
    bool WorkerStopping() const;

    // Parts callers and tests reach: the captions a caller may retitle or hide, the views and the
    // controls of the box.
    TLabel* AfterCaption() const { return m_afterCaption; }
    TLabel* BeforeCaption() const { return m_beforeCaption; }
    TLabel* MixCaption() const { return m_mixCaption; }
    TLabel* ZoomLabel() const { return m_zoomLabel; }
    TImage* BeforeImage() const { return m_beforeImage; }
    TImage* AfterImage() const { return m_afterImage; }
    TScrollBar* ZoomBar() const { return m_zoomBar; }
    TSpeedButton* ZoomInButton() const { return m_zoomIn; }
    TSpeedButton* ZoomOutButton() const { return m_zoomOut; }
    TSpeedButton* SingleViewButton() const { return m_singleView; }
    TSpeedButton* DoubleViewButton() const { return m_doubleView; }
    int ViewWidth() const { return m_viewWidth; }
    int ViewHeight() const { return m_viewHeight; }
    int ViewOffsetX() const { return m_viewOffsetX; }
    int ViewOffsetY() const { return m_viewOffsetY; }
    double CenterX() const { return m_centerX; }
    double CenterY() const { return m_centerY; }

protected:
    void WndProc(TMessage& message) override;

private:
    friend class TPreviewBoxEx3Thread;

    // A snapshot of what the after view shows.
    struct Job {
        PreviewViewParams view;
        const PixMapARGB32* source = nullptr;
        const PixMapARGB32* drawn = nullptr;
        PreviewEffect effect;
        HWND notify = nullptr;
    };

    void Redraw();
    void RenderBefore();
    void ApplyZoom();
    void LayoutControls();
    // The mix caption below the after view; in the double view clear of the zoom label's text
    // (which grows with the zoom), so the two never run together.
    void PlaceMixCaption();
    void ShowViewControls();
    PreviewViewParams CurrentView() const;
    void ZoomInClick();
    void ZoomOutClick();
    void SingleViewClick();
    void DoubleViewClick();
    void ZoomBarScroll(TScrollCode code, int& position);
    void ImageMouseMove(TShiftState shift, int x, int y);
    void ImageMouseUp();
    void TimerTick();
    void ZoomChanged();
    void ViewChanged();
    // Drops a pending request (its maps are about to go) under the state lock.
    void DropPendingLocked();
    void ShowResult();

    // Worker side.
    bool WaitForJob(Job& job);
    void RenderAfter(const Job& job);

    TLabel* m_afterCaption = nullptr;
    TLabel* m_beforeCaption = nullptr;
    TLabel* m_mixCaption = nullptr;
    TLabel* m_zoomLabel = nullptr;
    TBevel* m_beforeBevel = nullptr;
    TBevel* m_afterBevel = nullptr;
    TSpeedButton* m_zoomIn = nullptr;
    TSpeedButton* m_zoomOut = nullptr;
    TSpeedButton* m_singleView = nullptr;
    TSpeedButton* m_doubleView = nullptr;
    TScrollBar* m_zoomBar = nullptr;
    TImage* m_beforeImage = nullptr;
    TImage* m_afterImage = nullptr;
    std::unique_ptr<TTimer> m_timer;

    int m_zoom = kPreviewUnitZoom;
    double m_centerX = 0;
    double m_centerY = 0;
    int m_lastX = 0x7FFFFFFF;
    int m_lastY = 0x7FFFFFFF;
    int m_transparency = 0;
    unsigned char m_blendMode = 0;
    const PixMapARGB32* m_source = nullptr;
    const PixMapARGB32* m_after = nullptr;
    std::unique_ptr<PixMapARGB32> m_ownedAfter;
    PixChannel* m_mask = nullptr;
    EffectEnv* m_env = nullptr;
    EffectCallbackProvider* m_provider = nullptr;
    int m_viewOffsetX = 0;
    int m_viewOffsetY = 0;
    int m_viewWidth = 1;
    int m_viewHeight = 1;
    bool m_imageMode = true;

    // Held by the worker for a whole pass and by the GUI thread while it swaps maps.
    std::mutex m_renderLock;
    // Guards what follows; the worker sleeps on m_wake.
    mutable std::mutex m_stateLock;
    std::condition_variable m_wake;
    Job m_pending;
    bool m_requested = false;
    bool m_running = false;
    bool m_stopping = false;
    std::vector<std::uint32_t> m_result;
    int m_resultWidth = 0;
    int m_resultHeight = 0;
    bool m_resultReady = false;

    std::unique_ptr<TPreviewBoxEx3Thread> m_thread;
};

// An image whose bitmap the owner's row function fills: on every fill it is called for rows 0,
// 1, ... in order with the address of that row's pixels (bitmap width 32-bit pixels), so it may
// prepare a whole frame at row 0. Started, the bitmap follows the control's size.
class TCallbackPreview : public TImage {
public:
    using RowFunction = std::function<void(int row, std::uint32_t* pixels)>;

    explicit TCallbackPreview(TComponent* owner);
    AnsiString ClassName() const override { return "TCallbackPreview"; }

    // Active; the bitmap takes the control's size; Redraw.
    void Start();
    // Inactive: the bitmap keeps its size.
    void Stop() { m_active = false; }
    bool Active() const { return m_active; }
    // FillRows, then a repaint at once. Nothing without a row function.
    void Redraw();

    RowFunction rowFunction;

private:
    void FillRows();
    void FormResize();

    bool m_active = false;
};
