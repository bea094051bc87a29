// Fuzz target: a skinned form driven by the input. The first bytes choose the frame flags, the form
// skin, the bounds, the scroll bars with their ranges and positions (any int: contents come from
// pictures and folders) and a menu bar; then each step is mouse input at a window point (moves,
// presses, releases, double clicks, the frame and the bars included), a clock step for the repeat
// and menu timers, a key, a scroll, a size, a window-state or full-screen change, or a hit test at
// any screen point. The form must keep its geometry and scroll arithmetic inside int and never
// read outside its skin pieces.
#include "FuzzWindowHarness.h"

#include "libs/GCL/GMemStream.h"
#include "kit/GFormSkin.h"
#include "kit/GSkinDescriptor.h"
#include "kit/GcCursorMap.h"
#include "kit/SkinForm.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Small values mostly; a set top bit in the first byte takes the next four bytes whole.
    std::int32_t Int()
    {
        const std::uint8_t b = Byte();
        if (!(b & 0x80))
            return static_cast<std::int8_t>(b << 1) * 4;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    bool Done() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A form skin of the program's resources.
std::unique_ptr<GFormSkin> ResourceSkin(const char* descriptorName, const char* pictureName)
{
    HMODULE program = GetModuleHandleA(nullptr);
    const auto bytes = [program](const char* name) -> std::vector<char> {
        HRSRC found = FindResourceA(program, name, RT_RCDATA);
        HGLOBAL loaded = found ? LoadResource(program, found) : nullptr;
        const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
        return data ? std::vector<char>(data, data + SizeofResource(program, found)) : std::vector<char>();
    };
    std::vector<char> text = bytes(descriptorName);
    text.push_back('\0');
    const std::vector<char> picture = bytes(pictureName);
    GSkinDescriptor descriptor(text.data());
    GMemStream stream(picture.data(), static_cast<std::int32_t>(picture.size()));
    return std::make_unique<GFormSkin>(descriptor, stream);
}

class FuzzPanel : public SkinFramePanel {
public:
    GSize GetPanelSize() override { return size; }
    void OnFrameMaximized(SkinForm*) override {}
    void OnFrameRestored(SkinForm*) override {}
    void RemoveFrame(SkinForm*) override {}
    GSize size;
};

// A form whose frame flags come from the input.
class FuzzForm : public SkinForm {
public:
    FuzzForm(Reader& in, SkinFramePanel* panel) : SkinForm(nullptr)
    {
        const std::uint8_t a = in.Byte();
        const std::uint8_t b = in.Byte();
        m_borderShown = a & 1;
        m_titleBarShown = a & 2;
        m_menuBarShown = a & 4;
        m_resizable = a & 8;
        m_fullScreen = a & 16;
        m_iconButtonShown = a & 32;
        m_minimizeButtonShown = a & 64;
        m_maximizeButtonShown = a & 128;
        m_closeButtonShown = b & 1;
        m_movable = b & 2;
        m_doubleClickMaximizes = b & 4;
        m_scrollByCopying = b & 8;
        m_eraseBackground = b & 16;
        m_alwaysActiveLook = b & 32;
        m_kind = static_cast<std::uint8_t>((b >> 6) % 3);
        m_framePanel = panel;
    }
};

struct World {
    std::unique_ptr<GFormSkin> picture;
    std::unique_ptr<GFormSkin> main;
};

World& Skins()
{
    static World world = [] {
        lwfuzz::FuzzParent();
        lwres::RegisterProgramResources();
        BuildCursorMap();
        // Menus and modal loops never wait for a person.
        lwplatform::SetPopupMenuHook([](const lwplatform::PopupMenuRequest&) { return 0u; });
        lwplatform::test::SetModalIdleHook([] { return false; });
        World w;
        w.picture = ResourceSkin("SKIN_PICWIN", "JPG_PICWIN");
        w.main = ResourceSkin("SKIN_MAIN", "JPG_MAIN");
        return w;
    }();
    return world;
}

void Mouse(SkinForm& form, lwplatform::MouseAction action, int x, int y)
{
    lwplatform::MouseInput input;
    input.action = action;
    input.button = action == lwplatform::MouseAction::Move ? lwplatform::MouseButton::None : lwplatform::MouseButton::Left;
    // Window points of the form, some beyond it.
    input.point = POINT{form.GetLeft() + x % 4000, form.GetTop() + y % 4000};
    lwplatform::InjectMouse(input);
    lwfuzz::Drain();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpWindows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World& skins = Skins();
    Reader in(data, size);
    FuzzPanel panel;
    panel.size = GSize(in.Int() % 5000, in.Int() % 5000);
    {
        FuzzForm form(in, &panel);
        form.ApplySkin(in.Byte() & 1 ? skins.main.get() : skins.picture.get());
        form.SetBounds(in.Int() % 3000, in.Int() % 3000, in.Int() % 3000, in.Int() % 3000);
        const std::uint8_t bars = in.Byte();
        form.GetHorzScrollBar()->SetEnabled(bars & 1);
        form.GetVertScrollBar()->SetEnabled(bars & 2);
        form.SetScroll(GSize(in.Int(), in.Int()), GPoint(in.Int(), in.Int()));
        TMainMenu menu(nullptr);
        for (int i = 0, n = in.Byte() % 4; i < n; ++i) {
            auto* item = new TMenuItem(nullptr);
            item->SetCaption(i & 1 ? "&Datei" : "Be&arbeiten");
            item->SetVisible(i != 2);
            auto* sub = new TMenuItem(nullptr);
            sub->SetCaption("Eintrag");
            sub->SetShortCut(ShortCut(static_cast<WORD>('A' + i), ssCtrl));
            item->Add(sub);
            menu.Items()->Add(item);
        }
        form.BuildMenuBar(&menu);
        form.Show();
        lwfuzz::Drain();

        for (int step = 0; step < 64 && !in.Done(); ++step) {
            switch (in.Byte() % 14) {
            case 0:
                Mouse(form, lwplatform::MouseAction::Move, in.Int(), in.Int());
                break;
            case 1:
                Mouse(form, lwplatform::MouseAction::Down, in.Int(), in.Int());
                break;
            case 2:
                Mouse(form, lwplatform::MouseAction::Up, in.Int(), in.Int());
                break;
            case 3: {
                const int x = in.Int();
                const int y = in.Int();
                Mouse(form, lwplatform::MouseAction::Down, x, y);
                Mouse(form, lwplatform::MouseAction::Up, x, y);
                Mouse(form, lwplatform::MouseAction::Down, x, y);
                break;
            }
            case 4:
                lwplatform::test::AdvanceClock(in.Byte() * 4u);
                lwfuzz::Drain();
                break;
            case 5:
                form.SetScroll(GSize(in.Int(), in.Int()), GPoint(in.Int(), in.Int()));
                break;
            case 6:
                form.ScrollBy(in.Int(), in.Int());
                break;
            case 7:
                form.SetWindowState(in.Byte() % 4);
                break;
            case 8:
                form.SetBounds(in.Int(), in.Int(), in.Int(), in.Int());
                break;
            case 9:
                lwplatform::InjectKey(VK_CONTROL, true);
                lwplatform::InjectKeyPress('A' + in.Byte() % 4);
                lwplatform::InjectKey(VK_CONTROL, false);
                lwfuzz::Drain();
                break;
            case 10:
                form.SetFullScreen(in.Byte() & 1);
                break;
            case 11:
                form.SetChildMaximized(in.Byte() & 1);
                break;
            case 12: {
                const int x = in.Int();
                const int y = in.Int();
                SendMessageA(form.Handle(), WM_NCHITTEST, 0, MAKELPARAM(x, y));
                break;
            }
            default:
                (in.Byte() & 1 ? form.GetHorzScrollBar() : form.GetVertScrollBar())->SetRange(in.Int(), in.Int());
                break;
            }
        }
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 0, 0);
        lwfuzz::Drain();
    }
    lwfuzz::Drain();
    return 0;
}
