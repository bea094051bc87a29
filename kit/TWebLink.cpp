#include "kit/TWebLink.h"

#include "kit/XCustomControl.h"
#include "platform/win32/WinProcess.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

TWebLink::TWebLink(TComponent* owner) : TLabel(owner)
{
    TFont* font = Font();
    font->SetCharset(1);  // DEFAULT_CHARSET
    font->SetStyle(0);
    font->SetColor(0xFF0000);  // RGB(0, 0, 255)
    font->SetHeight(-11);
    font->SetName("MS Sans Serif");
    SetParentFont(false);
    SetCursor(crHandPoint);
    OnClick = [this](TObject* sender) { Click(sender); };
}

TWebLink::~TWebLink() = default;

bool TWebLink::IsOpenableAddress(const char* text)
{
    if (!text)
        return false;
    static const char* const kSchemes[] = {"http://", "https://", "mailto:"};
    std::size_t schemeLength = 0;
    for (const char* scheme : kSchemes) {
        const std::size_t length = std::strlen(scheme);
        if (strncasecmp(text, scheme, length) == 0) {
            schemeLength = length;
            break;
        }
    }
    if (schemeLength == 0 || text[schemeLength] == '\0')
        return false;
    // An address never holds blanks or control characters; a text that does is not one.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p <= 0x20 || *p == 0x7F)
            return false;
    }
    return true;
}

void TWebLink::Click(TObject*)
{
    OpenAddress();
}

bool TWebLink::OpenAddress()
{
    const AnsiString address = Caption();
    if (!IsOpenableAddress(address.c_str()))
        return false;
    // Failures are not reported: the user simply sees nothing open.
    const HINSTANCE result = ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

GcWebLink::GcWebLink(GcContainer* owner) : GcLabel(owner), m_link(new TWebLink(nullptr))
{
    // The link covers the whole component (Resized), so it also paints the component's colour
    // where the text does not reach.
    m_link->SetAutoSize(false);
    m_link->SetParent(GetHost());
}

GcWebLink::~GcWebLink()
{
    // A host destroyed by its own VCL parent has taken the link with it.
    if (GetHost())
        delete m_link;
    m_link = nullptr;
}

TWebLink* GcWebLink::GetLink() const
{
    // The link lives in the host: once the host's VCL parent destroyed it, both are gone.
    return GetHost() ? m_link : nullptr;
}

void GcWebLink::SetCaption(const GString& caption)
{
    if (TWebLink* link = GetLink())
        link->SetCaption(caption.c_str());
}

void GcWebLink::Resized()
{
    TWebLink* link = GetLink();
    if (!link)
        return;
    link->SetColor(static_cast<TColor>(GetEffectiveColor().ToColorRef()));
    link->SetBounds(0, 0, GetWidth(), GetHeight());
}
