// GLayoutManager: places a container's layout children and derives the container's preferred size
// from them. Exchangeable per container (BorderLayout, FlowLayout).
#pragma once

#include "libs/GCL/GSize.h"

class GcContainer;
class TiXmlElement;

class GLayoutManager {
public:
    GLayoutManager() = default;
    GLayoutManager(const GLayoutManager&) = delete;
    GLayoutManager& operator=(const GLayoutManager&) = delete;

    virtual ~GLayoutManager() = default;
    virtual GSize GetPreferredSize(GcContainer& container) = 0;
    virtual int GetWidthForHeight(GcContainer& container, int height) = 0;
    virtual int GetHeightForWidth(GcContainer& container, int width) = 0;
    virtual void DoLayout(GcContainer& container) = 0;
    // Writes nothing; true.
    virtual bool SaveToXml(TiXmlElement* element)
    {
        (void)element;
        return true;
    }
    // Reads the attributes of a template's Layout element; the base reads none. True.
    virtual bool LoadFromXml(const TiXmlElement& element)
    {
        (void)element;
        return true;
    }
};
