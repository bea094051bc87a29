// The effect attached to a layer: attaching and detaching, rendering, mixing the result into the
// shown pixels, the paint effect's colour fill and the paint backups.
#include <algorithm>
#include <utility>

#include "document/Effect.h"
#include "document/EffectHost.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixChannel.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GParamSet.h"

namespace LW {

namespace {

// The mask's samples when it is a channel of exactly the given size, else null.
const unsigned char* MaskSamples(const PixChannel* mask, const GSize& size)
{
    // Callers index the samples with the map's own pixel offsets, so a mask of another size would
    // be read at wrong places or past its end.
    if (!mask || !(mask->GetSize() == size))
        return nullptr;
    return mask->GetBits();
}

} // namespace

bool Layer::AttachEffect(Effect* newEffect, std::uint8_t paintMode)
{
    // Ownership passes here at once: a refused or failed attach deletes the new effect, and an
    // effect already attached stays.
    std::unique_ptr<Effect> taken(newEffect);
    if (!taken || effect)
        return false;
    std::unique_ptr<PixMapARGB32> source;
    std::unique_ptr<PixMapARGB32> result;
    std::unique_ptr<Selection> mask;
    std::unique_ptr<GParamSet> params;
    try {
        // Everything that can run out of memory is built in locals first, so a failure leaves the
        // layer's members as they were. Both maps start as copies of the shown pixels.
        source = std::make_unique<PixMapARGB32>(*pixels);
        result = std::make_unique<PixMapARGB32>(*pixels);
        // A mask kept from an earlier effect serves again only while it fits the layer.
        if (!fxMask || !(fxMask->GetSize() == pixels->GetSize()))
            mask = std::make_unique<Selection>(pixels->GetSize());
        params = std::make_unique<GParamSet>();
        taken->GetParams(*params);
    } catch (const GExNoMemory&) {
        return false;
    }
    fxSource = std::move(source);
    fxResult = std::move(result);
    if (mask)
        fxMask = std::move(mask);
    fxParams = std::move(params);
    effect = std::move(taken);
    fxPaintMode = paintMode;
    return true;
}

void Layer::DetachEffect(bool keepResult, bool keepMask, bool deleteIt)
{
    // The restore has to come before fxSource is released below. With keepResult the mixed pixels
    // simply stay in place.
    if (!keepResult && fxSource)
        pixels->CopyPixels(*fxSource);
    if (!keepMask)
        fxMask.reset();
    fxResult.reset();
    fxSource.reset();
    paintBackup.reset();
    maskBackup.reset();
    fxParams.reset();
    // Either branch leaves the member null, which is what lets AttachEffect accept another effect.
    if (deleteIt)
        effect.reset();
    else
        (void)effect.release(); // the caller holds the effect
}

bool Layer::GetEffectParams(GParamSet& params) const
{
    if (!effect)
        return false;
    effect->GetParams(params);
    return true;
}

bool Layer::SetEffectParams(const GParamSet& params)
{
    if (!effect)
        return false;
    // False here means that nothing changed, so an equal set costs no rendering.
    if (fxParams && fxParams->IsEqual(params))
        return false;
    std::unique_ptr<GParamSet> stored;
    try {
        // Cloned before the effect is touched: without memory for the copy, the effect, its panel
        // and the pixels keep their old state.
        stored.reset(params.Clone());
    } catch (const GExNoMemory&) {
        return false;
    }
    effect->SetParams(params);
    effect->UpdatePanel();
    RenderEffect(GetEffectRect(), GetEffectMask());
    fxParams = std::move(stored);
    return true;
}

bool Layer::SetFxMixOp(std::uint8_t mode)
{
    if (mode == fxMixOp)
        return true;
    fxMixOp = mode;
    // The effect's result does not depend on the mix mode, so only the mix is repeated and the
    // effect is not run again.
    MixEffectResult(GetEffectRect(), GetEffectMask());
    if (fxMixOpListener)
        (*fxMixOpListener)(this);
    return true;
}

bool Layer::SetFxMixTransp(int transparency)
{
    if (transparency == fxMixTransp)
        return true;
    fxMixTransp = transparency;
    MixEffectResult(GetEffectRect(), GetEffectMask());
    if (fxMixTranspListener)
        (*fxMixTranspListener)(this);
    return true;
}

void Layer::SetEffectPaintMode(std::uint8_t mode)
{
    fxPaintMode = mode;
    // The new mode may select a different mask, so on the background the area must cover the old
    // mask's pixels as well as the new one's; GetEffectRect would give only the latter.
    RenderEffect(GetPaintModeRect(), GetEffectMask());
    if (fxPaintModeListener)
        (*fxPaintModeListener)(this);
}

Selection* Layer::GetSelectionLimit() const
{
    // Layers above the background are not limited by the selection. An empty selection counts as
    // none, and null stands for no limit.
    if (!owner || !IsBackground())
        return nullptr;
    Selection* selection = owner->GetSelection(false);
    return selection && !selection->IsEmpty() ? selection : nullptr;
}

PixChannel* Layer::GetEffectMask() const
{
    // A non-zero paint mode works through the layer's own mask, mode 0 through the picture's
    // selection.
    if (fxPaintMode != 0)
        return fxMask.get();
    return GetSelectionLimit();
}

GRect Layer::GetEffectRect() const
{
    const GRect whole(pixels->GetSize());
    if (!IsBackground())
        return whole;
    PixChannel* mask = GetEffectMask();
    return mask ? mask->GetBounds() : whole;
}

GRect Layer::GetPaintModeRect() const
{
    const GRect whole(pixels->GetSize());
    if (!IsBackground())
        return whole;
    Selection* selection = owner->GetSelection(false);
    const GRect selected = selection && !selection->IsEmpty() ? GRect(selection->GetSelectionBounds())
                                                              : owner->GetBounds();
    ClipRect r;
    if (fxMask)
        r = fxMask->GetSelectionBounds();
    // Union of both possible masks: a painted mask spanning x 10 to 20 and a selection spanning 15
    // to 40 give 10 to 40.
    r.Unite(selected);
    return r;
}

void Layer::ApplyEffect()
{
    // The null mask makes this ignore both the selection and the painted mask, unlike
    // ApplyEffectInRect.
    RenderEffect(GRect(pixels->GetSize()), nullptr);
}

void Layer::ApplyEffectInRect(const GRect& r)
{
    RenderEffect(r, GetEffectMask());
}

void Layer::RenderEffect(const GRect& r, PixChannel* mask)
{
    if (!effect || !fxSource || !fxResult || r.IsEmpty())
        return;
    // An effect can reach beyond the rectangle by its extra border: with a border of 3, x 10 to 20
    // becomes 7 to 23, then is cut to the layer.
    const GRect area = GRect::Intersect(GRect(pixels->GetSize()), r.Normalized().Inflated(effect->GetExtraBorder()));
    if (area.IsEmpty())
        return;
    // The paint effect never goes through Apply. In mode 0 its result is a colour fill; in other
    // modes fxResult is mixed just as it stands.
    if (effect->GetId() != EffectIdPaint) {
        effect->Apply(area, *fxResult, *fxSource, mask);
        effect->ProgressEnd();
    } else if (fxPaintMode == 0) {
        FillEffectResult(area, mask);
    }
    MixEffectResult(area, mask);
}

bool Layer::MixEffectResult(const GRect& r, PixChannel* mask)
{
    if (!effect || !fxSource || !fxResult)
        return false;
    // Source and result are kept apart from the shown pixels, so repeated mixes start from the
    // source again and do not pile up.
    return pixels->MixMaps(*fxSource, *fxResult, mask, fxMixTransp, fxMixOp, r.left, r.top, r.right, r.bottom);
}

bool Layer::FillEffectResult(const GRect& r, PixChannel* mask)
{
    if (!fxSource || !fxResult || !(fxSource->GetSize() == fxResult->GetSize()))
        return false;
    const GSize size = fxResult->GetSize();
    // Must fail here: MaskSamples would turn a mask of the wrong size into null, and the loop
    // would then fill the area without a mask.
    if (mask && !(mask->GetSize() == size))
        return false;
    const GRect area = GRect::Intersect(GRect(size), r.Normalized());
    if (area.IsEmpty())
        return true;
    const GColor fg = HostForegroundColor();
    // Blue comes first because it sits in the lowest byte of a pixel, so entry k belongs at bit 8
    // * k. The shift keeps the high byte: 0x8000 becomes 0x80.
    const unsigned c[3] = {static_cast<unsigned>(fg.blue >> 8), static_cast<unsigned>(fg.green >> 8),
                           static_cast<unsigned>(fg.red >> 8)};
    const unsigned char* samples = MaskSamples(mask, size);
    const std::uint32_t* src = fxSource->GetBits();
    std::uint32_t* dst = fxResult->GetBits();
    for (int y = area.top; y < area.bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(size.cx);
        for (int x = area.left; x < area.right; ++x) {
            const std::size_t i = row + static_cast<std::size_t>(x);
            std::uint32_t out = 0xFF000000u;
            if (!samples) {
                out |= c[0] | (c[1] << 8) | (c[2] << 16);
            } else {
                const unsigned s = samples[i];
                const std::uint32_t u = src[i];
                for (int k = 0; k < 3; ++k) {
                    const unsigned sc = (u >> (8 * k)) & 0xFFu;
                    // Weighted mean, truncated: sample 64, source 200 and colour 100 give (191 *
                    // 200 + 64 * 100) / 255 = 174. Sample 0 keeps the source colour and 255 gives
                    // the pure fill colour; alpha is 255 in each case.
                    out |= (((255 - s) * sc + s * c[k]) / 255) << (8 * k);
                }
            }
            dst[i] = out;
        }
    }
    return true;
}

bool Layer::FillAndMixEffectResult(const GRect& r, PixChannel* mask)
{
    if (!FillEffectResult(r, mask))
        return false;
    return MixEffectResult(r, mask);
}

void Layer::RevertToSource()
{
    if (!fxSource || !HostEffectSessionActive())
        return;
    // Only the shown pixels go back. The effect and fxResult stay, so a later MixEffectResult can
    // bring the effect into view again.
    pixels->CopyPixels(*fxSource);
    if (owner)
        owner->AddDirtyRect(owner->GetBounds());
}

bool Layer::BeginPaintBackup()
{
    if (!effect || !fxMask)
        return false;
    if (effect->GetId() != EffectIdPaint || !fxResult)
        return false;
    try {
        // Mask and result are backed up as a pair. If either copy fails, both are dropped,
        // including those of an earlier backup.
        maskBackup = std::make_unique<Selection>(*fxMask);
        paintBackup = std::make_unique<PixMapARGB32>(*fxResult);
    } catch (const GExNoMemory&) {
        maskBackup.reset();
        paintBackup.reset();
        return false;
    }
    return true;
}

bool Layer::EndPaintBackup()
{
    // Discards the copies without restoring anything from them.
    maskBackup.reset();
    paintBackup.reset();
    return true;
}

Selection* Layer::GetMaskChannel(bool backup) const
{
    // The layer keeps ownership. A backup pointer is null outside a paint backup and dangles after
    // EndPaintBackup or DetachEffect.
    return backup ? maskBackup.get() : fxMask.get();
}

PixMapARGB32* Layer::GetWorkPixMap(bool backup) const
{
    return backup ? paintBackup.get() : fxResult.get();
}

} // namespace LW
