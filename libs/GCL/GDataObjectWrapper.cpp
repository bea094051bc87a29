/*
 * Serves a fixed set of clipboard formats and their global memory blocks to a drop target through
 * IDataObject. The constructor takes over the media, Lookup matches a request to an entry, and
 * QueryGetData and GetData both answer through it, so a format reported as available is found the
 * same way when fetched. Nothing changes the arrays after construction; SetData and the advise
 * calls are refused. The reference count starts at one for the creator, and the last Release frees
 * the blocks.
 */
#include "libs/GCL/GDataObjectWrapper.h"

#include "libs/GCL/GClipboardFormat.h"
#include "libs/GCL/GEnumFormatEtc.h"

#include <new>

GDataObjectWrapper::GDataObjectWrapper(const FORMATETC* formats, const STGMEDIUM* media, int count)
{
    if (count <= 0 || !formats || !media)
        return;
    m_formats = new (std::nothrow) FORMATETC[count];
    m_media = new (std::nothrow) STGMEDIUM[count];
    if (!m_formats || !m_media) {
        delete[] m_formats;
        delete[] m_media;
        m_formats = nullptr;
        m_media = nullptr;
        for (int i = 0; i < count; ++i) {
            // ReleaseStgMedium needs a writable medium, so a local copy of the const entry is
            // passed.
            STGMEDIUM m = media[i];
            ReleaseStgMedium(&m);
        }
        // The value -1 marks the failure: with 0, Ok() would report success. Loops up to m_count
        // still run zero times.
        m_count = -1;
        return;
    }
    m_count = count;
    for (int i = 0; i < count; ++i) {
        m_formats[i] = formats[i];
        m_media[i] = media[i];
    }
}

GDataObjectWrapper::~GDataObjectWrapper()
{
    for (int i = 0; i < m_count; ++i)
        ReleaseStgMedium(&m_media[i]);
    delete[] m_formats;
    delete[] m_media;
}

HRESULT GDataObjectWrapper::QueryInterface(REFIID iid, void** object)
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

ULONG GDataObjectWrapper::AddRef()
{
    return static_cast<ULONG>(++m_refs);
}

ULONG GDataObjectWrapper::Release()
{
    const LONG n = --m_refs;
    if (n == 0)
        delete this;
    return static_cast<ULONG>(n);
}

int GDataObjectWrapper::Lookup(const FORMATETC* format) const
{
    if (!format)
        return -1;
    for (int i = 0; i < m_count; ++i) {
        // The medium types are bit masks, so one shared bit is enough: a request for TYMED_HGLOBAL
        // | TYMED_ISTREAM matches an entry holding only TYMED_HGLOBAL. The aspect and format must
        // be equal.
        if ((format->tymed & m_formats[i].tymed) && format->cfFormat == m_formats[i].cfFormat &&
            format->dwAspect == m_formats[i].dwAspect)
            return i;
    }
    return -1;
}

HRESULT GDataObjectWrapper::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (!format || !medium)
        return E_INVALIDARG;
    const int i = Lookup(format);
    if (i < 0)
        return DV_E_FORMATETC;
    medium->tymed = m_formats[i].tymed;
    // A null pUnkForRelease makes the receiver's ReleaseStgMedium free the handle itself, which is
    // why it gets a duplicate and not the block held here.
    medium->pUnkForRelease = nullptr;
    if (m_formats[i].tymed != TYMED_HGLOBAL) {
        medium->hGlobal = nullptr;
        return DV_E_FORMATETC;
    }
    medium->hGlobal = DuplicateGlobal(m_media[i].hGlobal);
    return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
}

HRESULT GDataObjectWrapper::GetDataHere(FORMATETC*, STGMEDIUM*)
{
    return DV_E_FORMATETC;
}

HRESULT GDataObjectWrapper::QueryGetData(FORMATETC* format)
{
    return Lookup(format) >= 0 ? S_OK : DV_E_FORMATETC;
}

HRESULT GDataObjectWrapper::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* formatOut)
{
    if (formatOut)
        formatOut->ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT GDataObjectWrapper::SetData(FORMATETC*, STGMEDIUM*, BOOL)
{
    return E_NOTIMPL;
}

HRESULT GDataObjectWrapper::EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator)
{
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    // A count of 0 or -1 is passed as 0, which CreateFormatEnumerator rejects with E_INVALIDARG.
    return CreateFormatEnumerator(m_count > 0 ? static_cast<UINT>(m_count) : 0u, m_formats, enumerator);
}

HRESULT GDataObjectWrapper::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT GDataObjectWrapper::DUnadvise(DWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT GDataObjectWrapper::EnumDAdvise(IEnumSTATDATA**)
{
    return OLE_E_ADVISENOTSUPPORTED;
}
