// Screenshots of class-library forms for review: controls placed on a form, and the form shown,
// painted and captured (Screenshots.h writes the image).
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Screenshots.h"

#include <QImage>

namespace lwtest {

// A control made and placed in the parent at parent coordinates.
template <class T>
T* Put(TWinControl* parent, int left, int top, int width, int height)
{
    auto* control = new T(parent);
    control->SetBounds(left, top, width, height);
    control->SetParent(parent);
    return control;
}

// Shows the form and answers its window as presented once everything waiting is painted; a null
// image when there is none.
inline QImage ShowAndShoot(TForm& form)
{
    form.Show();
    Pump();
    lwplatform::PaintPendingWindows();
    return lwplatform::PresentedTopLevelImage(form.Handle());
}

} // namespace lwtest
