// Fuzz target: window-message commands received by the main window. The first byte chooses the
// command number (a known one, or the next four bytes as any number), the second whether the
// window is disabled, whether the active picture runs a session and whether the data pointer is
// null; the rest is the payload, of whatever size. The print layout, tutor, capture and scanner
// are fakes. The receiver must answer 0 or 1, drop payloads shorter than their layouts and never
// read outside the payload.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzWindowHarness.h"

#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/MainForm.h"
#include "app/PicFrame.h"
#include "app/UserLogSrv.h"
#include "document/CommandProtocol.h"
#include "document/ModalSession.h"
#include "document/Picture.h"
#include "document/SessionSrv.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinUser.h"
#include "resources/ProgramResources.h"
#include "tests/app/FakeToolModes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace P = LW::Protocol;

class QuietLayout : public LayoutPrintPort {
public:
    void SetSinglePicture(LW::Picture*) override {}
    void BeginUpdate() override {}
    void EndUpdate() override {}
    bool HasFile(const GString&) const override { return false; }
    void AddFile(const GString& name) override { FuzzCheck(std::strlen(name.c_str()) < P::kPathField); }
    void ScrollList(int, int) override {}
    int ShowModal() override { return 1; }
};

class QuietTutor : public TutorPanelPort {
public:
    void ExpandFirstCategory() override {}
    void ShowPage(int page) override { FuzzCheck(page >= 0 && page <= 12); }
};

class Session : public LW::ModalSession {
public:
    explicit Session(LW::Picture* picture) : LW::ModalSession(picture) {}
    LW::SessionKind GetKind() const override { return LW::SessionKind::Crop; }
    bool Begin() override { return true; }
    void End() override {}
    GString GetCaption() const override { return "crop"; }
    LW::PictureAction* Finish(bool, bool) override { return nullptr; }
};

struct Harness {
    std::unique_ptr<Core> core;
    TMainForm* form = nullptr;
    LW::Picture* picture = nullptr;

    Harness()
    {
        // Named objects and message sockets of this run only.
        static char profile[] = "/tmp/lw-fuzz-receiver-XXXXXX";
        if (mkdtemp(profile))
            setenv("LW_PROFILE_DIR", profile, 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        lwres::RegisterProgramResources();
        lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) { return IDOK; });
        CoreFactories f;
        f.userLogSrv = [](const GFileName& folder) { return new UserLogSrv(folder); };
        f.sessionSrv = [] { return new LW::SessionSrv(); };
        f.toolModeSrv = [] { return new FakeToolModeSrv(); };
        f.loaderSrv = [] { return new LoaderSrv(); };
        core = std::make_unique<Core>(f);
        FuzzCheck(core->Init());
        TheCore = core.get();
        MainFormFactories factories;
        factories.layoutPrint = [](TComponent*) { return new QuietLayout(); };
        factories.tutorPanel = [](TComponent*) { return new QuietTutor(); };
        factories.tutorPage = [](LW::Picture*, int page, TutorPanelPort*) -> LW::ModalSession* {
            FuzzCheck(page > 0 && page <= 12);
            return nullptr;
        };
        form = new TMainForm(nullptr, std::move(factories));
        FuzzCheck(form->AfterCreate());
        form->Show();
        // One picture window stays open as the active one.
        picture = new LW::Picture(GSize(16, 12));
        picture->SetFileName("Z:\\fuzz\\open.bmp");
        FuzzCheck(form->AddPictureWindow(picture) != nullptr);
    }

    // Closes the windows the input opened, keeping the first.
    void CloseOpened()
    {
        while (form->FramePanel->GetFrameCount() > 1) {
            TPicFrame* last = form->FramePanel->GetFrames().back();
            if (last->GetPicture() == picture)
                last = form->FramePanel->GetFrames().front();
            delete last;
        }
        form->FramePanel->ActivateFrame(form->FramePanel->GetFrames().front());
    }
};

Harness& H()
{
    static Harness* harness = new Harness();
    return *harness;
}

} // namespace

// The program's core, its main window and the fonts start here, not within the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    H();
    lwfuzz::WarmUpText();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Harness& h = H();
    if (size < 2)
        return 0;
    // No update hand-off runs here: 101, and 100 given as a raw number, are refused.
    static constexpr std::uint32_t kNumbers[] = {P::kOpen, P::kPrint, P::kAssistant, P::kDvdLayoutAlpha,
                                                 P::kDvdLayoutBackground, P::kSkinEditor, P::kTemplateEditor,
                                                 P::kUpdateCancelled, P::kNamedFile};
    std::size_t pos = 0;
    const std::uint8_t pick = data[pos++];
    const std::uint8_t flags = data[pos++];
    std::uint64_t number = kNumbers[pick % std::size(kNumbers)];
    if (pick >= 0xF0 && size >= pos + 4) {
        number = data[pos] | data[pos + 1] << 8 | data[pos + 2] << 16 | static_cast<std::uint64_t>(data[pos + 3]) << 24;
        pos += 4;
    }
    // The payload in a buffer of its own size, so that a read beyond it is caught.
    std::vector<unsigned char> payload(data + pos, data + size);
    const bool nullData = (flags & 4) != 0;
    COPYDATASTRUCT cds{static_cast<ULONG_PTR>(number), static_cast<DWORD>(payload.size()),
                       nullData || payload.empty() ? nullptr : payload.data()};

    if (flags & 1)
        EnableWindow(h.form->Handle(), FALSE);
    const bool session = (flags & 2) != 0 && h.picture->PushModalSession(new Session(h.picture));
    const LRESULT result = SendMessageA(h.form->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    FuzzCheck(result == 0 || result == 1);
    if (payload.size() < P::MinimumPayloadSize(number) || (nullData && !payload.empty()))
        FuzzCheck(result == 0);
    if (number == P::kUpdateFinished || number == P::kUpdateCancelled)
        FuzzCheck(result == 0 && h.form->Visible());
    if (session)
        h.picture->CloseModalSession(static_cast<std::uint8_t>(LW::SessionCloseMode::Cancel));
    EnableWindow(h.form->Handle(), TRUE);
    h.CloseOpened();
    return 0;
}
