/*
 * Wraps a borderless VCL edit in a skinned component and connects the two. Key messages enter
 * through XEdit's window procedure hook, which asks KeyDown, KeyPress or KeyUp first; text changes
 * come back through OnChange to TextChanged. Either side can go first, so the component reaches
 * its edit through GetHostEdit, which checks an alive token, and detaches itself before deleting
 * the edit.
 */
#include "kit/GcEdit.h"

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GCanvas.h"
#include "kit/GSkin.h"
#include "kit/GcContainer.h"
#include "kit/KeyboardHome.h"
#include "kit/SkinSrv.h"
#include "kit/XCustomControl.h"

#include <algorithm>

namespace {

// Sides of the frame: the side pieces are 3 wide, the gradient strips 3 high.
constexpr int kFrame = 3;
// The host edit's place inside the frame.
constexpr int kEditInset = 5;
// With the inset above and below this fills the initial component height: 5 + 13 + 5 = 23.
constexpr int kEditHeight = 13;

// Phase 0 of a set of the controls skin; null when there is no skin service, set or phase.
const GBitmap* ControlsPieceGcEdit(const char* name)
{
    SkinSrv* service = GetSkinSrv();
    GSkin* skin = service ? service->GetControlsSkin() : nullptr;
    GButtonPhases* phases = skin ? skin->GetButtonPhases(name) : nullptr;
    const GBitmap* piece = phases ? phases->GetPhase(0) : nullptr;
    return piece && !piece->IsNull() ? piece : nullptr;
}

} // namespace

// ---- XEdit -----------------------------------------------------------------------------------

XEdit::XEdit(GcEdit* edit) : TEdit(nullptr), m_edit(edit)
{
    SetAutoSelect(false);
    SetAutoSize(false);
    SetBorderStyle(bsNoBorder);
    // The old procedure is saved before it is replaced; the other way round, the hook would end up
    // calling itself.
    m_savedWindowProc = WindowProc;
    WindowProc = [this](TMessage& message) { WindowProcHook(message); };
}

// The members of XEdit are gone by the time the TEdit destructor runs, so a message arriving then
// must not enter the lambda that captured this object.
XEdit::~XEdit()
{
    // The hook must not outlive the binding to the component.
    WindowProc = DefaultWindowProc();
    m_edit = nullptr;
}

void XEdit::WindowProcHook(TMessage& message)
{
    if (m_edit) {
        bool swallowed = false;
        switch (message.Msg) {
        case WM_KEYDOWN:
            swallowed = m_edit->KeyDown(static_cast<int>(message.WParam));
            // GetKeyState is negative while a key is down, so this branch takes Enter only without
            // Ctrl and Alt.
            if (!swallowed && message.WParam == VK_RETURN && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
                // A value entered with Enter: the edit is done (its form decides where the
                // keyboard goes).
                const std::shared_ptr<const bool> alive = AliveToken();
                // Handlers run by the saved procedure may destroy this edit. The local copy of the
                // token outlives it, and no member is touched afterwards unless the token still
                // says alive.
                if (m_savedWindowProc)
                    m_savedWindowProc(message);
                if (*alive)
                    ControlDone(this);
                return;
            }
            break;
        case WM_KEYUP:
            swallowed = m_edit->KeyUp(static_cast<int>(message.WParam));
            break;
        case WM_CHAR:
            // The character comes as a message separate from the key-down, so swallowing it in
            // KeyDown alone does not keep it out of the text.
            swallowed = m_edit->KeyPress(static_cast<char>(message.WParam & 0xFF));
            break;
        default:
            break;
        }
        if (swallowed) {
            message.Result = 0;
            return;
        }
    }
    if (m_savedWindowProc)
        m_savedWindowProc(message);
}

// ---- GcEdit ----------------------------------------------------------------------------------

GcEdit::GcEdit(GcContainer* owner) : GcComponent(owner)
{
    m_hostEdit = new XEdit(this);
    // The shared flag stays readable after the edit is destroyed, which the raw pointer alone
    // could not tell.
    m_hostEditAlive = m_hostEdit->AliveToken();
    m_hostEdit->OnChange = [this](TObject*) {
        if (GetHostEdit())
            TextChanged();
    };
    m_hostEdit->SetParent(GetHost());
    SetSize(30, 23);
}

GcEdit::~GcEdit()
{
    XEdit* edit = GetHostEdit();
    // When the VCL parent has already destroyed the edit there is nothing left to delete, and a
    // second delete would be fatal.
    if (!edit)
        return;
    if (GetParent())
        GetParent()->RemoveWinControl(edit);
    // Both ways back into the component are cut before the delete, so messages sent while the edit
    // goes down cannot call a half-destroyed object.
    edit->OnChange = nullptr;
    edit->DetachEdit();
    m_hostEdit = nullptr;
    delete edit;
}

XEdit* GcEdit::GetHostEdit() const
{
    return m_hostEditAlive && *m_hostEditAlive ? m_hostEdit : nullptr;
}

GString GcEdit::GetEditText() const
{
    XEdit* edit = GetHostEdit();
    return edit ? GString(edit->Text().c_str()) : GString();
}

void GcEdit::SetCaption(const GString& caption)
{
    XEdit* edit = GetHostEdit();
    if (!edit)
        return;
    edit->SetModified(true);
    edit->SetText(AnsiString(caption.c_str()));
}

// A missing skin piece is simply left out; the white inside is painted in any case. At width 30
// the right piece starts at x = 27 and the strips run from 3 to 27.
void GcEdit::Paint(GCanvas& canvas)
{
    const int w = GetWidth();
    const int h = GetHeight();
    if (const GBitmap* left = ControlsPieceGcEdit("NeSoloLeft"))
        canvas.DrawBitmap(GPoint(0, 0), *left);
    if (const GBitmap* right = ControlsPieceGcEdit("NeSoloRight"))
        canvas.DrawBitmap(GPoint(w - kFrame, 0), *right);
    if (const GBitmap* top = ControlsPieceGcEdit("NeSoloGrdTop"))
        DrawEdgeGradient(canvas, false, top->GetPixels(), top->GetWidth(), top->GetHeight(), kFrame, w - kFrame, 0);
    if (const GBitmap* bottom = ControlsPieceGcEdit("NeSoloGrdBottom"))
        DrawEdgeGradient(canvas, false, bottom->GetPixels(), bottom->GetWidth(), bottom->GetHeight(), kFrame,
                         w - kFrame, h - kFrame);
    canvas.FillRect(GRect(kFrame, kFrame, w - kFrame, h - kFrame), GColor(255, 255, 255, 255));
}

void GcEdit::Resized()
{
    // Width 30 gives the edit 20; width 8 gives 0 instead of -2.
    if (XEdit* edit = GetHostEdit())
        edit->SetBounds(kEditInset, kEditInset, std::max(GetWidth() - 2 * kEditInset, 0), kEditHeight);
}

void GcEdit::TextChanged() {}

// An override that answers true for Enter also keeps ControlDone from being called, since the hook
// tests the answer first.
bool GcEdit::KeyDown(int key)
{
    (void)key;
    return false;
}

bool GcEdit::KeyPress(char key)
{
    (void)key;
    return false;
}

bool GcEdit::KeyUp(int key)
{
    (void)key;
    return false;
}
