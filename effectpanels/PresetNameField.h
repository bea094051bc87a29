// The name of a new preset: the name dialog's keys, and cutting a typed name to the room its field
// or file name has. Names are UTF-8: a cut never splits a character, so the stored name is always
// whole text.
#pragma once

#include "kit/TEditDlg.h"
#include "libs/GCL/GString.h"
#include "platform/win32/WinUser.h"

// Escape anywhere in a preset's name dialog cancels it, Enter accepts the name.
inline void TakePresetDialogKeys(TEditDlg& dialog)
{
    dialog.OnShortCut = [&dialog](TWMKey& key, bool& handled) {
        if (key.CharCode == VK_ESCAPE || key.CharCode == VK_RETURN) {
            handled = true;
            dialog.SetModalResult(key.CharCode == VK_RETURN ? 1 : 2);
        }
    };
}

// At most maxBytes bytes of the name, ending on a character boundary.
inline GString CutPresetNameBytes(const GString& name, int maxBytes)
{
    if (name.GetLength() <= maxBytes)
        return name;
    int end = maxBytes < 0 ? 0 : maxBytes;
    // A byte 10xxxxxx continues the character before it: the cut moves back to that one's start.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0u) == 0x80u)
        --end;
    return name.Left(end);
}

// At most maxChars characters of the name.
inline GString CutPresetNameChars(const GString& name, int maxChars)
{
    int chars = 0;
    for (int at = 0; at < name.GetLength(); ++at) {
        if ((static_cast<unsigned char>(name[at]) & 0xC0u) == 0x80u)
            continue;
        if (chars == maxChars)
            return name.Left(at);
        ++chars;
    }
    return name;
}
