// Shared helpers of the tests of the shell's tool windows and picture dialogs: the program's
// resources and a Core with a usage log around each test, a fake main window, input injected at
// points of plain controls, modal steps and screenshots.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "app/Core.h"
#include "app/MainFormBase.h"
#include "app/UserLogSrv.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "platform/vcl/Controls.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/app/AppTestSupport.h"

namespace {

struct FakeMainForm : MainFormBase {
    FakeMainForm() { MainForm = this; }
    ~FakeMainForm() override { MainForm = nullptr; }
    LW::Picture* GetActivePicture() override { return picture; }
    void OnToolModeChanged(ToolModeID) override {}
    void UpdateBrushOutline() override {}
    int NextUntitledNumber() override { return 0; }
    void UpdatePictureCaption(LW::Picture*) override {}
    void SetEffectPanelLayer(LW::Layer*) override {}
    void FlushEffectParameters(LW::Layer*) override {}
    void SetLayerVisible(LW::Picture* p, int index, bool visible) override
    {
        visibilityCalls.push_back(index);
        MainFormBase::SetLayerVisible(p, index, visible);
    }
    void ShowActiveContextMenu(const TPoint& screenPoint) override { menuPoints.push_back(screenPoint); }
    void InvalidateActiveLayer(int index) override { invalidated.push_back(index); }

    LW::Picture* picture = nullptr;
    std::vector<int> visibilityCalls;
    std::vector<TPoint> menuPoints;
    std::vector<int> invalidated;
};

// The program folder, the program's resources and a Core with a usage log.
class ShellWindowTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(lwres::RegisterProgramResources());
        CoreFactories f;
        f.userLogSrv = [](const GFileName& folder) { return new UserLogSrv(folder); };
        m_core = std::make_unique<Core>(f);
        ASSERT_TRUE(m_core->Init());
        m_previousCore = TheCore;
        TheCore = m_core.get();
    }
    void TearDown() override
    {
        lwplatform::SetMessageBoxHook({});
        TheCore = m_previousCore;
        m_core.reset();
        ProgramFolderTest::TearDown();
    }
    int Counted(const char* name) const { return m_core->GetUserLogSrv()->Get(name); }

    // Answers every message box with OK and keeps its text.
    void CatchMessages()
    {
        lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return IDOK;
        });
    }

    std::unique_ptr<Core> m_core;
    Core* m_previousCore = nullptr;
    std::vector<std::string> m_messages;
};

// A picture of the size with a white background and objects of a quarter of its size.
[[maybe_unused]] std::unique_ptr<LW::Picture> MakePicture(int width, int height, int objects)
{
    auto picture = std::make_unique<LW::Picture>(GSize(width, height));
    picture->GetBackground()->GetPixMap()->Fill(GColor(255, 255, 255, 255));
    EXPECT_TRUE(picture->PushDefaultModalSession());
    for (int i = 1; i <= objects; ++i) {
        auto* object = new LW::Object(GPoint(i * 2, i * 2), GSize(std::max(width / 4, 1), std::max(height / 4, 1)),
                                      picture.get());
        object->GetPixMap()->Fill(GColor(200, 40 * i, 30, 255));
        object->SetName(GString("Object ") + GString(i));
        EXPECT_TRUE(picture->InsertLayer(object, -1));
    }
    return picture;
}

// The screen point of a client point of a control.
[[maybe_unused]] POINT ScreenOf(TControl& control, int x, int y)
{
    const TPoint p = control.ClientToScreen(TPoint(x, y));
    return POINT{p.x, p.y};
}

[[maybe_unused]] void ClickControl(TControl& control, int x, int y, lwplatform::MouseButton button = lwplatform::MouseButton::Left)
{
    const POINT p = ScreenOf(control, x, y);
    lwplatform::InjectMouseMove(p.x, p.y);
    PumpMessages();
    lwplatform::InjectMouseButton(button, true, p.x, p.y);
    PumpMessages();
    lwplatform::InjectMouseButton(button, false, p.x, p.y);
    PumpMessages();
    SeparateClicks();
}

[[maybe_unused]] bool SaveScreenshot(HWND window, const char* name)
{
    PaintNow();
    const QImage image = lwplatform::PresentedTopLevelImage(window);
    if (image.isNull())
        return false;
    std::filesystem::create_directories("screenshots");
    return image.save(QString("screenshots/") + name, "PNG");
}

// Runs the step once from the modal loop of the form, then ends the loop if the step did not.
class FormModalStep {
public:
    explicit FormModalStep(std::function<void(HWND active)> step)
    {
        m_previous = lwplatform::test::SetModalIdleHook([this, step] {
            if (m_done)
                return false;
            m_done = true;
            step(GetActiveWindow());
            return true;
        });
    }
    ~FormModalStep() { lwplatform::test::SetModalIdleHook(m_previous); }
    bool Ran() const { return m_done; }

private:
    std::function<bool()> m_previous;
    bool m_done = false;
};

} // namespace
