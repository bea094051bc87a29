// COM and OLE as the program uses them: result codes, GUIDs, the drag-and-drop interfaces
// (IUnknown, IDataObject, IDropSource, IDropTarget, IEnumFORMATETC) with their operations in the
// standard order, the data-transfer records, task memory, OLE start-up per thread, drop-target
// registration per window and the DoDragDrop modal loop.
//
// Threads: OLE belongs to the GUI thread, like the window system. OleInitialize/OleUninitialize
// keep a count per thread; RegisterDragDrop and DoDragDrop need OLE started on the calling thread.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstring>

using HRESULT = LONG;
using LPDWORD = DWORD*;
using OLECHAR = char16_t;
using CLIPFORMAT = WORD;

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define S_OK (static_cast<HRESULT>(0x00000000))
#define S_FALSE (static_cast<HRESULT>(0x00000001))
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002u))
#define E_POINTER (static_cast<HRESULT>(0x80004003u))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFFu))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#define OLE_E_ADVISENOTSUPPORTED (static_cast<HRESULT>(0x80040003u))
#define DV_E_FORMATETC (static_cast<HRESULT>(0x80040064u))
#define DV_E_TYMED (static_cast<HRESULT>(0x80040069u))
#define CO_E_NOTINITIALIZED (static_cast<HRESULT>(0x800401F0u))
#define DRAGDROP_S_DROP (static_cast<HRESULT>(0x00040100))
#define DRAGDROP_S_CANCEL (static_cast<HRESULT>(0x00040101))
#define DRAGDROP_S_USEDEFAULTCURSORS (static_cast<HRESULT>(0x00040102))
#define DRAGDROP_E_NOTREGISTERED (static_cast<HRESULT>(0x80040100u))
#define DRAGDROP_E_ALREADYREGISTERED (static_cast<HRESULT>(0x80040101u))
#define DRAGDROP_E_INVALIDHWND (static_cast<HRESULT>(0x80040102u))

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool operator==(const GUID& a, const GUID& b) { return IsEqualGUID(a, b); }

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDataObject = {0x0000010e, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDropSource = {0x00000121, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// ---------------------------------------------------------------------------------------------
// Data-transfer records.

struct POINTL {
    LONG x;
    LONG y;
};

// A target device (printer) description: offsets into tdData. 16 bytes with its padding.
struct DVTARGETDEVICE {
    DWORD tdSize;
    WORD tdDriverNameOffset;
    WORD tdDeviceNameOffset;
    WORD tdPortNameOffset;
    WORD tdExtDevmodeOffset;
    BYTE tdData[1];
};

#define DVASPECT_CONTENT 1u
#define DVASPECT_THUMBNAIL 2u
#define DVASPECT_ICON 4u
#define DVASPECT_DOCPRINT 8u

#define TYMED_NULL 0u
#define TYMED_HGLOBAL 1u
#define TYMED_FILE 2u
#define TYMED_ISTREAM 4u
#define TYMED_ISTORAGE 8u
#define TYMED_GDI 16u
#define TYMED_MFPICT 32u
#define TYMED_ENHMF 64u

#define DATADIR_GET 1u
#define DATADIR_SET 2u

struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
using LPFORMATETC = FORMATETC*;

struct IUnknown;
struct IStream;
struct IStorage;
struct IAdviseSink;
struct IEnumSTATDATA;

struct STGMEDIUM {
    DWORD tymed;
    union {
        HBITMAP hBitmap;
        HGLOBAL hGlobal;
        OLECHAR* lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
};
using LPSTGMEDIUM = STGMEDIUM*;

#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u

// Key state of drag and drop beside the MK_ mouse flags (WinUser.h).
#define MK_ALT 0x0020u

// ---------------------------------------------------------------------------------------------
// Interfaces. Objects count their references; Release deletes the object at 0. No interface has a
// destructor slot: objects are deleted by their own Release.

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IEnumFORMATETC : IUnknown {
    virtual HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** enumerator) = 0;

protected:
    ~IEnumFORMATETC() = default;
};

struct IDataObject : IUnknown {
    virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* formatIn, FORMATETC* formatOut) = 0;
    virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) = 0;
    virtual HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) = 0;

protected:
    ~IDataObject() = default;
};

struct IDropSource : IUnknown {
    virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
    virtual HRESULT GiveFeedback(DWORD effect) = 0;

protected:
    ~IDropSource() = default;
};

struct IDropTarget : IUnknown {
    virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;

protected:
    ~IDropTarget() = default;
};

// ---------------------------------------------------------------------------------------------
// Functions.

// Starts OLE on the calling thread: S_OK the first time, S_FALSE when it is already started (each
// call must be matched by one OleUninitialize).
HRESULT OleInitialize(LPVOID reserved);
// Ends one OleInitialize of the calling thread; the last one revokes nothing (windows keep their
// registrations) but makes RegisterDragDrop and DoDragDrop fail again.
void OleUninitialize();
// True while OLE is started on the calling thread.
namespace lwplatform {
bool IsOleInitialized();
}

// Task memory; CoTaskMemFree of null does nothing.
LPVOID CoTaskMemAlloc(SIZE_T bytes);
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
void CoTaskMemFree(LPVOID block);

// Releases a medium: through pUnkForRelease when set (Release), else by its type (GlobalFree,
// DeleteObject, Release of a stream or storage, CoTaskMemFree of a file name). The medium becomes
// TYMED_NULL.
void ReleaseStgMedium(STGMEDIUM* medium);

// Keeps an object alive from outside: a lock adds a reference, an unlock releases one.
// E_INVALIDARG for a null object; E_UNEXPECTED for an unlock without a lock.
HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL lastUnlockReleases);

// Registers the drop target of a window (one per window; the window holds a reference until
// RevokeDragDrop). DRAGDROP_E_INVALIDHWND for a window that does not exist,
// DRAGDROP_E_ALREADYREGISTERED, E_INVALIDARG for a null target, CO_E_NOTINITIALIZED without OLE.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
// DRAGDROP_E_NOTREGISTERED when the window has no target; DRAGDROP_E_INVALIDHWND for a window that
// does not exist (a destroyed window loses its registration, and its reference, with it).
HRESULT RevokeDragDrop(HWND window);

// Runs a drag: a modal loop driven by the mouse and keyboard input of the window system. The target
// under the cursor is the registered target of the window under the cursor or of its nearest
// ancestor that has one. On every input the source is asked QueryContinueDrag (Escape pressed, key
// state MK_…); the targets receive DragEnter, DragOver, DragLeave and Drop with screen points and
// the effect limited to okEffects; GiveFeedback reports each new effect to the source.
// DRAGDROP_S_DROP (effect: what the target's Drop chose), DRAGDROP_S_CANCEL (effect none),
// E_INVALIDARG, CO_E_NOTINITIALIZED, or an error the source returned. A loop that cannot go on
// (WM_QUIT, no input left in a test) cancels the drag.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);

namespace lwplatform {
// The drop target registered for a window (no reference added), or null.
IDropTarget* RegisteredDropTarget(HWND window);
// The registered target for a screen point (window under the point or its nearest registered
// ancestor), and that window in *window.
IDropTarget* DropTargetAtPoint(POINT screenPoint, HWND* window);
} // namespace lwplatform
