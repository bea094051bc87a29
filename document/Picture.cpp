#include "document/Picture.h"

#include <algorithm>

#include "document/Layer.h"
#include "document/Object.h"
#include "document/PictureRegistry.h"
#include "document/Selection.h"
#include "libs/GCL/GResource.h"

namespace LW {

Picture::Picture(const GSize& size)
{
    selection = std::make_unique<Selection>(size);
    std::unique_ptr<Object> background = std::make_unique<Object>(GPoint(0, 0), size, this);
    background->SetName(LoadGStr(BackgroundNameStringId));
    layers.push_back(background.release());
    id = PictureRegistry::Register(this);
}

Picture::~Picture()
{
    PictureRegistry::Unregister(id);
    tearingDown = true;
    // Layers go in index order while the picture still answers its size queries.
    for (Layer*& layer : layers) {
        delete layer;
        layer = nullptr;
    }
    layers.clear();
}

Layer* Picture::GetLayer(int index) const
{
    if (index < 0 || index >= GetLayerCount())
        return nullptr;
    return layers[static_cast<std::size_t>(index)];
}

int Picture::IndexOf(const Layer* layer) const
{
    if (!layer)
        return 0;
    const auto it = std::find(layers.begin(), layers.end(), layer);
    return it == layers.end() ? -1 : static_cast<int>(it - layers.begin());
}

bool Picture::InsertLayer(Layer* layer, int index)
{
    if (!layer)
        return false;
    layer->SetPicture(this);
    if (index >= 0 && index <= GetLayerCount())
        layers.insert(layers.begin() + index, layer);
    else
        layers.push_back(layer);
    return true;
}

namespace {

// The number after the prefix when the rest of the name is a non-empty run of digits that fits
// an int below the largest; -1 otherwise.
long long NumberAfter(const GString& name, const GString& prefix)
{
    const int n = prefix.GetLength();
    if (name.GetLength() <= n || name.Left(n) != prefix)
        return -1;
    // The prefix must occur only once (at the start).
    if (name.Find(prefix, n) >= 0)
        return -1;
    long long value = 0;
    for (int i = n; i < name.GetLength(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value >= INT32_MAX)
            return -1;
    }
    return value;
}

} // namespace

GString Picture::MakeUniqueLayerName(const GString& base) const
{
    const GString prefix = base + " ";
    long long n = 1;
    for (const Layer* layer : layers) {
        const long long k = NumberAfter(layer->GetName(), prefix);
        if (k >= 0)
            n = k + 1;
    }
    // Skip numbers whose name is already taken, so the name never repeats.
    auto taken = [&](const GString& candidate) {
        return std::any_of(layers.begin(), layers.end(),
                           [&](const Layer* layer) { return layer->GetName() == candidate; });
    };
    GString name = prefix + GString(static_cast<int>(n));
    while (taken(name) && n < INT32_MAX) {
        ++n;
        name = prefix + GString(static_cast<int>(n));
    }
    return name;
}

GSize Picture::GetSize() const
{
    if (tearingDown || layers.empty())
        return GSize(1, 1);
    return layers.front()->GetSize();
}

GRect Picture::GetBounds() const
{
    return layers.empty() ? GRect() : layers.front()->GetRect();
}

Selection* Picture::GetSelection(bool wantSnapshot) const
{
    return wantSnapshot ? snapshot.get() : selection.get();
}

bool Picture::HasSelection() const
{
    return selection && !selection->IsEmpty();
}

} // namespace LW
