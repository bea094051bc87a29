// What the picture operations need of the subsystems above the document: the effect factory (the
// paint effect of fills, filter plug-ins), the selection-mask loader of the load service, the warp
// window and the progress dialog of long merges. The program installs its implementations at
// start-up; tests install fakes. Without them the operations that need them fail (the progress
// dialog is simply not shown).
#pragma once

#include <functional>

#include "document/EffectFactory.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GString.h"

namespace LW {

class Layer;
class Picture;

// The load service's reader of selection-mask files.
class MaskLoader {
public:
    // Reads the mask file into the picture's selection; false when it cannot.
    virtual bool LoadMask(const GFileName& fileName, Picture& picture) = 0;

protected:
    ~MaskLoader() = default;
};

MaskLoader* SetMaskLoader(MaskLoader* loader);
MaskLoader* GetMaskLoader();

// The warp window: it knows the layer it works on and renders its mesh into it.
class WarpWindow {
public:
    // Renders the mesh at full resolution into the window's layer.
    virtual bool ApplyToLayer() = 0;

protected:
    ~WarpWindow() = default;
};

// A small window with a caption and a progress bar, shown while a long merge runs.
class ProgressDialog {
public:
    virtual ~ProgressDialog() = default;
    virtual void SetCaption(const GString& caption) = 0;
    // The bar's maximum; its position starts at 0.
    virtual void SetMaximum(int maximum) = 0;
    virtual void Show() = 0;
    // Raises the bar's position by steps.
    virtual void Advance(int steps) = 0;
};

// Makes a new progress dialog (owned by the caller), or null.
using ProgressDialogFactory = std::function<ProgressDialog*()>;
// Installs the factory (empty: none) and returns the one installed before.
ProgressDialogFactory SetProgressDialogFactory(ProgressDialogFactory factory);
// A new dialog from the installed factory; null without one.
ProgressDialog* CreateProgressDialog();

} // namespace LW
