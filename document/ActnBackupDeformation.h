// Keeps, with an action that changed the pixels of layers, the deformation state of those layers
// (undeformed source and quad): the wrapper's children are (deformation backup, wrapped action),
// so undo reverts the action and then restores the deformation, redo drops the deformation and
// performs the action again.
#pragma once

#include <memory>

#include "document/Action.h"

class GTmpFileStream;

namespace LW {

class ActnBackupDeformationBase : public PictureAction {
public:
    // wrapped is borrowed (the wrapper owns it).
    ActnBackupDeformationBase(Picture* picture, PictureAction* wrapped);
    ~ActnBackupDeformationBase() override;

    GString GetName() const override { return GString(); }
    // Saves source and quad of every layer whose pixels the wrapped action changed.
    bool Init() override;
    // Perform: the changed layers lose their deformation; revert: the saved state comes back.
    bool Toggle() override;
    bool Apply(bool) override { return false; }
    OperationTargetRects GetChangedRects() const override { return {}; }
    LayersChanges GetLayersChanges() const override { return {}; }
    bool ChangesPictureSize() const override { return false; }
    bool ChangesEffectMask() const override { return false; }
    std::int64_t GetMemorySize() const override;

private:
    PictureAction* wrapped;
    std::unique_ptr<GTmpFileStream> stream;
};

class ActnBackupDeformationBaseWrapper : public CompoundPictureAction {
public:
    // wrapped is not owned until AppendWrapped.
    ActnBackupDeformationBaseWrapper(Picture* picture, PictureAction* wrapped)
        : CompoundPictureAction(picture), wrapped(wrapped)
    {
    }

    GString GetName() const override { return wrapped ? wrapped->GetName() : GString(); }
    bool Build() override;
    // Appends the wrapped action as the last child; the wrapper owns it from then on.
    bool AppendWrapped() { return AddAction(wrapped); }

private:
    PictureAction* wrapped;
};

} // namespace LW
