/*
 * Stacks a header above a content component and shows or hides the content with a collapsed flag.
 * The header reads that flag and the mouse state to choose its snippet, and turns a completed
 * click into Expand or Collapse, which invalidate it again.
 */
#include "kit/GcSnapPanel.h"

#include "kit/FlowLayout.h"
#include "kit/GBitmap.h"
#include "kit/GCanvas.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "platform/vcl/Graphics.h"

GcSnapPanelHeader::GcSnapPanelHeader(GcContainer* owner, GcSnapPanel* panel) : GcComponent(owner), m_panel(panel)
{
    SetDoubleBuffered(true);
    SetFixedSize(GSize(kWidth, kHeight));
    SetSize(kWidth, kHeight);
}

const char* GcSnapPanelHeader::SnippetName() const
{
    if (!m_panel->IsCollapsed())
        return "SnapOpen";
    if (!IsMouseInside())
        return "SnapClosed";
    return IsMouseCaptured() ? "SnapOpen" : "SnapMouseOver";
}

void GcSnapPanelHeader::PaintBackground(TCanvas* canvas)
{
    if (!canvas)
        return;
    TBrush* brush = canvas->Brush();
    brush->SetStyle(bsSolid);
    brush->SetColor(static_cast<TColor>(RGB(237, 242, 249)));
    canvas->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    SkinSrv* service = GetSkinSrv();
    GSkin* skin = service ? service->GetTutorSkin() : nullptr;
    // Without a skin service, tutor skin or snippet, the header shows just its field and caption.
    if (GBitmap* snippet = skin ? skin->GetSnippet(SnippetName()) : nullptr)
        canvas->Draw(2, 2, snippet);
    brush->SetStyle(bsClear);
    TFont* font = canvas->Font();
    font->SetName("Arial");
    font->SetStyle(fsBold);
    font->SetSize(9);
    font->SetColor(static_cast<TColor>(RGB(64, 64, 64)));
    canvas->TextOut(30, 6, m_panel->GetCaption().c_str());
}

void GcSnapPanelHeader::MouseDown(TShiftState, const GPoint&)
{
    // With the mouse captured the release arrives here even if the pointer has left the header;
    // the repaint shows the pressed look.
    CaptureMouse();
    Invalidate();
}

void GcSnapPanelHeader::MouseUp(TShiftState, const GPoint&)
{
    // Released before the inside test, so the capture also ends when the button comes up outside,
    // which cancels the click.
    ReleaseMouse();
    if (!IsMouseInside())
        return;
    if (m_panel->IsCollapsed())
        m_panel->Expand();
    else
        m_panel->Collapse();
}

void GcSnapPanelHeader::MouseEnter()
{
    GcComponent::MouseEnter();
    Invalidate();
}

void GcSnapPanelHeader::MouseLeave()
{
    GcComponent::MouseLeave();
    Invalidate();
}

GcSnapPanel::GcSnapPanel(GcContainer* owner, GcComponent* content)
    : GcContainer(owner, new FlowLayout(FlowLayout::Vertical, 0, 0, 0, 0)), m_content(content)
{
    // Made without an owner and added by hand; the destructor removes and deletes it.
    m_header = new GcSnapPanelHeader(nullptr, this);
    AddChild(m_header);
    if (content) {
        AddChild(content);
        SetCaption(content->GetCaption());
    }
    // The flag starts false, so this call passes the early return and really hides the content.
    Collapse();
}

GcSnapPanel::~GcSnapPanel()
{
    // Removed before it is deleted, so the container does not keep a dangling child.
    RemoveChild(m_header);
    delete m_header;
}

void GcSnapPanel::Expand()
{
    if (!m_collapsed)
        return;
    m_collapsed = false;
    if (m_content)
        m_content->SetVisible(true);
    if (m_header)
        m_header->Invalidate();
}

void GcSnapPanel::Collapse()
{
    if (m_collapsed)
        return;
    m_collapsed = true;
    if (m_content)
        m_content->SetVisible(false);
    if (m_header)
        m_header->Invalidate();
}
