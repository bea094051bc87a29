// Shared helpers of the settings and size dialog tests: a step run from the modal loop's idle
// hook, text typed into an edit as the user types it, and screenshots for review written to
// "screenshots/" in the working folder with every pixel made opaque (the 32-bit previews carry
// their own alpha byte into the window image).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <QImage>

#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/app/AppTestSupport.h"

namespace {

[[maybe_unused]] bool SaveOpaqueScreenshot(HWND window, const std::string& name)
{
    PaintNow();
    QImage image = lwplatform::PresentedTopLevelImage(window);
    if (image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    std::filesystem::create_directories("screenshots");
    return image.save(QString::fromStdString("screenshots/" + name), "PNG");
}

// Runs the step once from the modal loop of the dialog, then lets the loop end (Abandoned) if the
// step did not end it.
class ModalStep {
public:
    explicit ModalStep(std::function<void()> step)
    {
        m_previous = lwplatform::test::SetModalIdleHook([this, step] {
            if (m_done)
                return false;
            m_done = true;
            step();
            return true;
        });
    }
    ~ModalStep() { lwplatform::test::SetModalIdleHook(m_previous); }
    ModalStep(const ModalStep&) = delete;
    ModalStep& operator=(const ModalStep&) = delete;

private:
    std::function<bool()> m_previous;
    bool m_done = false;
};

// The shell's fixture with the program's skins installed for the test, so that the dialogs show
// their frames and kit buttons as in the program.
class SkinnedDialogTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        SetSkinSrv(&ProgramSkins());
    }
    void TearDown() override
    {
        SetSkinSrv(nullptr);
        ProgramFolderTest::TearDown();
    }
};

// Replaces the edit's text by typing, one character at a time, as the user does.
[[maybe_unused]] void TypeInto(TCustomEdit* edit, const char* text)
{
    edit->SetFocus();
    PumpMessages();
    edit->SelectAll();
    lwplatform::InjectText(text);
    PumpMessages();
}

} // namespace
