/*
 * Keeps a layer's pixel map, position and deformation quad in step while the layer is loaded,
 * copied, moved, resized or painted. The operations that can change the map's size refuse to do so
 * while an effect is attached, then change the map, then reset the quad from the new rectangle.
 * That reset runs through SetDeformation, which stores the quad and calls the deformation listener
 * only when the quad really differs. Read and ApplyDeformation build their results on the side and
 * take them over at the end, so a failure reported by return value leaves the layer as it was.
 * Merging and painting turn picture coordinates into layer coordinates by subtracting the
 * position.
 */
#include "document/Layer.h"

#include <algorithm>
#include <utility>

#include "document/BrushStroke.h"
#include "document/Effect.h"
#include "document/GProgressListener.h"
#include "document/Picture.h"
#include "document/PictureRegistry.h"
#include "document/PixChannel.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GStream.h"
#include "libs/GCL/GeoP2D.h"

namespace LW {

namespace {

bool HasArea(const GSize& s)
{
    return s.cx >= 1 && s.cy >= 1;
}

// A map of the record form read from the stream; null on any failure or for a map with a zero side.
std::unique_ptr<PixMapARGB32> ReadLayerMap(GStream& stream)
{
    // The 1 x 1 map only gives Read an object to load into. Running out of memory while making it
    // is reported as null, like a failed read, so callers have a single failure to test.
    std::unique_ptr<PixMapARGB32> map;
    try {
        map = std::make_unique<PixMapARGB32>(GSize(1, 1));
    } catch (const GExNoMemory&) {
        return nullptr;
    }
    if (!map->Read(stream) || !HasArea(map->GetSize()))
        return nullptr;
    return map;
}

} // namespace

Layer::Layer(const GPoint& pos, const GSize& size, Picture* picture)
    : owner(picture), pixels(std::make_unique<PixMapARGB32>(size)), position(pos)
{
    // Done in the body because GetRect needs both the map and the position, and the quad is
    // declared before the position, so it is constructed first.
    quad.InitFromRect(GetRect());
}

Layer::Layer(const Layer& other)
    : pixels(std::make_unique<PixMapARGB32>(*other.pixels)),
      name(other.name),
      visible(other.visible),
      position(other.position),
      mixOp(other.mixOp),
      mixTransp(other.mixTransp),
      fxMixOp(other.fxMixOp),
      fxMixTransp(other.fxMixTransp)
{
    // The other layer's quad is taken only together with its deformed source, since it describes
    // how that source is rendered. Without a source the copy's quad is simply its own rectangle,
    // whatever quad the other layer held.
    if (other.deformedSource) {
        deformedSource = std::make_unique<PixMapARGB32>(*other.deformedSource);
        quad = other.quad;
    } else {
        quad.InitFromRect(GetRect());
    }
}

Layer::Layer() : pixels(std::make_unique<PixMapARGB32>(GSize(1, 1))) {}

Layer::~Layer()
{
    // The derived part of the object is already destroyed here, but the members of Layer are still
    // alive. A listener may therefore read the map or the name, but must not call the pure virtual
    // methods such as GetKind or Clone.
    for (LayerListener* listener : destructionListeners)
        if (listener)
            (*listener)(this);
    // Everything else the layer owns (maps, masks, effect, parameters, listeners) is held by
    // owning members and freed with them.
}

// ----------------------------------------------------------------------------------------------
// Record

bool Layer::Write(GStream& stream) const
{
    // The order and width of the fields from here on must match Read exactly, because the record
    // carries no field tags to resynchronise on.
    const std::uint32_t ownerId = owner ? owner->GetId() : 0;
    if (!WriteUInt32LE(stream, ownerId) || !name.Write(stream))
        return false;
    if (stream.PutChar(visible ? 1 : 0) < 0)
        return false;
    if (!WriteInt32LE(stream, position.x) || !WriteInt32LE(stream, position.y))
        return false;
    if (stream.PutChar(mixOp) < 0 || !WriteInt32LE(stream, mixTransp))
        return false;
    if (!quad.Write(stream) || !pixels->Write(stream))
        return false;
    if (stream.PutChar(deformedSource ? 1 : 0) < 0)
        return false;
    if (deformedSource && !deformedSource->Write(stream))
        return false;
    return stream.IsOk();
}

bool Layer::Read(GStream& stream)
{
    std::uint32_t ownerId = 0;
    GString newName;
    if (!ReadUInt32LE(stream, ownerId) || !newName.Read(stream))
        return false;
    // GetChar is kept as an int and tested before it is narrowed, so a negative failure result is
    // not mistaken for a byte value. The mode byte and the source flag below are handled the same
    // way.
    const int visibleByte = stream.GetChar();
    if (visibleByte < 0)
        return false;
    std::int32_t x = 0, y = 0;
    if (!ReadInt32LE(stream, x) || !ReadInt32LE(stream, y))
        return false;
    const int modeByte = stream.GetChar();
    if (modeByte < 0)
        return false;
    std::int32_t transparency = 0;
    if (!ReadInt32LE(stream, transparency))
        return false;
    DeformQuad newQuad;
    if (!newQuad.Read(stream))
        return false;
    std::unique_ptr<PixMapARGB32> newPixels = ReadLayerMap(stream);
    if (!newPixels)
        return false;
    const int hasSource = stream.GetChar();
    if (hasSource < 0)
        return false;
    std::unique_ptr<PixMapARGB32> newSource;
    if (hasSource != 0) {
        newSource = ReadLayerMap(stream);
        if (!newSource)
            return false;
    }
    // The effect's maps are tied to the layer's size.
    if (effect && !(newPixels->GetSize() == pixels->GetSize()))
        return false;

    // The whole record has been read and checked by now. No failure return follows, which is what
    // makes the takeover all or nothing.
    owner = PictureRegistry::Find(ownerId);
    name = std::move(newName);
    visible = visibleByte != 0;
    position = GPoint(x, y);
    mixOp = static_cast<std::uint8_t>(modeByte);
    mixTransp = transparency;
    quad = newQuad;
    pixels = std::move(newPixels);
    // A record without a deformed source leaves the one the layer has.
    if (newSource)
        deformedSource = std::move(newSource);
    return true;
}

// ----------------------------------------------------------------------------------------------
// Accessors

int Layer::GetWidth() const
{
    return pixels->GetWidth();
}

int Layer::GetHeight() const
{
    return pixels->GetHeight();
}

GSize Layer::GetSize() const
{
    return pixels->GetSize();
}

GRect Layer::GetRect() const
{
    return GRect(position, pixels->GetSize());
}

void Layer::SetVisible(bool value)
{
    if (visible == value)
        return;
    visible = value;
    if (owner)
        owner->SetModified(true);
}

PixMapARGB32* Layer::GetPixMap(bool effectSource) const
{
    return effectSource ? fxSource.get() : pixels.get();
}

int Layer::GetIndex() const
{
    return owner ? owner->IndexOf(this) : -1;
}

void Layer::SetDeformedSource(PixMapARGB32* source)
{
    // The old map is deleted here, so the pointer passed must not be the one already held.
    deformedSource.reset(source);
}

void Layer::AddDestructionListener(LayerListener* listener)
{
    if (listener)
        destructionListeners.push_back(listener);
}

bool Layer::RemoveDestructionListener(const LayerListener& listener)
{
    bool found = false;
    // Equality is by Equals, not by address, so several entries can match and the loop runs to the
    // end. The iterator advances only when nothing was erased, because erase already returns the
    // next entry. The argument must not be one of the stored functors: it would be deleted at its
    // match and then read again for the next entry.
    for (auto it = destructionListeners.begin(); it != destructionListeners.end();) {
        if (*it && (*it)->Equals(listener)) {
            delete *it;
            it = destructionListeners.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found;
}

// ----------------------------------------------------------------------------------------------
// Position and deformation

void Layer::SetPosition(const GPoint& p, bool moveQuad)
{
    if (p == position)
        return;
    if (!moveQuad) {
        position = p;
        return;
    }
    // The shift is taken before the position is overwritten, and in doubles so that distant
    // positions cannot overflow an int. A move from (10, 20) to (15, 18) offsets the quad by (5,
    // -2).
    const P2D delta(static_cast<double>(p.x) - position.x, static_cast<double>(p.y) - position.y);
    position = p;
    quad.Offset(delta);
    NotifyDeformation();
}

void Layer::SetDeformation(const DeformQuad& q)
{
    // An equal quad ends here, so the listener is not called for a deformation that changes
    // nothing.
    if (!quad.Differs(q))
        return;
    quad = q;
    NotifyDeformation();
}

void Layer::ResetDeformation()
{
    DeformQuad q;
    q.InitFromRect(GetRect());
    SetDeformation(q);
}

bool Layer::ApplyDeformation(const DeformQuad& q, bool fast)
{
    if (effect || !q.BoundsFitMap())
        return false;
    const GSize bounds = q.GetBounds().Size();
    // A quad squeezed flat still gets a map with an area: bounds of 0 x 40 give a target of 1 x
    // 40.
    const GSize target(std::max(bounds.cx, 1), std::max(bounds.cy, 1));
    std::unique_ptr<PixMapARGB32> newSource;
    std::unique_ptr<PixMapARGB32> shown;
    try {
        // The first deformation saves the shown pixels as the undeformed source. Later ones render
        // from that same source, so repeated deformations do not add up their sampling losses.
        if (!deformedSource)
            newSource = std::make_unique<PixMapARGB32>(*pixels);
        shown = std::make_unique<PixMapARGB32>(target);
    } catch (const GExNoMemory&) {
        return false;
    }
    const PixMapARGB32& source = deformedSource ? *deformedSource : *newSource;
    q.Render(*shown, source, fast ? 0 : 1);
    if (newSource)
        deformedSource = std::move(newSource);
    // The new map is in place before SetDeformation runs, so a listener that looks at the layer
    // sees pixels that belong to the new quad.
    pixels = std::move(shown);
    SetDeformation(q);
    return true;
}

void Layer::TakePixels(std::unique_ptr<PixMapARGB32> map)
{
    if (!map)
        return;
    pixels = std::move(map);
    ResetDeformation();
}

void Layer::NotifyDeformation()
{
    if (deformationListener)
        (*deformationListener)(this);
}

void Layer::SetFxMixOpListener(LayerListener* listener)
{
    fxMixOpListener.reset(listener);
}

void Layer::SetFxMixTranspListener(LayerListener* listener)
{
    fxMixTranspListener.reset(listener);
}

void Layer::SetFxPaintModeListener(LayerListener* listener)
{
    fxPaintModeListener.reset(listener);
}

void Layer::SetDeformationListener(LayerListener* listener)
{
    deformationListener.reset(listener);
}

// ----------------------------------------------------------------------------------------------
// Pixel operations

bool Layer::SetSize(const GSize& size)
{
    // The tests run left to right, so the map is touched only after the effect and the area have
    // been checked. A size of 0 x 50 is refused with the pixels intact.
    if (effect || !HasArea(size) || !pixels->SetSize(size))
        return false;
    ResetDeformation();
    return true;
}

bool Layer::FlipHorizontal()
{
    // A flip keeps the size, so it needs neither the effect check nor a reset of the quad. The
    // half turn in Rotate180 is treated the same way.
    return pixels->FlipHorizontal();
}

bool Layer::FlipVertical()
{
    return pixels->FlipVertical();
}

bool Layer::Rotate90Left()
{
    if (effect)
        return false;
    const GSize before = pixels->GetSize();
    if (!pixels->Rotate90())
        return false;
    // A 30 x 20 layer becomes 20 x 30 at the same position and needs a new quad. A square layer
    // keeps its rectangle, and so keeps its quad too.
    if (!(pixels->GetSize() == before))
        ResetDeformation();
    return true;
}

bool Layer::Rotate90Right()
{
    if (effect)
        return false;
    const GSize before = pixels->GetSize();
    if (!pixels->Rotate270())
        return false;
    if (!(pixels->GetSize() == before))
        ResetDeformation();
    return true;
}

bool Layer::Rotate180()
{
    return pixels->Rotate180();
}

bool Layer::Rotate(bool cropInner, bool /*option2*/, double angle, const GColor& fill, PixChannel* mask)
{
    // Tested before the effect, so a zero angle succeeds even while one is attached.
    if (angle == 0)
        return true;
    if (effect)
        return false;
    const bool ok = pixels->Rotate(cropInner, angle, 0, 100, fill, mask);
    // Runs before the result is looked at, so the progress display is reset after a failed
    // rotation as well.
    SetMainProgress(0, 1);
    if (!ok)
        return false;
    ResetDeformation();
    return true;
}

bool Layer::Crop(const GRect& r)
{
    if (effect || !pixels->Crop(r))
        return false;
    ResetDeformation();
    return true;
}

bool Layer::ResizeCanvas(const GSize& size, signed char anchor, const GColor& fill)
{
    if (effect || !HasArea(size) || !pixels->ResizeCanvas(size, anchor, fill))
        return false;
    ResetDeformation();
    return true;
}

bool Layer::Resample(const GSize& size, int method, GProgressListener* progress)
{
    bool ok = true;
    // An unchanged size skips the effect check too, so it succeeds with an effect attached.
    if (!(size == pixels->GetSize())) {
        ok = !effect && HasArea(size) && pixels->Resample(size, method, progress);
        if (ok)
            ResetDeformation();
    }
    SetMainProgress(0, 1);
    return ok;
}

void Layer::Fill(const GColor& c)
{
    pixels->Fill(c);
}

std::unique_ptr<PixMapARGB32> Layer::ExchangePixMap(std::unique_ptr<PixMapARGB32> map)
{
    if (effect || !map)
        return nullptr;
    std::swap(pixels, map);
    return map;
}

void Layer::CopyPixels(const Layer& other)
{
    pixels->CopyPixels(*other.pixels);
}

void Layer::MergeLayer(const Layer& other)
{
    // The other layer's position in this layer's coordinates (the same thing for the background,
    // which sits at the picture's origin).
    const GPoint at(lwgeo::WrapSub(other.position.x, position.x), lwgeo::WrapSub(other.position.y, position.y));
    // The offset may be negative: another layer at (30, 12) over this one at (10, 20) is drawn at
    // (20, -8). Only the other layer's transparency and mode count; this layer's own take no part.
    pixels->Blend(*other.pixels, at, other.mixTransp, other.mixOp);
}

GColor Layer::GetColorAt(const GPoint& p) const
{
    return pixels->GetPixelColor(p);
}

GColor Layer::GetAverageColor(const GRect& r) const
{
    return pixels->AverageColor(r);
}

bool Layer::CropToContent()
{
    if (effect)
        return false;
    // The box is in map coordinates, so its top-left corner is also how far the layer has to move.
    const GRect box = pixels->GetChannel(3)->GetBounds();
    if (box.IsEmpty())
        return false;
    const GPoint moved(lwgeo::WrapAdd(position.x, box.left), lwgeo::WrapAdd(position.y, box.top));
    if (!pixels->Crop(box))
        return false;
    // Set only after the crop succeeded, and before the reset, which reads the position. A layer
    // at (100, 50) whose content starts at (4, 7) ends up at (104, 57).
    position = moved;
    ResetDeformation();
    return true;
}

bool Layer::PaintSegment(const GPoint& from, const GPoint& to, BrushBase* brush, int mode)
{
    if (!brush)
        return false;
    // Integer division truncates toward zero, as the tip's half sizes must.
    const int halfWidth = brush->GetTipWidth() / 2;
    const int halfHeight = brush->GetTipHeight() / 2;
    // The brush is told to paint for the effect only when the attached effect is the paint effect;
    // with another effect, or none, the flag is false.
    const bool paintEffect = effect && effect->GetId() == EffectIdPaint;
    // With a tip 7 wide the half is 3, so a picture x of 50 on a layer at x 10 gives 50 - 3 - 10 =
    // 37, the tip's left edge in the layer. The result can be negative near the layer's left or
    // top edge.
    return brush->PaintSegment(*this, from.x - halfWidth - position.x, from.y - halfHeight - position.y,
                               to.x - halfWidth - position.x, to.y - halfHeight - position.y, mode, paintEffect);
}

} // namespace LW
