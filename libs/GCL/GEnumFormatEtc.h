// An enumerator over a copy of a list of formats (IEnumFORMATETC). Target-device records are
// deep-copied (16 bytes each, task memory) and freed with the enumerator.
#pragma once

#include "platform/com/Ole.h"

#include <atomic>

class CEnumFormatEtc final : public IEnumFORMATETC {
public:
    // Copies the formats; Ok() is false when memory for the copy could not be had.
    CEnumFormatEtc(const FORMATETC* formats, ULONG count, ULONG index = 0);

    bool Ok() const { return m_formats != nullptr || m_count == 0; }

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // E_INVALIDARG for count 0 or a null array; copies up to count entries from the current index
    // and advances; S_OK when all count were delivered, else S_FALSE.
    HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
    // S_FALSE when the index would pass the end (it stops at the end), else S_OK.
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumFORMATETC** enumerator) override;

private:
    ~CEnumFormatEtc();

    std::atomic<LONG> m_refs{1};
    ULONG m_index = 0;
    ULONG m_count = 0;
    FORMATETC* m_formats = nullptr;
};

// E_INVALIDARG when count is 0 or a pointer is null; E_OUTOFMEMORY when the enumerator cannot be
// made; else S_OK with a new enumerator (one reference) over a copy of the formats.
HRESULT CreateFormatEnumerator(UINT count, const FORMATETC* formats, IEnumFORMATETC** enumerator);

// A deep copy of a format's target device into task memory (null for none or when memory fails).
DVTARGETDEVICE* CopyTargetDevice(const DVTARGETDEVICE* device);
