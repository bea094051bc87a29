// LW::Picture: the document of the editor, one picture as a stack of layers (the background at
// index 0, the objects above it, bottom to top) with its selection mask. A picture owns its
// layers and its selection; each layer points back to it as its owner.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "document/BrushStroke.h"
#include "document/ClipRect.h"
#include "document/GImageFormat.h"
#include "document/PictureSidecar.h"
#include "document/Shape.h"
#include "document/UndoOptions.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GPtrOwnerVector.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"
#include "libs/GCL/GVector.h"

class DeformQuad;
class ExifTags;
class GradientBase;
struct GradientFillSettings;
struct P2D;
class GStream;
class PixChannel;
class Selection;
struct MagicWandTolerance;

namespace LW {

class BrushBase;
class DeformationOverlay;
class Layer;
class TextTag;
class WarpWindow;
struct MergeElem;
struct PanoramaView;
class ModalSession;
class Object;
class PictureViewBase;
class PictureAction;
class PictureActionVector;

// The picture's modal sessions, topmost last (owned by the picture).
using ModalSessionVector = GVector<ModalSession*>;

// The owning list of a picture's layers.
using LayerVector = GPtrOwnerVector<Layer*>;

// The lists of rectangles the picture window draws over the picture (the text tool's character
// boxes). The picture does not own the lists, only the vector.
using ShapeRectVectors = GVector<ShapeRectVector*>;

// Frees EXIF tags of the load service, whose type the document does not know.
using ExifTagsDeleter = void (*)(ExifTags*);

// String-table entry of the background's name.
constexpr int BackgroundNameStringId = 49567;
// String-table entry of the word a shadow object's name ends with.
constexpr int ShadowNameStringId = 49983;
// String-table entries of the panorama: the new picture's name and the progress caption.
constexpr int PanoramaNameStringId = 50345;
constexpr int PanoramaProgressStringId = 50346;

// The panorama dialog's list of elements, left to right (not owning).
using MergeElemVector = GVector<MergeElem*>;

class Picture {
public:
    // A picture of the size: an empty selection and a background object of that size (pixels not
    // initialised). Throws GExNoMemory when the background or the selection cannot be made.
    explicit Picture(const GSize& size);
    // A copy of the layers (cloned), the selection, the modified flag, the file name and format,
    // the undo options and the resolution, with a view of its own; no history, callbacks,
    // snapshot, brush stroke, shape lists, sidecar, EXIF tags or dirty region (its step count
    // starts at 0). Throws GExNoMemory when a layer or the selection cannot be copied.
    Picture(const Picture& other);
    // A new copy through the copy constructor.
    Picture* Clone() const { return new Picture(*this); }
    Picture& operator=(const Picture&) = delete;
    // Closes every modal session (discarding), drops the callbacks, the view and the sidecar, then
    // deletes the layers in index order (the size queries answer 1 x 1 from then on), the EXIF
    // tags and the selection.
    virtual ~Picture();

    // --- picture stream: an in-process snapshot of the layers and the selection (little-endian):
    //   layer count N (unsigned 32-bit, at least 1), active index (32-bit), modified flag (1 byte),
    //   the selection record (Selection.h), then N times a kind byte (1 object, 100 text layer)
    //   and that layer's record (Layer.h, TextObject.h), the background first.
    // The layer records name their picture by its in-process id, so only this running program
    // reads a stream back.
    // True only when every part was written whole.
    virtual bool Write(GStream& stream) const;
    // Reads the whole stream into temporaries and takes it only when all of it was read and fits
    // (at least one layer, the selection of the background's size): the layers, the selection,
    // the active object (set without notifying) and the modified flag are replaced together.
    // On any failure the picture is unchanged.
    virtual bool Read(GStream& stream);
    // The layer's kind byte and record; false without such a layer or when a part fails.
    bool WriteLayer(GStream& stream, int index) const;
    // A new layer (owned by the caller) from a kind byte and its record; null for an unknown kind
    // or a record that cannot be read.
    static Layer* ReadLayer(GStream& stream);

    // --- whole-picture backup (operations that change every layer): the picture's size, the
    // selection, and every layer's size, position, quad and pixels (Picture.cpp gives the form).
    bool SaveBackup(GStream& stream) const;
    // Checks the backup against the picture and the bytes the stream holds before anything
    // changes: a backup of another layer count, of sizes that do not add up to the stream, or
    // that would resize a layer carrying an effect is refused with the picture untouched.
    bool RestoreBackup(GStream& stream);

    // --- region transfers of the operations that back up only what they change
    // The rows of rect (picture coordinates) of the layer's shown map, or with sourceMap its
    // effect source; false without the layer or map or when the rectangle does not lie inside.
    bool WriteLayerRegion(GStream& stream, int index, const GRect& rect, bool sourceMap) const;
    // The same rectangle read back into the shown map.
    bool ReadLayerRegion(GStream& stream, int index, const GRect& rect);
    // The bounds of the selection (or with snapshot of the snapshot, false when none is held),
    // then the rows of rect of its mask.
    bool WriteSelectionRegion(GStream& stream, const GRect& rect, bool snapshot) const;
    // Reads the stored bounds (the selection keeps its bounds itself) and the rows of rect back
    // into the selection.
    bool ReadSelectionRegion(GStream& stream, const GRect& rect);

    // The display name: here a copy of the file name.
    virtual GString GetName() const { return fileName; }
    // 0 for a plain picture; the host pictures answer their own kind.
    virtual std::uint8_t GetKind() const { return 0; }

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
    // Called with the picture when the active object changes. The picture owns the callback: a
    // new one (or null) replaces and deletes the old one.
    using ActiveCallback = GFunctorBase1_void<Picture*>;
    void SetActiveCallback(ActiveCallback* cb) { activeCallback.reset(cb); }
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
    // The colour at p of the background (backgroundOnly), else of the object at p (ObjectAt),
    // else of the background; opaque black outside that layer.
    GColor GetColorAt(const GPoint& p, bool backgroundOnly) const;
    // The average colour of r over the layer chosen as above by r's top-left corner; opaque
    // black when r holds no pixel of it.
    GColor GetAverageColor(const GRect& r, bool backgroundOnly) const;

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
    // The file the picture was loaded from or last saved to (a new picture: its untitled name).
    const GFileName& GetFileName() const { return fileName; }
    void SetFileName(const GFileName& name) { fileName = name; }
    // The format of that file; 0 in a new picture.
    GImageFormat GetFormat() const { return format; }
    void SetFormat(GImageFormat value) { format = value; }
    // The view made with the picture (null when no view factory is installed).
    PictureViewBase* GetView() const { return view.get(); }
    // The edit sidecar of the file, or null. SetJpx takes ownership; the old one is deleted
    // unless it is the same object.
    PictureSidecar* GetJpx() const { return jpx.get(); }
    void SetJpx(PictureSidecar* value);
    // The EXIF tags of the file, or null. SetExifTags takes ownership of the tags, which the
    // deleter frees; the old tags are freed unless they are the same object. False, nothing
    // taken, for tags without a deleter.
    ExifTags* GetExifTags() const { return exifTags.get(); }
    bool SetExifTags(ExifTags* tags, ExifTagsDeleter deleter);
    // The rectangle lists drawn over the picture (not owned by the picture).
    ShapeRectVectors& GetShapeRectVectors() { return shapeRects; }
    const ShapeRectVectors& GetShapeRectVectors() const { return shapeRects; }

    // --- direct operations: change the picture at once, without an action and without
    // notifying. The whole-picture ones change every layer, the selection and the objects'
    // places together: on failure (also when a layer carries an effect and would change size)
    // the picture is left as it was.
    // Keeps r (normalised and clipped to the picture); objects move by its top-left corner.
    bool CropDirect(const GRect& r);
    // A canvas of the size with the old picture placed by the anchor (3 x column + row, column
    // 0 left to 2 right, row 0 top to 2 bottom; other values act as 0), new parts filled.
    bool ResizeCanvasDirect(const GSize& size, std::uint8_t anchor, const GColor& fill);
    // Resamples every layer and the selection by the factors of the new size (option: the
    // resampling method); objects keep their share of the picture, at least 1 x 1 each.
    bool ScaleDirect(const GSize& size, std::uint8_t option);
    // Free rotation by angle radians (clockwise on the screen); crop keeps the largest upright
    // rectangle. The background's corners become opaque black; objects turn with the picture.
    bool RotateDirect(std::uint8_t crop, std::uint8_t option, double angle);
    // Quarter turns (counter-clockwise and clockwise on the screen) and the half turn; objects
    // keep their place on the turned background.
    bool Rotate90Direct();
    bool Rotate90RightDirect();
    bool Rotate180Direct();
    bool FlipHorizontalDirect();
    bool FlipVerticalDirect();

    // Selection helpers, each one selection operation run once.
    bool ClearSelectionDirect();
    bool SelectRectangleDirect(std::uint8_t mode, const GRect& r, int feather);
    // The selection becomes the object's alpha channel at its place; false for the background or
    // a missing layer (selection untouched).
    bool SelectionFromLayerDirect(int index);

    // Object helpers for the tools while they drag (one operation run once): false without an
    // object at the index.
    bool MoveObjectDirect(int index, std::uint8_t moveQuad, const GPoint& to);
    bool DeformObjectDirect(int index, const DeformQuad& from, const DeformQuad& to);
    // Renders the object through the quad (quick: nearest pixel, else bilinear).
    bool SetObjectQuad(int index, const DeformQuad& quad, bool quick);

    // The fill tool: on the background the selected area (seed inside the selection) or, without
    // a selection, the colour region around the seed; on an object the colour region around the
    // seed (layer coordinates). Filled with the foreground colour through the paint effect.
    bool FloodFillDirect(std::uint8_t enabled, int index, const GPoint& seed, const MagicWandTolerance& tolerance,
                         std::uint8_t blendMode, int transparency);
    // Mixes the foreground colour into the layer where the mask (of the layer's size) allows,
    // with the blend mode and transparency, through the paint effect.
    bool FillRegion(int index, PixChannel* mask, std::uint8_t blendMode, int transparency);

    // --- panorama merge of the dialog's elements (Panorama.h)
    // Lays the elements out side by side (sets every element's x and y) and answers the merged
    // size; (0, 0) without elements or when the merge would not fit 32-bit sizes.
    static GSize CalcPanoramaSize(const MergeElemVector& elements);
    // Fills length pixels of out with the merged row at the view's zoom and scroll (white where
    // no element covers, alpha 255). Clamps the elements' blend values into 0..100. The view's
    // scratch row holds at least length pixels.
    static void RenderPanoramaRow(const MergeElemVector& elements, int row, PanoramaView& view,
                                  std::uint32_t* out, int length);
    // The merged picture (owned by the caller; modified, named after the panorama and the next
    // untitled number), optionally cut to the rows every element covers; null when there is
    // nothing to merge or memory runs out.
    static Picture* CreatePanorama(const MergeElemVector& elements, bool cropToCommonHeight);

    // --- painting record
    // The points of the current brush stroke; the tool that reads it empties it.
    BrushStroke& GetBrushStroke() { return brushStroke; }
    const BrushStroke& GetBrushStroke() const { return brushStroke; }
    // Paints one segment of a brush stroke on the current layer through the line operation (run
    // once, not recorded) and appends its points to the brush stroke: the first segment of a
    // stroke appends from (restart set) and to, each later one to. The paint tools pass line type
    // 0 or 1 and mode 1, the selection brush line type 2 or 3 and mode 0. Line types 2 and 3 paint
    // the selection on the background, whatever object is active; the first segment of such a
    // stroke takes a snapshot of the selection unless one is held (the tool drops it when it has
    // recorded the stroke). False, nothing appended, without a brush, when the line operation
    // fails or cannot be made, and while an effect session is open for line types 0 and 1 on a
    // layer not in effect paint mode.
    bool PaintLine(const GPoint& from, const GPoint& to, BrushBase* brush, std::uint8_t lineType,
                   std::uint8_t mode);

    // --- object factories: a new object owned by this picture but not in its layer list, or
    // null; the caller inserts it.
    // The selected part of the background (soft edges in the alpha channel) at the selection's
    // bounding rectangle; null when nothing is selected.
    Object* NewObjectFromSelection();
    // Index 0: a copy of the background's whole shown map at (0, 0). Index >= 1: a visible copy
    // of the object moved 10 pixels towards the picture's centre on each axis; null when there
    // is no such object.
    Object* NewObjectFromLayer(int index);
    // A one-colour silhouette of source (colour 0x00BBGGRR made opaque) named "<source>
    // (<shadow>)", blend mode 0 and the transparency, softened by softness and grown by
    // 3 * softness / 4 on every side, placed distance pixels away at the angle (degrees) and
    // made visible; owned by source's picture. Null for a null source or when the softening
    // fails.
    Object* CreateShadowObject(const Layer* source, int distance, int angle, int transparency,
                               int colour, int softness);
    // --- change notifications
    // Receives the picture and the action whose change records describe what changed; the action
    // is only valid during the call. The picture owns the callback, as it owns the active one.
    using ChangeCallback = GFunctorBase2_void<Picture*, PictureAction*>;
    void SetChangeCallback(ChangeCallback* cb) { changeCallback.reset(cb); }
    void NotifyChanged(PictureAction* action);
    // Notifies a change of the whole picture (its size too when sizeChanged).
    void NotifyWholeChanged(bool sizeChanged);
    void NotifyLayersChanged() { NotifyWholeChanged(false); }

    // --- commands: each builds one action with its arguments and records it through Do (false
    // when the action fails anywhere).
    // Whole picture.
    bool Scale(const GSize& size, std::uint8_t option);
    bool ResizeCanvas(const GSize& size, std::uint8_t anchor, const GColor& fill);
    bool Crop(const GRect& r);
    // Free rotation by angle radians (clockwise on the screen).
    bool Rotate(std::uint8_t crop, std::uint8_t option, double angle);
    bool Rotate90Left();
    bool Rotate90Right();
    bool Rotate180();
    bool FlipHorizontal();
    bool FlipVertical();
    bool ApplyPSPlugin(int index, const GRect& r, int pluginId);
    // The window is borrowed for the call.
    bool Warp(WarpWindow* window, int index);
    // Removes the active object, or fills the selected part of the background.
    bool Cut();
    // Selection.
    bool SelectAll();
    bool ClearSelection();
    bool InvertSelection();
    bool VignetteSelection(int radius);
    bool GrowSelection(int amount);
    bool LoadSelection(const GString& fileName);
    bool SelectRectangle(std::uint8_t mode, const GRect& r, int feather);
    bool SelectEllipse(std::uint8_t mode, const GRect& r, int feather);
    bool SelectByFloodFill(std::uint8_t mode, const GPoint& seed, const MagicWandTolerance& tolerance);
    bool SelectionFromLayer(int index);
    // Records a selection-brush stroke already painted into the mask; the brush is borrowed for
    // the call.
    bool PaintSelection(int index, const BrushStroke& stroke, BrushBase* brush, std::uint8_t mode);
    // Layers and objects.
    // Places obj (keepInside: clamped into the picture where it fits) and inserts it at index (-1:
    // on top) as the active object. Takes ownership of obj when it is recorded (and deletes it
    // when the recording fails); false for null.
    bool AddLayer(Object* obj, bool keepInside, int x, int y, int index);
    // Takes ownership of the shadow as AddLayer does.
    bool AddShadow(Object* shadow, int index);
    bool RemoveLayer(const Layer* layer);
    // Merges the layer into the background and removes it.
    bool MergeLayer(const Layer* layer);
    bool MergeAllLayers();
    // Direction 0 to the top, 1 just above the background, 2 one up, 3 one down; true without
    // recording when the target lies outside the objects.
    bool ChangeLayerOrder(int index, std::uint8_t direction);
    bool CreateObjectFromSelection();
    bool CreateObjectFromBackground();
    bool DuplicateObject(int index);
    bool MoveObject(int index, const DeformQuad& from, const DeformQuad& to);
    bool DeformObject(int index, const GString& name, const DeformQuad& from, const DeformQuad& to);
    bool MoveDeformationRefPoint(DeformationOverlay* overlay, std::uint8_t oldFlag, const P2D& oldPoint,
                                 std::uint8_t newFlag, const P2D& newPoint);
    // The quad commands: the object keeps its pixels, only its quad turns or mirrors; false for
    // an index that is not an object.
    bool RotateObject90Left(int index);
    bool RotateObject90Right(int index);
    bool RotateObject180(int index);
    bool FlipObjectHorizontal(int index);
    bool FlipObjectVertical(int index);
    bool VignetteObject(int index, int value);
    bool ChangeTextLayer(const Layer* layer, const TextTag* oldChain, const TextTag* newChain);
    // Layer properties and painting (the old value of the byte properties is read from the layer;
    // false without a layer at the index).
    bool ChangeLayerMixOp(int index, std::uint8_t value);
    bool ChangeLayerMixTransp(int index, int oldValue, int newValue);
    bool ChangeFxMixOp(int index, std::uint8_t value);
    bool ChangeFxMixTransp(int index, int oldValue, int newValue);
    bool ChangeFxPaintMode(int index, bool value);
    // The whole current layer.
    bool AutoContrast();
    bool AutoColor();
    // The fill tool at p (picture coordinates) on the topmost layer with an opaque pixel there.
    bool FloodFill(std::uint8_t enabled, const GPoint& p, const MagicWandTolerance& tolerance,
                   std::uint8_t blendMode, int transparency);
    // The gradient is borrowed for the call; the panel's settings are copied.
    bool FillGradient(int index, std::uint8_t effectId, std::uint8_t sessionFlag, const GPoint& start,
                      const GPoint& end, const GradientBase* gradient, const GradientFillSettings& settings);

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
    // Drops the oldest recorded actions while a limit is exceeded. The size limit never takes one
    // of the newest kMinKeptSteps undo steps, whatever their size; only the user's step limit does.
    void TrimHistory();
    static constexpr int kMinKeptSteps = 5;
    // Whether a limit has taken an undo step since the picture was made: undoing no longer leads
    // back to where its history began.
    bool IsHistoryCut() const { return historyCut; }
    // True once after the first step was taken (the user is told of it once).
    bool TakeHistoryCutNotice()
    {
        if (!historyCut || historyCutTold)
            return false;
        historyCutTold = true;
        return true;
    }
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
    GFileName fileName;
    std::unique_ptr<Selection> selection;
    std::unique_ptr<Selection> snapshot;
    std::unique_ptr<PictureViewBase> view;
    bool modified = false;
    bool tearingDown = false;
    ClipRect dirty;
    BrushStroke brushStroke;
    std::unique_ptr<PictureSidecar> jpx;
    GImageFormat format = 0;
    ShapeRectVectors shapeRects;
    std::unique_ptr<ExifTags, ExifTagsDeleter> exifTags{nullptr, nullptr};

    // Records the action on the list with the size it is counted with.
    void Record(PictureActionVector& list, PictureAction* action);
    // Forgets the recorded size of every action of the list, then clears it.
    void DiscardList(PictureActionVector& list);
    void DeleteAction(PictureAction* action);
    // Takes the topmost session off the stack and the service and deletes it with its history.
    void DropTopSession();

    Layer* activeObject = nullptr;
    std::unique_ptr<ActiveCallback> activeCallback;
    double xResolution = 72.0;
    double yResolution = 72.0;
    UndoOptions undoOptions;
    bool historyCut = false;
    bool historyCutTold = false;
    ModalSessionVector sessions;
    std::unordered_map<const PictureAction*, std::int64_t> recordedSize;
    std::unique_ptr<ChangeCallback> changeCallback;
};

} // namespace LW
