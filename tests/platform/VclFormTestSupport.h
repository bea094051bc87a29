// Shared fixture of the class-library control tests: a borderless form whose client area sits at
// (100, 100) on the screen, on the manual clock, with injected clicks and pixels read back from
// the composed image.
#pragma once

#include "platform/vcl/Forms.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] void PumpVcl()
{
    MSG msg;
    for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class VclFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        lwplatform::test::AdvanceClock(5000);
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        form->SetColor(clWhite);
        form->Show();
        PumpVcl();
    }
    void TearDown() override
    {
        form.reset();
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseRealClock();
    }

    template <class T>
    T* Add(int left, int top, int width, int height)
    {
        auto* control = new T(form.get());
        control->SetBounds(left, top, width, height);
        control->SetParent(form.get());
        return control;
    }

    // A click at a point of the form's client area, followed by a pause (no double click).
    void ClickAt(int x, int y, lwplatform::MouseButton button = lwplatform::MouseButton::Left)
    {
        lwplatform::InjectMouseClick(button, 100 + x, 100 + y);
        PumpVcl();
        lwplatform::test::AdvanceClock(1000);
    }

    QRgb PixelAt(int x, int y)
    {
        lwplatform::PaintPendingWindows();
        const QImage* image = lwplatform::TopLevelImage(form->Handle());
        return image && x < image->width() && y < image->height() ? image->pixel(x, y) : 0;
    }

    std::vector<std::string> log;
    std::unique_ptr<TForm> form;
};

} // namespace
