// The library framework's windows: message maps and reflection, subclassing, permanent and
// temporary objects, dialogs from templates, the dialog keys, the application object's
// pre-translation, registered classes and dynamic creation.
#include "DialogTestSupport.h"
#include "WindowTestSupport.h"

#include "platform/mfc/CDC.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CWinApp.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinResource.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using lwplatform::DialogDescription;
using lwtest::Item;

// kOther is also the start of the parent's range entry, which covers 102 to 107. kButton stays
// outside it and has entries of its own.
enum : WORD { kEdit = 100, kButton = 101, kOther = 102 };
constexpr UINT kTestNotify = 0x7001;
constexpr UINT kOwnMessage = WM_USER + 5;

// The handlers of the classes below append to this one list in the order they run. Tests compare
// the whole list, so it has to be cleared before a step whose trace is checked.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

// A child that answers its own notifications once the parent has sent them back to it. Its
// results, 11 for a notify and 77 for a colour, differ from the parent's 22, so the result alone
// shows who answered.
class ReflectingChild : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    bool takeColor = true;
    bool takeNotify = true;

protected:
    void OnReflectedClick() { Trace().push_back("child.click"); }
    void OnReflectedNotify(NMHDR*, LRESULT* result)
    {
        Trace().push_back("child.notify");
        *result = 11;
    }
    // The value travels back through the parent and becomes the result of the WM_CTLCOLORSTATIC
    // that was sent there.
    LRESULT OnReflectedColor(WPARAM, LPARAM)
    {
        Trace().push_back("child.color");
        return 77;
    }
    LRESULT OnReflectedScroll(WPARAM, LPARAM)
    {
        Trace().push_back("child.scroll");
        return 0;
    }
};

// The two reflect macros take handlers without a "handled" result, so a match ends the routing and
// the parent's entries are not tried. The OCM_ messages arrive as ordinary window messages and
// therefore use ON_MESSAGE.
BEGIN_MESSAGE_MAP(ReflectingChild, CWnd)
ON_CONTROL_REFLECT(BN_CLICKED, OnReflectedClick)
ON_NOTIFY_REFLECT(kTestNotify, OnReflectedNotify)
ON_MESSAGE(OCM_CTLCOLORSTATIC, OnReflectedColor)
ON_MESSAGE(OCM_HSCROLL, OnReflectedScroll)
END_MESSAGE_MAP()

class ParentWindow : public CWnd {
    DECLARE_MESSAGE_MAP()
protected:
    void OnClick() { Trace().push_back("parent.click"); }
    void OnOtherClick() { Trace().push_back("parent.other"); }
    void OnNotifyFromChild(NMHDR*, LRESULT* result)
    {
        Trace().push_back("parent.notify");
        *result = 22;
    }
    // Doubling makes the answer depend on wParam: 21 comes back as 42, which shows that the
    // argument reached the handler.
    LRESULT OnOwn(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam * 2); }
};

// The kButton entries matter even though the child takes its own notifications. If reflection were
// skipped, they would run and leave "parent.click" or "parent.notify" in the trace.
BEGIN_MESSAGE_MAP(ParentWindow, CWnd)
ON_BN_CLICKED(kButton, OnClick)
ON_CONTROL_RANGE(BN_CLICKED, kOther, kOther + 5, OnOtherClick)
ON_NOTIFY(kTestNotify, kButton, OnNotifyFromChild)
ON_NOTIFY(kTestNotify, kOther, OnNotifyFromChild)
ON_MESSAGE(kOwnMessage, OnOwn)
END_MESSAGE_MAP()

class DerivedParent : public ParentWindow {
    DECLARE_MESSAGE_MAP()
protected:
    LRESULT OnOwnFirst(WPARAM, LPARAM) { return 1000; }
};

// The second argument links to the base map, which is searched when this one has no match.
// kOwnMessage is found here first and gives 1000, while a click of kButton falls through to
// ParentWindow.
BEGIN_MESSAGE_MAP(DerivedParent, ParentWindow)
ON_MESSAGE(kOwnMessage, OnOwnFirst)
END_MESSAGE_MAP()

class MfcWindowTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        lwtest::RegisterTestControls();
        Trace().clear();
    }
    // Wrappers made by FromHandle stay in a shared map until it is emptied. Emptying it here keeps
    // a later test from being handed a wrapper left over from this one.
    void TearDown() override
    {
        CWnd::DeleteTempMap();
        WindowSystemTest::TearDown();
    }
};

// The parent finds the sending child through the window in the header, and wParam repeats the id.
// The header can live on the stack because SendMessageA returns only after the message is handled.
LRESULT SendNotify(HWND parent, HWND from, UINT id)
{
    NMHDR header{from, id, kTestNotify};
    return SendMessageA(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}

// Both children sit in the same parent, but only one has a permanent object with a message map.
// The same kind of message therefore takes the reflected path for child and the parent's own path
// for plain.
TEST_F(MfcWindowTest, MessageMapsRouteCommandsNotifiesAndReflections)
{
    ParentWindow parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 200, 100, nullptr, 0));
    ReflectingChild child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(0, 0, 20, 20), &parent, kButton));
    HWND plain = MakeChild(parent.m_hWnd, kOther, 30, 0, 20, 20);

    struct Case {
        const char* what;
        std::function<LRESULT()> send;
        LRESULT result;
        std::vector<std::string> trace;
    };
    // The lambdas refer to the windows above by reference, so they must run while parent and child
    // are still in scope.
    const Case cases[] = {
        {"a reflected click stays with the child",
         [&] { return SendMessageA(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), reinterpret_cast<LPARAM>(child.m_hWnd)); },
         0, {"child.click"}},
        {"a plain child's click reaches the parent's range entry",
         [&] { return SendMessageA(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(kOther, BN_CLICKED), reinterpret_cast<LPARAM>(plain)); },
         0, {"parent.other"}},
        {"a notify is offered to the child first",
         [&] { return SendNotify(parent.m_hWnd, child.m_hWnd, kButton); }, 11, {"child.notify"}},
        {"a plain child's notify goes to the parent",
         [&] { return SendNotify(parent.m_hWnd, plain, kOther); }, 22, {"parent.notify"}},
        {"colours are reflected by default handling",
         [&] { return SendMessageA(parent.m_hWnd, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(child.m_hWnd)); },
         77, {"child.color"}},
        {"scrolling is reflected",
         [&] { return SendMessageA(parent.m_hWnd, WM_HSCROLL, 0, reinterpret_cast<LPARAM>(child.m_hWnd)); },
         0, {"child.scroll"}},
        {"a plain message handler answers",
         [&] { return SendMessageA(parent.m_hWnd, kOwnMessage, 21, 0); }, 42, {}},
        {"the child hears its reflected message as 0xBC00 + message",
         [&] { return SendMessageA(child.m_hWnd, 0xBC00 + WM_CTLCOLORSTATIC, 0, 0); }, 77, {"child.color"}},
    };
    // The trace is compared as a whole, so a case also fails when a second handler runs after the
    // expected one.
    for (const Case& c : cases) {
        Trace().clear();
        EXPECT_EQ(c.send(), c.result) << c.what;
        EXPECT_EQ(Trace(), c.trace) << c.what;
    }

    DerivedParent derived;
    ASSERT_TRUE(derived.CreateEx(0, nullptr, "derived", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    EXPECT_EQ(SendMessageA(derived.m_hWnd, kOwnMessage, 21, 0), 1000);
    Trace().clear();
    // No control window is passed, so there is no child to reflect to. BN_CLICKED is 0, which
    // makes this look like a menu command with the same id, and the base class's entry takes it.
    SendMessageA(derived.m_hWnd, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), 0);
    EXPECT_EQ(Trace(), std::vector<std::string>{"parent.click"});
}

TEST_F(MfcWindowTest, SubclassingRoutesMessagesAndUnsubclassingRestoresTheProcedure)
{
    HWND top = MakeTop(WS_POPUP, 0, 0, 100, 100);
    HWND control = MakeChild(top, kOther, 0, 0, 20, 20);
    // Kept so that the end of the test can show that the very same procedure is back in place.
    const auto original = GetWindowLongPtrA(control, GWLP_WNDPROC);
    // The object counts the message and then hands it to the base class, which passes it on to the
    // procedure that was there before. Without that last call the control's own procedure would no
    // longer see it.
    struct Counting : CWnd {
        void PreSubclassWindow() override { presubclassed = true; }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == kOwnMessage)
                ++seen;
            return CWnd::WindowProc(message, wParam, lParam);
        }
        bool presubclassed = false;
        int seen = 0;
    } object;
    // No permanent object exists for top, so this is a temporary wrapper. It is enough for finding
    // the control by its id.
    CWnd* parentObject = CWnd::FromHandle(top);
    ASSERT_TRUE(object.SubclassDlgItem(kOther, parentObject));
    EXPECT_TRUE(object.presubclassed);
    EXPECT_EQ(CWnd::FromHandlePermanent(control), &object);
    // Drops what creation and subclassing logged, so the counts below belong to the single message
    // sent next.
    Log().clear();
    SendMessageA(control, kOwnMessage, 0, 0);
    EXPECT_EQ(object.seen, 1);
    EXPECT_EQ(CountOf(control, kOwnMessage), 1) << "the old procedure still runs behind the object";
    // The refusal must also leave the first object attached, which the successful UnsubclassWindow
    // below confirms.
    CWnd second;
    EXPECT_FALSE(second.SubclassWindow(control)) << "one permanent object per window";

    EXPECT_EQ(object.UnsubclassWindow(), control);
    EXPECT_EQ(GetWindowLongPtrA(control, GWLP_WNDPROC), original);
    EXPECT_EQ(CWnd::FromHandlePermanent(control), nullptr);
    // Sent once more to show that the object is out of the path: its count stays at 1.
    SendMessageA(control, kOwnMessage, 0, 0);
    EXPECT_EQ(object.seen, 1);
}

TEST_F(MfcWindowTest, TemporaryWrappersNeverPassForPermanentObjects)
{
    HWND host = MakeTop(WS_POPUP, 0, 0, 100, 100);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(host), nullptr);
    // The first call makes the wrapper, and further calls return the same pointer until
    // DeleteTempMap drops it. It must not be kept beyond that.
    CWnd* temporary = CWnd::FromHandle(host);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->m_hWnd, host);
    EXPECT_EQ(CWnd::FromHandle(host), temporary);
    EXPECT_EQ(CWnd::FromHandlePermanent(host), nullptr);

    CWnd permanent;
    // From here the handle has both a temporary wrapper and a permanent object, and FromHandle has
    // to prefer the permanent one.
    ASSERT_TRUE(permanent.Attach(host));
    EXPECT_EQ(CWnd::FromHandle(host), &permanent);
    EXPECT_EQ(permanent.Detach(), host);
    CWnd::DeleteTempMap();
    EXPECT_TRUE(IsWindow(host)) << "wrappers never destroy the window";
}

// The two DYNCREATE macros make the class available by name and able to build itself through its
// default constructor. PostNcDestroy only records the call and must not delete the object, because
// the test owns it through a unique_ptr.
class ProbeObject : public CWnd {
    DECLARE_DYNCREATE(ProbeObject)
public:
    void PostNcDestroy() override { Trace().push_back("post-nc-destroy"); }
};
IMPLEMENT_DYNCREATE(ProbeObject, CWnd)

TEST_F(MfcWindowTest, DynamicCreationMakesWindowObjectsByClass)
{
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("ProbeObject")->CreateObject());
    auto* window = dynamic_cast<CWnd*>(made.get());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CWnd)));
    ASSERT_TRUE(window->CreateEx(0, nullptr, "made", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    // Saved first, because destroying the window sets m_hWnd to null and the handle is still
    // needed to check that the map entry is gone.
    HWND handle = window->m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(handle), window);
    window->DestroyWindow();
    EXPECT_EQ(window->m_hWnd, nullptr);
    EXPECT_EQ(Trace(), std::vector<std::string>{"post-nc-destroy"});
    EXPECT_EQ(CWnd::FromHandlePermanent(handle), nullptr);
}

TEST_F(MfcWindowTest, RegisteredClassesAreSharedPerSetting)
{
    LPCSTR first = AfxRegisterWndClass(CS_DBLCLKS);
    LPCSTR again = AfxRegisterWndClass(CS_DBLCLKS);
    LPCSTR other = AfxRegisterWndClass(0);
    ASSERT_NE(first, nullptr);
    // This compares pointers, not text: the same settings give back the very same name string.
    EXPECT_EQ(first, again);
    EXPECT_STRNE(first, other);
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(nullptr, first, &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS));
    EXPECT_EQ(wc.lpfnWndProc, &AfxWndProc);
}

// DS_SETFONT makes the point size and face part of the template, and that font sets the size of
// the dialog units. Positions and sizes here are in those units, not pixels.
DialogDescription ButtonDialog(DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE)
{
    DialogDescription d;
    d.style = style | DS_SETFONT | DS_MODALFRAME;
    d.cx = 200;
    d.cy = 120;
    d.title = "Dialog";
    d.pointSize = 8;
    d.face = "MS Sans Serif";
    d.items.push_back(Item("TestEdit", kEdit, "edit", WS_TABSTOP, 10, 20, 40, 16));
    d.items.push_back(Item("TestButton", IDOK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 50, 40, 14));
    d.items.push_back(Item("TestButton", IDCANCEL, "Cancel", WS_TABSTOP, 60, 50, 40, 14));
    return d;
}

class TracingDialog : public CDialog {
public:
    using CDialog::CDialog;
    // The entry is "init:1" only if the object was already attached to its window when the initial
    // message arrived, so overrides may use m_hWnd here. Returning TRUE leaves the choice of the
    // first focus to the dialog handling.
    BOOL OnInitDialog() override
    {
        Trace().push_back("init:" + std::to_string(CWnd::FromHandlePermanent(m_hWnd) == this));
        return TRUE;
    }
    // The base call is what ends the dialog. The trace entry comes first so that it is recorded
    // before that happens.
    void OnOK() override
    {
        Trace().push_back("ok");
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        Trace().push_back("cancel");
        CDialog::OnCancel();
    }
};

TEST_F(MfcWindowTest, ResourceDialogsAreBuiltInDialogUnitsAndTakeTheDialogKeys)
{
    HINSTANCE module = lwplatform::CreateResourceModule("mfctest.dll");
    ASSERT_NE(module, nullptr);
    const auto bytes = lwplatform::BuildDialogTemplate(ButtonDialog());
    ASSERT_TRUE(lwplatform::RegisterResource(module, RT_DIALOG, MAKEINTRESOURCEA(300), 0, bytes.data(), bytes.size()));
    // Create looks up template 300 in this module, so the handle must be set before the dialog is
    // created.
    AfxSetResourceHandle(module);

    TracingDialog dialog(300u);
    ASSERT_TRUE(dialog.Create(300u));
    EXPECT_EQ(Trace(), std::vector<std::string>{"init:1"});
    // The font gives base units of 6 by 13 pixels, so x is scaled by 6/4 and y by 13/8: 10000
    // becomes 15000 and 16250. Large values keep rounding from hiding a wrong base unit.
    RECT mapped{1000, 1000, 10000, 10000};
    dialog.MapDialogRect(&mapped);
    EXPECT_EQ(mapped.right, 15000);
    EXPECT_EQ(mapped.bottom, 16250);
    RECT edit{};
    GetWindowRect(GetDlgItem(dialog.m_hWnd, kEdit), &edit);
    MapWindowPoints(nullptr, dialog.m_hWnd, reinterpret_cast<POINT*>(&edit), 2);
    // The edit stands at 10, 20 in the template: 10 * 6 / 4 = 15, and 20 * 13 / 8 = 32.5, which is
    // rounded up to 33.
    EXPECT_EQ(edit.left, 15);
    EXPECT_EQ(edit.top, 33);
    EXPECT_EQ(dialog.GetDlgItem(kEdit)->m_hWnd, GetDlgItem(dialog.m_hWnd, kEdit));

    // The application object walks from the focused edit up to the dialog, which takes the keys.
    CWinApp app("test");
    struct Key {
        int vk;
        std::string expected;
    };
    // Escape stands for IDCANCEL and Return for the default button, here IDOK. Ending this
    // modeless dialog does not destroy its window, so the second key can go to the same edit.
    const Key keys[] = {{VK_ESCAPE, "cancel"}, {VK_RETURN, "ok"}};
    for (const Key& key : keys) {
        Trace().clear();
        SetFocus(GetDlgItem(dialog.m_hWnd, kEdit));
        MSG msg{GetDlgItem(dialog.m_hWnd, kEdit), WM_KEYDOWN, static_cast<WPARAM>(key.vk), 0, 0, {}};
        EXPECT_TRUE(app.PreTranslateMessage(&msg));
        // Lets a command that was posted, not sent, arrive before the trace is read.
        Pump();
        EXPECT_EQ(Trace(), std::vector<std::string>{key.expected});
    }
    // A mouse message is not dialog input, so it must come back untaken for the caller to
    // dispatch.
    MSG mouse{GetDlgItem(dialog.m_hWnd, kEdit), WM_MOUSEMOVE, 0, 0, 0, {}};
    EXPECT_FALSE(app.PreTranslateMessage(&mouse));
    dialog.DestroyWindow();
    // The resource handle is shared by the whole program, so it is reset before the module it
    // names is destroyed.
    AfxSetResourceHandle(nullptr);
    lwplatform::DestroyResourceModule(module);
}

TEST_F(MfcWindowTest, ModelessDialogInAForeignWindowUsesATemporaryParent)
{
    HWND host = MakeTop(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    // The host belongs to no framework object, so the dialog gets a temporary wrapper as its
    // parent. Creating the dialog must not turn that wrapper into a permanent object.
    CWnd* hostObject = CWnd::FromHandle(host);
    DialogDescription d = ButtonDialog(WS_CHILD | WS_VISIBLE);
    d.style |= DS_CONTROL;
    const auto bytes = lwplatform::BuildDialogTemplate(d);
    TracingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(bytes.data(), hostObject));
    EXPECT_EQ(GetParent(dialog.m_hWnd), host);
    EXPECT_EQ(CWnd::FromHandlePermanent(host), nullptr);
    EXPECT_EQ(dialog.GetParent(), hostObject);
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.m_hWnd), &dialog);
    HWND handle = dialog.m_hWnd;
    // The dialog goes down with its parent, without a call on its own object. The object must
    // still notice and clear m_hWnd, or it would go on holding a dead handle.
    DestroyWindow(host);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(MfcWindowTest, ModalDialogAnswersEndDialogsValue)
{
    const auto bytes = lwplatform::BuildDialogTemplate(ButtonDialog());
    TracingDialog dialog;
    dialog.InitModalIndirect(bytes.data());
    // DoModal blocks, so the hook presses Cancel from inside its loop when there is nothing else
    // to do. It returns false, giving up, if the dialog has no window, and true to let the loop
    // carry on.
    const auto previous = lwplatform::test::SetModalIdleHook([&] {
        if (!dialog.m_hWnd)
            return false;
        SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return true;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The hook refers to the local dialog, so it must not stay installed after the test.
    lwplatform::test::SetModalIdleHook(previous);
    // The outer parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"init:1", "cancel"}));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(MfcWindowTest, DialogTemplatesTakeANewFont)
{
    HINSTANCE module = lwplatform::CreateResourceModule("mfcfont.dll");
    const auto bytes = lwplatform::BuildDialogTemplate(ButtonDialog());
    ASSERT_TRUE(lwplatform::RegisterResource(module, RT_DIALOG, MAKEINTRESOURCEA(301), 0, bytes.data(), bytes.size()));
    AfxSetResourceHandle(module);
    // A failed Load leaves the object without a template, and SetFont then has to report failure.
    CDialogTemplate missing;
    EXPECT_FALSE(missing.Load(MAKEINTRESOURCEA(999)));
    EXPECT_FALSE(missing.SetFont("Tahoma", 8));

    CDialogTemplate dialogTemplate;
    ASSERT_TRUE(dialogTemplate.Load(MAKEINTRESOURCEA(301)));
    ASSERT_TRUE(dialogTemplate.SetFont("Tahoma", 10));
    // Detach hands the memory over to the test, which must free it once the dialog is done with
    // it.
    HGLOBAL memory = dialogTemplate.Detach();
    EXPECT_EQ(dialogTemplate.m_hTemplate, nullptr);
    DialogDescription read;
    ASSERT_TRUE(lwplatform::ReadDialogTemplate(GlobalLock(memory), GlobalSize(memory), read));
    GlobalUnlock(memory);
    EXPECT_EQ(read.face, "Tahoma");
    EXPECT_EQ(read.pointSize, 10);
    // The face name lies ahead of the items in a template, so replacing it with a shorter one
    // moves them. Reading back all three shows that they survived the move.
    EXPECT_EQ(read.items.size(), 3u);
    CDialog dialog;
    EXPECT_TRUE(dialog.CreateIndirect(memory));
    dialog.DestroyWindow();
    GlobalFree(memory);
    AfxSetResourceHandle(nullptr);
    lwplatform::DestroyResourceModule(module);
}

TEST_F(MfcWindowTest, ApplicationAnswersItsModulesAndShowsTheWaitCursor)
{
    EXPECT_EQ(AfxGetApp(), nullptr);
    HINSTANCE module = lwplatform::CreateResourceModule("mfcapp.dll");
    {
        CWinApp app("app");
        // Set by hand, as no program start-up does it here. With no resource handle chosen, the
        // resource lookup falls back to this module too.
        app.m_hInstance = module;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxGetInstanceHandle(), module);
        EXPECT_EQ(AfxGetResourceHandle(), module);
        HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
        SetCursor(arrow);
        app.BeginWaitCursor();
        // The calls nest: the count goes to 2, the first End brings it to 1 and the hourglass
        // stays, and the second reaches 0 and brings the arrow back.
        app.BeginWaitCursor();
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
        app.EndWaitCursor();
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
        app.EndWaitCursor();
        EXPECT_EQ(GetCursor(), arrow);
    }
    // The application object withdraws itself when it is destroyed at the end of the block above.
    EXPECT_EQ(AfxGetApp(), nullptr);
    lwplatform::DestroyResourceModule(module);
}

TEST_F(MfcWindowTest, DeviceContextsOfAWindowAreReleased)
{
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "dc", WS_POPUP | WS_VISIBLE, 0, 0, 50, 40, nullptr, 0));
    {
        CClientDC client(&window);
        ASSERT_NE(client.GetSafeHdc(), nullptr);
        EXPECT_EQ(client.GetMapMode(), MM_TEXT);
        client.FillSolidRect(CRect(0, 0, 10, 10), RGB(255, 0, 0));
        EXPECT_EQ(client.GetPixel(5, 5), RGB(255, 0, 0));
    }
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&memory, 8, 8));
    // A new memory context holds a monochrome bitmap, and a bitmap made compatible with it is
    // monochrome too. The colour bitmap is therefore made from the screen's context.
    CDC screen(GetDC(nullptr));
    CBitmap colour;
    ASSERT_TRUE(colour.CreateCompatibleBitmap(&screen, 8, 8));
    // Without this the context would still draw on its initial 1 by 1 bitmap, and pixel 3, 3 would
    // lie outside it.
    memory.SelectObject(&colour);
    CBrush brush(RGB(0, 0, 255));
    memory.FillRect(CRect(0, 0, 8, 8), &brush);
    EXPECT_EQ(memory.GetPixel(3, 3), RGB(0, 0, 255));
    CRgn region;
    ASSERT_TRUE(region.CreateRectRgn(0, 0, 4, 4));
    CRect box;
    region.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 4, 4));
    // A context from GetDC must be released, not deleted. Detaching it first keeps the screen
    // object's destructor from deleting it.
    ReleaseDC(nullptr, screen.Detach());
    EXPECT_EQ(GetMapMode(nullptr), 0);
}

} // namespace
