// Fuzz target: building a skinned dialog from a fuzzed dialog INI file. The input is split at the
// first form feed into the dialog INI file "d.ini" (with its control and alignment sections) and
// the region-points file "r.ini"; beside them lie fixed template files, a general controls file
// and a small bitmap. The dialog is loaded (controls made, templates applied, alignment rules
// added), resized, captured, loaded a second time and taken down.
#include "FuzzCodecHarness.h"
#include "FuzzWindowHarness.h"

#include "kvgui/Dialogs/KVBeautyDialog.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Dialogs/KVLayoutManager.h"
#include "platform/win32/WinDialogTemplate.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr char kDialogIniTag[] = "dialogini";

// The sections a fuzzed dialog file can name as templates. "dlg" takes its region from r.ini,
// which is how the second half of the input comes into play, while "corners" uses the fixed corner
// region instead. closeButtonTemplate refers to the "btn" section above it, so the two names must
// stay in step.
const char kDialogIniTemplates[] =
    "[General]\ndibStandard=b.bmp\ndibPressed=b.bmp\ndibHilite=b.bmp\ndibDisabled=b.bmp\n"
    "[btn]\ncontrolClass=CKV_UniButton\nflags=KVB_STATUS\n"
    "[stat]\ncontrolClass=CKV_Static\n"
    "[fad]\ncontrolClass=CKV_Fader\n"
    "[sb]\ncontrolClass=CKV_ScrollBar\n"
    "[list]\ncontrolClass=CKV_ListCtrl\n"
    "[dlg]\ncontrolClass=CKV_BeautyDialog\n"
    "options=KVBDLG_OPT_INIT|KVBDLG_OPT_REGIONPOINTS|KVBDLG_OPT_CAPTIONBARHEIGHT|KVBDLG_OPT_BACKGROUNDDIB\n"
    "flags=KVBDLG_FLG_CLOSE_BUTTON|KVBDLG_FLG_MAXIMIZE_BUTTON|KVBDLG_FLG_RESTORE_BUTTON|KVBDLG_FLG_NO_NONCLIENT\n"
    "regionPoints=r.ini\ncaptionbar=12\nbackgroundplacement=0,0,2,2\ncloseButtonTemplate=btn\n"
    "[corners]\ncontrolClass=CKV_BeautyDialog\noptions=KVBDLG_OPT_INIT|KVBDLG_OPT_REGIONCORNERS\n"
    "flags=KVBDLG_FLG_USE_CONTROL_BLITTING|KVBDLG_FLG_NO_DLGFRAME\nregionCorners=5,5\n";

// One control and one alignment rule that refers to it by the name g1; its template is the "stat"
// section of t.ini. The target only writes this text as g.ini, so it takes effect only if the
// fuzzed dialog file leads to it.
const char kDialogIniGeneral[] = "[g1]\ncreate=create\ntype=CKV_Static\nposition=1,1,20,20\ntemplate=stat\n"
                                 "style=WS_CHILD|WS_VISIBLE\n[ALIGNMENT1]\nr=g1,,KVGUI_RIGHT,0,0,0,0,5,0,0,0\n";

class FuzzedDialog : public CKV_BeautyDialog {
public:
    // Builds a dialog template in memory with a single button and creates the window from it,
    // without a parent. CreateIndirect makes a modeless dialog, so control returns here at once
    // and the target drives it by direct calls.
    bool Make()
    {
        lwplatform::DialogDescription d;
        d.style = WS_POPUP | WS_VISIBLE | WS_THICKFRAME;
        d.cx = 80;
        d.cy = 50;
        lwplatform::DialogItemDescription item;
        item.className = "Button";
        // The same id is registered as IDC_ITEM in the target below; change both together.
        item.id = 1007;
        item.style = WS_CHILD | WS_VISIBLE;
        item.cx = 20;
        item.cy = 8;
        d.items = {item};
        m_bytes = lwplatform::BuildDialogTemplate(d);
        return CreateIndirect(m_bytes.data(), nullptr) != FALSE;
    }

private:
    // A member rather than a local, so the template bytes outlive Make.
    std::vector<BYTE> m_bytes;
};

// Runs its writes once per process. That is enough because the inputs overwrite only d.ini and
// r.ini, never these three names.
void WriteDialogIniFixedFiles()
{
    static bool written = false;
    if (written)
        return;
    // Array elements not listed are zero, and sizeof passes all 70 bytes on.
    std::uint8_t bitmap[70] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24};
    lwfuzz::WriteInput(kDialogIniTag, "b.bmp", bitmap, sizeof bitmap);
    const std::string templates(kDialogIniTemplates);
    lwfuzz::WriteInput(kDialogIniTag, "t.ini", reinterpret_cast<const std::uint8_t*>(templates.data()),
                       templates.size());
    const std::string general(kDialogIniGeneral);
    lwfuzz::WriteInput(kDialogIniTag, "g.ini", reinterpret_cast<const std::uint8_t*>(general.data()), general.size());
    written = true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpWindows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    lwfuzz::FuzzParent();
    static CKVGUIUtils library;
    WriteDialogIniFixedFiles();
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Without a form feed, find gives npos and the minimum is the input's size, so everything goes
    // to d.ini and the region is empty. With "ab\fcd" the split is 2, giving "ab" and "cd"; later
    // form feeds stay in the region part.
    const std::size_t split = std::min(input.find('\f'), input.size());
    const std::string dialogIni = input.substr(0, split);
    const std::string region = split < input.size() ? input.substr(split + 1) : std::string();
    const GFileName dialogFile = lwfuzz::WriteInput(
        kDialogIniTag, "d.ini", reinterpret_cast<const std::uint8_t*>(dialogIni.data()), dialogIni.size());
    // Written even when empty, so that the region points of an earlier input do not remain on
    // disk.
    const GFileName regionFile =
        lwfuzz::WriteInput(kDialogIniTag, "r.ini", reinterpret_cast<const std::uint8_t*>(region.data()), region.size());
    // The caches keep files across runs: this run's files are read afresh.
    GetIniFileReader(dialogFile.c_str(), true);
    GetIniFileReader(regionFile.c_str(), true);
    const char* folder = lwfuzz::TheFolder(kDialogIniTag).windows.c_str();
    // The entry is fetched only to be removed, so this input does not start from one an earlier
    // input used. Though t.ini is fixed, it names r.ini, which changes with each input.
    if (CKVControlTemplateCacheEntry* cached = GetControlTemplateCacheEntry(folder, "t.ini"))
        RemoveControlTemplateCacheEntry(cached);
    {
        FuzzedDialog dialog;
        if (!dialog.Make())
            std::abort();
        // One name stands for the button Make created, the other for an id that no item has, so
        // the dialog file can refer to a present and to a missing control.
        dialog.AddControlName("IDC_ITEM", 1007, nullptr, nullptr);
        dialog.AddControlName("NOITEM", -700, nullptr, nullptr);
        // A refused file is a valid outcome: only the teardown follows.
        if (dialog.LoadDialogIni(folder, "d.ini", &dialog)) {
            RECT r{};
            dialog.GetWindowRect(&r);
            // The loaded window may exceed the limit by up to 64 in each direction: with a limit
            // of 1000, a width of 1064 passes and 1065 aborts.
            const SIZE limit = SkinExtentLimit();
            if (r.right - r.left > limit.cx + 64 || r.bottom - r.top > limit.cy + 64)
                std::abort();
            ::SetWindowPos(dialog.GetSafeHwnd(), nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER);
            dialog.CaptureDialogControls();
            lwplatform::PaintPendingWindows();
            lwfuzz::Drain();
            // The second load meets a dialog that already has its controls and rules and has been
            // resized. Its result is not checked.
            dialog.LoadDialogIni(folder, "d.ini", &dialog);
        }
        // The controls go while their dialog window still exists, and this also runs after a
        // failed load.
        for (int i = 0; i < dialog.GetControlCount(); ++i)
            dialog.DestroyControl(i, true);
        dialog.DestroyWindow();
    }
    // Stands outside the block, so the dialog object is already gone when the remaining messages
    // are drained.
    lwfuzz::Drain();
    // The temporary window objects go, as the program's idle time removes them.
    CWnd::DeleteTempMap();
    return 0;
}
