/*
 * Wraps a VCL status bar with a progress bar inside it. CreateControls makes both once there is a
 * host; until then layout, text and progress calls return without effect. Later access goes
 * through getters that check each control's alive token, so a control destroyed elsewhere reads as
 * null.
 */
#include "kit/GcStatusBar.h"

#include "kit/KitShellServices.h"
#include "kit/XCustomControl.h"
#include "platform/vcl/ComCtrls.h"

#include <algorithm>
#include <climits>

namespace {
constexpr int kPreferredHeight = 19;
constexpr int kProgressLeft = 2;
constexpr int kProgressTop = 1;

bool Alive(const std::shared_ptr<const bool>& token)
{
    return token && *token;
}
} // namespace

GcStatusBar::GcStatusBar(GcContainer* owner) : GcContainer(owner, nullptr)
{
    SetPreferredSize(GSize(0, kPreferredHeight));
}

GcStatusBar::~GcStatusBar()
{
    TStatusBar* statusBar = GetStatusBar();
    TProgressBar* progressBar = GetProgressBar();
    if (statusBar)
        RemoveWinControl(statusBar);
    m_progressBar = nullptr;
    m_statusBar = nullptr;
    // The child goes before its parent: a VCL parent destroys the controls it holds, which would
    // leave this pointer dangling. Deleting null, for a control already gone, does nothing.
    delete progressBar;
    delete statusBar;
}

TStatusBar* GcStatusBar::GetStatusBar() const
{
    return Alive(m_statusBarAlive) ? m_statusBar : nullptr;
}

TProgressBar* GcStatusBar::GetProgressBar() const
{
    return Alive(m_progressBarAlive) ? m_progressBar : nullptr;
}

void GcStatusBar::CreateControls()
{
    // The raw pointer is tested, so a status bar destroyed elsewhere is not made again.
    if (m_statusBar || !GetHost())
        return;
    m_statusBar = new TStatusBar(nullptr);
    m_statusBarAlive = m_statusBar->AliveToken();
    m_statusBar->SetAlign(alNone);
    m_statusBar->SetColor(static_cast<TColor>(GetPanelColor().ToColorRef()));
    m_statusBar->SetSimplePanel(true);
    AddWinControl(m_statusBar);

    m_progressBar = new TProgressBar(nullptr);
    m_progressBarAlive = m_progressBar->AliveToken();
    m_progressBar->SetVisible(false);
    m_progressBar->SetDoubleBuffered(true);
    m_progressBar->SetSmooth(true);
    m_progressBar->SetBounds(kProgressLeft, kProgressTop, m_progressBar->Width(), m_progressBar->Height());
    m_progressBar->SetParent(m_statusBar);
    // Reading Handle can create the window, so it is asked for only when the host already has one.
    // The style taken away is a thin sunken border.
    if (GetHost()->HandleAllocated() && m_progressBar->Handle()) {
        HWND window = m_progressBar->Handle();
        const LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
        SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_STATICEDGE));
    }
    DoLayout();
}

void GcStatusBar::DoLayout()
{
    TStatusBar* statusBar = GetStatusBar();
    if (!statusBar)
        return;
    statusBar->SetBounds(0, 0, GetWidth(), GetHeight());
    // The position stays as created. A client area of 400 by 19 gives a bar of 392 by 17; the
    // lower bound of 0 covers tiny sizes.
    if (TProgressBar* progressBar = GetProgressBar())
        progressBar->SetBounds(progressBar->Left(), progressBar->Top(), std::max(statusBar->ClientWidth() - 8, 0),
                               std::max(statusBar->ClientHeight() - 2, 0));
}

void GcStatusBar::SetCaption(const GString& text)
{
    TStatusBar* statusBar = GetStatusBar();
    if (!statusBar)
        return;
    statusBar->SetSimpleText(AnsiString(text.c_str()));
    statusBar->Update();
}

void GcStatusBar::ClearText()
{
    SetCaption(GString());
}

void GcStatusBar::SetProgress(int done, int total)
{
    TProgressBar* progressBar = GetProgressBar();
    if (!progressBar)
        return;
    // The product is taken in 64 bits, since a count of 30,000,000 times 100 would overflow int. A
    // total of 0 counts as 0 percent.
    const long long wide = total == 0 ? 0 : (static_cast<long long>(done) * 100) / total;
    const int percent = static_cast<int>(std::clamp(wide, 0LL + INT_MIN, 0LL + INT_MAX));
    if (percent == progressBar->Position())
        return;
    progressBar->SetPosition(percent);
    // The bar is hidden at 0 and at 100, so it shows only while work is under way.
    if (percent < 1 || percent > 99) {
        progressBar->Hide();
        return;
    }
    if (progressBar->Visible())
        return;
    progressBar->Show();
    // Cleared just when the bar appears, as the bar covers nearly the whole text area.
    ClearText();
}
