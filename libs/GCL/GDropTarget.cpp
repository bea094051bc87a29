/*
 * Connects a window to OLE drag and drop through a separate reference-counted wrapper, since COM
 * may hold references longer than the target lives. Register locks the wrapper and hands it to the
 * system; Revoke undoes both. During a drag, DragEnter picks a handler, DragOver reports an effect
 * based on that choice, and Drop fetches the data and passes the bytes to the handler. The choice
 * is kept in the wrapper between these calls.
 */
#include "libs/GCL/GDropTarget.h"

#include "platform/win32/WinGlobal.h"

#include <new>

GDropTarget::~GDropTarget()
{
    // A successful Revoke clears m_wrapper, so the block below runs only when a wrapper is left
    // over.
    Revoke();
    if (m_wrapper) {
        // Still registered somewhere the system would not revoke (a destroyed window): the
        // wrapper must never reach this target again.
        m_wrapper->Detach();
        CoLockObjectExternal(m_wrapper, FALSE, TRUE);
        m_wrapper->Release();
        m_wrapper = nullptr;
    }
}

bool GDropTarget::AddHandler(GDropTargetTypeHandler* handler)
{
    if (!handler)
        return false;
    m_handlers.push_back(handler);
    return true;
}

bool GDropTarget::Register(HWND window)
{
    if (!window)
        return false;
    if (!m_wrapper) {
        m_wrapper = new (std::nothrow) GDropTargetWrapper(this);
        if (!m_wrapper)
            return false;
    } else if (m_wrapper->Window()) {
        // One window at a time: the old window must not keep routing drops to this target.
        if (SUCCEEDED(RevokeDragDrop(m_wrapper->Window())))
            CoLockObjectExternal(m_wrapper, FALSE, TRUE);
        m_wrapper->SetWindow(nullptr);
    }
    m_wrapper->SetWindow(window);
    // The external lock keeps the wrapper alive while it is registered. It is taken before
    // RegisterDragDrop, so a failed registration has to undo it.
    if (FAILED(CoLockObjectExternal(m_wrapper, TRUE, FALSE))) {
        m_wrapper->SetWindow(nullptr);
        return false;
    }
    if (FAILED(RegisterDragDrop(window, m_wrapper))) {
        CoLockObjectExternal(m_wrapper, FALSE, TRUE);
        m_wrapper->SetWindow(nullptr);
        return false;
    }
    return true;
}

bool GDropTarget::Revoke()
{
    if (!m_wrapper || !m_wrapper->Window())
        return false;
    if (FAILED(RevokeDragDrop(m_wrapper->Window())))
        return false;
    CoLockObjectExternal(m_wrapper, FALSE, TRUE);
    // This gives up the reference from creation; a later Register makes a new wrapper.
    m_wrapper->Release();
    m_wrapper = nullptr;
    return true;
}

// ---------------------------------------------------------------------------------------------

GDropTargetWrapper::GDropTargetWrapper(GDropTarget* target) : m_target(target) {}

HRESULT GDropTargetWrapper::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG GDropTargetWrapper::AddRef()
{
    return static_cast<ULONG>(++m_refs);
}

ULONG GDropTargetWrapper::Release()
{
    const LONG n = --m_refs;
    if (n == 0)
        delete this;
    return static_cast<ULONG>(n);
}

HRESULT GDropTargetWrapper::DragEnter(IDataObject* data, DWORD keyState, POINTL, DWORD* effect)
{
    // DragLeave does not clear the choice, so each new drag must start by forgetting the handler
    // of the last one.
    m_chosen = nullptr;
    if (m_target && data) {
        for (GDropTargetTypeHandler* handler : m_target->Handlers()) {
            FORMATETC format = MakeFormatEtc(handler->GetFormat());
            // The test is for S_OK exactly, because S_FALSE is also a success code in COM. The
            // first match wins, so the order of AddHandler calls sets the priority.
            if (data->QueryGetData(&format) == S_OK) {
                m_chosen = handler;
                break;
            }
        }
    }
    if (effect)
        *effect = m_chosen ? ChooseDropEffect(keyState, *effect) : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT GDropTargetWrapper::DragOver(DWORD keyState, POINTL, DWORD* effect)
{
    if (effect)
        *effect = m_chosen ? ChooseDropEffect(keyState, *effect) : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT GDropTargetWrapper::DragLeave()
{
    return S_OK;
}

HRESULT GDropTargetWrapper::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    if (!m_chosen || !data) {
        if (effect)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    // The format is built again from the chosen handler, as DragEnter keeps only the handler.
    FORMATETC format = MakeFormatEtc(m_chosen->GetFormat());
    STGMEDIUM medium{};
    if (data->QueryGetData(&format) == S_OK && data->GetData(&format, &medium) == S_OK) {
        // Only global memory can be read here; anything else is released unread.
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
            const SIZE_T size = GlobalSize(medium.hGlobal);
            // An empty block is never locked, so a handler is not called with zero bytes.
            if (const void* bytes = size ? GlobalLock(medium.hGlobal) : nullptr) {
                m_chosen->Drop(bytes, size, point);
                GlobalUnlock(medium.hGlobal);
            }
        }
        // The medium is freed once the handler returns, so a handler must copy whatever it wants
        // to keep.
        ReleaseStgMedium(&medium);
    }
    if (effect)
        *effect = ChooseDropEffect(keyState, *effect);
    return S_OK;
}
