// Dragging data out of a window: one handler per clipboard format hands over its data, and
// GDropSource::DoDragDrop runs the drag.
#pragma once

#include "libs/GCL/GClipboardFormat.h"
#include "libs/GCL/GVector.h"

#include <atomic>

// Supplies the data of one format. Owned by whoever adds it, who keeps it alive as long as the
// source.
class GDropSourceTypeHandler {
public:
    virtual GClipboardFormat GetFormat() = 0;
    // A global memory block holding the data in that format (it passes to the drag).
    virtual HGLOBAL GetData() = 0;

protected:
    ~GDropSourceTypeHandler() = default;
};

class GDropSource {
public:
    // Appends; false for a null handler.
    bool AddHandler(GDropSourceTypeHandler* handler);
    // Removes the first occurrence; false when the handler is not in the list.
    bool RemoveHandler(GDropSourceTypeHandler* handler);

    // Runs a drag offering copy and move with every handler's data (fetched before the drag
    // starts). 0 dropped (*effectOut 1 copied, 2 moved, 0 other), 1 cancelled, 2 failed or
    // nothing to offer.
    char DoDragDrop(char* effectOut);

    const GVector<GDropSourceTypeHandler*>& Handlers() const { return m_handlers; }

private:
    GVector<GDropSourceTypeHandler*> m_handlers;
};

// The drop source of a drag: cancels on Escape, drops when the left button is up.
class GDropSourceWrapper final : public IDropSource {
public:
    GDropSourceWrapper() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // DRAGDROP_S_CANCEL when Escape was pressed, else DRAGDROP_S_DROP when MK_LBUTTON is no
    // longer down, else S_OK.
    HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    // Always DRAGDROP_S_USEDEFAULTCURSORS.
    HRESULT GiveFeedback(DWORD effect) override;

private:
    ~GDropSourceWrapper() = default;

    std::atomic<LONG> m_refs{1};
};
