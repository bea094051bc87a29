/*
 * Holds the flag and style names as constant tables of text and value, and hands them out through
 * small accessor functions. One table is generated from the shared vocabulary include, the others
 * are written out per window class. The accessors return views of these static arrays, so nothing
 * is copied and the results stay valid for the whole run. Where a style has a type field, the
 * accessor adds the number of leading type entries and the mask, which must be kept in step with
 * the table.
 */
#include "kvgui/Skin/KVFlagVocabulary.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

namespace {

// The # operator takes the name as written, while the cast sees its value. WS_POPUP, 0x80000000,
// becomes a negative int32_t with the same bits.
#define KV_NAME(name) {#name, static_cast<std::int32_t>(name)}

// The header includes the same list to define constants; here the macros turn it into table
// entries. The value parameter goes unused because the name already stands for the constant.
// Windows names, which the header skips, do get an entry.
const KVFlagName kOutsideStyleLists[] = {
// Each name is turned into text here, before a Windows name could be replaced by its definition.
#define KV_FLAG_BITS(name, value) {#name, static_cast<std::int32_t>(name)},
#define KV_FLAG_NUMBER(name, value) {#name, static_cast<std::int32_t>(name)},
#define KV_WINDOWS_NAME(name) {#name, static_cast<std::int32_t>(name)},
#include "kvgui/Skin/KVFlagVocabulary.inc"
#undef KV_FLAG_BITS
#undef KV_FLAG_NUMBER
#undef KV_WINDOWS_NAME
    // Any flag key may say "0".
    {"0", 0},
};

const KVFlagName kWindowStyles[] = {
    KV_NAME(WS_POPUP),        KV_NAME(WS_CHILD),      KV_NAME(WS_MINIMIZE),   KV_NAME(WS_VISIBLE),
    KV_NAME(WS_DISABLED),     KV_NAME(WS_CLIPSIBLINGS), KV_NAME(WS_CLIPCHILDREN), KV_NAME(WS_MAXIMIZE),
    KV_NAME(WS_BORDER),       KV_NAME(WS_DLGFRAME),   KV_NAME(WS_VSCROLL),    KV_NAME(WS_HSCROLL),
    KV_NAME(WS_SYSMENU),      KV_NAME(WS_THICKFRAME), KV_NAME(WS_GROUP),      KV_NAME(WS_TABSTOP),
};

// The ten types must stay in front, as KVButtonStyleNames counts them. BS_PUSHBUTTON is 0 and has
// no entry. Among the bits, BS_CENTER is BS_LEFT and BS_RIGHT together, and BS_VCENTER is BS_TOP
// and BS_BOTTOM.
const KVFlagName kButtonStyles[] = {
    // Types.
    KV_NAME(BS_DEFPUSHBUTTON), KV_NAME(BS_CHECKBOX), KV_NAME(BS_AUTOCHECKBOX), KV_NAME(BS_RADIOBUTTON),
    KV_NAME(BS_3STATE), KV_NAME(BS_AUTO3STATE), KV_NAME(BS_GROUPBOX), KV_NAME(BS_USERBUTTON),
    KV_NAME(BS_AUTORADIOBUTTON), KV_NAME(BS_OWNERDRAW),
    // Bits.
    KV_NAME(BS_LEFTTEXT), KV_NAME(BS_ICON), KV_NAME(BS_BITMAP), KV_NAME(BS_LEFT), KV_NAME(BS_RIGHT),
    KV_NAME(BS_CENTER), KV_NAME(BS_TOP), KV_NAME(BS_BOTTOM), KV_NAME(BS_VCENTER), KV_NAME(BS_PUSHLIKE),
    KV_NAME(BS_MULTILINE), KV_NAME(BS_NOTIFY), KV_NAME(BS_FLAT),
};

// Nineteen type entries come first, the last being the mask SS_TYPEMASK itself. The ellipsis
// styles share a two-bit field: SS_WORDELLIPSIS has both bits set and equals SS_ELLIPSISMASK.
const KVFlagName kStaticStyles[] = {
    // Types.
    KV_NAME(SS_CENTER), KV_NAME(SS_RIGHT), KV_NAME(SS_ICON), KV_NAME(SS_BLACKRECT), KV_NAME(SS_GRAYRECT),
    KV_NAME(SS_WHITERECT), KV_NAME(SS_BLACKFRAME), KV_NAME(SS_GRAYFRAME), KV_NAME(SS_WHITEFRAME),
    KV_NAME(SS_USERITEM), KV_NAME(SS_SIMPLE), KV_NAME(SS_LEFTNOWORDWRAP), KV_NAME(SS_OWNERDRAW),
    KV_NAME(SS_BITMAP), KV_NAME(SS_ENHMETAFILE), KV_NAME(SS_ETCHEDHORZ), KV_NAME(SS_ETCHEDVERT),
    KV_NAME(SS_ETCHEDFRAME), KV_NAME(SS_TYPEMASK),
    // Bits.
    KV_NAME(SS_NOPREFIX), KV_NAME(SS_NOTIFY), KV_NAME(SS_CENTERIMAGE), KV_NAME(SS_RIGHTJUST),
    KV_NAME(SS_REALSIZEIMAGE), KV_NAME(SS_SUNKEN), KV_NAME(SS_ENDELLIPSIS), KV_NAME(SS_PATHELLIPSIS),
    KV_NAME(SS_WORDELLIPSIS), KV_NAME(SS_ELLIPSISMASK),
};

const KVFlagName kEditStyles[] = {
    KV_NAME(ES_CENTER), KV_NAME(ES_RIGHT), KV_NAME(ES_MULTILINE), KV_NAME(ES_UPPERCASE),
    KV_NAME(ES_LOWERCASE), KV_NAME(ES_PASSWORD), KV_NAME(ES_AUTOVSCROLL), KV_NAME(ES_AUTOHSCROLL),
    KV_NAME(ES_NOHIDESEL), KV_NAME(ES_OEMCONVERT), KV_NAME(ES_READONLY), KV_NAME(ES_WANTRETURN),
    KV_NAME(ES_NUMBER),
};

const KVFlagName kComboBoxStyles[] = {
    // Types.
    KV_NAME(CBS_SIMPLE), KV_NAME(CBS_DROPDOWN), KV_NAME(CBS_DROPDOWNLIST),
    // Bits.
    KV_NAME(CBS_OWNERDRAWFIXED), KV_NAME(CBS_OWNERDRAWVARIABLE), KV_NAME(CBS_AUTOHSCROLL),
    KV_NAME(CBS_OEMCONVERT), KV_NAME(CBS_SORT), KV_NAME(CBS_HASSTRINGS), KV_NAME(CBS_NOINTEGRALHEIGHT),
    KV_NAME(CBS_DISABLENOSCROLL), KV_NAME(CBS_UPPERCASE), KV_NAME(CBS_LOWERCASE),
};

const KVFlagName kListBoxStyles[] = {
    KV_NAME(LBS_NOTIFY), KV_NAME(LBS_SORT), KV_NAME(LBS_NOREDRAW), KV_NAME(LBS_MULTIPLESEL),
    KV_NAME(LBS_OWNERDRAWFIXED), KV_NAME(LBS_OWNERDRAWVARIABLE), KV_NAME(LBS_HASSTRINGS),
    KV_NAME(LBS_USETABSTOPS), KV_NAME(LBS_NOINTEGRALHEIGHT), KV_NAME(LBS_MULTICOLUMN),
    KV_NAME(LBS_WANTKEYBOARDINPUT), KV_NAME(LBS_EXTENDEDSEL), KV_NAME(LBS_DISABLENOSCROLL),
    KV_NAME(LBS_NODATA),
};

// Values repeat here: SBS_TOPALIGN, SBS_LEFTALIGN and SBS_SIZEBOXTOPLEFTALIGN are all 2, and
// SBS_HORZ is 0. A name gives one value, but a value does not give one name.
const KVFlagName kScrollBarStyles[] = {
    KV_NAME(SBS_HORZ), KV_NAME(SBS_VERT), KV_NAME(SBS_TOPALIGN), KV_NAME(SBS_LEFTALIGN),
    KV_NAME(SBS_BOTTOMALIGN), KV_NAME(SBS_RIGHTALIGN), KV_NAME(SBS_SIZEBOXTOPLEFTALIGN),
    KV_NAME(SBS_SIZEBOXBOTTOMRIGHTALIGN), KV_NAME(SBS_SIZEBOX),
};

// Two entries are combinations: WS_EX_OVERLAPPEDWINDOW contains the window and client edges,
// WS_EX_PALETTEWINDOW the window edge, tool window and topmost bits.
const KVFlagName kExStyles[] = {
    KV_NAME(WS_EX_ACCEPTFILES), KV_NAME(WS_EX_CLIENTEDGE), KV_NAME(WS_EX_CONTEXTHELP),
    KV_NAME(WS_EX_CONTROLPARENT), KV_NAME(WS_EX_DLGMODALFRAME), KV_NAME(WS_EX_LEFTSCROLLBAR),
    KV_NAME(WS_EX_MDICHILD), KV_NAME(WS_EX_NOPARENTNOTIFY), KV_NAME(WS_EX_OVERLAPPEDWINDOW),
    KV_NAME(WS_EX_PALETTEWINDOW), KV_NAME(WS_EX_RIGHT), KV_NAME(WS_EX_RTLREADING),
    KV_NAME(WS_EX_STATICEDGE), KV_NAME(WS_EX_TOOLWINDOW), KV_NAME(WS_EX_TOPMOST),
    KV_NAME(WS_EX_TRANSPARENT), KV_NAME(WS_EX_WINDOWEDGE),
};

#undef KV_NAME

} // namespace

std::span<const KVFlagName> KVFlagNamesOutsideStyleLists()
{
    return kOutsideStyleLists;
}

const KVStyleNames& KVWindowStyleNames()
{
    // Zero type entries and a zero mask mean that the whole list consists of bit entries.
    static const KVStyleNames names{kWindowStyles, 0, 0};
    return names;
}

const KVStyleNames& KVButtonStyleNames()
{
    // Adding or removing a type means changing the 10 as well, or a type would be taken for a bit
    // or the reverse.
    static const KVStyleNames names{kButtonStyles, 10, 0xF};
    return names;
}

const KVStyleNames& KVStaticStyleNames()
{
    static const KVStyleNames names{kStaticStyles, 19, 0x1F};
    return names;
}

const KVStyleNames& KVEditStyleNames()
{
    static const KVStyleNames names{kEditStyles, 0, 0};
    return names;
}

const KVStyleNames& KVComboBoxStyleNames()
{
    // CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3, so the field must be compared as a
    // whole: testing single bits would find all three in a drop-down list.
    static const KVStyleNames names{kComboBoxStyles, 3, 0x3};
    return names;
}

const KVStyleNames& KVListBoxStyleNames()
{
    static const KVStyleNames names{kListBoxStyles, 0, 0};
    return names;
}

const KVStyleNames& KVScrollBarStyleNames()
{
    static const KVStyleNames names{kScrollBarStyles, 0, 0};
    return names;
}

std::span<const KVFlagName> KVExStyleNames()
{
    return kExStyles;
}
