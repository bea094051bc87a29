// LW::Picture: the document of the editor, one picture as a stack of layers (the background at
// index 0, the objects above it, bottom to top) with its selection mask. A picture owns its
// layers and its selection; each layer points back to it as its owner.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "document/ClipRect.h"
#include "document/UndoOptions.h"
#include "libs/GCL/GPtrOwnerVector.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"
#include "libs/GCL/GVector.h"

class Selection;

namespace LW {

class Layer;
class ModalSession;
class PictureAction;
class PictureActionVector;

// The picture's modal sessions, topmost last (owned by the picture).
using ModalSessionVector = GVector<ModalSession*>;

// The owning list of a picture's layers.
using LayerVector = GPtrOwnerVector<Layer*>;

// String-table entry of the background's name.
constexpr int BackgroundNameStringId = 49567;

class Picture {
public:
    // A picture of the size: an empty selection and a background object of that size (pixels not
    // initialised). Throws GExNoMemory when the background or the selection cannot be made.
    explicit Picture(const GSize& size);
    // A copy of the layers (cloned), the selection, the flags, the undo options and the
    // resolution; no history, callbacks or snapshot (its step count starts at 0). Throws
    // GExNoMemory when a layer or the selection cannot be copied.
    Picture(const Picture& other);
    // A new copy through the copy constructor.
    Picture* Clone() const { return new Picture(*this); }
    Picture& operator=(const Picture&) = delete;
    virtual ~Picture();

    // The id that layer records use to name this picture (never 0).
    std::uint32_t GetId() const { return id; }

    // --- layers
    int GetLayerCount() const { return static_cast<int>(layers.size()); }
    // Null when the index is out of range.
    Layer* GetLayer(int index) const;
    Layer* GetBackground() const { return layers.front(); }
    // Like GetLayer, but null for the background too (objects only).
    Layer* GetObject(int index) const { return index > 0 ? GetLayer(index) : nullptr; }
    // The layer's index, -1 when it is not in the picture, 0 for null.
    int IndexOf(const Layer* layer) const;
    // Makes the picture the layer's owner and inserts it at index (any index outside 0..count
    // appends). The picture owns the layer from then on. False for null and for index 0: the
    // background stays at the bottom.
    bool InsertLayer(Layer* layer, int index);
    // Takes the object at index out of the list, deleting it when asked (otherwise the caller owns
    // it). False for index 0 (the background) and for indexes out of range.
    bool RemoveLayerAt(int index, bool deleteIt);
    bool RemoveLayerDirect(Layer* layer, bool deleteIt);
    // Moves the layer at from so that it ends at index to. False, with nothing changed, when
    // either index is 0 (the background) or out of range.
    bool ChangeLayerOrderDirect(int from, int to);
    // The base, a blank and a number: the number after that of the last layer (in stack order)
    // named so, skipping numbers whose name is already taken. Names whose rest is not all digits
    // are skipped.
    GString MakeUniqueLayerName(const GString& base) const;

    // --- active object (null when the background is current)
    Layer* GetActiveObject() const { return activeObject; }
    int GetActiveIndex() const { return activeObject ? IndexOf(activeObject) : 0; }
    Layer* GetCurrentLayer() const { return activeObject ? activeObject : GetBackground(); }
    // False for an index out of range; notifies only when the active object changes.
    bool SetActiveIndex(int index);
    using ActiveCallback = std::function<void(Picture*)>;
    void SetActiveCallback(ActiveCallback cb) { activeCallback = std::move(cb); }
    void NotifyActiveChanged();
    // Merges the visible objects onto the background, lowest first; hidden ones are dropped.
    bool Flatten();

    // --- hit tests
    // The topmost visible object with an opaque pixel at p; else the active object when the
    // background is hidden; else null.
    Layer* ObjectAt(const GPoint& p) const;
    int ObjectIndexAt(const GPoint& p) const;
    // Every visible layer whose rectangle holds p, topmost first (not owning).
    std::vector<Layer*> GetObjectsAt(const GPoint& p) const;

    // --- resolution
    double GetXResolution() const { return xResolution; }
    double GetYResolution() const { return yResolution; }
    void SetResolution(double x, double y)
    {
        xResolution = x;
        yResolution = y;
    }

    // --- size (that of the background; 1 x 1 while the picture is being destroyed)
    int GetWidth() const { return GetSize().cx; }
    int GetHeight() const { return GetSize().cy; }
    GSize GetSize() const;
    // (0, 0, width, height) of the background.
    GRect GetBounds() const;

    // --- selection
    // The selection, or with the flag the snapshot (null when none is held).
    Selection* GetSelection(bool snapshot = false) const;
    bool HasSelection() const;
    // Takes a copy of the selection as the snapshot; false when the copy fails or one is held.
    bool SnapshotSelection();
    void DropSelectionSnapshot();

    // --- state
    bool IsModified() const { return modified; }
    // --- change notifications
    // Receives the picture and the action whose change records describe what changed; the action
    // is only valid during the call.
    using ChangeCallback = std::function<void(Picture*, PictureAction*)>;
    void SetChangeCallback(ChangeCallback cb) { changeCallback = std::move(cb); }
    void NotifyChanged(PictureAction* action);
    // Notifies a change of the whole picture (its size too when sizeChanged).
    void NotifyWholeChanged(bool sizeChanged);
    void NotifyLayersChanged() { NotifyWholeChanged(false); }

    // --- history
    // Performs the action and records it in the topmost session; takes ownership in every case.
    bool Do(PictureAction* action);
    bool Undo();
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    GString GetUndoName() const;
    GString GetRedoName() const;
    const UndoOptions& GetUndoOptions() const { return undoOptions; }
    bool SetUndoOptions(const UndoOptions& options);
    // Drops the oldest recorded actions while a limit is exceeded (never the newest action).
    void TrimHistory();
    // Actions in the undo and redo lists of every session.
    int GetStepCount() const;
    // The sizes recorded for those actions when they entered the history.
    std::int64_t GetByteCount() const;

    // --- modal sessions
    ModalSession* GetTopModalSession() const;
    ModalSession* FindModalSession(std::uint8_t kind) const;
    int GetModalSessionCount() const { return static_cast<int>(sessions.size()); }
    // Takes ownership in every case.
    bool PushModalSession(ModalSession* session);
    bool PushDefaultModalSession();
    // Closes the topmost session: mode 0 asks its question, 1 accepts, anything else discards.
    // False only when the question was cancelled. The bottom session stays while the picture
    // lives.
    bool CloseModalSession(std::uint8_t mode);
    // Puts a wrapper keeping the deformation of the changed layers in the action's place when
    // it changed pixels.
    bool WrapDeformedAction(PictureAction*& action);

    void SetModified(bool value) { modified = value; }
    // Unites r into the region that needs repainting.
    void AddDirtyRect(const GRect& r) { dirty.Unite(r); }
    const ClipRect& GetDirtyRect() const { return dirty; }
    void ClearDirtyRect() { dirty.Clear(); }

private:
    std::uint32_t id = 0;
    LayerVector layers;
    std::unique_ptr<Selection> selection;
    std::unique_ptr<Selection> snapshot;
    bool modified = false;
    bool tearingDown = false;
    ClipRect dirty;

    // Records the action on the list with the size it is counted with.
    void Record(PictureActionVector& list, PictureAction* action);
    // Forgets the recorded size of every action of the list, then clears it.
    void DiscardList(PictureActionVector& list);
    void DeleteAction(PictureAction* action);
    // Takes the topmost session off the stack and the service and deletes it with its history.
    void DropTopSession();

    Layer* activeObject = nullptr;
    ActiveCallback activeCallback;
    double xResolution = 72.0;
    double yResolution = 72.0;
    UndoOptions undoOptions;
    ModalSessionVector sessions;
    std::unordered_map<const PictureAction*, std::int64_t> recordedSize;
    ChangeCallback changeCallback;
};

} // namespace LW
