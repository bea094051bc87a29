/*
 * Creates and deletes the deformation frame of the derived tools and translates its gripper codes
 * into window cursors; codes 4-13 are simply shifted by 8.
 */
#include "tools/DeformToolMode.h"

DeformToolMode::DeformToolMode() : frame(new DeformationOvOb())
{
    overlays.push_back(frame);
}

DeformToolMode::~DeformToolMode() { delete frame; }

GMouseCursorIcon DeformToolMode::GetCursor(GripperCursor code)
{
    switch (code) {
    case 0: return -12;
    case 1: return -10;
    case 2: return -11;
    case 3: return -9;
    case 14: return -8;
    case 16: return -7;
    default: break;
    }
    if (code >= 4 && code <= 13)
        return static_cast<GMouseCursorIcon>(code + 8);
    return -3;
}
