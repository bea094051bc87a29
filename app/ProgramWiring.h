// The one place where the program's parts are wired together at start-up: the services the lower
// layers reach through installed interfaces (effect factory, codec option dialogs, load settings,
// shell answers, skins, window colour) and the factories of the main window and its tool windows.
// A part that is added later fills its entry here.
#pragma once

#include "app/Core.h"
#include "app/Startup.h"

// The Core's services as the program makes them.
CoreFactories ProgramCoreFactories();
// The main window's and the tool windows' factories as the program makes them.
MainFormsFactories ProgramFormsFactories();

// Installs every service of the program on the core's services and hands CreateMainForms the
// program's factories. The core must outlive the wiring; UnwireProgram removes all of it again
// (the installed interfaces are null or empty afterwards). Calling WireProgram twice rewires.
void WireProgram(Core& core);
void UnwireProgram();

// Starts reading what the wiring takes from disk (the gradient library of the program's and the
// user's folders) while the rest of the start goes on; WireProgram takes it over when the core's
// folders are the same. What no wiring took is dropped with this object.
class WiringReadAhead {
public:
    WiringReadAhead();
    ~WiringReadAhead();
    WiringReadAhead(const WiringReadAhead&) = delete;
    WiringReadAhead& operator=(const WiringReadAhead&) = delete;
};
