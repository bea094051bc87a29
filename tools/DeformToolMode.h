// The base of the tools that own a deformation frame (the object tool and the crop tool): the
// frame is the first entry of the tool's overlay list, and the frame's cursor codes map to the
// cursors the picture window shows.
#pragma once

#include "tools/DeformationOvOb.h"
#include "tools/ToolModeSrv.h"

class DeformToolMode : public ToolMode {
public:
    DeformToolMode();
    ~DeformToolMode() override;

    // The cursor of a frame code: resize arrows for 0-3, the rotate and deform cursors 12-21 for
    // 4-13, the four-way arrow for 14, "not allowed" for 16 and the cross for everything else.
    static GMouseCursorIcon GetCursor(GripperCursor code);
    DeformationOvOb* GetDeformationFrame() const { return frame; }

protected:
    DeformationOvOb* frame = nullptr;
};
