// Control-template files: the file format, the cache entry's lookups and bitmaps, and the records
// of every control class, read from small skin folders written by the tests.
#include "KVSkinFolder.h"

#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVDialogTemplate.h"
#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVTLCViewTemplate.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinSystem.h"

#include <cstring>

namespace {

// General section that Load puts in front of every template text. Its five keys name the bitmaps
// SetUp writes, so a template can refer to them by key, while a key left out here, such as dib6,
// stands for a reference with nothing behind it.
const char kGeneral[] = "[General]\n"
                        "dibStandard=std.bmp\n"
                        "dibPressed=prs.bmp\n"
                        "dibHilite=hil.bmp\n"
                        "dibDisabled=dis.bmp\n"
                        "dib5=n5.bmp\n";

// Fixture whose helpers build on one another: SetUp writes the bitmaps, Load writes and reads a
// template file, and Data and Complete look a record up by name in the entry Load returned. The
// bitmaps must be there before Load runs, because a missing main bitmap makes the whole file fail.
class TemplateFileTest : public SkinFolderTest {
protected:
    void SetUp() override
    {
        SkinFolderTest::SetUp();
        PutBmp("std.bmp", 4, 2, 0, 0, 255);
        PutBmp("prs.bmp", 4, 2, 0, 255, 0);
        PutBmp("hil.bmp", 4, 2, 255, 0, 0);
        PutBmp("dis.bmp", 4, 2, 9, 9, 9);
        // The one bitmap of a different size, 3 by 3 instead of 4 by 2, so a test can recognise it
        // by its width.
        PutBmp("n5.bmp", 3, 3, 5, 5, 5);
    }
    // Loads a template file made of the general section and the given templates.
    CKVControlTemplateCacheEntry* Load(const std::string& templates, const std::string& file = "t.ini")
    {
        // The templates follow the general section directly, so the text has to begin with a
        // section header. Keys placed before one would still belong to the general section.
        Put(file, std::string(kGeneral) + templates);
        return GetControlTemplateCacheEntry(folder.c_str(), file.c_str());
    }
    // Answers null in two cases: the record holds another class, so the cast fails, or the name is
    // unknown. An unknown name gives index -1, for which GetRecord answers a record without data.
    template <class T>
    T* Data(CKVControlTemplateCacheEntry* entry, const char* name)
    {
        const TemplateRecord record = entry->GetRecord(entry->FindByName(name));
        return dynamic_cast<T*>(record.data);
    }
    // An unknown name answers true, because the empty record for index -1 counts as complete. A
    // true result therefore says something only about a name that exists in the file.
    bool Complete(CKVControlTemplateCacheEntry* entry, const char* name)
    {
        return entry->GetRecord(entry->FindByName(name)).complete;
    }
};

TEST_F(TemplateFileTest, ClassesAreRecognisedWithoutRegardToCaseAndRecordsSortByName)
{
    CKVControlTemplateCacheEntry* entry = Load("[zeta]\ncontrolClass=ckv_unibutton\n"
                                               "[Alpha]\ncontrolClass=Unknown\n"
                                               "[beta]\ncontrolClass=CKV_Something\n"
                                               "[noClass]\nflags=KVB_FLG_NONE\n"
                                               "[GENERAL2]\ncontrolClass=CKV_Static\n");
    ASSERT_NE(entry, nullptr);
    // Five sections follow the general one, but noClass has no controlClass key and gets no
    // record.
    ASSERT_EQ(entry->GetRecordCount(), 4);
    // The order is by character code, where capitals come before small letters, so GENERAL2 stands
    // ahead of beta.
    const char* const names[] = {"Alpha", "GENERAL2", "beta", "zeta"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(entry->GetRecord(i).name, names[i]);
        EXPECT_EQ(entry->FindByName(names[i]), i);
    }
    // A known class is answered in its fixed spelling, whatever the file wrote: ckv_unibutton
    // becomes CKV_UniButton and Unknown becomes unknown. CKV_Something is not recognised, so it
    // keeps its text and has no data.
    EXPECT_STREQ(entry->GetRecord(3).controlClass, "CKV_UniButton");
    EXPECT_NE(dynamic_cast<UniButtonTemplate*>(entry->GetRecord(3).data), nullptr);
    EXPECT_STREQ(entry->GetRecord(0).controlClass, "unknown");
    EXPECT_EQ(entry->GetRecord(0).data, nullptr);
    EXPECT_STREQ(entry->GetRecord(2).controlClass, "CKV_Something");
    EXPECT_EQ(entry->GetRecord(2).data, nullptr);
    EXPECT_EQ(entry->FindByName("noClass"), -1);
    EXPECT_EQ(entry->FindByName("general"), -1);
    // Names, unlike classes, are compared with regard to case.
    EXPECT_EQ(entry->FindByName("ZETA"), -1);
    // Missing names are tried at different places of the sorted list: "a" would stand between
    // GENERAL2 and beta, "zz" behind the last record.
    EXPECT_EQ(entry->FindByName("a"), -1);
    EXPECT_EQ(entry->FindByName("zz"), -1);
    // The indices just outside both ends give an empty record. Its strings are empty and not null,
    // so callers can compare them without a check.
    for (int index : {-1, 4}) {
        const TemplateRecord none = entry->GetRecord(index);
        EXPECT_EQ(none.data, nullptr);
        EXPECT_STREQ(none.name, "");
        EXPECT_STREQ(none.controlClass, "");
        EXPECT_TRUE(none.complete);
    }
}

// A missing main bitmap rejects the whole file at load time. A missing numbered one goes unnoticed
// until GetDib asks for it, and then only that request answers null.
TEST_F(TemplateFileTest, MainGeneralBitmapsMustExistButNumberedOnesAreLoadedOnDemand)
{
    Put("bad.ini", "[general]\ndibStandard=std.bmp\ndibPressed=missing.bmp\n");
    EXPECT_EQ(GetControlTemplateCacheEntry(folder.c_str(), "bad.ini"), nullptr);
    // A drive letter in a main bitmap fails the existence test, which appends it to the folder.
    Put("drive.ini", "[general]\ndibStandard=" + Path("std.bmp") + "\n");
    EXPECT_EQ(GetControlTemplateCacheEntry(folder.c_str(), "drive.ini"), nullptr);

    // dib7 names a file that does not exist and dib8 a full path. Neither stops the load, and the
    // full path works here although the same form is refused for a main bitmap.
    Put("ok.ini", "[general]\ndibStandard=std.bmp\ndib7=missing.bmp\ndib8=" + Path("n5.bmp") + "\n");
    CKVControlTemplateCacheEntry* entry = GetControlTemplateCacheEntry(folder.c_str(), "ok.ini");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetDib("dib7"), nullptr);
    CKV_DIB* absolute = entry->GetDib("dib8");
    ASSERT_NE(absolute, nullptr);
    EXPECT_EQ(absolute->Width(), 3);
    CKV_DIB* standard = entry->GetDib("dibStandard");
    ASSERT_NE(standard, nullptr);
    // A second request answers the same object, so templates sharing a key can be compared by
    // pointer in the tests below.
    EXPECT_EQ(entry->GetDib("dibStandard"), standard);
    // Bitmap keys are matched with regard to case.
    EXPECT_EQ(entry->GetDib("dibstandard"), nullptr);
    // Only dib8 and dibStandard were loaded. The missing file, the repeated request and the
    // misspelt key add nothing to the list, and removing the entry releases both bitmaps.
    EXPECT_EQ(g_pKVDIBList->GetCount(), 2);
    EXPECT_TRUE(RemoveControlTemplateCacheEntry(entry));
    EXPECT_EQ(g_pKVDIBList->GetCount(), 0);
}

// Three buttons show the rule for a missing key, a valid key and a key that leads nowhere.
TEST_F(TemplateFileTest, ButtonBitmapsComeFromTheirKeysOrTheMainBitmaps)
{
    CKVControlTemplateCacheEntry* entry = Load("[plain]\ncontrolClass=CKV_UniButton\n"
                                               "[chosen]\ncontrolClass=CKV_UniButton\nstandardButtonDib=dib5\n"
                                               "secondButtonDib=dibHilite\n"
                                               "[nowhere]\ncontrolClass=CKV_UniButton\nstandardButtonDib=dib6\n");
    ASSERT_NE(entry, nullptr);
    auto* plain = Data<UniButtonTemplate>(entry, "plain");
    auto* chosen = Data<UniButtonTemplate>(entry, "chosen");
    auto* nowhere = Data<UniButtonTemplate>(entry, "nowhere");
    ASSERT_TRUE(plain && chosen && nowhere);
    EXPECT_EQ(plain->standardDib, entry->GetDib("dibStandard"));
    EXPECT_EQ(plain->pressedDib, entry->GetDib("dibPressed"));
    EXPECT_EQ(plain->hiliteDib, entry->GetDib("dibHilite"));
    EXPECT_EQ(plain->disabledDib, entry->GetDib("dibDisabled"));
    // The second bitmap has no main bitmap to fall back on, so without its key it stays null.
    EXPECT_EQ(plain->secondDib, nullptr);
    EXPECT_EQ(chosen->standardDib, entry->GetDib("dib5"));
    EXPECT_EQ(chosen->secondDib, entry->GetDib("dibHilite"));
    // A key that is present but names the undefined dib6 gives null. The fallback to dibStandard
    // applies only when the key itself is missing.
    EXPECT_EQ(nowhere->standardDib, nullptr);
}

// A builds on B and B on C, and each adds something of its own, so A is right only if the whole
// chain has been applied by the end of loading.
TEST_F(TemplateFileTest, AChainOfBasesResolvesInTheSecondPhase)
{
    CKVControlTemplateCacheEntry* entry = Load("[A]\ncontrolClass=CKV_UniButton\nbaseTemplate=B\n"
                                               "optionsToAdd=KVB_OPT_TEXTOFFSET\ntextOffset=1,2,3,4\n"
                                               "[B]\ncontrolClass=CKV_UniButton\nbaseTemplate=C\n"
                                               "optionsToAdd=KVB_OPT_TEXTCOLOR\ntextColor=10,20,30\n"
                                               "[C]\ncontrolClass=CKV_UniButton\nstandardButtonDib=dib5\n"
                                               "options=KVB_OPT_SETFONT\nfont.name=Sans\nflags=KVB_FLG_NONE\n");
    ASSERT_NE(entry, nullptr);
    auto* a = Data<UniButtonTemplate>(entry, "A");
    ASSERT_NE(a, nullptr);
    // One option comes from each level: the font from C, the text colour from B and the text
    // offset from A. The values of all three must arrive with their bits.
    EXPECT_EQ(a->options, KVB_OPT_SETFONT | KVB_OPT_TEXTCOLOR | KVB_OPT_TEXTOFFSET);
    EXPECT_STREQ(a->font.lfFaceName, "Sans");
    EXPECT_EQ(a->textColor, RGB(10, 20, 30));
    EXPECT_EQ(a->textOffset.bottom, 4);
    EXPECT_EQ(a->standardDib, entry->GetDib("dib5"));
    // The flags record what the first reading found: A and B were incomplete then.
    EXPECT_FALSE(Complete(entry, "A"));
    EXPECT_FALSE(Complete(entry, "B"));
    EXPECT_TRUE(Complete(entry, "C"));
}

// P writes only a height and Q only a colour, yet both end with height 11 and colour 1,2,3.
// Loading also has to come to an end although neither template can be finished before the other.
TEST_F(TemplateFileTest, TwoTemplatesNamingEachOtherAsBaseEndWithEachOthersValues)
{
    CKVControlTemplateCacheEntry* entry = Load("[P]\ncontrolClass=CKV_Static\nbaseTemplate=Q\ntextHeight=11\n"
                                               "[Q]\ncontrolClass=CKV_Static\nbaseTemplate=P\ntextColor=1,2,3\n");
    ASSERT_NE(entry, nullptr);
    auto* p = Data<StaticTemplate>(entry, "P");
    auto* q = Data<StaticTemplate>(entry, "Q");
    ASSERT_TRUE(p && q);
    EXPECT_EQ(p->textHeight, 11);
    EXPECT_EQ(p->textColor, RGB(1, 2, 3));
    EXPECT_EQ(q->textHeight, 11);
    EXPECT_EQ(q->textColor, RGB(1, 2, 3));
}

// One file collects references that exist but do not fit. The field is then left at null or at its
// default, and whether the template also counts as incomplete depends on its class.
TEST_F(TemplateFileTest, ReferencesOfTheWrongClassOrToItselfCountAsNotFound)
{
    CKVControlTemplateCacheEntry* entry = Load(
        "[button]\ncontrolClass=CKV_UniButton\noptions=KVB_OPT_TEXTCOLOR\ntextColor=1,1,1\n"
        "[menuLook]\ncontrolClass=CKV_Menu\nTextHeight=20\n"
        "[nothing]\ncontrolClass=unknown\n"
        "[fromStatic]\ncontrolClass=CKV_Static\nbaseTemplate=button\n"
        "[fromUnknown]\ncontrolClass=CKV_Static\nbaseTemplate=nothing\n"
        "[self]\ncontrolClass=CKV_UniButton\nbaseTemplate=self\n"
        "optionsToAdd=KVB_OPT_MULTIPLETEXTFORMATCONTROL\nmultiFormat01.default.index=3\n"
        "[bar]\ncontrolClass=CKV_ScrollBar\noptions=KVSB_OPT_FADERSCROLL|KVSB_OPT_BUTTONLESS\n"
        "faderScroll.template=button\nbuttonLess.template=button\n"
        "[combo]\ncontrolClass=CKV_ComboBox\noptions=KVCB_OPT_MENUPROPS|KVCB_OPT_CUSTOMCOMBO\n"
        "menuTemplate=button\ncustom.edit=button\ncustom.template=button\n"
        "[combo2]\ncontrolClass=CKV_ComboBox\noptions=KVCB_OPT_MENUPROPS\nmenuTemplate=menuLook\n"
        "[date]\ncontrolClass=CKV_DateTimeCtrl\noptions=KVDTC_OPTION_INIT\n"
        "dropdown.template=menuLook\nspin.template=button\n");
    ASSERT_NE(entry, nullptr);
    auto* fromStatic = Data<StaticTemplate>(entry, "fromStatic");
    ASSERT_NE(fromStatic, nullptr);
    EXPECT_FALSE(Complete(entry, "fromStatic"));
    // Nothing is copied from the button, whose text colour option would otherwise show here.
    EXPECT_EQ(fromStatic->options, 0u);
    EXPECT_FALSE(Complete(entry, "fromUnknown"));

    // The failed reference to itself does not stop the rest of the section: optionsToAdd is still
    // applied, and the text format for index 3 is created.
    auto* self = Data<UniButtonTemplate>(entry, "self");
    ASSERT_NE(self, nullptr);
    EXPECT_FALSE(Complete(entry, "self"));
    ASSERT_NE(self->multiFormat.Get(), nullptr);
    EXPECT_NE(self->multiFormat.Get()->GetFormat(3, 0), nullptr);

    auto* bar = Data<ScrollBarTemplate>(entry, "bar");
    auto* button = Data<UniButtonTemplate>(entry, "button");
    ASSERT_TRUE(bar && button);
    // The same button template fills part 0 and is refused for part 2, because each part checks
    // the class it is given. The one refusal is enough to mark the bar incomplete.
    EXPECT_EQ(bar->parts[0].templateData, button);
    EXPECT_EQ(bar->parts[2].templateData, nullptr);
    EXPECT_FALSE(Complete(entry, "bar"));

    auto* combo = Data<ComboBoxTemplate>(entry, "combo");
    ASSERT_NE(combo, nullptr);
    // The button is no menu, so the height keeps its default of 11, while combo2 names a real menu
    // template and gets 20.
    EXPECT_EQ(combo->menu.TextHeight, 11);
    EXPECT_EQ(combo->customEditTemplate, nullptr);
    EXPECT_EQ(combo->customTemplate, button);
    // For a combo box the refused menu and edit templates do not count against completeness,
    // unlike the refused part of the scroll bar above.
    EXPECT_TRUE(Complete(entry, "combo"));
    EXPECT_EQ(Data<ComboBoxTemplate>(entry, "combo2")->menu.TextHeight, 20);

    auto* date = Data<DateTimeTemplate>(entry, "date");
    ASSERT_NE(date, nullptr);
    // A menu is refused as the drop-down template and a button as the spin template. Both pointers
    // stay null and the record is incomplete.
    EXPECT_EQ(date->dropdownTemplate, nullptr);
    EXPECT_EQ(date->spinTemplate, nullptr);
    EXPECT_FALSE(Complete(entry, "date"));
}

// Shows which keys are read at once, which wait for an option bit, and what a derived button takes
// over from its base.
TEST_F(TemplateFileTest, ButtonOptionBlocksAreReadOnlyWhenTheirBitIsSet)
{
    CKVControlTemplateCacheEntry* entry = Load(
        "[base]\ncontrolClass=CKV_UniButton\ntextColor=1,2,3\nplacement=1,2,3,4\n"
        "options=KVB_OPT_MINTEXTEXT|KVB_OPT_SETICONDIB\nminimumTextExtend=7,8,9,10\n"
        "[derived]\ncontrolClass=CKV_UniButton\nbaseTemplate=base\noptionsToAdd=KVB_OPT_TEXTCOLOR\n"
        "textColor=40,50,60\nstandardButtonDib=dib5\n"
        "[formats]\ncontrolClass=CKV_UniButton\noptions=KVB_OPT_MULTIPLETEXTFORMATCONTROL\n"
        "[withFormats]\ncontrolClass=CKV_UniButton\nbaseTemplate=base\n"
        "optionsToAdd=KVB_OPT_MULTIPLETEXTFORMATCONTROL\n"
        "multiFormat01.default.index=1\nmultiFormat01.default.color=255,0,0\n"
        "multiFormat02.default.index=2\nmultiFormat02.default.offset=1,1,1,1\n"
        "multiFormat01.pressed.index=1\n"
        "[copy]\ncontrolClass=CKV_UniButton\nbaseTemplate=withFormats\n");
    ASSERT_NE(entry, nullptr);
    auto* base = Data<UniButtonTemplate>(entry, "base");
    auto* derived = Data<UniButtonTemplate>(entry, "derived");
    ASSERT_TRUE(base && derived);
    // The section has a textColor key, but its options lack KVB_OPT_TEXTCOLOR, so the key is
    // skipped and the colour stays 0.
    EXPECT_EQ(base->textColor, 0u);
    // The placement needs no option bit. The hilite placement has no key of its own here and shows
    // the same rectangle.
    EXPECT_EQ(base->placement.right, 3);
    EXPECT_EQ(base->hilitePlacement.right, 3);
    EXPECT_EQ(base->minimumTextExtent[0], 7);
    EXPECT_EQ(base->minimumTextExtent[1], 8);
    // The icon option is set without any icon key, and the count is then 1, not 0.
    EXPECT_EQ(base->iconCount, 1);
    // The derived button has the bit through optionsToAdd, so here the same key is read.
    EXPECT_EQ(derived->textColor, RGB(40, 50, 60));
    // The base copy follows the bitmap reads, so the derived template shows the base's bitmap.
    EXPECT_EQ(derived->standardDib, entry->GetDib("dibStandard"));

    auto* formats = Data<UniButtonTemplate>(entry, "formats");
    ASSERT_NE(formats->multiFormat.Get(), nullptr);
    // The option alone creates the set, even with no format in it, so callers get an empty set and
    // not null.
    EXPECT_EQ(formats->multiFormat.Get()->GetCount(), 0);

    auto* withFormats = Data<UniButtonTemplate>(entry, "withFormats");
    const CKVMultipleTextFormat* set = withFormats->multiFormat.Get();
    ASSERT_NE(set, nullptr);
    // Three formats were written but for two indices only. The default and the pressed format of
    // index 1 count as one.
    EXPECT_EQ(set->GetCount(), 2);
    auto* first = dynamic_cast<const CKVTextFormat*>(set->GetFormat(1, 0));
    auto* second = dynamic_cast<const CKVTextFormat*>(set->GetFormat(2, 0));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetColor(), RGB(255, 0, 0));
    // The work format carries over from item 1 to item 2 of the same state.
    EXPECT_EQ(second->GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(second->GetOffset().left, 1);
    // The second argument selects the state: 0 holds the default formats and 2 the pressed ones.
    // State 1 has no key in this file and answers null, with no fallback to the default.
    EXPECT_NE(set->GetFormat(1, 2), nullptr);
    EXPECT_EQ(set->GetFormat(1, 1), nullptr);

    // A copy holds its own clone of the base's formats.
    auto* copy = Data<UniButtonTemplate>(entry, "copy");
    ASSERT_NE(copy->multiFormat.Get(), nullptr);
    EXPECT_NE(copy->multiFormat.Get(), set);
    EXPECT_EQ(copy->multiFormat.Get()->GetCount(), 2);
}

class UnavailableFont : public IKVDialogUtilities {
public:
    int FindFreeDialogItemId(HWND) override { return 0; }
    void AlignWindowToWindow(HWND, HWND, UINT, UINT, bool, const POINT*, UINT) override {}
    bool NormalizeDialogScale(HWND) override { return false; }
    bool LoadDialogTemplateForLocale(const char**, HGLOBAL*, void*, void**, DWORD*) override { return false; }
    bool IsFontUsable(const char* face) override { return std::strcmp(face, "House Font") != 0; }
};

TEST_F(TemplateFileTest, FontsReadTheirFieldsAndFallBackToTheAlternative)
{
    OSVERSIONINFOA win2000{};
    win2000.dwMajorVersion = 5;
    lwplatform::SetVersionInfoForTesting(&win2000);
    // The old library object is destroyed before the new one is built, so the two never exist side
    // by side. A plain assignment would build the new one first. The new one is created while the
    // reported system version is 5.
    library.reset();
    library = std::make_unique<CKVGUIUtils>();
    UnavailableFont fonts;
    // Has to be installed before Load, because the choice between a font and its alternative is
    // made while the file is read.
    SetKVDialogUtilities(&fonts);
    const std::string longFace(40, 'F');
    CKVControlTemplateCacheEntry* entry = Load(
        "[s]\ncontrolClass=CKV_Static\noptions=KVS_OPT_SETFONT\nfont.name=" + longFace +
        "\nfont.height=-12\nfont.weight=700\nfont.charset=0\nfont.quality=CLEARTYPE_QUALITY\nfont.italic=1\n"
        "[house]\ncontrolClass=CKV_Static\noptions=KVS_OPT_SETFONT\nfont.name=House Font\nfont.height=-20\n"
        "font.alternative.name=Plain\nfont.alternative.weight=400\n"
        "[houseOnly]\ncontrolClass=CKV_Static\noptions=KVS_OPT_SETFONT\nfont.name=House Font\n");
    // Both global settings are put back before the first assertion that can leave the test.
    // Otherwise a failure would leave a pointer to the local font object and a false system
    // version to later tests.
    SetKVDialogUtilities(nullptr);
    lwplatform::SetVersionInfoForTesting(nullptr);
    ASSERT_NE(entry, nullptr);
    const LOGFONT& f = Data<StaticTemplate>(entry, "s")->font;
    // The face name field has 32 characters including the terminating zero, so 31 of the 40
    // letters remain.
    EXPECT_EQ(std::string(f.lfFaceName), longFace.substr(0, 31));
    EXPECT_EQ(f.lfHeight, -12);
    EXPECT_EQ(f.lfWeight, 700);
    // The file says 0, and the stored value is DEFAULT_CHARSET, which is 1.
    EXPECT_EQ(f.lfCharSet, DEFAULT_CHARSET);
    // Under the version set above, the ClearType quality is replaced by plain antialiasing.
    EXPECT_EQ(f.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(f.lfItalic, 1);
    const LOGFONT& house = Data<StaticTemplate>(entry, "house")->font;
    EXPECT_STREQ(house.lfFaceName, "Plain");
    EXPECT_EQ(house.lfWeight, 400);
    // The alternative replaces the whole font and not only its name: the height of -20 belonged to
    // House Font and is not carried over.
    EXPECT_EQ(house.lfHeight, 0);
    const LOGFONT& houseOnly = Data<StaticTemplate>(entry, "houseOnly")->font;
    // Without an alternative the unusable font is kept, so the name is never left empty.
    EXPECT_STREQ(houseOnly.lfFaceName, "House Font");
}

// One small template for each class, checking what happens to keys without their option, to
// options without their keys, and to fields with no key at all.
TEST_F(TemplateFileTest, StaticColourFrameEditRichEditAndDateTimeRules)
{
    CKVControlTemplateCacheEntry* entry = Load(
        "[static]\ncontrolClass=CKV_Static\noptions=KVS_OPT_SETICONDIB|KVS_OPT_BKGCOLOR\nbackgroundColor=1,2,3\n"
        "disabledColor=4,5,6\n"
        "[frame]\ncontrolClass=CKV_ColorFrame\noptions=KVCOLF_OPT_GENERICOPTIONS\ngeneric.source=10,20,30,40\n"
        "flags=KVCOLF_FLG_NONE\n"
        "[edit]\ncontrolClass=CKV_Edit\noptions=KVE_OPT_COLORFRAME_FLAGS\noptionsToRemove=KVE_OPT_COLORFRAME\n"
        "frameFlags=KVE_OPT_CREATE\n"
        "[editBackground]\ncontrolClass=CKV_Edit\nbaseTemplate=edit\noptions=KVE_OPT_BACKGROUND\n"
        "backgroundEditDib=dib5\nbackground.source=0,0,3,3\n"
        "[rich]\ncontrolClass=CKV_RichEditCtrlEx\nflags=KVRE_FLAG_USEKVSCROLLBARS\nsizeScrollBars=5,6\n"
        "[date]\ncontrolClass=CKV_DateTimeCtrl\n");
    ASSERT_NE(entry, nullptr);
    auto* st = Data<StaticTemplate>(entry, "static");
    // The icon option without a bitmap key leaves the bitmap null but still sets the count to 1.
    EXPECT_EQ(st->iconDib, nullptr);
    EXPECT_EQ(st->iconCount, 1);
    EXPECT_EQ(st->backgroundColor, RGB(1, 2, 3));
    // The key is in the file, but no option asks for it, so it is not read.
    EXPECT_EQ(st->disabledColor, 0u);
    const RECT& source = Data<ColorFrameTemplate>(entry, "frame")->generic.source;
    // The source rectangle is moved to the origin and keeps its size: 10,20,30,40 becomes
    // 0,0,20,20.
    EXPECT_EQ(source.left, 0);
    EXPECT_EQ(source.top, 0);
    EXPECT_EQ(source.right, 20);
    EXPECT_EQ(source.bottom, 20);
    auto* edit = Data<EditTemplate>(entry, "edit");
    // Asking for frame flags brings the frame option along, even though optionsToRemove names it.
    EXPECT_TRUE(edit->options & KVE_OPT_COLORFRAME);
    EXPECT_EQ(edit->frameFlags, KVE_OPT_CREATE);
    auto* editBackground = Data<EditTemplate>(entry, "editBackground");
    // The template's own bitmap is kept here next to the values from the base, whereas a derived
    // button shows the bitmap of its base.
    EXPECT_EQ(editBackground->backgroundDib, entry->GetDib("dib5"));
    // The template writes its own options line, yet the frame flags still arrive from the base.
    EXPECT_EQ(editBackground->frameFlags, KVE_OPT_CREATE);
    auto* rich = Data<RichEditTemplate>(entry, "rich");
    // The section has no options line, and both the flags and the scroll bar sizes stay at 0
    // although their keys are present.
    EXPECT_EQ(rich->flags, 0u);
    EXPECT_EQ(rich->scrollBarSize[0], 0);
    auto* date = Data<DateTimeTemplate>(entry, "date");
    // A section with nothing but its class still gets usable values: a rectangle reaching to 10,10
    // and the id 101.
    EXPECT_EQ(date->rect.right, 10);
    EXPECT_EQ(date->rect.bottom, 10);
    EXPECT_EQ(date->id, 101);
}

TEST_F(TemplateFileTest, FaderKnobSpinColourTableAndScrollBarRules)
{
    CKVControlTemplateCacheEntry* entry = Load(
        "[knobBase]\ncontrolClass=CKV_Knob\noptions=KVK_OPT_INIT|KVK_OPT_NEEDLEREDUCTION\nneedleReduction=4\n"
        "placement=1,2,3,4\n"
        "[knob]\ncontrolClass=CKV_Knob\nbaseTemplate=knobBase\n"
        "[spin]\ncontrolClass=CKV_SpinButtonCtrl\noptionsToAdd=KVSP_OPT_SETDIBS\nplacementUp=1,2,3,4\n"
        "[spin2]\ncontrolClass=CKV_SpinButtonCtrl\noptions=KVSP_OPT_SETDIBS\nplacementUp=1,2,3,4\n"
        "bordersDown=5,6,7,8\n"
        "[table]\ncontrolClass=CKV_FarbTafelCtrl\nbaseTemplate=tableBase\n"
        "[tableBase]\ncontrolClass=CKV_FarbTafelCtrl\noptions=KVFTC_OPTION_INIT\nplacement=9,9,9,9\n"
        "[fader]\ncontrolClass=CKV_Fader\noptions=KVF_OPT_THUMBDIB\nthumbDIB.placement=1,2,3,4\n"
        "backgroundDIB.placement=5,5,5,5\n"
        "[static]\ncontrolClass=CKV_Static\n"
        "[bar]\ncontrolClass=CKV_ScrollBar\noptions=KVSB_OPT_STATICLESS|KVSB_OPT_INIT\n"
        "flags=KVSB_FLAG_VERTICAL\nstaticLess.template=static\nstaticMore.template=static\n"
        "staticMore.offset=1,2,3,4\n");
    ASSERT_NE(entry, nullptr);
    auto* knob = Data<KnobTemplate>(entry, "knob");
    // Neither section gives a range, so the init option supplies 0 to 100 with a default value in
    // the middle. The derived knob has all of this from its base, together with the needle
    // reduction and the placement.
    EXPECT_EQ(knob->maximum, 100);
    EXPECT_EQ(knob->value, 0);
    EXPECT_EQ(knob->defaultValue, 50);
    EXPECT_EQ(knob->needleReduction, 4);
    EXPECT_EQ(knob->placement.bottom, 4);
    // This spin button has optionsToAdd but neither options nor a base. Its options stay 0, so the
    // placement is not read either. The second one writes the same option through the options key
    // and is read.
    EXPECT_EQ(Data<SpinButtonTemplate>(entry, "spin")->options, 0u);
    EXPECT_EQ(Data<SpinButtonTemplate>(entry, "spin")->placements[0].right, 0);
    auto* spin2 = Data<SpinButtonTemplate>(entry, "spin2");
    // The six slots alternate: even ones belong to the up button and odd ones to the down button.
    // One placementUp key fills slots 0, 2 and 4, and bordersDown fills 1, 3 and 5. No
    // placementDown is given, so the odd placements stay empty.
    for (int i : {0, 2, 4}) {
        EXPECT_EQ(spin2->placements[i].right, 3);
        EXPECT_EQ(spin2->borders[i + 1].right, 7);
        EXPECT_EQ(spin2->placements[i + 1].right, 0);
    }
    auto* table = Data<FarbTafelTemplate>(entry, "table");
    // The base is not applied for this class: the placement of 9,9,9,9 does not arrive, the
    // rectangle has its default, and the record counts as complete all the same.
    EXPECT_TRUE(Complete(entry, "table"));
    EXPECT_EQ(table->placement.left, 0);
    EXPECT_EQ(table->rect.right, 10);
    auto* fader = Data<FaderTemplate>(entry, "fader");
    EXPECT_EQ(fader->thumbPlacement.right, 3);
    // Only the thumb option is set, so the placement of the background is ignored although its key
    // is there.
    EXPECT_EQ(fader->backgroundPlacement.right, 0);
    // Without bitmap keys the thumb uses dibPressed for its normal state, not dibStandard.
    EXPECT_EQ(fader->thumbDib, entry->GetDib("dibPressed"));
    EXPECT_EQ(fader->thumbDisabledDib, entry->GetDib("dibDisabled"));
    auto* bar = Data<ScrollBarTemplate>(entry, "bar");
    auto* statik = Data<StaticTemplate>(entry, "static");
    EXPECT_EQ(bar->flags, KVSB_FLAG_VERTICAL);
    // Both parts may share one template. What differs between them, such as the offset, is kept in
    // the part.
    EXPECT_EQ(bar->parts[3].templateData, statik);
    EXPECT_EQ(bar->parts[4].templateData, statik);
    EXPECT_EQ(bar->parts[4].offset.right, 3);
    EXPECT_TRUE(Complete(entry, "bar"));
}

TEST_F(TemplateFileTest, ListBoxComboBoxAndMenuRules)
{
    CKVControlTemplateCacheEntry* entry = Load(
        "[hbar]\ncontrolClass=CKV_ScrollBar\noptions=KVSB_OPT_INIT\nflags=KVSB_FLAG_HORIZONTAL\n"
        "[list]\ncontrolClass=CKV_ListBox\noptions=KVL_OPT_KVSCROLLBARS\n"
        "flags=KVL_FLG_KV_VSCROLLBAR|KVL_FLG_KV_HSCROLLBAR\nvScrollBar.template=hbar\nhScrollBar.template=missing\n"
        "[list2]\ncontrolClass=CKV_ListBox\noptions=KVL_OPT_KVSCROLLBARS\nflags=KVL_FLG_KV_HSCROLLBAR\n"
        "hScrollBar.template=hbar\nvScrollBar.template=missing\n"
        "[comboBase]\ncontrolClass=CKV_ComboBox\noptions=KVCB_OPT_MENUBREAK\nmenuBreakString=--\nmenuAlign=2\n"
        "[combo]\ncontrolClass=CKV_ComboBox\nbaseTemplate=comboBase\ncomboBoxFlags=1\nflags=KVCB_OPT_CREATE\n"
        "[combo2]\ncontrolClass=CKV_ComboBox\nbaseTemplate=comboBase\nmenuAlign=KVCB_MENUALIGN_BOTTOMLEFT\n"
        "[emptyMenu]\ncontrolClass=CKV_Menu\n");
    ASSERT_NE(entry, nullptr);
    auto* list = Data<ListBoxTemplate>(entry, "list");
    // The template exists and is a scroll bar, but its flags say horizontal, so it is refused for
    // the vertical place. The horizontal reference names nothing at all.
    EXPECT_EQ(list->vScrollBar, nullptr);
    EXPECT_FALSE(Complete(entry, "list"));
    auto* list2 = Data<ListBoxTemplate>(entry, "list2");
    EXPECT_EQ(list2->hScrollBar, Data<ScrollBarTemplate>(entry, "hbar"));
    // Only the horizontal bar is switched on by the flags, so the missing vertical template is not
    // looked for and does not make the record incomplete.
    EXPECT_TRUE(Complete(entry, "list2"));

    EXPECT_STREQ(Data<ComboBoxTemplate>(entry, "comboBase")->menuBreakString, "--");
    auto* combo = Data<ComboBoxTemplate>(entry, "combo");
    EXPECT_EQ(combo->flags, KVCB_OPT_CREATE);
    // The number comes out as in comboBoxFlags, 1, and not as the 2 that the base has in
    // menuAlign.
    EXPECT_EQ(combo->menuAlign, 1u);
    // The option came from the base, the text did not: a combo without the key has an empty one.
    EXPECT_STREQ(combo->menuBreakString, "");
    EXPECT_EQ(Data<ComboBoxTemplate>(entry, "combo2")->menuAlign, 2u);

    auto* menu = Data<MenuTemplate>(entry, "emptyMenu");
    EXPECT_EQ(menu->TextHeight, 11);
    EXPECT_EQ(menu->SelTextHeight, 11);
    // Colours without a key hold 0x3000 and not 0, since 0 would be black and could not be told
    // from a colour that was really set.
    EXPECT_EQ(menu->BkgColor, 0x3000u);
    EXPECT_EQ(menu->SelBkgColor, 0x3000u);
    EXPECT_EQ(menu->HeadColor, 0x3000u);
    EXPECT_EQ(menu->font.lfFaceName[0], '\0');
    // Defaults are no reason to count as incomplete: no reference failed here.
    EXPECT_TRUE(Complete(entry, "emptyMenu"));
}

// This class is read by a function of its own into a structure the caller provides. The values
// that structure holds beforehand therefore matter.
TEST_F(TemplateFileTest, TreeListViewTemplate)
{
    CKVControlTemplateCacheEntry* entry = Load(
        "[view]\ncontrolClass=KVTLCView\noffset=10,5\nheadctrl=0,0,0,0\nvscroll=20,30,40,50\n"
        "DynamicVScroll.template=missing\nfaderup=0,8,0,0\nfaderdown=0,0,0,90\nitemHeight=17\n"
        "selectedBkgColor=1,2,3,4\nvFaderFlagsToAdd=KVSB_FLAG_VERTICAL\nbaseTemplate=view\n"
        "[framed]\ncontrolClass=KVTLCView\nplacement=0,0,40,30\nborders=1,2,3,4\ngeneric.center=KVDIB_IMG_TILEX\n"
        "hFaderFlagsToAdd=KVSB_FLAG_HORIZONTAL\nvFaderFlagsToAdd=KVSB_FLAG_VERTICAL\n");
    ASSERT_NE(entry, nullptr);
    KVTLCViewTemplate view;
    // Set beforehand to show that a part without a key in the section is left as the caller had
    // it.
    view.parts[kTreeList] = RECT{1, 1, 1, 1};
    ASSERT_TRUE(ReadKVTLCViewTemplate(entry, "view", &view));
    // The offset of 10,5 is subtracted from every edge. A right edge of 0 is first taken as 100,
    // so it becomes 100 - 10 = 90, while the bottom edge of 0 simply becomes -5.
    EXPECT_EQ(view.parts[kHeadCtrl].left, -10);
    EXPECT_EQ(view.parts[kHeadCtrl].top, -5);
    EXPECT_EQ(view.parts[kHeadCtrl].right, 90);
    EXPECT_EQ(view.parts[kHeadCtrl].bottom, -5);
    EXPECT_EQ(view.parts[kTreeList].right, 1);
    EXPECT_EQ(view.view.right, 0);
    EXPECT_TRUE(view.mask & 0x800);
    // The named scroll bar template is missing, which leaves the pointer null, but the reader
    // still reports success.
    EXPECT_EQ(view.dynamicVScroll, nullptr);
    // The fader rectangles moved into the scroll bar's and were emptied.
    EXPECT_EQ(view.parts[kVScroll].top, 3);
    EXPECT_EQ(view.parts[kVScroll].bottom, 85);
    EXPECT_EQ(view.parts[kFaderUp].top, 0);
    // No key names these flags. The reader derives which ones to add and which to remove from the
    // other keys, and a flag asked for must not be taken away again.
    EXPECT_TRUE(view.flagsToAdd & KVTV_DYNAMIC_WINCONTROLS);
    EXPECT_FALSE(view.flagsToRemove & KVTV_DYNAMIC_WINCONTROLS);
    EXPECT_TRUE(view.flagsToRemove & KVTV_VARIABLEITEMHEIGHT);
    // The first number lands in the lowest byte and the fourth in the highest, so 1,2,3,4 gives
    // 0x04030201.
    EXPECT_EQ(view.selectedBkgColor, 0x04030201u);
    // This section gives fader flags for the vertical bar only, and they are not taken up. The
    // framed section gives both kinds, and there the vertical ones arrive.
    EXPECT_EQ(view.faderFlags[6], 0u);
    EXPECT_FALSE(view.mask & 0x1000);
    EXPECT_EQ(view.mask & (0x1 | 0x2 | 0x20 | 0x400 | 0x8000), 0x1u | 0x2 | 0x20 | 0x400 | 0x8000);

    KVTLCViewTemplate framed;
    // The frame lives with the caller, and the reader writes through the pointer, so it must
    // outlive the call. It starts from the default placement because the section names only some
    // of its fields.
    BitmapPlacement frame = DefaultBitmapPlacement();
    framed.framePlacement = &frame;
    ASSERT_TRUE(ReadKVTLCViewTemplate(entry, "framed", &framed));
    EXPECT_EQ(frame.borders.bottom, 4);
    EXPECT_EQ(frame.left, KVDIB_IMG_TILEY);
    EXPECT_EQ(frame.top, KVDIB_IMG_TILEX);
    EXPECT_EQ(frame.center, KVDIB_IMG_TILEX);
    EXPECT_EQ(framed.faderFlags[6], KVSB_FLAG_VERTICAL);
    EXPECT_TRUE(framed.mask & 0x1008);
    // An empty name and a null entry are answered with false, so the caller can tell them from a
    // template that was read.
    EXPECT_FALSE(ReadKVTLCViewTemplate(entry, "", &framed));
    EXPECT_FALSE(ReadKVTLCViewTemplate(nullptr, "view", &framed));
}

TEST_F(TemplateFileTest, DialogTemplates)
{
    // Points 0 and 5 are four missing numbers apart and both are read. Fourteen numbers are
    // missing before point 20, so reading stops there and two points remain.
    Put("region.ini", "[REGION1]\nregionPoint0=0 0 0 0;\nregionPoint5=-1 0 3 0\nregionPoint20=9 9 9 9\n");
    CKVControlTemplateCacheEntry* entry = Load(
        "[base]\ncontrolClass=CKV_BeautyDialog\noptions=KVBDLG_OPT_REGIONPOINTS|KVBDLG_OPT_REGIONCORNERS\n"
        "regionPoints=region.ini\nregionCorners=6,7\n"
        "[derived]\ncontrolClass=CKV_BeautyDialog\nbaseTemplate=base\noptionsToRemove=KVBDLG_OPT_REGIONPOINTS\n"
        "[later]\ncontrolClass=CKV_BeautyDialog\nbaseTemplate=zbase\noptionsToRemove=KVBDLG_OPT_REGIONPOINTS\n"
        "[zbase]\ncontrolClass=CKV_BeautyDialog\noptions=KVBDLG_OPT_REGIONPOINTS\nregionPoints=(1,2,3,4)(5,6,7,8)\n"
        "[corners]\ncontrolClass=CKV_BeautyDialog\nbaseTemplate=base\n"
        "optionsToRemove=KVBDLG_OPT_REGIONPOINTS\n"
        "[old]\ncontrolClass=CKV_BeautyDialog\noptions=KVBDLG_OPT_PREINITGENERIC\ngeneric.Tile=KVDIB_IMG_TILEX\n"
        "generic.Borders=1,2,3,4\n"
        "[new]\ncontrolClass=CKV_BeautyDialog\noptions=KVBDLG_OPT_PREINITGENERIC\ngeneric.Tile=KVDIB_IMG_TILEX\n"
        "background.quality=3\nbackground.borders=4,4,4,4\n"
        "[caption]\ncontrolClass=CKV_BeautyDialog\noptions=KVBDLG_OPT_CAPTIONFONT|KVBDLG_OPT_CAPTIONBARHEIGHT\n"
        "caption.path=cap.bmp\ncaption.fontcolor=1,2,3\ncaption.position=4,5,6,7\ncaptionbar=22\n"
        "caption.generic.source=1,1,2,2\n");
    ASSERT_NE(entry, nullptr);
    auto* base = Data<DialogTemplate>(entry, "base");
    ASSERT_EQ(base->regionPoints.size(), 2u);
    EXPECT_EQ(base->regionPoints[1].x, -1);
    // The third number of a point is its right offset, and the fourth, checked further down, its
    // bottom offset.
    EXPECT_EQ(base->regionPoints[1].rightOffset, 3);
    EXPECT_EQ(base->regionCorners[0], 6);
    auto* derived = Data<DialogTemplate>(entry, "derived");
    // Removing the option does not remove the points: the derived dialog still has both. They lie
    // in storage of its own, so changing one template leaves the other alone.
    ASSERT_EQ(derived->regionPoints.size(), 2u);
    EXPECT_NE(derived->regionPoints.data(), base->regionPoints.data());
    EXPECT_EQ(derived->regionPoints[1].x, -1);
    // Read again in the second phase, a derived template still holds exactly its base's points.
    auto* later = Data<DialogTemplate>(entry, "later");
    ASSERT_EQ(later->regionPoints.size(), 2u);
    // These points were written directly in the template file, in brackets, and not through the
    // name of a region file.
    EXPECT_EQ(later->regionPoints[1].bottomOffset, 8);
    auto* corners = Data<DialogTemplate>(entry, "corners");
    // Unlike the points, the corner values 6,7 of the base do not come along. Without a
    // regionCorners key both end as 0.
    EXPECT_EQ(corners->regionCorners[0], 0);
    EXPECT_EQ(corners->regionCorners[1], 0);

    auto* old = Data<DialogTemplate>(entry, "old");
    // Without any background key, the generic keys describe the background, and the quality has
    // its default of 1.
    EXPECT_EQ(old->background.center, KVDIB_IMG_TILEX);
    EXPECT_EQ(old->background.borders.bottom, 4);
    EXPECT_EQ(old->background.quality, 1u);
    auto* fresh = Data<DialogTemplate>(entry, "new");
    // As soon as the section has background keys, the generic ones are ignored: the tile setting
    // is dropped and the centre stays 0.
    EXPECT_EQ(fresh->background.center, 0);
    EXPECT_EQ(fresh->background.quality, 3u);

    auto* caption = Data<DialogTemplate>(entry, "caption");
    // A relative path is completed with the skin folder, which already ends with its separator.
    EXPECT_EQ(std::string(caption->caption.path), folder + "cap.bmp");
    EXPECT_EQ(caption->caption.fontcolor, RGB(1, 2, 3));
    EXPECT_EQ(caption->caption.position[1], 5);
    EXPECT_EQ(caption->caption.bitmap, entry->GetDib("dibStandard"));
    // The rectangle is kept as written. The colour frame would have moved 1,1,2,2 to the origin
    // and stored 1 here.
    EXPECT_EQ(caption->caption.generic.source.right, 2);
    EXPECT_EQ(caption->captionbar, 22);
    // Without the height option the caption bar is 10 high.
    EXPECT_EQ(Data<DialogTemplate>(entry, "old")->captionbar, 10);
}

TEST_F(TemplateFileTest, RegionPointsFilesBridgeUpToNineMissingNumbers)
{
    CKVIniFileReader reader;
    const std::string text = "[REGION1]\nregionPoint0=1 2;\nregionPoint10=3 4\nregionPoint11=x\n";
    ASSERT_TRUE(reader.LoadFromText(text.c_str(), static_cast<int>(text.size())));
    // Numbers 1 to 9 are missing, which is just the nine that may be bridged. The texts are joined
    // with nothing between them, so any separator must be part of the value, as in the first point
    // but not in the second.
    EXPECT_EQ(ReadRegionPointsFile(&reader), "1 2;3 4x");
    const std::string gap = "[REGION1]\nregionPoint0=1;\nregionPoint20=2\n";
    ASSERT_TRUE(reader.LoadFromText(gap.c_str(), static_cast<int>(gap.size())));
    // Nineteen numbers are missing after point 0, so point 20 is not reached. The reader was
    // loaded a second time, and nothing of the first text remains.
    EXPECT_EQ(ReadRegionPointsFile(&reader), "1;");
    EXPECT_EQ(ReadRegionPointsFile(nullptr), "");
}

// A plain test without the fixture, so no library object is created and no flag table exists. The
// reader then answers false before touching the data: the height stays 0 although the section says
// 5.
TEST(TemplateReaders, WithoutTheFlagTableReadersReadNothing)
{
    CKVIniFileReader reader;
    const std::string text = "[b]\ntextHeight=5\n";
    ASSERT_TRUE(reader.LoadFromText(text.c_str(), static_cast<int>(text.size())));
    CKVControlTemplateCacheEntry entry;
    StaticTemplate data;
    EXPECT_FALSE(ReadStaticTemplate(&reader, "b", &data, &entry));
    EXPECT_EQ(data.textHeight, 0);
}

} // namespace
