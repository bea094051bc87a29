// LW::Layer: one layer of a picture. A 32-bit pixel map placed at a position in picture
// coordinates, with a name, a visible flag, a blend mode and a transparency with which it is
// composed over the layers below, an optional perspective deformation, and an optional attached
// effect that is rendered live into the layer. Layer is abstract: every layer of a picture is an
// LW::Object or a text layer derived from it.
//
// Layer record (Write/Read; part of the picture stream):
//   owner       32-bit little-endian: the owning picture's in-process id (0: none)
//   name        GString stream form
//   visible     1 byte, 0 or 1
//   position    x then y, 32-bit little-endian
//   blend mode  1 byte
//   transparency 32-bit little-endian, per cent
//   deformation the quad's 225-byte stream form
//   pixels      PixMapARGB32 record
//   has deformed source  1 byte (1: a PixMapARGB32 record follows)
//   deformed source      PixMapARGB32 record, only when the byte above is not 0
// The effect, the masks, the work maps and the listeners are not part of the record.
//
// Size-changing operations (SetSize, rotations by 90 degrees either way and free rotation, Crop,
// ResizeCanvas, Resample, ApplyDeformation, CropToContent, and a Read of another size) are refused
// with false while an effect is attached: the effect's maps are tied to the layer's size.
#pragma once

#include <cstdint>
#include <memory>

#include "document/DeformQuad.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GPtrOwnerVector.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"

class GParamSet;
class GProgressListener;
class GStream;
class GradientBase;
class PixChannel;
class PixMapARGB32;
class Selection;
struct GradientFillSettings;

namespace LW {

class BrushBase;
class Effect;
class Layer;
class Picture;

using LayerListener = GFunctorBase1_void<Layer*>;

class Layer {
public:
    Layer& operator=(const Layer&) = delete;
    // Calls every destruction listener with the layer, then frees everything the layer owns.
    virtual ~Layer();

    // True only when every field was written whole.
    virtual bool Write(GStream& stream) const;
    // Reads the record into temporaries and takes it over only when all of it was read: on any
    // failure the layer is unchanged. Pixel maps with a zero side are refused. The owner becomes
    // the live picture that the stored id names, or none.
    virtual bool Read(GStream& stream);
    // 1 for an object, 100 for a text layer.
    virtual std::uint8_t GetKind() const = 0;
    // A new copy of the concrete layer.
    virtual Layer* Clone() const = 0;

    // --- plain accessors
    int GetWidth() const;
    int GetHeight() const;
    GSize GetSize() const;
    GPoint GetPosition() const { return position; }
    // Position and size, right and bottom exclusive.
    GRect GetRect() const;
    GString GetName() const { return name; }
    void SetName(const GString& newName) { name = newName; }
    bool IsVisible() const { return visible; }
    // Marks the owner modified when the value changes.
    void SetVisible(bool value);
    std::uint8_t GetMixOp() const { return mixOp; }
    void SetMixOp(std::uint8_t mode) { mixOp = mode; }
    int GetMixTransp() const { return mixTransp; }
    void SetMixTransp(int transparency) { mixTransp = transparency; }
    // The shown map, or with the flag the effect source (null without an effect).
    PixMapARGB32* GetPixMap(bool effectSource = false) const;
    void SetPicture(Picture* picture) { owner = picture; }
    Picture* GetPicture() const { return owner; }
    // The owner's index of the layer (0: the background), -1 without owner.
    int GetIndex() const;
    PixMapARGB32* GetDeformedSource() const { return deformedSource.get(); }
    // Deletes the old deformed source and takes ownership of the new one (null allowed).
    void SetDeformedSource(PixMapARGB32* source);

    // Destruction listeners are owned and called with the layer when it is destroyed.
    void AddDestructionListener(LayerListener* listener);
    // Deletes every destruction listener that Equals the given one; true when one was found.
    bool RemoveDestructionListener(const LayerListener& listener);

    // --- position
    // Nothing when unchanged. Without moveQuad the position is replaced; with it the quad moves
    // along and the deformation listener is called.
    void SetPosition(const GPoint& p, bool moveQuad);

    // --- pixel operations (false when the map operation fails; the quad is then left alone)
    bool SetSize(const GSize& size);
    bool FlipHorizontal();
    bool FlipVertical();
    bool Rotate90Left();
    bool Rotate90Right();
    bool Rotate180();
    // Free rotation about the centre (angle in radians, clockwise on the screen). cropInner keeps
    // the largest upright rectangle of the old proportions; the second option is carried for the
    // callers and has no effect. The mask, when given, has the layer's size and is rotated along.
    bool Rotate(bool cropInner, bool option2, double angle, const GColor& fill, PixChannel* mask);
    bool Crop(const GRect& r);
    bool ResizeCanvas(const GSize& size, signed char anchor, const GColor& fill);
    // True and nothing done when the size is unchanged; always ends by hiding the progress bar.
    bool Resample(const GSize& size, int method, GProgressListener* progress);
    void Fill(const GColor& c);
    // Puts the map (not null) in place of the shown map and hands the old one back; the position
    // and the quad stay. Whole-picture operations build new maps on the side and exchange them
    // only when every layer's step succeeded. Null, with the map dropped and nothing changed,
    // while an effect is attached (its maps are tied to the size) or for a null map.
    std::unique_ptr<PixMapARGB32> ExchangePixMap(std::unique_ptr<PixMapARGB32> map);
    void CopyPixels(const Layer& other);
    // Draws the other layer's shown map onto this one at the other's position with its blend
    // mode and transparency.
    void MergeLayer(const Layer& other);
    // The pixel's colour (layer coordinates); opaque black outside.
    GColor GetColorAt(const GPoint& p) const;
    GColor GetAverageColor(const GRect& r) const;
    // Crops to the bounding box of the non-zero alpha samples and moves by its top-left corner.
    // False when every alpha sample is 0 (nothing would be left).
    bool CropToContent();
    // Paints a brush segment between two picture points: false without a brush. The points become
    // layer coordinates of the brush tip's top-left corner.
    bool PaintSegment(const GPoint& from, const GPoint& to, BrushBase* brush, int mode);

    // --- deformation
    const DeformQuad& GetDeformation() const { return quad; }
    // Takes the quad when it differs from the current one and calls the deformation listener.
    void SetDeformation(const DeformQuad& q);
    // Renders the undeformed pixels through the quad into the shown map (fast = nearest
    // sampling). False when memory runs out or the quad's bounds cannot be a map.
    bool ApplyDeformation(const DeformQuad& q, bool fast);
    void NotifyDeformation();

    // Each takes ownership of the functor and deletes the one set before (null allowed).
    void SetFxMixOpListener(LayerListener* listener);
    void SetFxMixTranspListener(LayerListener* listener);
    void SetFxPaintModeListener(LayerListener* listener);
    void SetDeformationListener(LayerListener* listener);

    // --- attached effect
    // Takes the effect when none is attached: the effect source and result become copies of the
    // shown map and an empty effect mask is made unless one of the layer's size exists. When it
    // cannot attach (an effect is attached, null, no memory) the given effect is deleted.
    bool AttachEffect(Effect* effect, std::uint8_t paintMode);
    // Restores the shown map from the effect source unless keepResult; drops the mask unless
    // keepMask; deletes the effect when deleteIt (otherwise the caller holds it).
    void DetachEffect(bool keepResult, bool keepMask, bool deleteIt);
    Effect* GetEffect() const { return effect.get(); }
    // The effect writes its current parameters into the set; false without an effect.
    bool GetEffectParams(GParamSet& params) const;
    // False without an effect or when the set equals the stored parameters; otherwise the effect
    // takes the set, the effect is rendered and the set is stored.
    bool SetEffectParams(const GParamSet& params);
    // The parameters as they stood after the last recorded change; null without an effect.
    const GParamSet* GetRecordedEffectParams() const { return fxParams.get(); }
    std::uint8_t GetFxMixOp() const { return fxMixOp; }
    bool SetFxMixOp(std::uint8_t mode);
    int GetFxMixTransp() const { return fxMixTransp; }
    bool SetFxMixTransp(int transparency);
    std::uint8_t GetEffectPaintMode() const { return fxPaintMode; }
    void SetEffectPaintMode(std::uint8_t mode);
    // In paint mode the layer's effect mask; otherwise the picture's selection for the
    // background when it is not empty; else null.
    PixChannel* GetEffectMask() const;
    // The whole layer for an object; for the background the bounds of the effect mask, if any.
    GRect GetEffectRect() const;
    // What a switch of the paint mode renders again: the whole layer for an object; for the
    // background the effect mask's bounds united with the selection's (the picture's bounds
    // when nothing is selected).
    GRect GetPaintModeRect() const;
    void ApplyEffect();
    void ApplyEffectInRect(const GRect& r);
    // Renders the effect over r (grown by its extra border, within the layer) and mixes.
    void RenderEffect(const GRect& r, PixChannel* mask);
    // Shown map = effect source mixed with the result by the effect blend mode and transparency,
    // limited by the mask, within r. False without an effect or when the sizes disagree.
    bool MixEffectResult(const GRect& r, PixChannel* mask);
    // The paint effect's colour fill of the result map within r.
    bool FillEffectResult(const GRect& r, PixChannel* mask);
    bool FillAndMixEffectResult(const GRect& r, PixChannel* mask);
    // While an effect session is open: the shown map from the effect source, and the whole
    // picture marked for repainting.
    void RevertToSource();
    bool BeginPaintBackup();
    bool EndPaintBackup();
    // The effect mask, or with the flag its backup (null when absent).
    Selection* GetMaskChannel(bool backup) const;
    // The effect result, or with the flag the paint backup (null when absent).
    PixMapARGB32* GetWorkPixMap(bool backup) const;

    // Adds a gradient's opacity into the effect mask and, with paintColors, blends its colours
    // into the effect result. Points in layer coordinates. False without an effect, without a
    // gradient, for an unknown fill mode, or when the colour table cannot be had.
    bool FillGradient(const GPoint& start, const GPoint& end, const GradientBase* gradient,
                      const GradientFillSettings& settings, bool paintColors);

protected:
    // A map of the size (contents not initialised) at the position; the quad from the rectangle.
    Layer(const GPoint& pos, const GSize& size, Picture* owner);
    // Pixels, position, flags, modes, transparencies, name and deformation; no owner, no effect.
    Layer(const Layer& other);
    // A 1 x 1 map at (0, 0), used before Read.
    Layer();

    // Replaces the shown map (not null) by one the concrete layer built, then resets the quad
    // to the layer's rectangle.
    void TakePixels(std::unique_ptr<PixMapARGB32> map);

private:
    // The quad reset to the layer's rectangle.
    void ResetDeformation();
    bool IsBackground() const { return GetIndex() == 0; }
    // The picture's selection when this is the background and something is selected.
    Selection* GetSelectionLimit() const;

    Picture* owner = nullptr;
    std::unique_ptr<PixMapARGB32> pixels;
    std::unique_ptr<PixMapARGB32> fxSource;
    std::unique_ptr<PixMapARGB32> fxResult;
    std::unique_ptr<PixMapARGB32> paintBackup;
    std::unique_ptr<Selection> fxMask;
    std::unique_ptr<Selection> maskBackup;
    DeformQuad quad;
    std::unique_ptr<PixMapARGB32> deformedSource;
    GString name;
    bool visible = true;
    GPoint position;
    std::uint8_t mixOp = 0;
    int mixTransp = 0;
    std::uint8_t fxPaintMode = 0;
    std::unique_ptr<Effect> effect;
    std::unique_ptr<GParamSet> fxParams;
    std::uint8_t fxMixOp = 0;
    int fxMixTransp = 0;
    GPtrOwnerVector<LayerListener*> destructionListeners;
    std::unique_ptr<LayerListener> fxMixOpListener;
    std::unique_ptr<LayerListener> fxMixTranspListener;
    std::unique_ptr<LayerListener> fxPaintModeListener;
    std::unique_ptr<LayerListener> deformationListener;
};

} // namespace LW
