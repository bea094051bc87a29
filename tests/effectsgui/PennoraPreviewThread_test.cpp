// The painterly effect in the fast-preview window: the copy's panel loads other brush and paper
// bitmaps on the main thread while the box renders the copy on its worker. The effect replaces
// its maps whole and a render keeps the ones it took, so no render reads a map being freed (run
// under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "controls/PreviewBoxEx3.h"
#include "document/EffectFactory.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "effects/CharMap.h"
#include "effects/FxPennora.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effectpanels/EffectWindowHost.h"
#include "tests/effectsgui/QuietWindowHost.h"
#include "effectpanels/PennoraPanel.h"
#include "effectpanels/PreviewBoxDlg.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"

namespace {

namespace fs = std::filesystem;

// Loads brush and paper bitmaps over and over through the panel of a preview copy, leaving the box
// free to render meanwhile, then checks which bitmaps the copy ends with and what OK carries over
// to the bound effect. The fixture writes four small grey bitmaps to a temporary folder, points an
// effect factory at that folder and answers file dialogs through a hook. The test drives the
// dialog, the copy and its panel from the main thread and pumps messages after each load. Factory
// and folder are ready before a dialog exists, and TearDown takes both away.
class PennoraThreadHost : public QuietEffectWindowHost {};

// An 8-bit grey bitmap of one value.
std::vector<unsigned char> PennoraThreadBmp(int side, std::uint8_t grey)
{
    std::vector<unsigned char> out{'B', 'M'};
    // Appends the lowest bytes first, as the BMP format wants: the pixel offset 1078 (0x436) goes
    // out as 36 04 00 00.
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            out.push_back(static_cast<unsigned char>(v >> (8 * k)));
    };
    // BMP rows are padded to a multiple of four bytes. The sides 24 and 16 used here need no
    // padding; a side of 17 would give 20.
    const int stride = (side + 3) / 4 * 4;
    put(14 + 40 + 1024 + static_cast<std::uint32_t>(stride * side), 4);
    put(0, 4);
    put(14 + 40 + 1024, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(side), 4);
    put(static_cast<std::uint32_t>(side), 4);
    put(1, 2);
    put(8, 2);
    put(0, 4);
    put(static_cast<std::uint32_t>(stride * side), 4);
    put(2835, 4);
    put(2835, 4);
    put(256, 4);
    put(0, 4);
    // Entry i is the grey i in all three channels, so a pixel's index is also its grey: a pixel
    // byte of 128 looks up 0x808080.
    for (std::uint32_t i = 0; i < 256; ++i)
        put(i | i << 8 | i << 16, 4);
    out.insert(out.end(), static_cast<std::size_t>(stride * side), grey);
    return out;
}

// Makes painterly effects that look in the test's folders and answers null for any other id. Each
// effect is a bare new, so it is the caller's to free. The folders are read at creation, so they
// must be filled in before the first request.
class PennoraCopies : public LW::EffectFactory {
public:
    LW::Effect* CreateEffect(EffectId id, int) override
    {
        return id == EffectIdPainterly ? new FxPennora(program, user) : nullptr;
    }
    GFileName program;
    GFileName user;
};

class PennoraPreviewThreadTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        // Read before GclInitialize is given the test program's module, so that TearDown can
        // initialize with the earlier one again.
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        RegisterPennoraPanel();
        // One folder a process: the main and sanitizer trees' runs of this test may overlap.
        m_root = fs::temp_directory_path() / ("pennora_preview_thread_" + std::to_string(getpid()));
        // Process ids get reused, so a folder left by an earlier run is cleared before writing.
        fs::remove_all(m_root);
        // The two greys let a loaded map show which file it came from: 255 for t_brush2.bmp, 128
        // for ander.bmp.
        for (const char* name : {"t_brush2.bmp", "ander.bmp"})
            Write(m_root / "prog" / "fx" / "pnr_brushes" / name, PennoraThreadBmp(24, name[0] == 't' ? 255 : 128));
        for (const char* name : {"canvas.bmp", "ruw.bmp"})
            Write(m_root / "prog" / "fx" / "pnr_paper" / name, PennoraThreadBmp(16, name[0] == 'c' ? 40 : 90));
        copies.program = Windows(m_root / "prog");
        copies.user = Windows(m_root / "user");
        // The factory is registered by address and is a member of the fixture, so TearDown must
        // put the previous one back before the fixture is destroyed.
        m_previousFactory = LW::SetEffectFactory(&copies);
    }
    void TearDown() override
    {
        lwplatform::SetFileDialogHook({});
        LW::SetEffectFactory(m_previousFactory);
        UnregisterPennoraPanel();
        GclUninitialize();
        GclInitialize(m_previousModule);
        fs::remove_all(m_root);
        KitTest::TearDown();
    }

    static void Write(const fs::path& file, const std::vector<unsigned char>& bytes)
    {
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static GFileName Windows(const fs::path& host)
    {
        GFileName name(lwplatform::FromHostPath(host.string()).c_str());
        name.AddSeparator();
        return name;
    }
    std::string Bitmap(const char* folder, const char* name) const
    {
        return lwplatform::FromHostPath((m_root / "prog" / "fx" / folder / name).string());
    }
    static void Answer(const std::string& path)
    {
        // The path is captured by value because the hook outlives this call: it answers each file
        // dialog until the next Answer or TearDown replaces it.
        lwplatform::SetFileDialogHook([path](const lwplatform::FileDialogRequest&, const lwplatform::FileDialogDriver&) {
            lwplatform::FileDialogAnswer a;
            a.names = {path};
            return a;
        });
    }
    static void WaitPreviewIdle(TPreviewBoxEx3& box)
    {
        // The wait is bounded: 20000 passes of 200 microseconds sleep for at least four seconds in
        // total, after which it returns even if the box is still busy.
        for (int i = 0; i < 20000; ++i) {
            PumpMessages();
            if (box.RenderIdle())
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    FakeEffectHost effectHost;
    PennoraCopies copies;

private:
    HINSTANCE m_previousModule = nullptr;
    LW::EffectFactory* m_previousFactory = nullptr;
    fs::path m_root;
};

TEST_F(PennoraPreviewThreadTest, BrushAndPaperLoadsInTheCopysPanelWhileTheBoxRenders)
{
    LW::Picture picture(GSize(400, 300));
    ASSERT_TRUE(picture.PushDefaultModalSession());
    picture.GetBackground()->GetPixMap()->Fill(GColor(30, 160, 90, 255));
    ASSERT_TRUE(picture.GetBackground()->AttachEffect(new FxPennora(copies.program, copies.user), 0));
    PennoraThreadHost host;
    auto* dlg = new TEffectParameterDlg(nullptr, host);
    dlg->SetParentWindow(Form(260, 420));
    dlg->SetObject(picture.GetBackground());
    dlg->OpenPreview();
    TPreviewBoxDlg* window = dlg->GetPreviewWindow();
    ASSERT_NE(window, nullptr);
    auto* copy = dynamic_cast<FxPennora*>(dlg->GetPreviewEffect());
    ASSERT_NE(copy, nullptr);
    auto* panel = dynamic_cast<TFxPennoraDlg*>(copy->GetPanel());
    ASSERT_NE(panel, nullptr);

    // Nothing here waits for the box to go idle, which gives a load the chance to land in the
    // middle of a render. Each answer must be set before its button is clicked.
    for (int round = 0; round < 8; ++round) {
        // Even rounds load ander.bmp and ruw.bmp, odd ones t_brush2.bmp and canvas.bmp. The last
        // round is 7, so the copy must end with the latter pair.
        const bool other = round % 2 == 0;
        Answer(Bitmap("pnr_brushes", other ? "ander.bmp" : "t_brush2.bmp"));
        panel->LoadButtonClick();
        copy->OnPanelChanged();
        PumpMessages();
        Answer(Bitmap("pnr_paper", other ? "ruw.bmp" : "canvas.bmp"));
        panel->LoadPButtonClick();
        copy->OnPanelChanged();
        PumpMessages();
    }
    WaitPreviewIdle(*window->GetPreviewBox());
    EXPECT_EQ(std::string(copy->GetBrushName().c_str()), "t_brush2.bmp");
    EXPECT_EQ(std::string(copy->GetPaperMap()->GetName().c_str()), "canvas.bmp");
    EXPECT_FALSE(dlg->HasPendingStep());

    // The last load before OK: the bound effect takes the copy's names and reads their maps.
    Answer(Bitmap("pnr_brushes", "ander.bmp"));
    panel->LoadButtonClick();
    dlg->EndPreview(true);
    PumpMessages();
    // Fetched afresh from the dialog, as the preview has ended; copy, panel and window are not
    // used from here on.
    auto* bound = dynamic_cast<FxPennora*>(dlg->GetEffect());
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(std::string(bound->GetBrushName().c_str()), "ander.bmp");
    EXPECT_EQ(std::string(bound->GetBrushMap()->GetName().c_str()), "ander.bmp");
    // 128 is the grey written into ander.bmp, so this proves that the pixels were read and not
    // just the name taken over.
    EXPECT_EQ(bound->GetBrushMap()->At(0, 0), 128);
    delete dlg;
}

} // namespace
