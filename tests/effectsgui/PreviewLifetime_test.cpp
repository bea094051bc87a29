// The fast-preview window's worker against the data it renders from: the layer's effect source
// and effect mask, the effect copy and the windows. However the preview ends while a render is
// under way (its own Cancel, the effect session ending, another picture bound, the picture
// closing, the effect window going), no render runs once the data may go and none starts later.
// The renders are held inside the effect at a gate, so each case meets the worker mid-render
// rather than by chance; rounds without the gate meet it wherever it is. Run under
// AddressSanitizer and ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/PreviewBoxEx3.h"
#include "document/EffectFactory.h"
#include "document/EffectModalSession.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/ShellServices.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effectpanels/PreviewBoxDlg.h"
#include "kit/GcButton.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/effectsgui/QuietWindowHost.h"

namespace {

using namespace std::chrono_literals;

constexpr EffectId kLifetimeEffectId = 3;

// Holds renders: while closed, a render waits inside the effect until it opens. Counts the
// renders inside and those ever started.
class LifetimeGate {
public:
    void Close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void Enter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_inside;
        ++m_started;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void Leave()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_inside;
    }
    // Waits up to `bound` for a render held inside; false at the bound.
    bool WaitInside(std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, bound, [this] { return m_inside > 0; });
    }
    int Inside()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inside;
    }
    int Started()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_started;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    int m_inside = 0;
    int m_started = 0;
};

// The fake effect (reading every source pixel and mask sample of the rectangle), passing through
// the gate first when it has one.
class LifetimeGatedEffect : public FakeEffect {
public:
    explicit LifetimeGatedEffect(LifetimeGate* gate) : FakeEffect(nullptr, kLifetimeEffectId), m_gate(gate) {}
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override
    {
        if (!m_gate)
            return FakeEffect::Apply(rect, dst, src, mask);
        m_gate->Enter();
        const bool done = FakeEffect::Apply(rect, dst, src, mask);
        m_gate->Leave();
        return done;
    }

private:
    LifetimeGate* m_gate;
};

// The document's effect factory: the session's own effect renders on this thread unheld, the
// fast preview's copies made afterwards pass through the gate.
class LifetimeEffects : public LW::EffectFactory {
public:
    LW::Effect* CreateEffect(EffectId id, int) override
    {
        if (id != kLifetimeEffectId)
            return nullptr;
        return new LifetimeGatedEffect(gateCopies ? gate : nullptr);
    }
    LifetimeGate* gate = nullptr;
    bool gateCopies = false;
};

// What the program's shell does for a session: the effect window follows the session's layer.
class LifetimeSessionShell : public LW::ModalSessionShell {
public:
    void UpdateCaption(LW::Picture*) override {}
    void CountUsage(const GString&) override {}
    void SetEffectPanelLayer(LW::Layer* layer) override
    {
        if (dlg)
            dlg->SetObject(layer);
    }
    void PopToolMode() override {}
    TEffectParameterDlg* dlg = nullptr;
};

// The main window owns the preview window, as in the program.
class LifetimeWindowHost : public QuietEffectWindowHost {
public:
    TComponent* PreviewOwner() override { return owner; }
    TComponent* owner = nullptr;
};

// Opens the gate once the box's worker has been asked to stop, so that an owner waiting for the
// render under way can go on; otherwise when finished or at the bound. The box is not read once
// the stop was seen or the watch was finished.
class LifetimeStopWatch {
public:
    LifetimeStopWatch(LifetimeGate& gate, TPreviewBoxEx3& box) : m_gate(gate)
    {
        m_thread = std::thread([this, &box] {
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (!m_finish.load() && std::chrono::steady_clock::now() < deadline) {
                if (box.WorkerStopping()) {
                    m_seen = true;
                    break;
                }
                std::this_thread::sleep_for(1ms);
            }
            m_gate.Open();
        });
    }
    ~LifetimeStopWatch() { Finish(); }
    // Whether the stop was seen before now.
    bool Finish()
    {
        m_finish = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_seen;
    }

private:
    LifetimeGate& m_gate;
    std::atomic<bool> m_finish{false};
    bool m_seen = false;
    std::thread m_thread;
};

class PreviewLifetimeTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        effects.gate = &gate;
        m_previousFactory = LW::SetEffectFactory(&effects);
        m_previousShell = LW::GetModalSessionShell();
        LW::SetModalSessionShell(&shell);
        host.owner = Form(260, 260);
    }
    void TearDown() override
    {
        gate.Open();
        delete dlg;
        dlg = nullptr;
        picture.reset();
        other.reset();
        PumpMessages();
        LW::SetModalSessionShell(m_previousShell);
        LW::SetEffectFactory(m_previousFactory);
        GclUninitialize();
        GclInitialize(m_previousModule);
        KitTest::TearDown();
    }

public:
    static std::unique_ptr<LW::Picture> MakePicture(const GColor& colour)
    {
        auto made = std::make_unique<LW::Picture>(GSize(120, 90));
        EXPECT_TRUE(made->PushDefaultModalSession());
        made->GetBackground()->GetPixMap()->Fill(colour);
        return made;
    }
    // The background's shown pixels.
    static std::vector<std::uint32_t> Pixels(const LW::Picture& of)
    {
        const PixMapARGB32* map = of.GetBackground()->GetPixMap();
        return std::vector<std::uint32_t>(map->GetBits(), map->GetBits() + map->GetWidth() * map->GetHeight());
    }

    // A picture in an effect session on its background (paint mode: the effect mask is read
    // too), the effect window bound to it, and the fast preview open with its first render
    // held inside the effect when `held`.
    void OpenPreview(bool held)
    {
        picture = MakePicture(GColor(200, 40, 40, 255));
        original = Pixels(*picture);
        other = MakePicture(GColor(10, 20, 30, 255));
        dlg = new TEffectParameterDlg(nullptr, host);
        dlg->SetParentWindow(Form());
        shell.dlg = dlg;
        effects.gateCopies = false;
        ASSERT_TRUE(picture->PushModalSession(
            new LW::EffectModalSession(picture.get(), picture->GetBackground(), 1, kLifetimeEffectId, 0)));
        ASSERT_NE(picture->GetBackground()->GetEffectMask(), nullptr);
        // The main window binds the effect window to the active picture's current layer.
        dlg->SetObject(picture->GetBackground());
        effects.gateCopies = true;
        if (held)
            gate.Close();
        dlg->OpenPreview();
        window = dlg->GetPreviewWindow();
        ASSERT_NE(window, nullptr);
        if (held) {
            ASSERT_TRUE(gate.WaitInside(30s)) << "the preview's first render never reached the effect";
        }
    }

    LifetimeGate gate;
    LifetimeEffects effects;
    LifetimeSessionShell shell;
    LifetimeWindowHost host;
    FakeEffectHost effectHost;
    std::unique_ptr<LW::Picture> picture;
    std::unique_ptr<LW::Picture> other;
    std::vector<std::uint32_t> original;
    TEffectParameterDlg* dlg = nullptr;
    TPreviewBoxDlg* window = nullptr;

private:
    HINSTANCE m_previousModule = nullptr;
    LW::EffectFactory* m_previousFactory = nullptr;
    LW::ModalSessionShell* m_previousShell = nullptr;
};

// Each way the preview ends while its worker renders, then whatever else the user's step frees.
// Right after the step no render is inside the effect (the worker was stopped while the data was
// still there), none starts once the windows have gone, and a cancelled session leaves the
// picture's pixels as they were.
TEST_F(PreviewLifetimeTest, NoRenderOutlivesTheDataHoweverThePreviewEnds)
{
    struct Case {
        const char* name;
        std::function<void(PreviewLifetimeTest&)> step;
        bool picturesStay;
    };
    const Case cases[] = {
        {"Cancel in the preview window, then the session cancelled",
         [](PreviewLifetimeTest& t) {
             ClickLeft(*t.window->GetCancelButton(), GPoint(5, 5));
             EXPECT_TRUE(t.picture->CloseModalSession(2));
         },
         true},
        {"the session cancelled under the open preview",
         [](PreviewLifetimeTest& t) { EXPECT_TRUE(t.picture->CloseModalSession(2)); }, true},
        {"another picture bound, then the first one closed",
         [](PreviewLifetimeTest& t) {
             t.dlg->SetObject(t.other->GetBackground());
             t.picture.reset();
         },
         false},
        {"the picture closed under the open preview", [](PreviewLifetimeTest& t) { t.picture.reset(); }, false},
        {"the effect window closed, then the picture",
         [](PreviewLifetimeTest& t) {
             delete t.dlg;
             t.dlg = nullptr;
             t.shell.dlg = nullptr;
             t.picture.reset();
         },
         false},
    };
    constexpr int kRounds = 6;
    for (const Case& c : cases)
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            const bool held = round % 2 == 0;
            OpenPreview(held);
            if (HasFatalFailure())
                return;
            // Unheld, the worker may be anywhere and the box may go within the step: nobody
            // watches it then.
            std::unique_ptr<LifetimeStopWatch> watch;
            if (held)
                watch = std::make_unique<LifetimeStopWatch>(gate, *window->GetPreviewBox());
            c.step(*this);
            if (watch) {
                EXPECT_TRUE(watch->Finish()) << "the step ended without stopping the preview's worker";
            }
            watch.reset();
            EXPECT_EQ(gate.Inside(), 0) << "a render still runs once the preview's data may go";
            EXPECT_EQ(dlg ? dlg->GetPreviewWindow() : nullptr, nullptr);
            if (c.picturesStay) {
                EXPECT_EQ(picture->GetBackground()->GetEffect(), nullptr);
                EXPECT_TRUE(Pixels(*picture) == original) << "the cancelled session changed the picture";
            }

            // The rest goes; the released windows are deleted by the message loop.
            const int started = gate.Started();
            delete dlg;
            dlg = nullptr;
            shell.dlg = nullptr;
            picture.reset();
            other.reset();
            PumpMessages();
            EXPECT_EQ(gate.Started(), started) << "a render started after the preview had ended";
            EXPECT_EQ(gate.Inside(), 0);
        }
}

} // namespace
