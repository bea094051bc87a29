// The flag name table: the vocabulary's names and values, flag texts, and styles written as text
// (with the class part chosen by the window's class name).
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVStringAndIntTable.h"

#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One const table serves the tests. It is built on the first call and lives until the program
// ends, so the returned reference stays valid. Being const, it offers the tests no ordinary way to
// change what a later one sees.
const CKVStringAndIntTable& Table()
{
    static const CKVStringAndIntTable table;
    return table;
}

// Gathers the seven lists whose entries carry a type count. The vector holds addresses of what the
// accessors return by reference, so it copies no entries and depends on those lists staying alive.
// The extended styles are absent here; WrittenStylesParseBack walks KVExStyleNames() by itself.
std::vector<const KVStyleNames*> StyleLists()
{
    return {&KVWindowStyleNames(),   &KVButtonStyleNames(),  &KVStaticStyleNames(),   &KVEditStyleNames(),
            &KVComboBoxStyleNames(), &KVListBoxStyleNames(), &KVScrollBarStyleNames()};
}

// Every name of the vocabulary with its value.
std::map<std::string, std::int32_t> Vocabulary()
{
    // The map is filled from the names outside the style lists first and then from the lists
    // themselves. emplace refuses a key that is already present, so a name listed twice is
    // reported and keeps its first value. EXPECT is needed because ASSERT cannot be used in a
    // function that returns a value.
    std::map<std::string, std::int32_t> names;
    for (const KVFlagName& name : KVFlagNamesOutsideStyleLists())
        EXPECT_TRUE(names.emplace(name.name, name.value).second) << "twice: " << name.name;
    for (const KVStyleNames* list : StyleLists())
        for (const KVFlagName& name : list->entries)
            EXPECT_TRUE(names.emplace(name.name, name.value).second) << "twice: " << name.name;
    return names;
}

// Parses a text that must be accepted. The names found are ORed onto start, so Parse("WS_CHILD",
// 0x5) gives WS_CHILD | 0x5. Null and empty texts make ParseFlagText return false, so tests of
// those call it directly instead.
DWORD Parse(const char* text, DWORD start = 0)
{
    DWORD result = start;
    EXPECT_TRUE(Table().ParseFlagText(text, &result)) << text;
    return result;
}

TEST(FlagVocabulary, EveryNameIsFoundWithItsValueAndNothingElse)
{
    const auto names = Vocabulary();
    // The documented size of the vocabulary: a name lost from its lists shows here only.
    EXPECT_EQ(names.size(), 781u);
    for (const auto& [name, value] : names) {
        SCOPED_TRACE(name);
        // Looks up by exact spelling. The value -1 also means "not found", so for a name whose own
        // value is -1, such as KVB_DIB_INVALID, this check cannot tell a hit from a miss.
        EXPECT_EQ(Table().FindValue(name.c_str()), value);
        std::string lower = name;
        // The cast to unsigned char comes first because std::tolower is undefined for negative
        // values, which a plain char may hold.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A name without lower-case counterparts, such as "0", equals its lowered form and would
        // be found, so it is left out of the case check.
        if (lower != name) {
            EXPECT_EQ(Table().FindValue(lower.c_str()), -1);
        }
        // A prefix or an extension of a name is no name (unless it is one itself).
        const std::string shorter = name.substr(0, name.size() - 1);
        // The guard is needed where both spellings exist: KVGUI_CENTERX without its last letter is
        // KVGUI_CENTER, a name of its own. For the one-character name "0" the shortened text is
        // empty, which must not be found either.
        if (!names.count(shorter)) {
            EXPECT_EQ(Table().FindValue(shorter.c_str()), -1);
        }
        // The same pair seen from the other side: KVGUI_CENTER with an X added is a real name, so
        // such a result must not be expected to be missing.
        if (!names.count(name + "X")) {
            EXPECT_EQ(Table().FindValue((name + "X").c_str()), -1);
        }
    }
    // Genuine Windows names such as WS_CAPTION and BS_PUSHBUTTON are not part of this vocabulary.
    // Numbers are not understood, and " 0" shows that FindValue does not trim blanks, although
    // ParseFlagText drops them. "\xff" tries a character outside ASCII.
    for (const char* missing : {"", "WS_CAPTION", "WS_OVERLAPPED", "WS_OVERLAPPEDWINDOW", "WS_MINIMIZEBOX",
                                "BS_PUSHBUTTON", "SS_LEFT", "ES_LEFT", "WS_EX_LAYERED", "16", "0x10", " 0",
                                "AAAA", "zzzz", "\xff"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(Table().FindValue(missing), -1);
    }
    // A null name is answered like an unknown one.
    EXPECT_EQ(Table().FindValue(nullptr), -1);
}

TEST(FlagVocabulary, StyleListsHoldTheirNamesInFormatterOrderTypesFirst)
{
    // The formatters compare the type entries with the style's type field and then test the bit
    // entries, in this order: a name in the wrong list or place writes a wrong style text.
    struct Case {
        const KVStyleNames* list;
        // The number of leading entries that are alternatives for the type field; the entries
        // after them are bits. With 10 for buttons, the types run from BS_DEFPUSHBUTTON to
        // BS_OWNERDRAW and the bits start at BS_LEFTTEXT. Zero means the list has bit entries
        // alone.
        int typeEntries;
        std::vector<std::string> names;
    };
    // A new style name has to be added here at its exact place, and typeEntries must grow with it
    // if the name is a type. SS_TYPEMASK is the 19th static entry and therefore counts as a type,
    // not as a bit.
    const Case cases[] = {
        {&KVWindowStyleNames(), 0,
         {"WS_POPUP", "WS_CHILD", "WS_MINIMIZE", "WS_VISIBLE", "WS_DISABLED", "WS_CLIPSIBLINGS", "WS_CLIPCHILDREN",
          "WS_MAXIMIZE", "WS_BORDER", "WS_DLGFRAME", "WS_VSCROLL", "WS_HSCROLL", "WS_SYSMENU", "WS_THICKFRAME",
          "WS_GROUP", "WS_TABSTOP"}},
        {&KVButtonStyleNames(), 10,
         {"BS_DEFPUSHBUTTON", "BS_CHECKBOX", "BS_AUTOCHECKBOX", "BS_RADIOBUTTON", "BS_3STATE", "BS_AUTO3STATE",
          "BS_GROUPBOX", "BS_USERBUTTON", "BS_AUTORADIOBUTTON", "BS_OWNERDRAW", "BS_LEFTTEXT", "BS_ICON",
          "BS_BITMAP", "BS_LEFT", "BS_RIGHT", "BS_CENTER", "BS_TOP", "BS_BOTTOM", "BS_VCENTER", "BS_PUSHLIKE",
          "BS_MULTILINE", "BS_NOTIFY", "BS_FLAT"}},
        {&KVStaticStyleNames(), 19,
         {"SS_CENTER", "SS_RIGHT", "SS_ICON", "SS_BLACKRECT", "SS_GRAYRECT", "SS_WHITERECT", "SS_BLACKFRAME",
          "SS_GRAYFRAME", "SS_WHITEFRAME", "SS_USERITEM", "SS_SIMPLE", "SS_LEFTNOWORDWRAP", "SS_OWNERDRAW",
          "SS_BITMAP", "SS_ENHMETAFILE", "SS_ETCHEDHORZ", "SS_ETCHEDVERT", "SS_ETCHEDFRAME", "SS_TYPEMASK",
          "SS_NOPREFIX", "SS_NOTIFY", "SS_CENTERIMAGE", "SS_RIGHTJUST", "SS_REALSIZEIMAGE", "SS_SUNKEN",
          "SS_ENDELLIPSIS", "SS_PATHELLIPSIS", "SS_WORDELLIPSIS", "SS_ELLIPSISMASK"}},
        {&KVEditStyleNames(), 0,
         {"ES_CENTER", "ES_RIGHT", "ES_MULTILINE", "ES_UPPERCASE", "ES_LOWERCASE", "ES_PASSWORD", "ES_AUTOVSCROLL",
          "ES_AUTOHSCROLL", "ES_NOHIDESEL", "ES_OEMCONVERT", "ES_READONLY", "ES_WANTRETURN", "ES_NUMBER"}},
        {&KVComboBoxStyleNames(), 3,
         {"CBS_SIMPLE", "CBS_DROPDOWN", "CBS_DROPDOWNLIST", "CBS_OWNERDRAWFIXED", "CBS_OWNERDRAWVARIABLE",
          "CBS_AUTOHSCROLL", "CBS_OEMCONVERT", "CBS_SORT", "CBS_HASSTRINGS", "CBS_NOINTEGRALHEIGHT",
          "CBS_DISABLENOSCROLL", "CBS_UPPERCASE", "CBS_LOWERCASE"}},
        {&KVListBoxStyleNames(), 0,
         {"LBS_NOTIFY", "LBS_SORT", "LBS_NOREDRAW", "LBS_MULTIPLESEL", "LBS_OWNERDRAWFIXED", "LBS_OWNERDRAWVARIABLE",
          "LBS_HASSTRINGS", "LBS_USETABSTOPS", "LBS_NOINTEGRALHEIGHT", "LBS_MULTICOLUMN", "LBS_WANTKEYBOARDINPUT",
          "LBS_EXTENDEDSEL", "LBS_DISABLENOSCROLL", "LBS_NODATA"}},
        {&KVScrollBarStyleNames(), 0,
         {"SBS_HORZ", "SBS_VERT", "SBS_TOPALIGN", "SBS_LEFTALIGN", "SBS_BOTTOMALIGN", "SBS_RIGHTALIGN",
          "SBS_SIZEBOXTOPLEFTALIGN", "SBS_SIZEBOXBOTTOMRIGHTALIGN", "SBS_SIZEBOX"}},
    };
    for (const Case& c : cases) {
        // The first name of the list identifies the failing case, since the struct has no title of
        // its own.
        SCOPED_TRACE(c.names.front());
        std::vector<std::string> names;
        for (const KVFlagName& name : c.list->entries)
            names.push_back(name.name);
        // Whole vectors are compared, so a missing, an additional or a swapped name fails alike.
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(c.list->typeEntries, c.typeEntries);
    }
}

TEST(FlagVocabulary, ValuesOfTheWindowsAndOwnNames)
{
    struct Case {
        const char* name;
        // Unsigned, because values such as 0x80000000 do not fit a positive 32-bit signed integer.
        std::uint32_t value;
    };
    // "0", WS_EX_LTRREADING and SBS_HORZ have the value zero and must still be found, which
    // differs from the -1 of an unknown name.
    const Case cases[] = {
        {"0", 0},
        {"WS_POPUP", 0x80000000},
        {"WS_TABSTOP", 0x10000},
        {"WS_EX_OVERLAPPEDWINDOW", 0x300},
        {"WS_EX_PALETTEWINDOW", 0x188},
        {"WS_EX_LTRREADING", 0},
        {"BS_AUTOCHECKBOX", 3},
        {"BS_OWNERDRAW", 0xB},
        {"BS_CENTER", 0x300},
        {"BS_FLAT", 0x8000},
        {"SS_TYPEMASK", 0x1F},
        {"SS_ETCHEDFRAME", 0x12},
        {"SS_ELLIPSISMASK", 0xC000},
        {"ES_NUMBER", 0x2000},
        {"CBS_LOWERCASE", 0x4000},
        {"LBS_NODATA", 0x2000},
        {"SBS_HORZ", 0},
        {"SBS_SIZEBOX", 8},
        {"DT_END_ELLIPSIS", 0x8000},
        {"TPM_RETURNCMD", 0x100},
        {"CLEARTYPE_NATURAL_QUALITY", 6},
        {"FF_DECORATIVE", 0x50},
        {"SRCCOPY", 0xCC0020},
        {"KVB_OPT_INIT", 0x400},
        {"KVB_OPT_STARTICONANIMATION", 0x40000000},
        {"KVB_HANDLE_SHORTCUTS", 0x80000000},
        {"KVB_HANDLE_KEYS", 0xC0000000},
        {"KVTV_DESIGN_PEXMARA", 0x80000000},
        {"KVSP_OPT_INIT", 0x10},
        {"KVS_OPT_MOVEWINDOW", 8},
        {"KVS_SET_HWND_TEXT", 0x2000000},
        {"KVBDLG_FLG_ALL_MENU_BUTTONS", 0x780},
        {"KVBDLG_FLG_NO_DLGFRAME", 0x8000},
        {"KVE_QELDEFAULT_FLAGS", 0x4C0},
        {"KVE_XFLG_USEKVSCROLLBARS", 0x30},
        {"KVCB_DATA_ENABLE", 0x10000000},
        {"KVF_GENERIC_GENERATETILED", 5},
        {"KVGUI_CENTER", 0x600},
        {"KVM_DEFAULT_FLAGS", 0x11},
        {"KVPM_OPT_HIGHLOWPOS", 0x400},
        {"KVDTC_OPTION_SUBCLASS", 2},
        {"KVTFM_SCANBACKGROUND", 1},
        {"KVB_COUNT_DIBS", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FindValue returns a signed number, so WS_POPUP arrives as a negative value and the cast
        // restores 0x80000000. A lost name would become 0xFFFFFFFF, which no case expects.
        EXPECT_EQ(static_cast<std::uint32_t>(Table().FindValue(c.name)), c.value);
    }
    // The constants of the code carry the same values.
    EXPECT_EQ(KVB_HANDLE_KEYS, 0xC0000000u);
    // This constant equals the "not found" result, which is why the parser skips its name like an
    // unknown one; ParsingFlagTexts shows the effect.
    EXPECT_EQ(KVB_DIB_INVALID, -1);
    EXPECT_EQ(KVCB_DEFAULT_BUTTONFLAGS, 0xE8100008u);
}

// Checks that a combined name and the text of its parts parse to the same number. For example
// WS_EX_PALETTEWINDOW is 0x100 | 0x80 | 0x8 = 0x188, and KVF_QELDEFAULT_FLAGS is 0x4 | 0x20 =
// 0x24.
TEST(FlagVocabulary, AliasesAndPresetsEqualTheirParts)
{
    struct Case {
        const char* name;
        const char* parts;
        DWORD value;
    };
    const Case cases[] = {
        {"KVSB_OPT_STATICLESS", "KVSB_OPT_STATICMORE", 0x100},
        {"KVF_BACKBITMAPSIZE", "KVF_SIZEFROMBITMAP", 4},
        {"KVTVX_SET_SMOOTH_SCROLLING_MANUALLY", "KVTVX_NO_SMOOTH_SCROLLING", 0x200},
        {"SS_WORDELLIPSIS", "SS_ELLIPSISMASK", 0xC000},
        {"KVCB_DEFAULT_BUTTONFLAGS", "KVB_BITMAP_SIZE|KVB_TEXT_LEFT|KVB_MULTIPLE_FONTS|KVB_FOCUSONLBUTTON|KVB_HANDLE_KEYS",
         0xE8100008},
        {"KVCB_DEFAULT_BUTTONXFLAGS", "KVB_XFLG_OWNERDRAWSTYLE", 1},
        {"KVBDLG_QELDEFAULT_FLAGS",
         "KVBDLG_FLG_CUSTOMBKGND|KVBDLG_FLG_HANDLE_KEYS|KVBDLG_FLG_HANDLE_FOCUS|KVBDLG_FLG_MOUSE_REFLECT", 0x3A},
        {"KVBDLG_TOVRDEFAULT_FLAGS", "KVBDLG_FLG_CUSTOMBKGND|KVBDLG_FLG_HANDLE_KEYS|KVBDLG_FLG_MOUSE_REFLECT", 0x2A},
        {"KVBDLG_FLG_ALL_MENU_BUTTONS",
         "KVBDLG_FLG_CLOSE_BUTTON|KVBDLG_FLG_MAXIMIZE_BUTTON|KVBDLG_FLG_RESTORE_BUTTON|KVBDLG_FLG_MINIMIZE_BUTTON", 0x780},
        {"KVB_HANDLE_KEYS", "KVB_HANDLE_KEYPRESSED|KVB_HANDLE_SHORTCUTS", 0xC0000000},
        {"KVB_BST_DEFAULT", "KVB_BST_RELATIVE|KVB_BST_FILLSOLID", 0xA},
        {"KVB_HANDLE_DEFAULT", "KVB_HANDLE_RETURN|KVB_HANDLE_PRIOR|KVB_HANDLE_NEXT", 7},
        {"KVE_QELDEFAULT_FLAGS", "KVE_FLOAT_EDIT|KVE_SEND_KILLFOCUS_ON_CHANGE|KVE_USE_TIMER_FOR_UPDATES", 0x4C0},
        {"KVF_QELDEFAULT_FLAGS", "KVF_BACKBITMAPSIZE|KVF_SYNCHRONDRAWING", 0x24},
        {"KVF_TOVRDEFAULT_FLAGS", "KVF_BACKBITMAPSIZE|KVF_SYNCHRONDRAWING", 0x24},
        {"KVGUI_CENTER", "KVGUI_CENTERX|KVGUI_CENTERY", 0x600},
        {"KVM_DEFAULT_FLAGS", "KVM_FLG_OWNERDRAW|KVM_FLG_CUSTOMBKGND", 0x11},
        {"WS_EX_OVERLAPPEDWINDOW", "WS_EX_WINDOWEDGE|WS_EX_CLIENTEDGE", 0x300},
        {"WS_EX_PALETTEWINDOW", "WS_EX_WINDOWEDGE|WS_EX_TOOLWINDOW|WS_EX_TOPMOST", 0x188},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both texts are held against a literal value and not just against each other. The parser
        // skips unknown names without failing, so if both sides lost a name they would agree on
        // zero.
        EXPECT_EQ(Parse(c.name), c.value);
        EXPECT_EQ(Parse(c.parts), c.value);
    }
}

TEST(FlagTable, ParsingFlagTexts)
{
    const DWORD childVisible = WS_CHILD | WS_VISIBLE;
    struct Case {
        const char* text;
        DWORD start;
        DWORD expected;
    };
    // Blanks are dropped even inside a name, and empty pieces between bars are skipped. Unknown
    // pieces, among them numbers, lower-case names and a name with a tab, add nothing and do not
    // stop the parse. KVB_DIB_INVALID must not OR in its -1: together with KVB_DIB_THIRD the
    // result is 2, not a value with every bit set.
    const Case cases[] = {
        {"WS_CHILD|WS_VISIBLE", 0, childVisible},
        {"  WS_ CHI LD |   WS_VISIBLE  ", 0, childVisible},
        {"|WS_CHILD||WS_VISIBLE|", 0, childVisible},
        {"WS_CHILD|NO_SUCH_NAME|WS_VISIBLE", 0, childVisible},
        {"WS_CHILD", 0x5, WS_CHILD | 0x5},
        {"0", 0x5, 0x5},
        {"16", 0, 0},
        {"0x10000", 0, 0},
        {"ws_child", 0, 0},
        {"WS_CHILD\t", 0, 0},
        {"KVB_DIB_INVALID", 0, 0},
        {"KVB_DIB_INVALID|KVB_DIB_THIRD", 0, 2},
        {"|", 7, 7},
        {" ", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.text, c.start), c.expected);
    }

    // The refusals: a null or empty text returns false and leaves the result as it was, and so
    // does a null result pointer return false. A text of one blank, in the cases above, is
    // accepted.
    DWORD untouched = 0x77;
    EXPECT_FALSE(Table().ParseFlagText(nullptr, &untouched));
    EXPECT_FALSE(Table().ParseFlagText("", &untouched));
    EXPECT_EQ(untouched, 0x77u);
    EXPECT_FALSE(Table().ParseFlagText("WS_CHILD", nullptr));
}

TEST(FlagTable, OnlyTheFirst512CharactersCount)
{
    // A name closed by the text's end at position 511 counts; one character more and it does not.
    for (std::size_t length : {511u, 512u, 600u}) {
        SCOPED_TRACE(length);
        std::string text = "WS_CHILD|";
        // The bars pad the text to the wanted length: 9 characters of "WS_CHILD|", then length -
        // 19 bars, then the 10 of WS_VISIBLE. At 511 the last name fills positions 501 to 510,
        // counted from zero, and is read. At 512 it ends one position later and is lost, while
        // WS_CHILD at the front still counts.
        text += std::string(length - text.size() - 10, '|');
        text += "WS_VISIBLE";
        ASSERT_EQ(text.size(), length);
        EXPECT_EQ(Parse(text.c_str()), length <= 511 ? (WS_CHILD | WS_VISIBLE) : WS_CHILD);
    }
    // A name closed by a bar at position 511 counts.
    std::string barred = std::string(501, ' ') + "WS_VISIBLE|WS_CHILD";
    // WS_VISIBLE fills positions 501 to 510 and its bar sits at 511, so it is read, but WS_CHILD
    // starts at 512 and is not. The leading blanks use up the limit although they are dropped from
    // names.
    EXPECT_EQ(Parse(barred.c_str()), WS_VISIBLE);
}

TEST(FlagTable, StylesAsText)
{
    struct Case {
        const char* what;
        // A pointer to a const member function lets one loop drive the different formatters, which
        // share this signature.
        bool (CKVStringAndIntTable::*format)(DWORD, CString*) const;
        DWORD style;
        const char* expected;
    };
    // A bit entry is written when its whole value is contained in the style, so overlapping names
    // appear together: BS_CENTER is 0x300 and brings BS_LEFT (0x100) and BS_RIGHT (0x200) with it.
    // A type entry must equal the type field, so BS_AUTOCHECKBOX (3) does not also write types 1
    // and 2, and button type 0xA, which has no entry, writes nothing. SBS_HORZ is zero and hence
    // contained in any scroll bar style.
    const Case cases[] = {
        {"extended", &CKVStringAndIntTable::ExStyleToText, 0, ""},
        {"extended", &CKVStringAndIntTable::ExStyleToText, WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_APPWINDOW,
         "WS_EX_CLIENTEDGE | WS_EX_OVERLAPPEDWINDOW | WS_EX_WINDOWEDGE"},
        {"extended", &CKVStringAndIntTable::ExStyleToText, WS_EX_PALETTEWINDOW,
         "WS_EX_PALETTEWINDOW | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_WINDOWEDGE"},
        {"button", &CKVStringAndIntTable::ButtonStyleToText, 0, ""},
        {"button", &CKVStringAndIntTable::ButtonStyleToText, 0xA, ""},
        {"button", &CKVStringAndIntTable::ButtonStyleToText, BS_AUTOCHECKBOX | BS_CENTER,
         "BS_AUTOCHECKBOX | BS_LEFT | BS_RIGHT | BS_CENTER"},
        {"static", &CKVStringAndIntTable::StaticStyleToText, SS_ETCHEDFRAME | SS_NOTIFY, "SS_ETCHEDFRAME | SS_NOTIFY"},
        {"static", &CKVStringAndIntTable::StaticStyleToText, SS_TYPEMASK, "SS_TYPEMASK"},
        {"static", &CKVStringAndIntTable::StaticStyleToText, SS_ENDELLIPSIS | SS_PATHELLIPSIS,
         "SS_ENDELLIPSIS | SS_PATHELLIPSIS | SS_WORDELLIPSIS | SS_ELLIPSISMASK"},
        {"edit", &CKVStringAndIntTable::EditStyleToText, ES_MULTILINE | ES_NUMBER, "ES_MULTILINE | ES_NUMBER"},
        {"combo box", &CKVStringAndIntTable::ComboBoxStyleToText, CBS_DROPDOWNLIST | CBS_SORT,
         "CBS_DROPDOWNLIST | CBS_SORT"},
        {"list box", &CKVStringAndIntTable::ListBoxStyleToText, LBS_NOTIFY | LBS_SORT, "LBS_NOTIFY | LBS_SORT"},
        {"scroll bar", &CKVStringAndIntTable::ScrollBarStyleToText, 0, "SBS_HORZ"},
        {"scroll bar", &CKVStringAndIntTable::ScrollBarStyleToText, SBS_VERT, "SBS_HORZ | SBS_VERT"},
        {"scroll bar", &CKVStringAndIntTable::ScrollBarStyleToText, 2,
         "SBS_HORZ | SBS_TOPALIGN | SBS_LEFTALIGN | SBS_SIZEBOXTOPLEFTALIGN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.style));
        CString text;
        // The parentheses around the member access are required, because the call binds tighter
        // than the .* operator.
        EXPECT_TRUE((Table().*c.format)(c.style, &text));
        EXPECT_STREQ(text, c.expected);
        // Without a string to write to, the formatters return false.
        EXPECT_FALSE((Table().*c.format)(c.style, nullptr));
    }

    CString text;
    // A null window means no class part. Style 0 then has nothing to write, yet that is a success
    // with an empty text and not a failure.
    EXPECT_TRUE(Table().StyleToText(0, &text, nullptr));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(Table().StyleToText(0, nullptr, nullptr));
    // The formatters append to what is there.
    text = "before: ";
    // WS_CAPTION has no name in the list and appears as its two parts, WS_BORDER and WS_DLGFRAME.
    // The separator goes between written names, so none follows the text that was already there.
    EXPECT_TRUE(Table().StyleToText(WS_POPUP | WS_VISIBLE | WS_CAPTION, &text, nullptr));
    EXPECT_STREQ(text, "before: WS_POPUP | WS_VISIBLE | WS_BORDER | WS_DLGFRAME");
}

// ---------------------------------------------------------------------------------------------
// The class part, on windows of the standard classes.

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The spelling matters, capitals included: StyleToText gives no class part to a window whose class
// is named "button".
const char* const kClasses[] = {"Button", "Static", "Edit", "ComboBox", "ListBox", "ScrollBar"};

// Gives each test a freshly reset window system in which the six class names exist, plus a parent
// for child windows. The window system is reset again afterwards, so the tests leave their windows
// and classes without cleaning up.
class FlagTableWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        // Where the window system has no class of that name yet, a plain one stands in.
        for (const char* name : kClasses) {
            WNDCLASSA existing{};
            // A class that is already known is kept, since registering the same name again for one
            // instance fails.
            if (GetClassInfoA(nullptr, name, &existing))
                continue;
            WNDCLASSA wc{};
            wc.lpfnWndProc = PlainProc;
            wc.lpszClassName = name;
            ASSERT_TRUE(RegisterClassA(&wc)) << name;
        }
        // A popup needs no parent of its own, and the windows from Make() need this one because
        // WS_CHILD requires a parent. It must come after the loop, which guarantees that the class
        // "Static" exists.
        parent = CreateWindowExA(0, "Static", "parent", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(parent);
    }
    void TearDown() override { lwplatform::test::ResetWindowSystem(); }

    // The instance selects whose class registration is used; null serves the classes set up by the
    // fixture. The window gets plain WS_CHILD, since the styles under test are passed to Text()
    // and not read from the window.
    HWND Make(const char* className, HINSTANCE instance = nullptr) const
    {
        HWND window = CreateWindowExA(0, className, "", WS_CHILD, 0, 0, 50, 20, parent, nullptr, instance, nullptr);
        EXPECT_TRUE(window) << className;
        return window;
    }
    // The window contributes its class name and the style comes from the argument, so the two may
    // disagree. Returning std::string makes EXPECT_EQ compare the characters.
    static std::string Text(DWORD style, HWND window)
    {
        CString text;
        EXPECT_TRUE(Table().StyleToText(style, &text, window));
        return text.GetString();
    }

    HWND parent = nullptr;
};

TEST_F(FlagTableWindowTest, TheClassPartFollowsTheWindowStyles)
{
    // The same low bits mean different things per class: SS_CENTER is 1, which on a button would
    // be BS_DEFPUSHBUTTON. The class name therefore has to choose the list. The second case has no
    // window style, and its text must not begin with a separator.
    EXPECT_EQ(Text(WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, Make("Button")), "WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX");
    EXPECT_EQ(Text(BS_AUTOCHECKBOX, Make("Button")), "BS_AUTOCHECKBOX");
    EXPECT_EQ(Text(WS_CHILD | ES_READONLY, Make("Edit")), "WS_CHILD | ES_READONLY");
    EXPECT_EQ(Text(WS_CHILD, Make("ScrollBar")), "WS_CHILD | SBS_HORZ");
    EXPECT_EQ(Text(WS_CHILD | SBS_VERT, Make("ScrollBar")), "WS_CHILD | SBS_HORZ | SBS_VERT");
    EXPECT_EQ(Text(WS_CHILD | CBS_DROPDOWN, Make("ComboBox")), "WS_CHILD | CBS_DROPDOWN");
    EXPECT_EQ(Text(WS_CHILD | LBS_SORT, Make("ListBox")), "WS_CHILD | LBS_SORT");
    EXPECT_EQ(Text(WS_CHILD | SS_CENTER, Make("Static")), "WS_CHILD | SS_CENTER");
}

TEST_F(FlagTableWindowTest, OtherClassNamesGetNoClassPart)
{
    // A class named like a standard one but in lower case (a private class of another instance).
    const auto instance = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x4500));
    // Windows looks up class names without regard to case, so "button" could be taken for the
    // standard "Button". Registering it under an instance of its own keeps the two apart.
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = instance;
    wc.lpszClassName = "button";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND lower = Make("button", instance);
    char name[32] = {};
    GetClassNameA(lower, name, sizeof name);
    // Makes sure that the window really reports the lower-case name; otherwise the next check
    // would say nothing about how the names are compared.
    ASSERT_STREQ(name, "button");
    EXPECT_EQ(Text(WS_CHILD | BS_AUTOCHECKBOX, lower), "WS_CHILD");

    wc.hInstance = nullptr;
    wc.lpszClassName = "Other";
    ASSERT_TRUE(RegisterClassA(&wc));
    EXPECT_EQ(Text(WS_CHILD | 1, Make("Other")), "WS_CHILD");
    // A destroyed window has no class name.
    HWND gone = Make("Button");
    // The handle is kept on purpose after the window is destroyed. The class name can no longer be
    // read, so the class part is left out while the window styles are still written and the call
    // succeeds.
    DestroyWindow(gone);
    EXPECT_EQ(Text(WS_CHILD | BS_AUTOCHECKBOX, gone), "WS_CHILD");
}

// Formatting and then parsing must give back the same number. Overlapping names do no harm here,
// because a name is written when its bits are all in the style, and ORing them again adds nothing
// new.
TEST_F(FlagTableWindowTest, WrittenStylesParseBack)
{
    struct ClassList {
        const char* className;
        const KVStyleNames* names;
    };
    const ClassList lists[] = {
        {"Button", &KVButtonStyleNames()},     {"Static", &KVStaticStyleNames()},
        {"Edit", &KVEditStyleNames()},         {"ComboBox", &KVComboBoxStyleNames()},
        {"ListBox", &KVListBoxStyleNames()},   {"ScrollBar", &KVScrollBarStyleNames()},
    };
    // The ASSERT leaves just this lambda, so after a failed style the loops go on with the next
    // one.
    auto roundTrip = [](DWORD style, HWND window) {
        SCOPED_TRACE(style);
        CString text;
        ASSERT_TRUE(Table().StyleToText(style, &text, window));
        EXPECT_EQ(Parse(text), style) << text.GetString();
    };
    for (const ClassList& list : lists) {
        SCOPED_TRACE(list.className);
        HWND window = Make(list.className);
        DWORD allBits = 0;
        const auto entries = list.names->entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto value = static_cast<DWORD>(entries[i].value);
            // Types are kept out of the sum because they are alternatives: ORing type 1 with type
            // 2 would give 3, which is a different type.
            if (static_cast<int>(i) >= list.names->typeEntries)
                allBits |= value;
            roundTrip(WS_CHILD | value, window);
        }
        // Every bit of the class with each type in turn.
        for (int t = 0; t < list.names->typeEntries; ++t)
            roundTrip(WS_CHILD | WS_VISIBLE | allBits | static_cast<DWORD>(entries[static_cast<std::size_t>(t)].value),
                      window);
        // The bits without a type. For lists with no type entries the loop above does not run, so
        // this is where their combined bits are tested.
        roundTrip(allBits, window);
    }
    DWORD windowBits = 0;
    for (const KVFlagName& name : KVWindowStyleNames().entries) {
        windowBits |= static_cast<DWORD>(name.value);
        // With a null window the window styles are tested alone, with no class list to supply
        // further names.
        roundTrip(static_cast<DWORD>(name.value), nullptr);
    }
    roundTrip(windowBits, nullptr);

    DWORD exBits = 0;
    for (const KVFlagName& name : KVExStyleNames()) {
        exBits |= static_cast<DWORD>(name.value);
        CString text;
        ASSERT_TRUE(Table().ExStyleToText(static_cast<DWORD>(name.value), &text));
        // Combined names hold up too: WS_EX_OVERLAPPEDWINDOW is written along with its two edge
        // styles, and the three together parse to 0x300 again.
        EXPECT_EQ(Parse(text), static_cast<DWORD>(name.value)) << name.name;
    }
    CString all;
    ASSERT_TRUE(Table().ExStyleToText(exBits, &all));
    EXPECT_EQ(Parse(all), exBits);
    // Bits without a name in the written lists are lost.
    CString app;
    // The style has a Windows name, but the formatter does not write it. The call still returns
    // true, so a caller cannot learn of the loss from the result.
    ASSERT_TRUE(Table().ExStyleToText(WS_EX_APPWINDOW, &app));
    EXPECT_TRUE(app.IsEmpty());
}

} // namespace
