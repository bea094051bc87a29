// The results of accepted modal sessions: the session's changes are in the picture already, so
// each result saves the state from before the session when it is initialised and from then on
// swaps the picture's state with the saved one on every toggle.
#pragma once

#include <memory>

#include "document/Action.h"
#include "document/ClipRect.h"

class GTmpFileStream;

namespace LW {

class ModalSession;

// A painted region (picture coordinates) of one layer; the layer's effect source still holds the
// pixels from before the painting when the action is initialised.
class ActnPaintModalSessionResult : public BackupPictureAction {
public:
    ActnPaintModalSessionResult(Picture* picture, int index, const ClipRect& rect, const GString& name)
        : BackupPictureAction(picture), index(index), rect(rect), name(name)
    {
    }

    GString GetName() const override { return name; }
    bool SaveInitialState(GTmpFileStream& stream) override;
    bool SaveCurrentState(GTmpFileStream& stream) override;
    bool RestoreState(GTmpFileStream& stream) override;
    OperationTargetRects GetChangedRects() const override;
    LayersChanges GetLayersChanges() const override;
    bool ChangesPictureSize() const override { return false; }
    bool ChangesEffectMask() const override { return false; }

private:
    int index;
    ClipRect rect;
    GString name;
};

// An effect adjusted on one layer: the region of the layer the effect changed and the region of
// the selection changed while the session was open. The session is read by the constructor only;
// its stream (the selection's record from when the session began) only by Init.
class ActnEffectModalSessionResult : public BackupPictureAction {
public:
    // The layer rect lies within the layer: the painted regions in effect paint mode, else the
    // selection's bounds or, without a selection, the whole layer.
    ActnEffectModalSessionResult(Picture* picture, int index, const ModalSession& session,
                                 GTmpFileStream* sessionStream);

    GString GetName() const override { return name; }
    // The two rectangles, the layer region from the effect source and the selection region of the
    // selection read from the session's stream.
    bool SaveInitialState(GTmpFileStream& stream) override;
    bool SaveCurrentState(GTmpFileStream& stream) override;
    bool RestoreState(GTmpFileStream& stream) override;
    OperationTargetRects GetChangedRects() const override;
    LayersChanges GetLayersChanges() const override;
    bool ChangesPictureSize() const override { return false; }
    bool ChangesEffectMask() const override { return false; }

    const ClipRect& GetLayerRect() const { return layerRect; }
    const ClipRect& GetSelectionRect() const { return selectionRect; }

private:
    // The rectangles and the layer region from the effect source or the shown map.
    bool SaveLayerPart(GTmpFileStream& stream, bool sourceMap) const;

    int index;
    GTmpFileStream* sessionStream;
    GString name;
    ClipRect layerRect;
    ClipRect selectionRect;
};

// A session over the whole picture (a tutor page): the picture stream written when the session
// began is adopted as the saved state.
class ActnModalSessionResult : public BackupPictureAction {
public:
    // Takes ownership of the stream (may be null).
    ActnModalSessionResult(Picture* picture, GTmpFileStream* stream, const GString& name);
    ~ActnModalSessionResult() override;

    GString GetName() const override { return name; }
    GTmpFileStream* GetStoredBackup() override { return stored.release(); }
    // Without a given stream the saved state stays empty, and the first toggle fails.
    bool SaveInitialState(GTmpFileStream&) override { return true; }
    bool SaveCurrentState(GTmpFileStream& stream) override;
    bool RestoreState(GTmpFileStream& stream) override;
    // The view is refitted as a whole.
    OperationTargetRects GetChangedRects() const override;
    LayersChanges GetLayersChanges() const override { return {}; }
    bool ChangesPictureSize() const override { return true; }
    bool ChangesEffectMask() const override { return false; }

private:
    std::unique_ptr<GTmpFileStream> stored;
    GString name;
};

} // namespace LW
