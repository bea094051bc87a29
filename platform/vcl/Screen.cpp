/*
 * Holds the global screen object and its font face list, read from the system once and kept for
 * later calls.
 */
#include "platform/vcl/Forms.h"

#include "platform/win32/WinFontList.h"

TScreen* Screen = new TScreen(nullptr);

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

TScreen::~TScreen() = default;

TStrings* TScreen::Fonts()
{
    if (m_fonts)
        return m_fonts.get();
    m_fonts = std::make_unique<TStringList>();
    for (const std::string& face : lwplatform::FaceNames())
        m_fonts->Add(face);
    return m_fonts.get();
}
