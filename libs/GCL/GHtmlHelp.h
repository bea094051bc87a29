// The program's help: topics of its help file shown through the HTML help control, loaded at run
// time through the control's class registration. Without the control every operation does nothing
// and ShowTopic answers false.
#pragma once

#include "libs/GCL/GString.h"
#include "platform/com/HtmlHelp.h"

class GHtmlHelp {
public:
    // Loads the control and initialises it.
    GHtmlHelp();
    // Closes every help window, uninitialises and unloads the control.
    ~GHtmlHelp();
    GHtmlHelp(const GHtmlHelp&) = delete;
    GHtmlHelp& operator=(const GHtmlHelp&) = delete;

    // The path of the help file (.chm).
    void SetHelpFile(const GString& path);
    // Shows the help file (empty topic) or "file::/topic", owned by the owner (the desktop window
    // when null). True when the control returned a help window.
    bool ShowTopic(HWND owner, const GString& topic);

    // The path the control was loaded from (empty when not loaded), as resolved from the registry.
    const GString& GetControlPath() const { return m_controlPath; }
    bool IsLoaded() const { return m_module != nullptr; }

private:
    void LoadControl();

    HMODULE m_module = nullptr;
    HtmlHelpAProc m_entry = nullptr;
    DWORD_PTR m_cookie = 0;
    HWND m_helpWindow = nullptr;
    GString m_helpFile;
    GString m_controlPath;
};
