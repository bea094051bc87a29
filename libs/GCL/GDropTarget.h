// Accepting dropped data in a window: one handler per clipboard format, tried in the order added;
// the first whose format the dragged data offer receives the drop.
#pragma once

#include "libs/GCL/GClipboardFormat.h"
#include "libs/GCL/GVector.h"

#include <atomic>

// Receives dropped data of one format. Owned by whoever adds it, who keeps it alive as long as the
// target.
class GDropTargetTypeHandler {
public:
    virtual GClipboardFormat GetFormat() = 0;
    // The locked bytes of the dropped data, their size (the block's GlobalSize: every reader checks
    // its records against it) and the drop point in screen coordinates.
    virtual void Drop(const void* data, SIZE_T size, const POINTL& point) = 0;

protected:
    ~GDropTargetTypeHandler() = default;
};

class GDropTargetWrapper;

class GDropTarget {
public:
    GDropTarget() = default;
    // Revokes the registration and lets go of the wrapper.
    virtual ~GDropTarget();
    GDropTarget(const GDropTarget&) = delete;
    GDropTarget& operator=(const GDropTarget&) = delete;

    // Appends; false for a null handler.
    bool AddHandler(GDropTargetTypeHandler* handler);

    // Registers the target for the window (a registration for another window ends first). False
    // for a null window or when the lock or the registration fails.
    bool Register(HWND window);
    // Ends the registration; false when there is none or the system refuses.
    bool Revoke();

    const GVector<GDropTargetTypeHandler*>& Handlers() const { return m_handlers; }
    GDropTargetWrapper* Wrapper() const { return m_wrapper; }

private:
    GDropTargetWrapper* m_wrapper = nullptr;
    GVector<GDropTargetTypeHandler*> m_handlers;
};

// The registered IDropTarget of a GDropTarget.
class GDropTargetWrapper final : public IDropTarget {
public:
    explicit GDropTargetWrapper(GDropTarget* target);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Chooses the first handler whose format the data offer; the effect follows ChooseDropEffect
    // with a handler, else none.
    HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT DragLeave() override;
    // Hands the chosen handler the data (locked global block and its size).
    HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

    HWND Window() const { return m_window; }
    void SetWindow(HWND window) { m_window = window; }
    // The target goes away: the wrapper answers "no drop" from now on.
    void Detach() { m_target = nullptr; m_chosen = nullptr; }
    GDropTargetTypeHandler* Chosen() const { return m_chosen; }

private:
    ~GDropTargetWrapper() = default;

    GDropTarget* m_target;
    std::atomic<LONG> m_refs{1};
    HWND m_window = nullptr;
    GDropTargetTypeHandler* m_chosen = nullptr;
};
