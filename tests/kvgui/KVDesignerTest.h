// Shared fixture of the skinned-dialog tests: the window system reset on the manual clock, the
// library started, a skin folder written by the test (template files with their bitmaps), a
// skinned dialog made from a template in memory with two resource items, and a listener that
// records the designer's events.
#pragma once

#include "KVControlTest.h"

#include "kvgui/Dialogs/KVBeautyDialog.h"
#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinPath.h"

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kvdlgtest {

using kvtest::Solid;

inline constexpr int kLedId = 1007;
inline constexpr int kLabelId = 1010;

// A skinned dialog made from a template in memory: a popup with a push button (1007) and a static
// (1010) as resource items.
class SkinnedTestDialog : public CKV_BeautyDialog {
public:
    // The template's 100 x 60 are dialog units, so the pixel size is set afterwards by
    // SetWindowPos. The default style has neither caption nor border, so the client area is then
    // the full 300 x 200. False means that either the creation or the resizing failed.
    bool Make(int x = 50, int y = 40, int width = 300, int height = 200, DWORD style = WS_POPUP | WS_VISIBLE)
    {
        lwplatform::DialogDescription d;
        d.style = style;
        d.cx = 100;
        d.cy = 60;
        d.title = "dialog";
        lwplatform::DialogItemDescription led;
        led.className = "Button";
        led.text = "Led";
        led.id = kLedId;
        led.style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        led.x = 2;
        led.y = 2;
        led.cx = 20;
        led.cy = 8;
        // The copy keeps the button's x, cx and cy. Only y moves, to 20, which is clear of the
        // button's rows 2 to 10.
        lwplatform::DialogItemDescription label = led;
        label.className = "Static";
        label.text = "Label";
        label.id = kLabelId;
        label.style = WS_CHILD | WS_VISIBLE;
        label.y = 20;
        d.items = {led, label};
        m_bytes = lwplatform::BuildDialogTemplate(d);
        if (!CreateIndirect(m_bytes.data(), nullptr))
            return false;
        return ::SetWindowPos(m_hWnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
    }
    int OnSpaceKey(int controlId) override
    {
        spaceIds.push_back(controlId);
        return spaceAnswer;
    }
    // The child's rectangle in client coordinates of the dialog. With the default popup at (50,
    // 40), a child whose screen corner is (60, 50) gives (10, 10).
    RECT ChildRect(HWND child) const
    {
        RECT r{};
        ::GetWindowRect(child, &r);
        ScreenToClient(&r);
        return r;
    }

    std::vector<int> spaceIds;
    int spaceAnswer = 1;

private:
    std::vector<BYTE> m_bytes;
};

// Records every designer event as a short text, and answers as told.
class DesignerEventRecorder : public CKV_BeautyDialogDesignerListener {
public:
    void OnDialogSectionRead(CKV_Sender*, DialogInfo* info, CKVIniFileReader*) override
    {
        events.push_back("3:" + std::string(info->name));
    }
    void OnTemplateFilesLoaded(CKV_Sender*, CKVIniFileReader*, CKVControlTemplateCacheEntry* a,
                               CKVControlTemplateCacheEntry* b) override
    {
        // One digit for each entry, 1 if it was passed and 0 if null: "4:10" means only the first
        // was there.
        events.push_back(std::string("4:") + (a ? "1" : "0") + (b ? "1" : "0"));
    }
    // Hands out a CWnd that has no window yet; OnApplyUnknownControl creates the window later. The
    // object stays owned by made, and since the vector holds pointers, its address survives
    // further growth.
    void OnCreateUnknownControl(CKV_Sender*, CString name, int, int, int, int, uint8_t, CWnd** window) override
    {
        events.push_back("5:" + std::string(name));
        if (makeUnknown) {
            made.push_back(std::make_unique<CWnd>());
            *window = made.back().get();
        }
    }
    void OnApplyUnknownControl(CKV_Sender*, CString name, CString, int l, int t, int r, int b, uint8_t create,
                               int*, int* id, CKVControlTemplateCacheEntry* file) override
    {
        events.push_back("6:" + std::string(name) + (file ? ":file" : ":nofile"));
        // Only the newest object gets a window, and only while it has none, so applying the
        // control again does not create it twice. The dialog field must be set beforehand to
        // supply the parent.
        if (!made.empty() && create && !made.back()->GetSafeHwnd())
            made.back()->CreateEx(0, "Static", "unknown", WS_CHILD | WS_VISIBLE, l, t, r - l, b - t, dialog ? dialog->GetSafeHwnd() : nullptr, 0);
        if (unknownId)
            *id = unknownId;
    }
    // Destroys the windows of all objects made so far, whatever name is passed. The CWnd objects
    // remain, so a later apply can give the newest one a window again.
    void OnDestroyUnknownControl(CKV_Sender*, CString name, int, int, int, int, uint8_t) override
    {
        events.push_back("7:" + std::string(name));
        for (auto& window : made)
            if (window->GetSafeHwnd())
                window->DestroyWindow();
    }
    bool OnAcceptControlType(CKV_Sender*, CString type) override
    {
        events.push_back("8:" + std::string(type));
        // An empty veto accepts every type; otherwise exactly the named type is refused, with case
        // counting. The event is recorded first, so a refused type appears in the list too.
        return veto.empty() || veto != static_cast<const char*>(type);
    }
    void OnControlRead(CKV_Sender*, ControlInfo* info, CKVIniFileReader*) override
    {
        // Recorded before the name is overwritten, so the event holds the name as it was passed
        // in.
        events.push_back("9:" + std::string(info->name));
        info->name = "changed by a listener"; // not kept
    }
    void OnApplyButtonTemplate(CKV_Sender*, UniButtonTemplate* copy, int* id, CString* name) override
    {
        events.push_back("10:" + std::string(*name));
        // A text longer than the template's buffer is cut to fit, with its terminating null. A
        // null buttonText leaves the text as it came.
        if (buttonText)
            std::snprintf(copy->text, sizeof copy->text, "%s", buttonText);
        if (buttonId)
            *id = buttonId;
    }
    void OnApplyStaticTemplate(CKV_Sender*, StaticTemplate*, int*, CString* name) override
    {
        events.push_back("11:" + std::string(*name));
    }
    void OnApplyEditTemplate(CKV_Sender*, EditTemplate*, int*, CString* name) override
    {
        events.push_back("12:" + std::string(*name));
    }
    void OnApplyFaderTemplate(CKV_Sender*, FaderTemplate* copy, int*, CString* name) override
    {
        events.push_back("13:" + std::string(*name));
        // The casts drop any fraction. Both fields start at -1, which shows that no fader template
        // was reported; with several faders the last one reported remains.
        faderMaximum = static_cast<int>(copy->values[1]);
        faderPosition = static_cast<int>(copy->values[3]);
    }
    void OnDialogLoaded(CKV_Sender*, CKVIniFileReader*) override { events.push_back("14"); }
    void OnDialogTextSet(CKV_Sender*, CWnd* window) override
    {
        events.push_back("15");
        // Sets the text from inside the notification. There is no guard here, so a nested
        // notification would add another "15", and the number of those events shows whether one
        // happened.
        if (setTextAgain)
            window->SetWindowText("again");
    }
    void OnDialogActivate(CKV_Sender*, CWnd*, UINT state, CWnd*, BOOL) override
    {
        events.push_back("16:" + std::to_string(state));
    }
    bool OnDialogMessage(CKV_Sender*, LRESULT* result, UINT message, WPARAM, LPARAM) override
    {
        // Other messages return false with the result untouched. For the watched one the result is
        // written even when messageAnswer is false, so a test can tell the two answers apart.
        if (message != watchedMessage)
            return false;
        events.push_back("17");
        *result = messageResult;
        return messageAnswer;
    }
    bool OnToolTipText(CKV_Sender*, UINT id, NMHDR*, LRESULT*) override
    {
        events.push_back("19:" + std::to_string(id));
        return tipAnswer;
    }

    // The events whose text starts with the prefix.
    int Count(const std::string& prefix) const
    {
        int n = 0;
        // This is a plain prefix match: "1" would also count "10:btn" and "14", so the colon
        // belongs in the prefix where the event has one. An empty prefix counts all events.
        for (const std::string& e : events)
            n += e.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    std::vector<std::string> events;
    std::string veto;
    bool makeUnknown = false;
    int unknownId = 0;
    // Only the pointer is kept, so the text must stay alive while events can arrive.
    const char* buttonText = nullptr;
    int buttonId = 0;
    int faderMaximum = -1;
    int faderPosition = -1;
    bool setTextAgain = false;
    UINT watchedMessage = 0;
    LRESULT messageResult = 0;
    bool messageAnswer = false;
    bool tipAnswer = false;
    CWnd* dialog = nullptr;
    // Owns the windows handed out by OnCreateUnknownControl, so the recorder must outlive every
    // use of those pointers.
    std::vector<std::unique_ptr<CWnd>> made;
};

// The general section every template file needs, and templates of each control the factory makes.
inline const char kTemplateGeneral[] = "[General]\n"
                                       "dibStandard=std.bmp\n"
                                       "dibPressed=std.bmp\n"
                                       "dibHilite=std.bmp\n"
                                       "dibDisabled=std.bmp\n";

// Joined directly to kTemplateGeneral in t.ini, whose final newline puts [btn] at the start of a
// line.
inline const char kControlTemplates[] = "[btn]\ncontrolClass=CKV_UniButton\nflags=KVB_STATUS\n"
                                        "[stat]\ncontrolClass=CKV_Static\n"
                                        "[fad]\ncontrolClass=CKV_Fader\n"
                                        "[sb]\ncontrolClass=CKV_ScrollBar\n"
                                        "[list]\ncontrolClass=CKV_ListCtrl\n"
                                        "[tpl-unknown]\ncontrolClass=unknown\n";

class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        // Started only after the window system, input state and clock have been reset, so nothing
        // from the previous test reaches it.
        library = std::make_unique<CKVGUIUtils>();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together keep the folders of different tests apart: test B of suite
        // A uses C:\dlg-A-B\.
        const std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        folderHost = lwplatform::ToHostPath("C:\\") + "/dlg-" + name;
        // If the folder exists from an earlier run, mkdir changes nothing, and files of the same
        // name are overwritten.
        mkdir(folderHost.c_str(), 0700);
        // The trailing backslash is needed because Put appends file names directly.
        folder = "C:\\dlg-" + name + "\\";
        PutBmp("std.bmp", 8, 8, 0, 0, 255);
        Put("t.ini", std::string(kTemplateGeneral) + kControlTemplates);
    }
    void TearDown() override
    {
        // The library goes before the window system is reset. Dialogs local to the test body are
        // already destroyed by then.
        library.reset();
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
    }

    void Put(const std::string& name, const std::string& content) const
    {
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before the reader opens the file.
        std::ofstream(folderHost + "/" + name, std::ios::binary) << content;
        // The reader cache keeps files across loads: a rewritten file is read afresh.
        GetIniFileReader((folder + name).c_str(), true);
    }
    // A 24-bit BMP of one colour (b, g, r).
    void PutBmp(const std::string& name, int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) const
    {
        // RGB takes red first, while the parameters come in the file's byte order, blue first.
        auto dib = Solid(width, height, RGB(r, g, b));
        SaveBmp(name, *dib);
    }
    void SaveBmp(const std::string& name, const CKV_DIB& dib) const
    {
        const int width = dib.Width();
        const int height = dib.AbsHeight();
        // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
        // 16, a width of 8 takes exactly 24.
        const int rowBytes = (width * 3 + 3) & ~3;
        // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also supplies
        // the row padding and the header fields not set below, such as compression 0 for plain
        // pixels.
        std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(rowBytes * height), 0);
        auto le32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        le32(2, static_cast<std::uint32_t>(file.size()));
        le32(10, 54);
        le32(14, 40);
        le32(18, static_cast<std::uint32_t>(width));
        // A positive height marks the rows as stored bottom-up, which the row index in the loop
        // must match.
        le32(22, static_cast<std::uint32_t>(height));
        file[26] = 1;
        file[28] = 24;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const COLORREF c = dib.GetPixelColor(x, y);
                // Row 0 goes last in the file: for an 8 x 8 picture it starts at 54 + 7 * 24 =
                // 222.
                std::uint8_t* p = &file[54 + static_cast<std::size_t>((height - 1 - y) * rowBytes + x * 3)];
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        std::ofstream(folderHost + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    // Writing through Put also refreshes the cached reader, so a test can load different text
    // under the same file name repeatedly.
    bool Load(SkinnedTestDialog& dialog, const std::string& ini, const std::string& file = "d.ini")
    {
        Put(file, ini);
        return dialog.LoadDialogIni(folder.c_str(), file.c_str(), &dialog);
    }
    // Returns whatever FindControlInfo left in info and does not report whether the name was
    // found.
    ControlInfo Info(const CKV_BeautyDialogDesigner& designer, const char* name) const
    {
        ControlInfo info;
        designer.FindControlInfo(name, &info);
        return info;
    }

    std::unique_ptr<CKVGUIUtils> library;
    // Constructed with the fixture, hence before SetUp starts the library, and destroyed only
    // after TearDown has shut it down.
    CWinApp app{"kvgui-test"};
    std::string folderHost;
    std::string folder;
};

} // namespace kvdlgtest
