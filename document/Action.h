// Undoable actions: every change to a picture is an action that the history initialises once,
// toggles to perform, toggles again to revert and once more to redo.
#pragma once

#include <cstdint>
#include <memory>

#include "document/ChangeRecords.h"
#include "document/LayersChanges.h"
#include "document/OperationTargetRects.h"
#include "libs/GCL/GPtrOwnerVector.h"
#include "libs/GCL/GString.h"

class GTmpFileStream;

namespace LW {

class Picture;
class PicOp;

class Action {
public:
    Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    virtual ~Action() = default;

    virtual GString GetName() const = 0;
    // Kept for compatibility with callers that ask it; nothing answers true.
    virtual bool IsSpecial() const = 0;
    // Prepares the action (children, first backup); called once before the first Toggle.
    virtual bool Init() = 0;
    // Performs the action when not applied, reverts it when applied; flips applied on success.
    virtual bool Toggle() = 0;
    // Performs the action once forward or backward without any backup; applied is unchanged.
    virtual bool Apply(bool reverse) = 0;

    bool IsApplied() const { return applied; }

protected:
    bool applied = false;
};

class PictureAction : public Action {
public:
    explicit PictureAction(Picture* picture) : picture(picture) {}

    bool IsSpecial() const override { return false; }
    // The regions the last toggle changed, per target.
    virtual OperationTargetRects GetChangedRects() const = 0;
    // What changed in which layer.
    virtual LayersChanges GetLayersChanges() const = 0;
    // True when the picture size may have changed (the view is refitted instead of repainted).
    virtual bool ChangesPictureSize() const = 0;
    // True when a layer's effect paint mask changed.
    virtual bool ChangesEffectMask() const = 0;
    // Which of the few actions callers tell apart this is.
    virtual ActionKind GetActionKind() const { return ActionKind::Other; }
    // The bytes the action's backups take on disk (64-bit).
    virtual std::int64_t GetMemorySize() const { return 0; }

    Picture* GetPicture() const { return picture; }

protected:
    Picture* picture;
};

// An owning list of actions, oldest first. Clearing deletes the actions.
class PictureActionVector : public GPtrOwnerVector<PictureAction*> {
public:
    PictureActionVector() : GPtrOwnerVector<PictureAction*>(true) {}
    ~PictureActionVector() override { Clear(); }
    // Deletes every action and empties the list.
    void Clear();
    // Takes the last action off the list (the caller owns it); null when empty.
    PictureAction* TakeLast();
    // Takes the first action off the list (the caller owns it); null when empty.
    PictureAction* TakeFirst();
};

// Runs one PicOp; an op not reversible by calculation keeps its backup in a temporary file that
// always holds the state the next toggle restores.
class PicOpAction : public PictureAction {
public:
    // Takes ownership of the op.
    explicit PicOpAction(PicOp* op);
    ~PicOpAction() override;

    GString GetName() const override { return "PicOpAction"; }
    bool Init() override { return op != nullptr; }
    bool Toggle() override;
    bool Apply(bool reverse) override;
    OperationTargetRects GetChangedRects() const override;
    LayersChanges GetLayersChanges() const override;
    bool ChangesPictureSize() const override;
    bool ChangesEffectMask() const override;
    // The size of the backup file; 0 without one.
    std::int64_t GetMemorySize() const override;

    PicOp* GetOp() const { return op.get(); }
    GTmpFileStream* GetBackup() const { return backup.get(); }

private:
    std::unique_ptr<PicOp> op;
    std::unique_ptr<GTmpFileStream> backup;
};

// Children performed as one transaction: perform runs first to last, revert last to first, and a
// failing child rolls back those already toggled.
class CompoundPictureAction : public PictureAction {
public:
    explicit CompoundPictureAction(Picture* picture) : PictureAction(picture) {}

    bool Init() override;
    bool Toggle() override;
    bool Apply(bool reverse) override;
    OperationTargetRects GetChangedRects() const override;
    LayersChanges GetLayersChanges() const override;
    bool ChangesPictureSize() const override;
    bool ChangesEffectMask() const override;
    // The sum of the children's sizes.
    std::int64_t GetMemorySize() const override;
    // Fills the children.
    virtual bool Build() = 0;

    // Appends the action, which the compound owns from then on; false for null.
    bool AddAction(PictureAction* action);
    // Wraps the op in a new PicOpAction and appends it; false for null.
    bool AddPicOp(PicOp* op);

    int GetChildCount() const { return static_cast<int>(children.size()); }
    PictureAction* GetChild(int i) const { return children[static_cast<std::size_t>(i)]; }
    bool IsBuilt() const { return built; }

protected:
    PictureActionVector children;
    bool built = false;
};

class LayerAction : public CompoundPictureAction {
public:
    LayerAction(Picture* picture, int layerIndex)
        : CompoundPictureAction(picture), layerIndex(layerIndex)
    {
    }
    int GetLayerIndex() const { return layerIndex; }

protected:
    int layerIndex;
};

// Records a change already made in the picture: Init saves (or adopts) the state from before the
// change and marks the action applied; each toggle swaps the picture's state with the stream.
class BackupPictureAction : public PictureAction {
public:
    explicit BackupPictureAction(Picture* picture);
    ~BackupPictureAction() override;

    bool Init() override;
    bool Toggle() override;
    bool Apply(bool) override { return false; }
    std::int64_t GetMemorySize() const override;

    // A stream that already holds the initial state (adopted by Init); null here.
    virtual GTmpFileStream* GetStoredBackup() { return nullptr; }
    virtual bool SaveInitialState(GTmpFileStream& stream) = 0;
    virtual bool SaveCurrentState(GTmpFileStream& stream) = 0;
    virtual bool RestoreState(GTmpFileStream& stream) = 0;

protected:
    std::unique_ptr<GTmpFileStream> state;
    bool built = false;
};

// The size of a temporary stream's file; 0 for null.
std::int64_t StreamFileSize(const GTmpFileStream* stream);

} // namespace LW
