// The one-value dialog as its callers see it: a number edit inside a captioned group, with a label,
// an upper limit, OK and Cancel. The selection and object commands ask their radius or amount
// through it; the dialog keeps the value inside its limits.
#pragma once

#include "libs/GCL/GString.h"

class ValueDialog {
public:
    virtual ~ValueDialog() = default;
    virtual void SetValue(int value) = 0;
    virtual void SetMaxValue(int value) = 0;
    virtual void SetGroupCaption(const GString& caption) = 0;
    virtual void SetLabel(const GString& text) = 0;
    virtual int GetValue() const = 0;
    // Runs the dialog modally; the modal result (1 OK).
    virtual int Run() = 0;
};
