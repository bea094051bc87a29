/*
 * Maps small format ids to the numbers the system assigns and builds the requests and memory
 * copies that clipboard and drag and drop work with. Own formats must be registered before
 * MakeFormatEtc is asked for them, otherwise the request carries format 0.
 */
#include "libs/GCL/GClipboardFormat.h"

#include "libs/GCL/GMap.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinUser.h"

#include <cstring>

namespace {

GMap<GClipboardFormat, unsigned int>& FormatTable()
{
    // Built on first use, so registration also works from the initialisers of other static
    // objects.
    static GMap<GClipboardFormat, unsigned int> table;
    return table;
}

} // namespace

bool RegisterClipboardFormatId(GClipboardFormat id, const GString& name)
{
    const UINT number = RegisterClipboardFormatA(name.c_str());
    if (number == 0)
        return false;
    FormatTable()[id] = number;
    return true;
}

unsigned GetClipboardFormatNumber(GClipboardFormat id)
{
    const auto& table = FormatTable();
    auto it = table.find(id);
    return it == table.end() ? 0u : it->second;
}

FORMATETC MakeFormatEtc(GClipboardFormat id)
{
    FORMATETC format{};
    switch (id) {
    case GCF_TEXT: format.cfFormat = CF_TEXT; break;
    case GCF_BITMAP: format.cfFormat = CF_BITMAP; break;
    case GCF_DIB: format.cfFormat = CF_DIB; break;
    case GCF_FILES: format.cfFormat = CF_HDROP; break;
    // Registered format numbers lie in 0xC000 to 0xFFFF, so the narrowing to 16 bits loses
    // nothing.
    default: format.cfFormat = static_cast<CLIPFORMAT>(GetClipboardFormatNumber(id)); break;
    }
    format.ptd = nullptr;
    format.dwAspect = DVASPECT_CONTENT;
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    return format;
}

HGLOBAL DuplicateGlobal(HGLOBAL memory)
{
    if (!memory)
        return nullptr;
    const SIZE_T size = GlobalSize(memory);
    HGLOBAL copy = GlobalAlloc(GMEM_FIXED, size);
    // A size of 0 leaves nothing to copy, so the empty block is returned without locking the
    // source.
    if (!copy || size == 0)
        return copy;
    const void* source = GlobalLock(memory);
    if (!source) {
        GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(static_cast<void*>(copy), source, size); // a fixed block's handle is its address
    GlobalUnlock(memory);
    return copy;
}

DWORD ChooseDropEffect(DWORD keyState, DWORD allowed)
{
    DWORD effect = DROPEFFECT_NONE;
    if (keyState & MK_CONTROL)
        effect = allowed & DROPEFFECT_COPY;
    else if (keyState & MK_SHIFT)
        effect = allowed & DROPEFFECT_MOVE;
    // Also reached when the key asks for an effect that is not allowed: Ctrl with only move
    // allowed gives move. With both keys down Ctrl decides.
    if (effect == DROPEFFECT_NONE) {
        if (allowed & DROPEFFECT_MOVE)
            effect = DROPEFFECT_MOVE;
        else if (allowed & DROPEFFECT_COPY)
            effect = DROPEFFECT_COPY;
    }
    return effect;
}
