// Dialog templates in Windows' documented binary form (DLGTEMPLATE): the dialog's style, extended
// style, item count and rectangle in dialog units; its menu, class and title; with DS_SETFONT the
// point size and face of its font; then one DLGITEMTEMPLATE per control, each aligned to 4 bytes:
// style, extended style, rectangle, id, class, text and creation data. Numbers are little-endian,
// strings UTF-16 ending in a zero; a class or a text may instead be 0xFFFF and an ordinal.
// Classes are written as the atoms 0x0080 to 0x0085 for "Button", "Edit", "Static", "ListBox",
// "ScrollBar" and "ComboBox", as names otherwise.
//
// The builder writes this form from a short description; the reader takes it apart again,
// bounded by the bytes it is given, with the strings converted to UTF-8. The extended form
// (DLGTEMPLATEEX) is refused by the reader and never written.
//
// This file depends on nothing of the window system, so build-time generators use it too.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Dialog styles.
#define DS_ABSALIGN 0x0001u
#define DS_SYSMODAL 0x0002u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_LOCALEDIT 0x0020u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_NOIDLEMSG 0x0100u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

namespace lwplatform {

// One control of a dialog. A text given by number (textId) is written as an ordinal, which the
// dialog hands to the control as MAKEINTRESOURCE(textId) (a static's icon, for example).
struct DialogItemDescription {
    std::string className;
    std::string text;
    std::optional<WORD> textId;
    WORD id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    // Creation data handed to the control in CREATESTRUCTA::lpCreateParams (a pointer to the data's
    // size word, which counts itself, followed by these bytes). At most 65533 bytes.
    std::vector<BYTE> creationData;

    bool operator==(const DialogItemDescription&) const = default;
};

// A dialog. With DS_SETFONT in style the font (point size and face) is written.
struct DialogDescription {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    std::string menu;      // a menu resource name (no window menu bars exist: kept, not shown)
    std::string className; // empty: the dialog class "#32770"
    std::string title;
    WORD pointSize = 0;
    std::string face;
    std::vector<DialogItemDescription> items;

    bool operator==(const DialogDescription&) const = default;
};

// The template's bytes (at most 65535 items are written).
std::vector<BYTE> BuildDialogTemplate(const DialogDescription& dialog);

// Takes a template apart, reading nothing beyond `size` bytes: false for the extended form, a
// template that runs past its block, an item count beyond what the block can hold, or creation
// data whose size does not fit.
bool ReadDialogTemplate(const void* data, std::size_t size, DialogDescription& dialog);

// The class name of a standard class atom (0x0080 to 0x0085), or null.
const char* StandardClassOfAtom(WORD atom);

} // namespace lwplatform
