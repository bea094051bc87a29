// The exports through which a host shows a skinned dialog of its own from a dialog INI file and
// switches its designer mode on.
#include "kvgui/Dialogs/KVBeautyDialog.h"
#include "newshost/SkinnedDialogInterface.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinUser.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// The dialog itself: a skinned dialog without resources of its own.
class KVHostSkinnedDialogWindow : public CKV_BeautyDialog {
public:
    bool Make(HWND owner, int x, int y, const char* folder, const char* file)
    {
        // An empty popup; the dialog INI gives its size, look and controls.
        lwplatform::DialogDescription d;
        d.style = WS_POPUP;
        d.cx = 100;
        d.cy = 60;
        m_bytes = lwplatform::BuildDialogTemplate(d);
        if (!CreateIndirect(m_bytes.data(), owner ? CWnd::FromHandle(owner) : nullptr))
            return false;
        if (!LoadDialogIni(folder, file, this))
            return false;
        // The size of the INI's dialog section (when it gives one) at the host's place.
        DialogInfo info;
        const bool sized = GetDialogInfo(&info) && info.position.right > info.position.left &&
                           info.position.bottom > info.position.top;
        ::SetWindowPos(m_hWnd, nullptr, x, y, info.position.right - info.position.left,
                       info.position.bottom - info.position.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | (sized ? 0u : static_cast<UINT>(SWP_NOSIZE)));
        ::ShowWindow(m_hWnd, SW_SHOW);
        return true;
    }

private:
    std::vector<BYTE> m_bytes;
};

class KVHostedSkinnedDialog : public IKVSkinnedDialog {
public:
    ~KVHostedSkinnedDialog() override
    {
        m_dialog.SetDesignerMode(false);
        if (m_dialog.GetSafeHwnd())
            m_dialog.DestroyWindow();
    }
    bool Make(HWND owner, int x, int y, const char* folder, const char* file)
    {
        return m_dialog.Make(owner, x, y, folder, file);
    }

    HWND GetWindow() override { return m_dialog.GetSafeHwnd(); }
    HWND GetControlWindow(const char* name) override
    {
        ControlInfo info;
        if (!name || m_dialog.FindControlInfo(name, &info) < 0 || !info.handle || !::IsWindow(info.handle))
            return nullptr;
        return info.handle;
    }
    bool SetDesignerMode(bool on) override { return m_dialog.SetDesignerMode(on); }
    bool WriteDialogIni() override { return m_dialog.WriteDialogIni(); }

private:
    KVHostSkinnedDialogWindow m_dialog;
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) int CreateSkinnedDialog(HWND owner, int x, int y, const char* folder,
                                                               const char* file, IKVSkinnedDialog** dialog)
{
    if (!dialog)
        return 2;
    *dialog = nullptr;
    if (!folder || !file)
        return 2;
    auto made = std::unique_ptr<KVHostedSkinnedDialog>(new (std::nothrow) KVHostedSkinnedDialog());
    if (!made || !made->Make(owner, x, y, folder, file))
        return 2;
    *dialog = made.release();
    return 0;
}

__attribute__((visibility("default"))) int DeleteSkinnedDialog(IKVSkinnedDialog** dialog)
{
    if (!dialog)
        return 0;
    delete *dialog;
    *dialog = nullptr;
    return 0;
}
}
