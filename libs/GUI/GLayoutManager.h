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
    // Writes nothing; true. (Reading a manager from an XML template comes with the template
    // loader.)
    virtual bool SaveToXml(TiXmlElement* element)
    {
        (void)element;
        return true;
    }
};
