// The families of picture operations. Each fixes how its operations are undone: by calculation
// (the operation runs again the other way round) or by a backup the PicOpAction keeps in a
// temporary file: of the whole picture, of one layer's region, or of a region of the selection.
// A concrete operation adds its data, its region (GetOpRect, or GetRect where the family leaves
// that open) and the change itself (Execute).
//
// Layer backup form (one backup per stream, from its start): when SizeMayChange the layer's
// width and height (two big-endian 32-bit ints), then, when the region is not empty, the region's
// rows of the shown map (4 bytes a pixel), of the effect work map (4 bytes) and of the effect
// mask (1 byte), each only when the operation backs that part up.
// Selection backup form: the selection's bounds (four big-endian 32-bit ints), then the rows of
// the region of the mask (1 byte a sample).
#pragma once

#include <cstdint>

#include "document/Effect.h"
#include "document/PicOp.h"
#include "libs/GCL/GPoint.h"

namespace LW {

class Layer;

// Undone by running the change backwards; no backup.
class CalcReversePicOp : public PicOp {
public:
    using PicOp::PicOp;

    bool IsCalcReversible() const override { return true; }
    // Execute(false) (Do) or Execute(true) (Undo), then the region is marked dirty; false, nothing
    // marked, when Execute fails.
    bool Do() override;
    bool Undo() override;
    bool SaveBackup(GTmpFileStream&) override { return false; }
    bool RestoreBackup(GTmpFileStream&) override { return false; }

    // The change: performs it, or with reverse undoes it.
    virtual bool Execute(bool reverse) = 0;
};

// A property of one layer, changed and changed back by calculation.
class CalcReverseLayerPicOp : public CalcReversePicOp {
public:
    CalcReverseLayerPicOp(Picture* picture, int layerIndex) : CalcReversePicOp(picture), layerIndex(layerIndex) {}

    OperationTarget GetTarget() const override { return TargetLayer; }
    // GetOpRect moved by the layer's current position.
    ClipRect GetRect() const override;
    int GetLayerIndex() const override { return layerIndex; }

    // The region in the layer's coordinates.
    virtual ClipRect GetOpRect() const = 0;

protected:
    // The layer at the index, or null.
    Layer* GetOpLayer() const;

    int layerIndex;
};

// Undone by restoring a backup taken before the change.
class BackupPicOp : public PicOp {
public:
    using PicOp::PicOp;

    bool IsCalcReversible() const override { return false; }
    // Execute, then the region is marked dirty; false, nothing marked, when Execute fails.
    bool Do() override;
    bool Undo() override { return false; }

    virtual bool Execute() = 0;
};

// Changes every layer at once; backed up as a whole picture (sizes, selection, every layer).
class BackupAllPicOp : public BackupPicOp {
public:
    using BackupPicOp::BackupPicOp;

    OperationTarget GetTarget() const override { return TargetPicture; }
    // The picture's bounds.
    ClipRect GetRect() const override;
    bool SizeMayChange() const override { return true; }
    bool SaveBackup(GTmpFileStream& stream) override;
    bool RestoreBackup(GTmpFileStream& stream) override;
};

// Changes a region of one layer; backed up as that region (or the whole layer with its size when
// the size may change). The layer's position is taken when the operation is made, so its region
// stays where it was even when the layer moves later; an operation made for a missing layer
// fails wherever it is run.
class BackupLayerPicOp : public BackupPicOp {
public:
    BackupLayerPicOp(Picture* picture, int layerIndex);

    OperationTarget GetTarget() const override { return TargetLayer; }
    // GetOpRect moved by the position taken at construction.
    ClipRect GetRect() const override;
    int GetLayerIndex() const override { return layerIndex; }
    // The shown map is what these operations change, unless one says otherwise.
    bool BacksUpPixels() const override { return true; }
    bool UsesARGBWriter() const override { return true; }
    bool SaveBackup(GTmpFileStream& stream) override;
    bool RestoreBackup(GTmpFileStream& stream) override;

    // The region in the layer's coordinates.
    virtual ClipRect GetOpRect() const = 0;
    // The first backup reads the copies kept from before the change (the effect source, the
    // paint backups) instead of the current maps.
    virtual bool FirstBackupFromSnapshot() const { return false; }

    GPoint GetStoredPosition() const { return position; }

protected:
    // The layer at the index, or null.
    Layer* GetOpLayer() const;

    int layerIndex;
    bool firstBackupTaken = false;
    bool layerFound = false;
    GPoint position;

private:
    // The backup's region: GetOpRect within the layer's map, or the whole map.
    GRect BackupRegion(const Layer& layer) const;
};

// Changes a region of one layer and cannot be undone: run only directly (PicOp::Do). Inside a
// PicOpAction its first toggle fails, since no backup can be written.
class NoBackupLayerPicOp : public BackupPicOp {
public:
    NoBackupLayerPicOp(Picture* picture, int layerIndex) : BackupPicOp(picture), layerIndex(layerIndex) {}

    OperationTarget GetTarget() const override { return TargetLayer; }
    // GetOpRect moved by the layer's current position.
    ClipRect GetRect() const override;
    int GetLayerIndex() const override { return layerIndex; }
    bool SaveBackup(GTmpFileStream&) override { return false; }
    bool RestoreBackup(GTmpFileStream&) override { return false; }

    virtual ClipRect GetOpRect() const = 0;

protected:
    Layer* GetOpLayer() const;

    int layerIndex;
};

// A layer change that an effect makes, inside an effect session or on its own. Without the
// session flag the shown map is backed up; with it the effect's paint mask, and for the paint
// effect its work map too.
class EffectSessionBackupLayerPicOp : public BackupLayerPicOp {
public:
    EffectSessionBackupLayerPicOp(Picture* picture, int layerIndex, EffectId effectId, std::uint8_t sessionFlag)
        : BackupLayerPicOp(picture, layerIndex), effectId(effectId), sessionFlag(sessionFlag)
    {
    }

    bool BacksUpPixels() const override { return sessionFlag == 0; }
    bool UsesARGBWriter() const override { return sessionFlag == 0; }
    bool BacksUpWorkMap() const override { return sessionFlag != 0 && effectId == EffectIdPaint; }
    bool BacksUpMaskChannel() const override { return sessionFlag != 0; }

protected:
    EffectId effectId;
    std::uint8_t sessionFlag;
};

// Changes the selection; backed up as the selection's bounds and a region of its mask.
class BackupSelectionPicOp : public BackupPicOp {
public:
    using BackupPicOp::BackupPicOp;

    OperationTarget GetTarget() const override { return TargetSelection; }
    // GetOpRect (picture coordinates).
    ClipRect GetRect() const override { return GetOpRect(); }
    bool SaveBackup(GTmpFileStream& stream) override;
    bool RestoreBackup(GTmpFileStream& stream) override;

    virtual ClipRect GetOpRect() const = 0;
    // The first backup reads the selection snapshot (the selection from before the change).
    virtual bool FirstBackupFromSnapshot() const { return false; }

protected:
    bool firstBackupTaken = false;
};

} // namespace LW
