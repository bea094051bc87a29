// Shared helpers of the control tests: the kit's fixture with the program's resources (string
// table, bitmaps) as the resource module, a display environment with chosen tables, and effect
// providers that record what they are asked to compute.
#pragma once

#include "tests/GUI/KitTestSupport.h"

#include "controls/EffectCallbackProvider.h"
#include "controls/TextStyleTool.h"
#include "document/TextStyle.h"
#include "imageio/LoaderServices.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/support/ProgramFolder.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

class ControlsTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
    }
    void TearDown() override
    {
        GclUninitialize();
        GclInitialize(m_previousModule);
        KitTest::TearDown();
    }

private:
    HINSTANCE m_previousModule = nullptr;
};

// Display tables: red inverted, green and blue as they are, so a test tells a table lookup from a
// copy.
class TestEnv : public EffectEnv {
public:
    TestEnv()
    {
        for (int i = 0; i < 256; ++i) {
            tables[i] = static_cast<std::uint8_t>(255 - i);
            tables[256 + i] = static_cast<std::uint8_t>(i);
            tables[512 + i] = static_cast<std::uint8_t>(i);
        }
    }
    const std::uint8_t* GetDisplayTables() override { return tables; }
    void Progress(std::int32_t, std::int32_t) override {}
    bool IsAborted() override { return false; }
    std::uint32_t PickColor(std::uint32_t color) override { return color; }
    void PickGradient(std::uint32_t[256]) override {}
    const char* LoadString(int) override { return ""; }

    std::uint8_t tables[768];
};

// An effect that adds `amount` to the blue byte of every pixel in the rectangle (alpha kept) and
// records each call. With the gate closed, a call waits inside Render until it opens.
class RecordingProvider : public EffectCallbackProvider {
public:
    bool Render(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel*) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++inside;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
            rects.push_back(rect);
        }
        const std::uint32_t add = static_cast<std::uint32_t>(amount.load());
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) {
                const std::uint32_t p = src.GetBits()[y * src.GetWidth() + x];
                dst.GetBits()[y * dst.GetWidth() + x] = (p & 0xFFFFFF00u) | ((p + add) & 0xFFu);
            }
        std::lock_guard<std::mutex> lock(m_mutex);
        --inside;
        return true;
    }
    EffectEnv& GetEnv() override { return env; }

    void CloseGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits until a call is inside Render (held at the closed gate).
    void WaitInside()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return inside > 0; });
    }
    std::vector<GRect> Rects()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return rects;
    }
    // The rows the calls covered, counted once per call.
    int RowsComputed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int rows = 0;
        for (const GRect& r : rects)
            rows += r.bottom - r.top;
        return rows;
    }
    void ClearRects()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        rects.clear();
    }
    int Inside()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return inside;
    }

    std::atomic<int> amount{0};
    TestEnv env;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    int inside = 0;
    std::vector<GRect> rects;
};

// An opaque picture whose pixel (x, y) has red x, green y and blue (x + y) & 255.
[[maybe_unused]] std::unique_ptr<PixMapARGB32> Ramp(int width, int height)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map->GetBits()[y * width + x] = 0xFF000000u | ((x & 255u) << 16) | ((y & 255u) << 8) | ((x + y) & 255u);
    return map;
}

// Mouse input at a client point of a control (the left button's state follows the presses).
[[maybe_unused]] void MouseAt(TControl* control, int x, int y)
{
    const TPoint p = control->ClientToScreen(TPoint(x, y));
    lwplatform::InjectMouseMove(p.x, p.y);
    PumpMessages();
}
[[maybe_unused]] void PressAt(TControl* control, int x, int y)
{
    MouseAt(control, x, y);
    const TPoint p = control->ClientToScreen(TPoint(x, y));
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, p.x, p.y);
    PumpMessages();
}
[[maybe_unused]] void ReleaseAt(TControl* control, int x, int y)
{
    const TPoint p = control->ClientToScreen(TPoint(x, y));
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, p.x, p.y);
    PumpMessages();
    SeparateClicks();
}

// A pixel at a client point of a control, read from its top-level window's image after painting.
[[maybe_unused]] COLORREF ControlPixel(TControl* control, int x, int y)
{
    PaintNow();
    const TWinControl* parent = control->Parent();
    while (parent && parent->Parent())
        parent = parent->Parent();
    auto* top = const_cast<TWinControl*>(parent ? parent : static_cast<const TWinControl*>(nullptr));
    if (!top)
        return 0xFFFFFFFFu;
    RECT window{};
    GetWindowRect(top->Handle(), &window);
    const TPoint p = control->ClientToScreen(TPoint(x, y));
    return WindowPixel(top->Handle(), p.x - window.left, p.y - window.top);
}

// A left click in the middle of a control, then the double-click time passes.
[[maybe_unused]] void ClickControl(TControl* control)
{
    const TPoint p = control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
    lwplatform::InjectMouseMove(p.x, p.y);
    PumpMessages();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, p.x, p.y);
    PumpMessages();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, p.x, p.y);
    PumpMessages();
    SeparateClicks();
}

// The B, G, R bytes of a bitmap pixel as 0x00RRGGBB.
[[maybe_unused]] std::uint32_t BitmapRgb(TBitmap* bitmap, int x, int y)
{
    return static_cast<const std::uint32_t*>(bitmap->ScanLine(y))[x] & 0x00FFFFFFu;
}

// The text tool as the text dialog sees it: its style, and a count of the applies with the style
// each applied.
class FakeTextTool : public TextStyleTool {
public:
    LW::TextStyle& GetTextStyle() override { return style; }
    void ApplyStyle() override
    {
        ++applied;
        lastApplied = style;
    }

    LW::TextStyle style;
    int applied = 0;
    LW::TextStyle lastApplied;
};

// A shell whose program folder is given (the test program's, whose "fx" folder the build fills).
class FolderShell : public LoaderShell {
public:
    void CountUsage(const GString&) override {}
    GFileName GetProgramFolder() override { return folder; }
    int ShowMessageBox(const GString&, int, int) override { return 0; }
    void ShowErrorBox(const GString&) override {}
    const std::uint8_t* GetDisplayGammaTables() override { return nullptr; }

    GFileName folder;
};

// The program folder, whose "fx" folder the build fills with the generated data.
[[maybe_unused]] GFileName TestProgramFolder()
{
    return GFileName(lwtest::BuiltProgramFolder().c_str());
}

} // namespace
