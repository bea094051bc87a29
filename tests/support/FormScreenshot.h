// Screenshots of class-library forms for review: controls placed on a form, the message queue
// handled, the form shown and painted, and its window image written as a PNG into "screenshots/"
// in the working folder.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <string>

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

// Writes the image as "screenshots/<name>"; false when it could not be written.
inline bool SaveScreenshot(const QImage& shot, const std::string& name)
{
    std::filesystem::create_directories("screenshots");
    return shot.save(QString::fromStdString("screenshots/" + name), "PNG");
}

} // namespace lwtest
