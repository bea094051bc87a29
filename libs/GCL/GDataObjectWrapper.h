// The data object of a drag: n formats, each with its global memory block, fetched before the drag
// starts. Every GetData hands out a fresh copy of a block (the receiver owns it). The object owns
// the media it was given and releases them when it is deleted.
#pragma once

#include "platform/com/Ole.h"

#include <atomic>

class GDataObjectWrapper final : public IDataObject {
public:
    // Copies the two arrays (the media's handles pass to the object). Ok() is false when memory for
    // the copies could not be had (the media are released then).
    GDataObjectWrapper(const FORMATETC* formats, const STGMEDIUM* media, int count);

    bool Ok() const { return m_count == 0 || (m_formats && m_media); }

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // DV_E_FORMATETC when no entry matches or the entry is not global memory; E_OUTOFMEMORY when
    // the copy fails.
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(FORMATETC* format) override;
    HRESULT GetCanonicalFormatEtc(FORMATETC* formatIn, FORMATETC* formatOut) override;
    HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
    HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) override;
    HRESULT DUnadvise(DWORD connection) override;
    HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) override;

private:
    ~GDataObjectWrapper();
    // The first entry matching the request (shared medium type bit, same format and aspect), or -1.
    int Lookup(const FORMATETC* format) const;

    std::atomic<LONG> m_refs{1};
    int m_count = 0;
    FORMATETC* m_formats = nullptr;
    STGMEDIUM* m_media = nullptr;
};
