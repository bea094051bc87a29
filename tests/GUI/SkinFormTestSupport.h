// Shared helpers of the skinned-form tests: a fixture with the program's skins installed, forms
// made and shown at a place, mouse input at window points (non-client part included), a screen
// host that answers a work area of its own, and a fake picture frame panel.
#pragma once

#include "kit/GFormSkin.h"
#include "kit/SkinForm.h"
#include "kit/SkinFormKinds.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class SkinFormTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ProgramSkins();
        SetMainSkinForm(nullptr);
    }
    void TearDown() override
    {
        SetMainSkinForm(nullptr);
        KitTest::TearDown();
    }

    // A form of the kind at the rectangle, shown.
    template <class Form, class... Args>
    static std::unique_ptr<Form> Make(const GRect& rect, Args... args)
    {
        auto form = std::make_unique<Form>(nullptr, args...);
        form->SetBoundsRect(rect);
        form->Show();
        PumpMessages();
        return form;
    }

    static GFormSkin* PictureSkin() { return ProgramSkins().GetPictureFormSkin(); }
};

// The screen point of a window point of the form.
[[maybe_unused]] POINT ScreenOf(SkinForm& form, int x, int y)
{
    return POINT{form.GetLeft() + x, form.GetTop() + y};
}

[[maybe_unused]] LRESULT HitAt(SkinForm& form, int x, int y)
{
    const POINT p = ScreenOf(form, x, y);
    return SendMessageA(form.Handle(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
}

// Mouse input at a window point of the form (the point is taken where the form is now).
[[maybe_unused]] void MoveTo(SkinForm& form, int x, int y)
{
    const POINT p = ScreenOf(form, x, y);
    lwplatform::InjectMouseMove(p.x, p.y);
    PumpMessages();
}

[[maybe_unused]] void MoveToScreen(int x, int y)
{
    lwplatform::InjectMouseMove(x, y);
    PumpMessages();
}

[[maybe_unused]] void PressAt(SkinForm& form, int x, int y)
{
    MoveTo(form, x, y);
    const POINT p = ScreenOf(form, x, y);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, p.x, p.y);
    PumpMessages();
}

[[maybe_unused]] void ReleaseAtScreen(int x, int y)
{
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, x, y);
    PumpMessages();
}

[[maybe_unused]] void ReleaseAt(SkinForm& form, int x, int y)
{
    const POINT p = ScreenOf(form, x, y);
    ReleaseAtScreen(p.x, p.y);
}

// A screen of 1280 x 1024 whose work area is the given rectangle.
class WorkAreaHost : public lwplatform::WindowHost {
public:
    explicit WorkAreaHost(const RECT& area) : m_area(area) { m_previous = lwplatform::SetWindowHost(this); }
    ~WorkAreaHost() override { lwplatform::SetWindowHost(m_previous); }
    WorkAreaHost(const WorkAreaHost&) = delete;
    WorkAreaHost& operator=(const WorkAreaHost&) = delete;

    void TopLevelShown(HWND, const RECT&) override {}
    void TopLevelHidden(HWND) override {}
    void TopLevelMoved(HWND, const RECT&) override {}
    void TopLevelRepainted(HWND, const RECT&) override {}
    void TopLevelDestroyed(HWND) override {}
    int SystemMetric(int index) override
    {
        return index == SM_CXSCREEN ? 1280 : index == SM_CYSCREEN ? 1024 : WindowHost::SystemMetric(index);
    }
    RECT WorkArea() override { return m_area; }

private:
    RECT m_area;
    lwplatform::WindowHost* m_previous = nullptr;
};

// A picture frame panel that records what its windows tell it.
class FakeFramePanel : public SkinFramePanel {
public:
    GSize GetPanelSize() override { return size; }
    void OnFrameMaximized(SkinForm* frame) override { maximized.push_back(frame); }
    void OnFrameRestored(SkinForm* frame) override { restored.push_back(frame); }
    void RemoveFrame(SkinForm* frame) override { removed.push_back(frame); }

    GSize size{640, 480};
    std::vector<SkinForm*> maximized;
    std::vector<SkinForm*> restored;
    std::vector<SkinForm*> removed;
};

} // namespace
