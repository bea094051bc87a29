/*
 * Builds a tool window around a read-only memo and appends numbered lines to it. Both Print
 * overloads end in the one taking a C string, which advances the counter.
 */
#include "libs/GCL/TConsole.h"

#include "libs/GCL/GString.h"

#include <cstdio>
#include <string>

TConsole::TConsole(TComponent* owner) : TForm(owner)
{
    SetName("Console");
    SetCaption("Console");
    SetBorderStyle(bsToolWindow);
    SetFormStyle(fsStayOnTop);
    SetScaled(false);
    SetBounds(5, 801, Width(), Height());
    SetClientWidth(601);
    SetClientHeight(153);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);

    m_out = new TMemo(this);
    m_out->SetName("Out");
    m_out->SetParent(this);
    m_out->SetAlign(alClient);
    m_out->SetReadOnly(true);
    // Comes after the form's font is set up, so the memo receives the finished settings.
    m_out->SetFont(*Font());
}

TConsole::~TConsole() = default;

void TConsole::Print(const char* text)
{
    char prefix[24];
    // Four digits is a minimum: 26 gives "[001a] ", and eight digits still fit the buffer.
    std::snprintf(prefix, sizeof prefix, "[%04x] ", static_cast<unsigned>(m_counter));
    std::string line(prefix);
    if (text)
        line += text;
    m_out->Lines()->Add(AnsiString(std::move(line)));
    // The counter only grows; past the largest value it wraps instead of overflowing.
    m_counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_counter) + 1u);
}

void TConsole::Print(const GString& text)
{
    Print(text.c_str());
}
