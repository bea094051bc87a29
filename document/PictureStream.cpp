// The picture stream, the whole-picture backup and the region transfers of one layer or of the
// selection.
//
// Whole-picture backup form (one backup per stream, from its start; integers big-endian):
//   the selection's size (width, height), its bounds (left, top, right, bottom), the layer
//   count N; then for each layer from the topmost (N - 1) down to the background: its size
//   (width, height), its position (x, y) and its deformation quad (DeformQuad.h's 225 bytes);
//   then the selection's samples (width x height bytes, rows top-down) and for each layer in
//   the same order its shown pixels (width x height x 4 bytes, B G R A, rows top-down).
// All sizes come before the first sample, so a restore checks the whole backup against the
// picture and the stream before it changes anything.
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "document/DeformQuad.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "document/TextObject.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GStream.h"

namespace LW {

namespace {

constexpr std::uint8_t KindObject = 1;
constexpr std::uint8_t KindText = 100;

// Moves the bytes in one stream call per map (a map never exceeds a 32-bit byte count).
bool WriteBytes(GStream& stream, const void* bytes, std::int64_t count)
{
    if (count == 0)
        return true;
    const auto n = static_cast<std::int32_t>(count);
    return bytes && stream.Write(bytes, n) == n && !stream.HasError();
}

bool ReadBytes(GStream& stream, void* bytes, std::int64_t count)
{
    if (count == 0)
        return true;
    const auto n = static_cast<std::int32_t>(count);
    return bytes && stream.Read(bytes, n) == n && !stream.HasError();
}

bool WriteSize(GStream& stream, const GSize& size)
{
    return GPoint(size.cx, size.cy).Write(stream);
}

bool ReadSize(GStream& stream, GSize& size)
{
    GPoint p;
    if (!p.Read(stream))
        return false;
    size = GSize(p.x, p.y);
    return true;
}

// What the backup holds of one layer besides its pixels.
struct LayerEntry {
    GSize size;
    GPoint position;
    DeformQuad quad;
};

} // namespace

// --- picture stream

bool Picture::WriteLayer(GStream& stream, int index) const
{
    const Layer* layer = GetLayer(index);
    if (!layer)
        return false;
    return stream.PutChar(layer->GetKind()) >= 0 && layer->Write(stream);
}

Layer* Picture::ReadLayer(GStream& stream)
{
    const int kind = stream.GetChar();
    std::unique_ptr<Layer> layer;
    try {
        if (kind == KindObject)
            layer = std::make_unique<Object>();
        else if (kind == KindText)
            layer = std::make_unique<TextObject>();
        else
            return nullptr;
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!layer->Read(stream))
        return nullptr;
    return layer.release();
}

bool Picture::Write(GStream& stream) const
{
    if (!WriteUInt32LE(stream, static_cast<std::uint32_t>(GetLayerCount())) ||
        !WriteInt32LE(stream, GetActiveIndex()) || stream.PutChar(modified ? 1 : 0) < 0)
        return false;
    if (!selection->Write(stream))
        return false;
    for (int i = 0; i < GetLayerCount(); ++i)
        if (!WriteLayer(stream, i))
            return false;
    return stream.IsOk();
}

bool Picture::Read(GStream& stream)
{
    std::uint32_t count = 0;
    std::int32_t active = 0;
    if (!ReadUInt32LE(stream, count) || !ReadInt32LE(stream, active))
        return false;
    const int modifiedByte = stream.GetChar();
    if (modifiedByte < 0 || count == 0)
        return false;
    std::unique_ptr<Selection> newSelection;
    std::vector<std::unique_ptr<Layer>> newLayers;
    try {
        newSelection = std::make_unique<Selection>(GSize(1, 1));
        if (!newSelection->Read(stream))
            return false;
        // Every record takes at least its kind byte, so a count the stream cannot hold ends at
        // the first layer that is not there.
        for (std::uint32_t i = 0; i < count; ++i) {
            std::unique_ptr<Layer> layer(ReadLayer(stream));
            if (!layer)
                return false;
            newLayers.push_back(std::move(layer));
        }
        if (!(newSelection->GetSize() == newLayers.front()->GetSize()))
            return false;
        layers.reserve(newLayers.size());
    } catch (const GExNoMemory&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }

    // Everything was read: the picture takes it as a whole.
    std::vector<Layer*> old(layers.begin(), layers.end());
    layers.clear();
    for (std::unique_ptr<Layer>& layer : newLayers) {
        layer->SetPicture(this);
        layers.push_back(layer.release());
    }
    activeObject = active >= 1 && static_cast<std::uint32_t>(active) < count ? layers[static_cast<std::size_t>(active)]
                                                                            : nullptr;
    modified = modifiedByte != 0;
    selection = std::move(newSelection);
    for (Layer* layer : old)
        delete layer;
    return true;
}

// --- whole-picture backup

bool Picture::SaveBackup(GStream& stream) const
{
    const int n = GetLayerCount();
    if (!WriteSize(stream, selection->GetSize()) || !selection->GetSelectionBounds().Write(stream) ||
        !WriteInt32BE(stream, n))
        return false;
    for (int i = n - 1; i >= 0; --i) {
        const Layer* layer = layers[static_cast<std::size_t>(i)];
        if (!WriteSize(stream, layer->GetSize()) || !layer->GetPosition().Write(stream) ||
            !layer->GetDeformation().Write(stream))
            return false;
    }
    if (!WriteBytes(stream, selection->GetBits(), selection->GetByteSize()))
        return false;
    for (int i = n - 1; i >= 0; --i) {
        const PixMapARGB32* map = layers[static_cast<std::size_t>(i)]->GetPixMap();
        if (!WriteBytes(stream, map->GetBytes(), map->GetByteSize()))
            return false;
    }
    return stream.IsOk();
}

bool Picture::RestoreBackup(GStream& stream)
{
    const int n = GetLayerCount();
    GSize selectionSize;
    ClipRect storedBounds;
    std::int32_t storedCount = 0;
    if (!ReadSize(stream, selectionSize) || !storedBounds.Read(stream) || !ReadInt32BE(stream, storedCount) ||
        storedCount != n)
        return false;
    std::int64_t need = PixMap::ByteSizeFor(PixFormatChannel, selectionSize);
    if (need < 0)
        return false;
    // entries[i] belongs to layer i.
    std::vector<LayerEntry> entries(static_cast<std::size_t>(n));
    for (int i = n - 1; i >= 0; --i) {
        LayerEntry& e = entries[static_cast<std::size_t>(i)];
        if (!ReadSize(stream, e.size) || !e.position.Read(stream) || !e.quad.Read(stream))
            return false;
        const std::int64_t bytes = PixMap::ByteSizeFor(PixFormatARGB32, e.size);
        if (bytes < 0)
            return false;
        const Layer* layer = layers[static_cast<std::size_t>(i)];
        // A layer carrying an effect keeps its size: the effect's maps are tied to it.
        if (layer->GetEffect() && !(layer->GetSize() == e.size))
            return false;
        need += bytes;
    }
    const std::int64_t left = stream.BytesLeft();
    if ((left >= 0 && left < need) || !(selectionSize == entries.front().size))
        return false;

    // New maps for what changes size, made before anything is touched.
    std::unique_ptr<Selection> newSelection;
    std::vector<std::unique_ptr<PixMapARGB32>> newMaps(static_cast<std::size_t>(n));
    try {
        if (!(selectionSize == selection->GetSize()))
            newSelection = std::make_unique<Selection>(selectionSize);
        for (int i = 0; i < n; ++i) {
            const LayerEntry& e = entries[static_cast<std::size_t>(i)];
            if (!(e.size == layers[static_cast<std::size_t>(i)]->GetSize()))
                newMaps[static_cast<std::size_t>(i)] = std::make_unique<PixMapARGB32>(e.size);
        }
    } catch (const GExNoMemory&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }

    // The samples go into the new maps, or straight into the maps that keep their size. Past the
    // checks above only a failing disk can stop a read half-way.
    Selection& targetSelection = newSelection ? *newSelection : *selection;
    const bool samplesRead = ReadBytes(stream, targetSelection.GetBits(), targetSelection.GetByteSize());
    targetSelection.UpdateBounds();
    if (!samplesRead)
        return false;
    for (int i = n - 1; i >= 0; --i) {
        PixMapARGB32* map = newMaps[static_cast<std::size_t>(i)] ? newMaps[static_cast<std::size_t>(i)].get()
                                                                  : layers[static_cast<std::size_t>(i)]->GetPixMap();
        if (!ReadBytes(stream, map->GetBytes(), map->GetByteSize()))
            return false;
    }

    if (newSelection)
        selection = std::move(newSelection);
    for (int i = 0; i < n; ++i) {
        Layer* layer = layers[static_cast<std::size_t>(i)];
        const LayerEntry& e = entries[static_cast<std::size_t>(i)];
        if (newMaps[static_cast<std::size_t>(i)])
            layer->ExchangePixMap(std::move(newMaps[static_cast<std::size_t>(i)]));
        layer->SetPosition(e.position, false);
        layer->SetDeformation(e.quad);
    }
    return true;
}

// --- region transfers

bool Picture::WriteLayerRegion(GStream& stream, int index, const GRect& rect, bool sourceMap) const
{
    const Layer* layer = GetLayer(index);
    const PixMapARGB32* map = layer ? layer->GetPixMap(sourceMap) : nullptr;
    return map && map->WriteRect(stream, rect - layer->GetPosition());
}

bool Picture::ReadLayerRegion(GStream& stream, int index, const GRect& rect)
{
    Layer* layer = GetLayer(index);
    PixMapARGB32* map = layer ? layer->GetPixMap() : nullptr;
    return map && map->ReadRect(stream, rect - layer->GetPosition());
}

bool Picture::WriteSelectionRegion(GStream& stream, const GRect& rect, bool fromSnapshot) const
{
    const Selection* chosen = GetSelection(fromSnapshot);
    return chosen && chosen->GetSelectionBounds().Write(stream) && chosen->WriteRect(stream, rect);
}

bool Picture::ReadSelectionRegion(GStream& stream, const GRect& rect)
{
    ClipRect stored;
    return stored.Read(stream) && selection->ReadRect(stream, rect);
}

} // namespace LW
