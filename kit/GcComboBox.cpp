/*
 * Runs a VCL combo box on behalf of a kit component and turns its raw messages into a change
 * callback for a finished choice or edit. XComboBox::WndProc sorts the messages into events; the
 * component's handlers note typed text in m_editPending and pass finished changes through
 * HostChanged, which drops them while a programmed selection is silenced. The host can be
 * destroyed by its VCL parent, so the component's methods fetch it through GetHostComboBox, which
 * checks the shared alive token, and do nothing or answer empty without it.
 */
#include "kit/GcComboBox.h"
#include "kit/ComboListWidth.h"

#include "kit/GcContainer.h"
#include "kit/KeyboardHome.h"
#include "kit/KitShellServices.h"
#include "kit/XCustomControl.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinControls.h"

#include <algorithm>

namespace {
constexpr int kDropDownLines = 20;
} // namespace

XComboBox::XComboBox() : TComboBox(nullptr) {}

XComboBox::~XComboBox() = default;

// Null answers false, so focus going to no window at all counts as leaving the box. IsChild finds
// the edit field; the GetParent test adds a window that has the box as its parent or owner.
bool XComboBox::IsOwnWindow(HWND window)
{
    HWND self = Handle();
    return window && (window == self || IsChild(self, window) || GetParent(window) == self);
}

void XComboBox::WndProc(TMessage& message)
{
    if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == CBN_EDITCHANGE && OnEditChange) {
        message.Result = 0;
        // A copy is called, so the running callable survives a handler that replaces OnEditChange.
        const TNotifyEvent handler = OnEditChange;
        handler(this);
        return;
    }
    // Noted here because CBN_CLOSEUP alone does not tell a choice from a cancelled list;
    // CBN_SELENDOK comes before it.
    if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == CBN_SELENDOK)
        m_chosen = true;
    // Asked before the base class sees the key: with the list open, Enter belongs to the list and
    // must not end the edit.
    const bool enter = message.Msg == WM_KEYDOWN && message.WParam == VK_RETURN &&
                       !SendMessageA(Handle(), CB_GETDROPPEDSTATE, 0, 0);
    const bool focusLeft = message.Msg == WM_KILLFOCUS && !IsOwnWindow(reinterpret_cast<HWND>(message.WParam));
    // Taken before the handler runs, because a change callback may delete the box. The token
    // outlives it and tells whether members may still be touched.
    const std::shared_ptr<const bool> alive = AliveToken();
    if ((enter || focusLeft) && OnEditEnd) {
        const TNotifyEvent handler = OnEditEnd;
        handler(this);
        if (!*alive)
            return;
    }
    // Kept in a local because m_chosen is cleared before the base class runs; a list later closed
    // without a choice then does not count as done.
    const bool closedOnChoice = message.Msg == CN_COMMAND && HIWORD(message.WParam) == CBN_CLOSEUP && m_chosen;
    if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == CBN_CLOSEUP)
        m_chosen = false;
    TComboBox::WndProc(message);
    // Done: a value entered with Enter, or a choice made in the list.
    if (*alive && (enter || closedOnChoice))
        ControlDone(this);
}

GcComboBox::GcComboBox(GcContainer* owner) : GcComponent(owner)
{
    m_hostComboBox = new XComboBox();
    m_hostAlive = m_hostComboBox->AliveToken();
    m_hostComboBox->SetStyle(csDropDownList);
    m_hostComboBox->SetDropDownCount(kDropDownLines);
    // The pending mark is cleared before notifying; otherwise leaving the box after typing and
    // then picking an item would notify a second time.
    m_hostComboBox->OnChange = [this](TObject*) {
        m_editPending = false;
        HostChanged();
    };
    m_hostComboBox->OnEditChange = [this](TObject*) { m_editPending = true; };
    m_hostComboBox->OnEditEnd = [this](TObject*) { HostEditEnded(); };
    m_hostComboBox->SetParent(GetParkingPanel());
}

GcComboBox::~GcComboBox()
{
    if (XComboBox* host = GetHostComboBox()) {
        if (GetParent())
            GetParent()->RemoveWinControl(host);
        // The handlers capture this component, so they go before the delete: messages sent while
        // the host is torn down must not call back into it.
        host->OnChange = nullptr;
        host->OnEditChange = nullptr;
        host->OnEditEnd = nullptr;
        m_hostComboBox = nullptr;
        delete host;
    }
    m_onChange.reset();
}

// m_hostComboBox keeps its old value when the VCL parent deletes the host, so the token decides
// whether it may be handed out.
XComboBox* GcComboBox::GetHostComboBox() const
{
    return m_hostAlive && *m_hostAlive ? m_hostComboBox : nullptr;
}

// Width for the open list: the widest item in the host's font plus 8 for frame and indent, a
// scroll bar and 2 more, but at least the given width. With a widest item of 100 and a scroll bar
// of 17 that is 127; a least width of 150 would win.
int ComboListWidth(const GcComboBox* box, int least)
{
    XComboBox* host = box ? box->GetHostComboBox() : nullptr;
    if (!host)
        return least;
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(*host->Font());
    int widest = 0;
    for (int i = 0; i < host->Items()->Count(); ++i)
        widest = std::max(widest, measure.Canvas()->TextWidth(host->Items()->Strings(i)));
    constexpr int kFrameAndIndent = 2 * 2 + 2 + 2;
    return std::max(least, widest + kFrameAndIndent + GetSystemMetrics(SM_CXVSCROLL) + 2);
}

void GcComboBox::HostChanged()
{
    if (m_notificationSuppressed || !m_onChange)
        return;
    (*m_onChange)(this);
}

void GcComboBox::HostEditEnded()
{
    if (!m_editPending)
        return;
    // Cleared before the callback, so a callback that moves the focus away does not report the
    // same edit again through WM_KILLFOCUS.
    m_editPending = false;
    HostChanged();
}

void GcComboBox::SetCaption(const GString& caption)
{
    XComboBox* host = GetHostComboBox();
    if (!host)
        return;
    if (host->Style() == csDropDown) {
        host->SetText(AnsiString(caption.c_str()));
        return;
    }
    // Byte for byte: the list's own look-up ignores letter case.
    const std::string wanted(caption.c_str(), static_cast<std::size_t>(caption.GetLength()));
    // The first exact match wins: "abc" does not select "ABC". Without a match the selection stays
    // as it was.
    TStrings* items = host->Items();
    for (int i = 0; i < items->Count(); ++i) {
        if (items->Get(i).str() == wanted) {
            SetItemIndex(i, true);
            return;
        }
    }
}

void GcComboBox::Resized()
{
    if (XComboBox* host = GetHostComboBox())
        host->SetBounds(0, 0, GetWidth(), GetHeight());
}

void GcComboBox::EnabledChanged()
{
    if (XComboBox* host = GetHostComboBox())
        host->SetEnabled(IsEnabled());
}

void GcComboBox::SetOnChange(ChangeCallback* callback)
{
    m_onChange.reset(callback);
}

void GcComboBox::SetItemsText(const GString& text)
{
    if (XComboBox* host = GetHostComboBox())
        host->Items()->SetText(AnsiString(text.c_str()));
}

GString GcComboBox::GetItemsText() const
{
    XComboBox* host = GetHostComboBox();
    return host ? GString(host->Items()->Text().c_str()) : GString();
}

void GcComboBox::AddItem(const GString& item)
{
    if (XComboBox* host = GetHostComboBox())
        host->Items()->Add(AnsiString(item.c_str()));
}

void GcComboBox::DeleteItem(int index)
{
    if (XComboBox* host = GetHostComboBox())
        host->Items()->Delete(index);
}

void GcComboBox::ClearItems()
{
    if (XComboBox* host = GetHostComboBox())
        host->Items()->Clear();
}

int GcComboBox::GetItemCount() const
{
    XComboBox* host = GetHostComboBox();
    return host ? host->Items()->Count() : 0;
}

int GcComboBox::GetItemIndex() const
{
    XComboBox* host = GetHostComboBox();
    return host ? host->ItemIndex() : -1;
}

void GcComboBox::SetItemIndex(int index, bool notify)
{
    XComboBox* host = GetHostComboBox();
    if (!host)
        return;
    // The old index is what decides about notifying: going from item 2 to item 5 calls back once,
    // selecting item 2 again does not.
    const int before = host->ItemIndex();
    const std::shared_ptr<const bool> alive = m_hostAlive;
    m_notificationSuppressed = !notify;
    host->SetItemIndex(index);
    m_notificationSuppressed = false;
    if (notify && *alive && host->ItemIndex() != before)
        HostChanged();
}

GString GcComboBox::GetText() const
{
    XComboBox* host = GetHostComboBox();
    return host ? GString(host->Text().c_str()) : GString();
}

void GcComboBox::SetEditable(bool editable)
{
    // Cleared before the style changes, so text typed in the old style is not reported by a focus
    // loss during or after the switch.
    m_editPending = false;
    if (XComboBox* host = GetHostComboBox())
        host->SetStyle(editable ? csDropDown : csDropDownList);
}

void GcComboBox::SetSorted(bool sorted)
{
    if (XComboBox* host = GetHostComboBox())
        host->SetSorted(sorted);
}

void GcComboBox::SetAutoComplete(bool autoComplete)
{
    if (XComboBox* host = GetHostComboBox())
        host->SetAutoComplete(autoComplete);
}

void GcComboBox::SetAutoDropDown(bool autoDropDown)
{
    if (XComboBox* host = GetHostComboBox())
        host->SetAutoDropDown(autoDropDown);
}

void GcComboBox::SetDropDownCount(int count)
{
    if (XComboBox* host = GetHostComboBox())
        host->SetDropDownCount(count);
}

void GcComboBox::SetItemHeight(int height)
{
    if (XComboBox* host = GetHostComboBox())
        host->SetItemHeight(height);
}

// Must happen before the panel's controls are destroyed, because a VCL parent takes its children
// with it and the items would be lost.
void GcComboBox::ParkHost()
{
    if (XComboBox* host = GetHostComboBox())
        host->SetParent(GetParkingPanel());
}

void GcComboBox::UnparkHost()
{
    XComboBox* host = GetHostComboBox();
    if (!host || !GetHost() || host->Parent() == GetHost())
        return;
    // The new parent comes first, then the bounds, which are relative to it.
    host->SetParent(GetHost());
    host->SetBounds(0, 0, GetWidth(), GetHeight());
}
