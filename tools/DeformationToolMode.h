// The object tool as the commands see it: one tool that scales, rotates, skews or deforms the
// active object, switched between those modes by the Object menu.
#pragma once

#include <cstdint>

#include "tools/ToolModeSrv.h"

class DeformationToolMode : public ToolMode {
public:
    enum Mode : std::uint8_t { Scale = 0, Rotate = 1, Skew = 2, FreeDeformation = 3, Perspective = 4 };
    virtual void SetMode(std::uint8_t mode) = 0;
};
