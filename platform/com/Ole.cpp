/*
 * Keeps three kinds of state: an OLE start-up count per thread, a process-wide table of external
 * locks behind a mutex, and a drop target stored as a property on its window. Registration needs
 * OLE started on the calling thread and takes one reference, which revoking gives back; revoking
 * and lookup do not check the count. Lookup by screen point climbs from the window under the point
 * and hands out the stored pointer without adding a reference.
 */
#include "platform/com/Ole.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinUser.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

thread_local int t_oleCount = 0;

// The window property that holds a window's drop target, so the registration ends with the window.
constexpr const char* kDropTargetProp = "LwOleDropTargetInterface";

std::mutex& LockMutex()
{
    static std::mutex m;
    return m;
}

// Allocated once and not deleted, so the table stays usable while static objects are being
// destroyed at exit. Use it only with LockMutex held.
std::map<IUnknown*, int>& ExternalLocks()
{
    static auto* locks = new std::map<IUnknown*, int>;
    return *locks;
}

} // namespace

HRESULT OleInitialize(LPVOID)
{
    return t_oleCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize()
{
    if (t_oleCount > 0)
        --t_oleCount;
}

namespace lwplatform {
bool IsOleInitialized()
{
    return t_oleCount > 0;
}
} // namespace lwplatform

LPVOID CoTaskMemAlloc(SIZE_T bytes)
{
    // malloc(0) may return null, so one byte is requested and null means only failure.
    return std::malloc(bytes ? bytes : 1);
}

LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes)
{
    return std::realloc(block, bytes ? bytes : 1);
}

void CoTaskMemFree(LPVOID block)
{
    std::free(block);
}

void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium)
        return;
    if (medium->pUnkForRelease) {
        // The owner object frees the data here; freeing the handle as well would release it twice.
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
        case TYMED_HGLOBAL:
            GlobalFree(medium->hGlobal);
            break;
        case TYMED_GDI:
            DeleteObject(medium->hBitmap);
            break;
        case TYMED_FILE:
            CoTaskMemFree(medium->lpszFileName);
            break;
        case TYMED_ISTREAM:
        case TYMED_ISTORAGE:
            // Stream and storage share the union, so pstm serves both. The cast is needed because
            // IStream is only declared, not defined.
            if (medium->pstm)
                reinterpret_cast<IUnknown*>(medium->pstm)->Release();
            break;
        default:
            break;
        }
    }
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL)
{
    if (!object)
        return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> guard(LockMutex());
        auto& locks = ExternalLocks();
        if (lock) {
            ++locks[object];
        } else {
            auto it = locks.find(object);
            if (it == locks.end())
                return E_UNEXPECTED;
            // Two locks need two unlocks: the count goes 2, 1, 0, and a third unlock finds no
            // entry.
            if (--it->second == 0)
                locks.erase(it);
        }
    }
    // Done after the mutex is released, since Release may run a destructor that calls back into
    // this function.
    if (lock)
        object->AddRef();
    else
        object->Release();
    return S_OK;
}

HRESULT RegisterDragDrop(HWND window, IDropTarget* target)
{
    if (!lwplatform::IsOleInitialized())
        return CO_E_NOTINITIALIZED;
    if (!target)
        return E_INVALIDARG;
    if (!window || !IsWindow(window))
        return DRAGDROP_E_INVALIDHWND;
    if (GetPropA(window, kDropTargetProp))
        return DRAGDROP_E_ALREADYREGISTERED;
    if (!SetPropA(window, kDropTargetProp, target))
        return E_OUTOFMEMORY;
    target->AddRef();
    return S_OK;
}

HRESULT RevokeDragDrop(HWND window)
{
    if (!window || !IsWindow(window))
        return DRAGDROP_E_INVALIDHWND;
    // The property is removed before Release, so code run by the target's destruction no longer
    // finds it registered.
    auto* target = static_cast<IDropTarget*>(RemovePropA(window, kDropTargetProp));
    if (!target)
        return DRAGDROP_E_NOTREGISTERED;
    target->Release();
    return S_OK;
}

namespace lwplatform {

IDropTarget* RegisteredDropTarget(HWND window)
{
    if (!window || !IsWindow(window))
        return nullptr;
    return static_cast<IDropTarget*>(GetPropA(window, kDropTargetProp));
}

IDropTarget* DropTargetAtPoint(POINT screenPoint, HWND* window)
{
    for (HWND w = WindowFromPoint(screenPoint); w; w = GetParent(w)) {
        if (IDropTarget* target = RegisteredDropTarget(w)) {
            if (window)
                *window = w;
            return target;
        }
        // GetParent returns the owner for a popup window, so the climb stops at the first window
        // that is not a child.
        if (!(GetWindowLongA(w, GWL_STYLE) & WS_CHILD))
            break;
    }
    if (window)
        *window = nullptr;
    return nullptr;
}

} // namespace lwplatform
