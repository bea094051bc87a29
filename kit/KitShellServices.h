// What the kit takes from the program's shell before the shell exists: the hidden panel that parks
// VCL windows no panel shows yet (the hosts of combo boxes), and the panel colour of the settings.
// The shell installs its own answers; until then the kit answers itself.
#pragma once

#include "libs/GCL/GColor.h"

#include <functional>

class TWinControl;

// The parking panel: a hidden VCL window control. The installed provider's answer, or, when none is
// installed or it answers null, a hidden panel of the kit's own (made on first use, kept for the run).
using ParkingPanelProvider = std::function<TWinControl*()>;
void SetParkingPanelProvider(ParkingPanelProvider provider);
TWinControl* GetParkingPanel();

// The background of panels and tool windows: the installed provider's answer, else red 235, green
// 236, blue 238.
using PanelColorProvider = std::function<GColor()>;
void SetPanelColorProvider(PanelColorProvider provider);
GColor GetPanelColor();
