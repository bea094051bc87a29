/*
 * Builds a borderless, centred splash window sized to its bitmap, and lets another owner take its
 * hidden panel.
 */
#include "app/NervDialog.h"

#include "libs/GCL/GResource.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"

TNervDialog::TNervDialog() : TForm(nullptr), m_panel(new TPanel(this)), m_image(new TImage(this))
{
    SetBorderStyle(bsNone);
    SetBorderIcons(0);
    SetBorderWidth(1);
    SetColor(clWhite);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);

    m_panel->SetVisible(false);
    m_panel->SetParent(this);

    m_image->SetParent(this);
    // The bitmap must be loaded before the client size is set from it.
    TBitmap* bitmap = m_image->Picture()->Bitmap();
    bitmap->LoadFromResourceName(GetResourceModule(), "BMP_SPLASH");
    SetClientWidth(bitmap->Width());
    SetClientHeight(bitmap->Height());
    m_image->SetBounds(0, 0, bitmap->Width(), bitmap->Height());
}

TPanel* TNervDialog::TakeParkingPanel()
{
    TPanel* panel = m_panel;
    // Ends the form's ownership, so the panel outlives the form; clearing the parent then detaches
    // it from the window.
    RemoveComponent(panel);
    panel->SetParent(nullptr);
    return panel;
}
