/*
 * Runs OLE drag and drop both for drags this program starts and for drags arriving from other
 * programs as Qt MIME data. DoDragDrop takes the mouse capture with an invisible window and runs a
 * modal loop whose filter feeds mouse and key messages to a DragTracker. When the cursor leaves
 * the program's windows on a real display, the loop ends and QDrag carries the drag on. An
 * arriving drag goes through ExternalDragEnter and ExternalDragOver to ExternalDragLeave or
 * ExternalDrop, which share one static record. In both directions a counted reference is held on
 * the current target, which hears DragEnter first and DragLeave or Drop last.
 */
#include "platform/win32/WinDragDrop.h"

#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"

#include <QDrag>
#include <QMimeData>
#include <QWindow>

#include <atomic>
#include <vector>

namespace {

constexpr const char* kTrackerClass = "LwOleDragTracker";

// Adds no handling of its own; the window exists to hold the mouse capture during a drag.
LRESULT CALLBACK TrackerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Answers null when the class or the window cannot be made, and DoDragDrop then runs the drag
// without its own capture.
HWND CreateTracker()
{
    // Test fixtures may unregister classes between tests: register whenever it is missing.
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, kTrackerClass, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TrackerProc;
        wc.lpszClassName = kTrackerClass;
        if (!RegisterClassA(&wc))
            return nullptr;
    }
    // Without WS_VISIBLE and with an empty size, the window does not appear on the screen.
    return CreateWindowExA(0, kTrackerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// The MK_ key state as of the last message read.
DWORD KeyStateNow()
{
    // GetKeyState sets the high bit of its short for a key held down, which makes the value
    // negative. The left button with Ctrl gives MK_LBUTTON | MK_CONTROL.
    DWORD state = 0;
    if (GetKeyState(VK_LBUTTON) < 0) state |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) state |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) state |= MK_MBUTTON;
    if (GetKeyState(VK_SHIFT) < 0) state |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) state |= MK_CONTROL;
    if (GetKeyState(VK_MENU) < 0) state |= MK_ALT;
    return state;
}

bool IsMouseMessage(UINT m)
{
    // Both the client and the non-client range count, so movement over captions and frames also
    // drives the drag.
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

bool IsKeyMessage(UINT m)
{
    // The range holds character and system key messages too, so during a drag none of them reaches
    // the filter's final false.
    return m >= WM_KEYFIRST && m <= WM_KEYLAST;
}

// One drag in progress: the target under the cursor and the effect it last chose.
class DragTracker {
public:
    // Both pointers are borrowed without AddRef; DoDragDrop holds references of its own while it
    // uses the tracker.
    DragTracker(IDataObject* data, IDropSource* source, DWORD okEffects)
        : m_data(data), m_source(source), m_ok(okEffects)
    {
    }

    // Leave and Drop both clear m_target, so a target is left to release here only when the
    // tracker goes away in the middle of a drag.
    ~DragTracker()
    {
        if (m_target)
            m_target->Release();
    }

    // One step with the state after an input: ask the source, then move over the targets.
    void Step(POINT point, DWORD keyState, bool escape)
    {
        // Input that still arrives after the end must not reach the source or a target again.
        if (m_finished)
            return;
        // The source decides from the keys and the escape flag: S_OK goes on, DRAGDROP_S_DROP
        // drops, anything else ends the drag.
        const HRESULT go = m_source->QueryContinueDrag(escape ? TRUE : FALSE, keyState);
        if (go == DRAGDROP_S_DROP) {
            Drop(point, keyState);
            return;
        }
        if (go != S_OK) {
            Leave();
            // A cancel or an error code of the source becomes the result of DoDragDrop unchanged.
            Finish(go == DRAGDROP_S_CANCEL ? DRAGDROP_S_CANCEL : go, DROPEFFECT_NONE);
            return;
        }
        // An input that changes neither the point nor the keys is not sent to the target again.
        // m_started lets the first step through, because the initial point (0, 0) and key state 0
        // could match the real ones.
        if (m_started && point.x == m_point.x && point.y == m_point.y && keyState == m_keys)
            return;
        Move(point, keyState);
    }

    // Does nothing once the drag has ended, so a late cancel cannot overwrite the result of a
    // drop.
    void Cancel()
    {
        if (m_finished)
            return;
        Leave();
        Finish(DRAGDROP_S_CANCEL, DROPEFFECT_NONE);
    }

    // The cursor left every window of ours on a real display: the drag goes on in the display's
    // drag and drop.
    bool HandedOff() const { return m_handOff; }
    // Supplies the result that Move leaves open when it hands the drag off: a nonzero effect
    // counts as a drop, none as a cancel.
    void FinishExternal(DWORD effect)
    {
        Finish(effect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL, effect & m_ok);
    }

    bool Finished() const { return m_finished; }
    HRESULT Result() const { return m_result; }
    DWORD Effect() const { return m_resultEffect; }

private:
    void Move(POINT point, DWORD keyState)
    {
        // Stored for Step and Drop, which compare the next input with these values.
        m_started = true;
        m_point = point;
        m_keys = keyState;
        const POINTL pl{point.x, point.y};
        // The pointer is treated as borrowed; a reference is taken only when it becomes m_target.
        IDropTarget* target = lwplatform::DropTargetAtPoint(point, nullptr);
        // Only a person can finish a drag on the display: never on the test clock.
        if (!target && !WindowFromPoint(point) && lwplatform::ScreenIsDisplay() &&
            !lwplatform::test::IsManualClock()) {
            // The old target hears DragLeave before the display takes over. Setting m_finished
            // ends the modal loop, and m_handOff tells DoDragDrop to continue with
            // ExternalDragOut.
            Leave();
            m_handOff = true;
            m_finished = true;
            return;
        }
        // The target receives the allowed effects here and overwrites them with its choice.
        DWORD effect = m_ok;
        if (target != m_target) {
            // The old target must hear DragLeave before the new one hears DragEnter.
            Leave();
            if (target) {
                target->AddRef();
                m_target = target;
                // A target that fails DragEnter stays the current one with no effect; later moves
                // over it call DragOver.
                if (FAILED(m_target->DragEnter(m_data, keyState, pl, &effect)))
                    effect = DROPEFFECT_NONE;
            } else {
                effect = DROPEFFECT_NONE;
            }
        } else if (m_target) {
            if (FAILED(m_target->DragOver(keyState, pl, &effect)))
                effect = DROPEFFECT_NONE;
        } else {
            effect = DROPEFFECT_NONE;
        }
        // A target cannot choose more than the source allows: with only copy allowed, an answer of
        // copy and move is cut to copy. The scroll flag passes so that the source can show it.
        m_effect = effect & (m_ok | DROPEFFECT_SCROLL);
        const HRESULT feedback = m_source->GiveFeedback(m_effect);
        // The source left the cursor to us. The scroll flag alone is no permission to drop, so it
        // is masked out before choosing the arrow.
        if (feedback == DRAGDROP_S_USEDEFAULTCURSORS)
            SetCursor(LoadCursorA(nullptr, (m_effect & ~DROPEFFECT_SCROLL) ? IDC_ARROW : IDC_NO));
    }

    void Leave()
    {
        // Callable without a target; the effect is cleared either way.
        if (m_target) {
            m_target->DragLeave();
            m_target->Release();
            m_target = nullptr;
        }
        m_effect = DROPEFFECT_NONE;
    }

    void Drop(POINT point, DWORD keyState)
    {
        // The target decides on the last state it saw; a drop point that moved is seen first.
        if (!m_started || point.x != m_point.x || point.y != m_point.y)
            Move(point, keyState);
        // A target that accepts nothing hears DragLeave instead of Drop, and the drag counts as
        // cancelled.
        if (!m_target || (m_effect & ~DROPEFFECT_SCROLL) == DROPEFFECT_NONE) {
            Leave();
            Finish(DRAGDROP_S_CANCEL, DROPEFFECT_NONE);
            return;
        }
        DWORD effect = m_ok;
        IDropTarget* target = m_target;
        // The reference passes to the local pointer before the call, so neither Leave nor the
        // destructor can release it a second time while Drop runs.
        m_target = nullptr;
        // A failure code is handed on as the drag's result, with no effect.
        const HRESULT hr = target->Drop(m_data, keyState, POINTL{point.x, point.y}, &effect);
        target->Release();
        if (FAILED(hr))
            Finish(hr, DROPEFFECT_NONE);
        else
            Finish(DRAGDROP_S_DROP, effect & m_ok);
    }

    void Finish(HRESULT result, DWORD effect)
    {
        m_finished = true;
        m_result = result;
        m_resultEffect = effect;
    }

    IDataObject* m_data;
    IDropSource* m_source;
    // The effects the source allows; results are masked with it.
    DWORD m_ok;
    IDropTarget* m_target = nullptr;
    // The target's last answer after masking, which may carry the scroll flag; Drop decides by it.
    DWORD m_effect = DROPEFFECT_NONE;
    POINT m_point{0, 0};
    DWORD m_keys = 0;
    bool m_started = false;
    bool m_finished = false;
    // Set together with m_finished when the drag goes to the display; the result then comes from
    // FinishExternal.
    bool m_handOff = false;
    HRESULT m_result = DRAGDROP_S_CANCEL;
    DWORD m_resultEffect = DROPEFFECT_NONE;
};

// Translates bit by bit; the scroll flag has no Qt counterpart and falls away.
Qt::DropActions ActionsOf(DWORD effects)
{
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
    return actions;
}

// Runs the rest of a drag in the display's drag and drop; the effect the other program chose.
DWORD ExternalDragOut(IDataObject* data, DWORD okEffects, POINT start)
{
    // The cursor has already left our windows, so the window where the drag began serves as the
    // source QDrag needs.
    HWND origin = WindowFromPoint(start);
    QWindow* window = origin ? lwplatform::ScreenWindowOf(GetAncestor(origin, GA_ROOT)) : nullptr;
    if (!window)
        return DROPEFFECT_NONE;
    // Answers null for a data object that cannot list its formats; no effect is then reported,
    // which ends the drag as a cancel.
    QMimeData* mime = lwplatform::MimeDataFromDataObject(data);
    if (!mime)
        return DROPEFFECT_NONE;
    QDrag drag(window);
    drag.setMimeData(mime); // the drag owns it
    // Blocks until the drag is over. Move is the action proposed by default among those allowed.
    const Qt::DropAction action = drag.exec(ActionsOf(okEffects), Qt::MoveAction);
    // The button went up over another program: the window system has not seen it.
    if (GetAsyncKeyState(VK_LBUTTON) < 0) {
        // Without this release the left button would go on reading as pressed after the drag.
        const POINT at = lwplatform::CursorPosition();
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, at.x, at.y);
    }
    switch (action) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
    }
}

} // namespace

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect)
{
    if (!data || !source || !effect)
        return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (!lwplatform::IsOleInitialized())
        return CO_E_NOTINITIALIZED;

    // Keeps both objects alive while the loop and the calls into the source and targets run other
    // code; balanced by the releases at the end.
    data->AddRef();
    source->AddRef();
    HWND tracker = CreateTracker();
    // Read before SetCapture replaces it, so that it can be restored afterwards.
    HWND previousCapture = GetCapture();
    if (tracker)
        SetCapture(tracker);
    HCURSOR previousCursor = GetCursor();

    DragTracker drag(data, source, okEffects);
    const POINT start = lwplatform::CursorPosition();
    // The first step runs before any input, so a target already under the cursor is entered at
    // once. The source may even end the drag here, and the loop is then skipped.
    drag.Step(start, KeyStateNow(), false);

    lwplatform::ModalLoopOptions options;
    options.filter = [&](MSG& msg) {
        if (IsMouseMessage(msg.message)) {
            drag.Step(msg.pt, KeyStateNow(), false);
            return true;
        }
        // Every key message makes a step, because Ctrl, Shift or Alt can change the effect without
        // any mouse movement. Only Escape going down sets the escape flag.
        if (IsKeyMessage(msg.message)) {
            const bool escape = msg.message == WM_KEYDOWN && (msg.wParam & 0xFF) == VK_ESCAPE;
            drag.Step(msg.pt, KeyStateNow(), escape);
            return true;
        }
        // When the capture is lost the mouse may no longer be followed, so the drag ends.
        if (msg.message == WM_CANCELMODE || msg.message == WM_CAPTURECHANGED) {
            drag.Cancel();
            return true;
        }
        return false;
    };
    if (!drag.Finished()) {
        // Any ending of the loop other than Done cancels the drag; otherwise an unfinished tracker
        // would still hold its target.
        const lwplatform::ModalResult r = lwplatform::RunModalLoop([&] { return drag.Finished(); }, options);
        if (r != lwplatform::ModalResult::Done)
            drag.Cancel();
    }

    // Runs after the modal loop has returned, since QDrag::exec blocks in a loop of its own.
    if (drag.HandedOff())
        drag.FinishExternal(ExternalDragOut(data, okEffects, start));

    if (tracker) {
        // A target may have taken the capture during the drop, and that capture is left alone.
        if (GetCapture() == tracker)
            ReleaseCapture();
        DestroyWindow(tracker);
    }
    // The earlier window gets its capture back only if it still exists and no other window holds
    // the capture now.
    if (previousCapture && IsWindow(previousCapture) && !GetCapture())
        SetCapture(previousCapture);
    SetCursor(previousCursor);
    source->Release();
    data->Release();
    *effect = drag.Effect();
    return drag.Result();
}

// ---------------------------------------------------------------------------------------------
// Drags from other programs.

namespace {

// Presents Qt MIME data as a read-only data object that serves global memory blocks only. The
// QMimeData is borrowed, so it must outlive this object.
class MimeDataObject final : public IDataObject {
public:
    explicit MimeDataObject(const QMimeData* mime) : m_mime(mime) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is kept in a local because the member is gone after delete this.
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        // Uses the same test as QueryGetData, so a format refused there gets the same error code
        // here.
        const HRESULT q = QueryGetData(format);
        if (q != S_OK)
            return q;
        HGLOBAL block = lwplatform::GlobalFromMimeData(*m_mime, format->cfFormat);
        if (!block)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        // With no release object named, the receiver owns the block and frees it with
        // ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT QueryGetData(FORMATETC* format) override
    {
        if (!format)
            return E_INVALIDARG;
        // tymed is a mask: a request that lists other media as well passes as long as global
        // memory is among them.
        if (!(format->tymed & TYMED_HGLOBAL) || format->dwAspect != DVASPECT_CONTENT)
            return DV_E_FORMATETC;
        // CF_BITMAP is left out even when listed, because it travels as a GDI bitmap handle and
        // not as a memory block.
        for (UINT f : lwplatform::FormatsOfMimeData(*m_mime))
            if (f == format->cfFormat && f != CF_BITMAP)
                return S_OK;
        return DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // Cleared although the call is not supported, so the caller finds no stray pointer to
        // free.
        if (out)
            out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // The formats cannot be listed, so a target has to ask for each one with QueryGetData.
    // MimeDataFromDataObject answers null for such an object.
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    const QMimeData* m_mime;
    std::atomic<ULONG> m_refs{1};
};

// The arriving drag: both pointers are counted references, and effect is the target's last answer
// within the allowed effects.
struct ExternalDrag {
    IDataObject* data = nullptr;
    IDropTarget* target = nullptr;
    DWORD effect = DROPEFFECT_NONE;
};

// One record for the whole program, so only one arriving drag can be tracked at a time.
ExternalDrag& External()
{
    static ExternalDrag drag;
    return drag;
}

// Only drops the references. The callers have to send DragLeave or Drop first, since the target is
// no longer known afterwards.
void ExternalRelease()
{
    ExternalDrag& d = External();
    if (d.target) {
        d.target->Release();
        d.target = nullptr;
    }
    if (d.data) {
        d.data->Release();
        d.data = nullptr;
    }
    d.effect = DROPEFFECT_NONE;
}

// The counterpart of DragTracker::Move for an arriving drag, with no source to ask for feedback.
// Without a data object, as after a refused enter, it answers no effect.
DWORD ExternalMove(POINT point, DWORD keyState, DWORD allowed)
{
    ExternalDrag& d = External();
    if (!d.data)
        return DROPEFFECT_NONE;
    IDropTarget* target = lwplatform::DropTargetAtPoint(point, nullptr);
    DWORD effect = allowed;
    const POINTL pl{point.x, point.y};
    if (target != d.target) {
        if (d.target) {
            d.target->DragLeave();
            d.target->Release();
            d.target = nullptr;
        }
        if (target) {
            target->AddRef();
            d.target = target;
            if (FAILED(target->DragEnter(d.data, keyState, pl, &effect)))
                effect = DROPEFFECT_NONE;
        } else {
            effect = DROPEFFECT_NONE;
        }
    } else if (d.target) {
        if (FAILED(d.target->DragOver(keyState, pl, &effect)))
            effect = DROPEFFECT_NONE;
    } else {
        effect = DROPEFFECT_NONE;
    }
    // Here the scroll flag survives only if allowed contains it.
    d.effect = effect & allowed;
    return d.effect;
}

} // namespace

namespace lwplatform {

// The caller owns the result. Null means that the formats could not be listed; an object without
// usable formats gives empty MIME data instead.
QMimeData* MimeDataFromDataObject(IDataObject* data)
{
    if (!data)
        return nullptr;
    IEnumFORMATETC* formats = nullptr;
    if (FAILED(data->EnumFormatEtc(DATADIR_GET, &formats)) || !formats)
        return nullptr;
    auto* mime = new QMimeData;
    FORMATETC format{};
    ULONG fetched = 0;
    while (formats->Next(1, &format, &fetched) == S_OK && fetched == 1) {
        // The enumerator allocates ptd and the caller must free it; clearing it keeps the freed
        // pointer out of the GetData call below.
        CoTaskMemFree(format.ptd);
        format.ptd = nullptr;
        if (!(format.tymed & TYMED_HGLOBAL) || format.cfFormat == CF_BITMAP)
            continue;
        // Narrowed to a single medium, since the entry may offer several and only a global block
        // can be used here.
        format.tymed = TYMED_HGLOBAL;
        STGMEDIUM medium{};
        if (data->GetData(&format, &medium) != S_OK)
            continue;
        if (medium.tymed == TYMED_HGLOBAL)
            AddGlobalToMimeData(mime, format.cfFormat, medium.hGlobal);
        // Runs for each successful GetData, including one that answered with another medium.
        ReleaseStgMedium(&medium);
    }
    formats->Release();
    return mime;
}

// The object starts with one reference, which belongs to the caller.
IDataObject* CreateMimeDataObject(const QMimeData* mime)
{
    return mime ? new MimeDataObject(mime) : nullptr;
}

DWORD ExternalDragEnter(const QMimeData* mime, POINT screenPoint, DWORD keyState, DWORD allowed)
{
    // Ends an earlier drag that got neither a leave nor a drop, so its target still hears
    // DragLeave.
    ExternalDragLeave();
    if (!mime || !IsOleInitialized())
        return DROPEFFECT_NONE;
    // The record keeps the object's first reference until ExternalRelease.
    External().data = CreateMimeDataObject(mime);
    return ExternalMove(screenPoint, keyState, allowed);
}

DWORD ExternalDragOver(POINT screenPoint, DWORD keyState, DWORD allowed)
{
    return ExternalMove(screenPoint, keyState, allowed);
}

void ExternalDragLeave()
{
    ExternalDrag& d = External();
    if (d.target)
        d.target->DragLeave();
    ExternalRelease();
}

namespace {

// Files no drop target took go, as WM_DROPFILES with a CF_HDROP block holding the drop point in
// client coordinates, to the window under the point or its nearest ancestor that accepts files.
// The receiver frees the block (DragFinish). False when no window takes them.
bool DeliverDroppedFiles(const QMimeData& mime, POINT screenPoint)
{
    HWND window = WindowFromPoint(screenPoint);
    while (window && !(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
        window = GetAncestor(window, GA_PARENT);
    if (!window)
        return false;
    HGLOBAL drop = GlobalFromMimeData(mime, CF_HDROP);
    if (!drop)
        return false;
    POINT client = screenPoint;
    ScreenToClient(window, &client);
    if (auto* header = static_cast<DROPFILES*>(GlobalLock(drop))) {
        header->pt = client;
        GlobalUnlock(drop);
    }
    // A successful post passes the block to the receiving window; only after a failed post is it
    // still ours to free.
    if (PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0))
        return true;
    GlobalFree(drop);
    return false;
}

} // namespace

DWORD ExternalDrop(const QMimeData* mime, POINT screenPoint, DWORD keyState, DWORD allowed)
{
    ExternalDrag& d = External();
    // A drop can come without an enter before it; the data object is then made here.
    if (!d.data && mime && IsOleInitialized())
        d.data = CreateMimeDataObject(mime);
    if (!d.data)
        return DROPEFFECT_NONE;
    // Brings the target up to date for the final point, so even a drop without earlier moves sends
    // DragEnter before Drop.
    ExternalMove(screenPoint, keyState, allowed);
    DWORD result = DROPEFFECT_NONE;
    if (d.target && d.effect != DROPEFFECT_NONE) {
        DWORD effect = allowed;
        IDropTarget* target = d.target;
        // An extra reference for the call, since code run inside Drop could clear the shared
        // record and release the record's own.
        target->AddRef();
        if (SUCCEEDED(target->Drop(d.data, keyState, POINTL{screenPoint.x, screenPoint.y}, &effect)))
            result = effect & allowed;
        target->Release();
    } else if (d.target) {
        // A target that refuses the data hears DragLeave, and the files are then not offered as
        // WM_DROPFILES.
        d.target->DragLeave();
    } else if (mime && DeliverDroppedFiles(*mime, screenPoint)) {
        // Files delivered by message count as copied where copying is allowed; otherwise the
        // allowed effects are reported as they are.
        result = (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : allowed;
    }
    ExternalRelease();
    return result;
}

} // namespace lwplatform
