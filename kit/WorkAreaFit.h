// A window's remembered place and size brought onto the current screen: a window last shown on a
// larger screen, or at a place the screen no longer has, opens whole inside the work area.
#pragma once

#include "libs/GCL/GRect.h"

// The window's bounds (screen coordinates) made no larger than the work area and then moved the
// least distance that puts them inside it; bounds that fit stay as they are. Any numbers are
// taken (a negative size counts as 0), as remembered settings may hold them.
GRect FitIntoWorkArea(int left, int top, int width, int height);
