/*
 * Runs an OLE drag from a list of handlers. DoDragDrop asks each handler for its format and block,
 * moves them into a GDataObjectWrapper, pairs that with a GDropSourceWrapper and blocks in the
 * system's drag loop. The loop calls back into the wrapper to learn whether to go on, drop or
 * cancel, and the outcome is mapped to a small result code. Both COM objects start with one
 * reference, which every path out must release.
 */
#include "libs/GCL/GDropSource.h"

#include "libs/GCL/GDataObjectWrapper.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <new>
#include <vector>

bool GDropSource::AddHandler(GDropSourceTypeHandler* handler)
{
    if (!handler)
        return false;
    m_handlers.push_back(handler);
    return true;
}

bool GDropSource::RemoveHandler(GDropSourceTypeHandler* handler)
{
    auto it = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (it == m_handlers.end())
        return false;
    m_handlers.erase(it);
    return true;
}

char GDropSource::DoDragDrop(char* effectOut)
{
    if (effectOut)
        *effectOut = 0;
    auto* source = new (std::nothrow) GDropSourceWrapper;
    if (!source)
        return 2;
    const std::size_t n = m_handlers.size();
    if (n == 0) {
        source->Release();
        return 2;
    }
    std::vector<FORMATETC> formats(n);
    std::vector<STGMEDIUM> media(n);
    for (std::size_t i = 0; i < n; ++i) {
        formats[i] = MakeFormatEtc(m_handlers[i]->GetFormat());
        media[i] = STGMEDIUM{};
        media[i].tymed = TYMED_HGLOBAL;
        media[i].hGlobal = m_handlers[i]->GetData();
        media[i].pUnkForRelease = nullptr;
    }
    auto* data = new (std::nothrow) GDataObjectWrapper(formats.data(), media.data(), static_cast<int>(n));
    if (!data) {
        // Without a data object nobody has taken over the blocks, so they are released here.
        for (STGMEDIUM& m : media)
            ReleaseStgMedium(&m);
        source->Release();
        return 2;
    }
    // The media must not be released on this path: the constructor did so when its own allocation
    // failed, and a second release would free the blocks twice.
    if (!data->Ok()) {
        data->Release();
        source->Release();
        return 2;
    }

    DWORD effect = DROPEFFECT_NONE;
    // The leading :: selects the OLE function instead of this method of the same name.
    const HRESULT hr = ::DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    char result = 2;
    if (hr == DRAGDROP_S_DROP) {
        result = 0;
        if (effectOut)
            *effectOut = effect == DROPEFFECT_COPY ? 1 : effect == DROPEFFECT_MOVE ? 2 : 0;
    } else if (hr == DRAGDROP_S_CANCEL) {
        result = 1;
    }
    // These drop only the creator's references; a target that still holds the data object keeps it
    // alive.
    data->Release();
    source->Release();
    return result;
}

HRESULT GDropSourceWrapper::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
        *object = static_cast<IDropSource*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG GDropSourceWrapper::AddRef()
{
    return static_cast<ULONG>(++m_refs);
}

ULONG GDropSourceWrapper::Release()
{
    const LONG n = --m_refs;
    if (n == 0)
        delete this;
    return static_cast<ULONG>(n);
}

HRESULT GDropSourceWrapper::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    // Escape is tested first, so it cancels even when the left button is released at the same
    // moment.
    if (escapePressed)
        return DRAGDROP_S_CANCEL;
    if (!(keyState & MK_LBUTTON))
        return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT GDropSourceWrapper::GiveFeedback(DWORD)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}
