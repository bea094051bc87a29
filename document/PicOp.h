// LW::PicOp: one operation on a picture, runnable directly (Do once) or inside a PicOpAction that
// keeps its backup in a temporary file. The concrete families sit on this interface.
#pragma once

#include "document/ClipRect.h"
#include "document/OperationTargetRects.h"

class GTmpFileStream;

namespace LW {

class Picture;

class PicOp {
public:
    explicit PicOp(Picture* picture) : picture(picture) {}
    PicOp(const PicOp&) = delete;
    PicOp& operator=(const PicOp&) = delete;
    virtual ~PicOp() = default;

    // True when Undo computes the inverse and no backup is needed.
    virtual bool IsCalcReversible() const = 0;
    // What the operation changes: the whole picture, one layer or the selection.
    virtual OperationTarget GetTarget() const = 0;
    // The region the operation changes, in picture coordinates.
    virtual ClipRect GetRect() const = 0;
    // The size of what is backed up may change, so the backup holds it whole with its size.
    virtual bool SizeMayChange() const { return false; }
    virtual int GetLayerIndex() const { return -1; }
    virtual bool BacksUpPixels() const { return false; }
    virtual bool UsesARGBWriter() const { return false; }
    virtual bool BacksUpWorkMap() const { return false; }
    virtual bool BacksUpMaskChannel() const { return false; }
    virtual bool Do() = 0;
    virtual bool Undo() = 0;
    // Writes the current state of the operation's region.
    virtual bool SaveBackup(GTmpFileStream& stream) = 0;
    // Reads a state written by SaveBackup back into the picture.
    virtual bool RestoreBackup(GTmpFileStream& stream) = 0;

    Picture* GetPicture() const { return picture; }
    // Unites the operation's region into the picture's dirty region (picture and layer targets).
    void NotifyChanged();

protected:
    Picture* picture;
};

} // namespace LW
