// The lasso selection tool as the shell uses it: it draws freehand or follows edges.
#pragma once

class SelLassoToolMode {
public:
    virtual ~SelLassoToolMode() = default;
    virtual void SetMagnetic(bool magnetic) = 0;
};
