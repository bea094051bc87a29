// ActnPictureChanged: a change notice that is never performed. The picture builds one for the
// length of a notification when its layers were replaced wholesale: its record names the whole
// picture under the whole-picture target, and it tells whether the picture's size changed.
#pragma once

#include "document/Action.h"

namespace LW {

class ActnPictureChanged : public PictureAction {
public:
    ActnPictureChanged(Picture* picture, bool sizeChanged)
        : PictureAction(picture), sizeChanged(sizeChanged)
    {
    }

    GString GetName() const override { return GString(""); }
    // The history never keeps a notice: it can be neither prepared nor performed.
    bool Init() override { return false; }
    bool Toggle() override { return false; }
    bool Apply(bool) override { return false; }
    // One entry: the picture's bounds under the whole-picture target.
    OperationTargetRects GetChangedRects() const override;
    LayersChanges GetLayersChanges() const override { return LayersChanges(); }
    bool ChangesPictureSize() const override { return sizeChanged; }
    bool ChangesEffectMask() const override { return false; }

private:
    bool sizeChanged;
};

} // namespace LW
