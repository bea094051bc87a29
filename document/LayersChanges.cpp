/*
 * Merges change records by layer index: MergeChild sends each child entry through Unite, where
 * rectangles grow and a set flag stays set.
 */
#include "document/LayersChanges.h"

namespace LW {

void LayersChanges::Unite(int index, const LayerChanges& c)
{
    const auto it = find(index);
    if (it == end()) {
        emplace(index, c);
        return;
    }
    it->second.rect.Unite(c.rect);
    it->second.pixelsChanged = it->second.pixelsChanged || c.pixelsChanged;
}

void LayersChanges::MergeChild(const LayersChanges& child)
{
    for (const auto& [index, changes] : child)
        Unite(index, changes);
}

bool LayersChanges::AnyPixelsChanged() const
{
    // One changed entry decides; an empty record gives false.
    for (const auto& entry : *this)
        if (entry.second.pixelsChanged)
            return true;
    return false;
}

}  // namespace LW
