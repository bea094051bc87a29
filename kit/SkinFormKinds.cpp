/*
 * Builds the frame variants of SkinForm: the constructors fill the inherited frame flags and,
 * except for the main window's, apply a skin fetched from the skin service. One shared pointer
 * holds the main window. Dialogs read it each time they centre themselves, at construction and
 * after a client size change, so a main window registered later does not move a dialog already
 * placed.
 */
#include "kit/SkinFormKinds.h"

#include "kit/GcButton.h"
#include "kit/SkinSrv.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

SkinForm*& MainWindow()
{
    // Returned by reference so that the setter and the getter share this one slot. The form is not
    // owned: clear the slot before the form is destroyed, because CentreOnMainForm dereferences
    // whatever is here.
    static SkinForm* form = nullptr;
    return form;
}

GFormSkin* PictureSkin()
{
    // Looked up on every call rather than kept; without a service the callers pass a null skin to
    // ApplySkin.
    SkinSrv* service = GetSkinSrv();
    return service ? service->GetPictureFormSkin() : nullptr;
}

} // namespace

void SetMainSkinForm(SkinForm* form)
{
    MainWindow() = form;
}

SkinForm* GetMainSkinForm()
{
    return MainWindow();
}

MainSkinForm::MainSkinForm(TComponent* owner) : SkinForm(owner)
{
    m_kind = KindMain;
    m_borderShown = true;
    m_titleBarShown = true;
    m_menuBarShown = true;
    m_resizable = true;
    m_eraseBackground = false;
    m_iconButtonShown = false;
    m_minimizeButtonShown = true;
    m_maximizeButtonShown = true;
    m_closeButtonShown = true;
    m_doubleClickMaximizes = true;
}

ResizeSkinForm::ResizeSkinForm(TComponent* owner) : SkinForm(owner)
{
    m_borderShown = true;
    m_titleBarShown = true;
    m_menuBarShown = false;
    m_resizable = true;
    m_eraseBackground = false;
    m_iconButtonShown = false;
    m_minimizeButtonShown = false;
    m_maximizeButtonShown = true;
    m_closeButtonShown = true;
    m_doubleClickMaximizes = true;
    m_scrollByCopying = false;
    ApplySkin(PictureSkin());
    // A tool window opens centred on the window it belongs to (its owner, else the main window),
    // with the size it has when it first shows; a window that places itself says so.
    SetPosition(poOwnerFormCenter);
}

PictureFrameSkinForm::PictureFrameSkinForm(TComponent* owner, SkinFramePanel* panel) : ResizeSkinForm(owner)
{
    // The ResizeSkinForm constructor has already run here, so the skin was applied before the
    // panel and kind were set, and the SetPosition below replaces its poOwnerFormCenter.
    m_framePanel = panel;
    m_kind = KindPicture;
    // The frame panel places its picture windows.
    SetPosition(poDesigned);
}

DialogSkinForm::DialogSkinForm(TComponent* owner) : SkinForm(owner)
{
    m_borderShown = true;
    m_titleBarShown = true;
    m_menuBarShown = false;
    m_resizable = false;
    m_eraseBackground = true;
    m_iconButtonShown = false;
    m_minimizeButtonShown = false;
    m_maximizeButtonShown = false;
    m_closeButtonShown = true;
    m_doubleClickMaximizes = false;
    m_dialogKeys = true;
    SkinSrv* service = GetSkinSrv();
    ApplySkin(service ? service->GetDialogFormSkin() : nullptr);
    CentreOnMainForm();
}

void DialogSkinForm::SetClientAreaSize(int width, int height)
{
    // The form's size includes its frame, so the frame's share is added to the client size on both
    // axes.
    SetSize(GSize(width + GetFrameWidth(true), height + GetFrameHeight(true)));
    CentreOnMainForm();
}

void DialogSkinForm::SetDialogButtons(GcButton* defaultButton, GcButton* cancelButton)
{
    m_namedDialogButtons = true;
    for (GcButton* button : {defaultButton, cancelButton})
        if (button)
            button->SetTabStop(true);
    std::function<void()> onDefault;
    // The lambdas capture plain pointers, which is why the buttons must outlive these commands.
    if (defaultButton)
        onDefault = [defaultButton] { defaultButton->PerformClick(); };
    std::function<void()> onCancel = [this] { SetModalResult(2); };
    if (cancelButton)
        onCancel = [cancelButton] { cancelButton->PerformClick(); };
    // Two nulls leave both commands empty, so no captured button remains in use and the fallback
    // result 2 is dropped as well.
    if (!defaultButton && !cancelButton)
        onCancel = nullptr;
    SetDialogCommands(std::move(onDefault), std::move(onCancel));
}

void DialogSkinForm::CentreOnMainForm()
{
    // Centred on the main window, then pulled into the work area (which need not start at the
    // screen's corner). Without a main window the dialog centres on the work area.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // If this call fails, the whole primary screen set above serves as the area.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    const SkinForm* main = GetMainSkinForm();
    const GRect centre = main ? main->GetBoundsRect() : GRect(area.left, area.top, area.right, area.bottom);
    const int w = GetWidth();
    const int h = GetHeight();
    // For a main window spanning -200 to 400 and a dialog 400 wide, x is (600 - 400) / 2 - 200 =
    // -100; with a work area starting at 0, the clamp below moves it to 0.
    int x = (centre.right - centre.left - w) / 2 + centre.left;
    int y = (centre.bottom - centre.top - h) / 2 + centre.top;
    x = std::min(std::max(x, static_cast<int>(area.left)), static_cast<int>(area.right) - w);
    y = std::min(std::max(y, static_cast<int>(area.top)), static_cast<int>(area.bottom) - h);
    SetPosition(GPoint(x, y));
}

ScrollSkinForm::ScrollSkinForm(TComponent* owner) : SkinForm(owner)
{
    m_borderShown = true;
    m_titleBarShown = true;
    m_menuBarShown = false;
    m_resizable = false;
    m_eraseBackground = true;
    m_fullScreen = false;
    m_iconButtonShown = false;
    m_minimizeButtonShown = false;
    m_maximizeButtonShown = false;
    m_closeButtonShown = true;
    m_movable = false;
    m_doubleClickMaximizes = false;
    ApplySkin(PictureSkin());
}
