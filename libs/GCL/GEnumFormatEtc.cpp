/*
 * Enumerates a private copy of a format list, so the caller's array may go away after creation.
 * CreateFormatEnumerator builds the object with one reference; Next, Skip and Reset move a single
 * index, and Clone makes a second enumerator with its own copy and position. The index never
 * exceeds the count, which the subtraction in Skip depends on.
 */
#include "libs/GCL/GEnumFormatEtc.h"

#include <cstring>
#include <new>

DVTARGETDEVICE* CopyTargetDevice(const DVTARGETDEVICE* device)
{
    if (!device)
        return nullptr;
    auto* copy = static_cast<DVTARGETDEVICE*>(CoTaskMemAlloc(sizeof(DVTARGETDEVICE)));
    if (copy)
        std::memcpy(copy, device, sizeof(DVTARGETDEVICE));
    return copy;
}

CEnumFormatEtc::CEnumFormatEtc(const FORMATETC* formats, ULONG count, ULONG index)
{
    if (!formats || count == 0)
        return;
    m_formats = new (std::nothrow) FORMATETC[count];
    if (!m_formats)
        return;
    m_count = count;
    // A start index past the end is clamped: with 3 formats, index 5 becomes 3 and Next delivers
    // nothing.
    m_index = index > count ? count : index;
    for (ULONG i = 0; i < count; ++i) {
        m_formats[i] = formats[i];
        // The assignment above copied the caller's pointer. Replacing it with a copy means the
        // destructor frees only memory that belongs to this object.
        m_formats[i].ptd = CopyTargetDevice(formats[i].ptd);
    }
}

CEnumFormatEtc::~CEnumFormatEtc()
{
    // CoTaskMemFree accepts null, so formats without a target device need no check.
    for (ULONG i = 0; i < m_count; ++i)
        CoTaskMemFree(m_formats[i].ptd);
    delete[] m_formats;
}

HRESULT CEnumFormatEtc::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumFORMATETC)) {
        *object = static_cast<IEnumFORMATETC*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CEnumFormatEtc::AddRef()
{
    return static_cast<ULONG>(++m_refs);
}

ULONG CEnumFormatEtc::Release()
{
    const LONG n = --m_refs;
    if (n == 0)
        delete this;
    return static_cast<ULONG>(n);
}

HRESULT CEnumFormatEtc::Next(ULONG count, FORMATETC* formats, ULONG* fetched)
{
    if (count == 0 || !formats)
        return E_INVALIDARG;
    ULONG copied = 0;
    while (copied < count && m_index < m_count) {
        formats[copied] = m_formats[m_index];
        // Each delivered entry gets its own device copy, which the caller must free with
        // CoTaskMemFree.
        formats[copied].ptd = CopyTargetDevice(m_formats[m_index].ptd);
        ++copied;
        ++m_index;
    }
    if (fetched)
        *fetched = copied;
    // With 3 formats and the index at 2, a request for 2 delivers one entry, sets *fetched to 1
    // and returns S_FALSE.
    return copied == count ? S_OK : S_FALSE;
}

HRESULT CEnumFormatEtc::Skip(ULONG count)
{
    // Comparing with the remainder avoids overflow in m_index + count. With 3 formats and the
    // index at 1, Skip(2) reaches 3 with S_OK, while Skip(3) stops at 3 with S_FALSE.
    if (count > m_count - m_index) {
        m_index = m_count;
        return S_FALSE;
    }
    m_index += count;
    return S_OK;
}

HRESULT CEnumFormatEtc::Reset()
{
    m_index = 0;
    return S_OK;
}

HRESULT CEnumFormatEtc::Clone(IEnumFORMATETC** enumerator)
{
    if (!enumerator)
        return E_INVALIDARG;
    *enumerator = nullptr;
    // Passing m_index makes the clone continue from the same position; afterwards the two advance
    // independently.
    auto* clone = new (std::nothrow) CEnumFormatEtc(m_formats, m_count, m_index);
    if (!clone)
        return E_OUTOFMEMORY;
    if (!clone->Ok()) {
        clone->Release();
        return E_OUTOFMEMORY;
    }
    *enumerator = clone;
    return S_OK;
}

HRESULT CreateFormatEnumerator(UINT count, const FORMATETC* formats, IEnumFORMATETC** enumerator)
{
    if (count == 0 || !formats || !enumerator)
        return E_INVALIDARG;
    *enumerator = nullptr;
    auto* created = new (std::nothrow) CEnumFormatEtc(formats, count);
    if (!created)
        return E_OUTOFMEMORY;
    if (!created->Ok()) {
        created->Release();
        return E_OUTOFMEMORY;
    }
    *enumerator = created;
    return S_OK;
}
