// The warp window as the main window runs it: a modal window on one layer of a picture (modal
// result 1 is OK) that then renders its mesh into that layer through the warp operation.
#pragma once

#include "document/OperationServices.h"

class WarpDialog : public LW::WarpWindow {
public:
    virtual ~WarpDialog() = default;
    virtual int RunModal() = 0;
};
