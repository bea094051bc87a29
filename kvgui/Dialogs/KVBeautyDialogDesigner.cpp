/*
 * Builds the controls of a skinned dialog from an ini file and keeps a record of each.
 * LoadDialogIni drives it: the dialog section is read, control sections become records in
 * m_controls, CreateAllControls makes the objects, ApplyAllControlTemplates gives them windows and
 * looks, and the alignment sections feed the layout manager. The name table m_names ties control
 * names to dialog ids, and the later steps find windows through it. Listeners are told along the
 * way by the NotifyEvent calls and may change m_controls, so record references must not be relied
 * on across such a call.
 */
#include "kvgui/Dialogs/KVBeautyDialogDesigner.h"

#include "kvgui/Dialogs/KVBeautyDialog.h"
#include "kvgui/Controls/KVColorFrame.h"
#include "kvgui/Controls/KVComboBox.h"
#include "kvgui/Controls/KVDateTimeCtrl.h"
#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVDialogTemplate.h"
#include "kvgui/Controls/KVEdit.h"
#include "kvgui/Controls/KVFader.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Controls/KVFarbTafelCtrl.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVIniValues.h"
#include "kvgui/Controls/KVKnob.h"
#include "kvgui/Dialogs/KVLayoutManager.h"
#include "kvgui/Controls/KVListBox.h"
#include "kvgui/Controls/KVRichEditCtrlEx.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Controls/KVPeakMeterCtrl.h"
#include "kvgui/Controls/KVPointField.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Controls/KVSpinButtonCtrl.h"
#include "kvgui/Controls/KVStatic.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVStringAndIntTable.h"
#include "kvgui/Controls/KVListCtrl.h"
#include "kvgui/Controls/KVTabStatusCtrls.h"
#include "kvgui/Controls/KVUniButton.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Read capacities of the three kinds of sections (values are cut to capacity - 1 characters).
constexpr int kDesignerDialogValueCapacity = 260;
constexpr int kDesignerControlValueCapacity = 2048;
constexpr int kDesignerAlignmentCapacity = 256;

// The types the factory knows, in the order of their kinds (kDesignerKinds); a type name outside
// the table is None.
enum class DesignerType {
    UniButton,
    Static,
    ColorFrame,
    Edit,
    ComboBox,
    Fader,
    ListBox,
    FarbTafelCtrl,
    Knob,
    ListCtrl,
    PeakMeterCtrl,
    PointField,
    RichEditCtrlEx,
    ScrollBar,
    SpinButtonCtrl,
    StatusBarCtrl,
    TabCtrl,
    DateTimeCtrl,
    None,
};

// A record whose section gave no position has an all-zero rectangle, which counts as empty here,
// and so does an inverted one such as left 50, right 20. Callers read "empty" as "no place given".
bool DesignerIsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The window of a CWnd pointer when it still names a live window; a control taken down by a
// listener or the designer mode leaves a stale pointer whose handle no longer names a window.
bool DesignerLiveHandle(HWND handle)
{
    return handle && ::IsWindow(handle);
}

// Reads with an empty default, so a key that is missing and a key with an empty value look the
// same: both give an empty string and set *present to false. Callers that share one flag between
// reads must test it before the next read.
CString DesignerGetString(CKVIniFileReader* reader, const char* section, const char* key, int capacity, bool* present)
{
    std::vector<char> buffer(static_cast<std::size_t>(capacity), '\0');
    const int n = reader->GetString(section, key, "", buffer.data(), capacity);
    *present = n > 0;
    return CString(buffer.data());
}

// The section names of a reader, however many there are (bounded by what the file holds).
std::vector<std::string> DesignerSectionNames(const CKVIniFileReader* reader)
{
    std::vector<std::string> names;
    int capacity = 5120;
    std::vector<char> buffer;
    for (;;) {
        buffer.assign(static_cast<std::size_t>(capacity), '\0');
        const int used = reader->GetSectionNames(buffer.data(), capacity);
        // A result of capacity - 2 is how the reader reports that the list was cut to fit, the
        // same convention as the Win32 profile functions. The read is then repeated with twice the
        // room: 5120, 10240, 20480 and so on. The 64 MB bound ends the loop even if the reader
        // keeps returning that value.
        if (used != capacity - 2 || capacity >= (64 << 20))
            break;
        capacity *= 2;
    }
    // The buffer holds the names one after another, each ended by a zero, with an empty name
    // closing the list. The step of strlen + 1 goes over the terminator to the next name.
    for (const char* p = buffer.data(); *p && p < buffer.data() + buffer.size(); p += std::strlen(p) + 1)
        names.emplace_back(p);
    return names;
}

// "ALIGNMENT" in exact case followed by a base-10 number other than 0.
bool DesignerIsAlignmentSection(const char* name)
{
    // The first nine characters must match and the rest must start with a number: "ALIGNMENT3" is
    // an alignment section, while "ALIGNMENT0" and "ALIGNMENTS" convert to 0 and are treated as
    // ordinary control sections by ReadControlSections.
    if (std::strncmp(name, "ALIGNMENT", 9) != 0)
        return false;
    return std::strtol(name + 9, nullptr, 10) != 0;
}

// Turns flag text into bits by way of the global flag table. Without a table *ok is false and the
// value is 0, so a caller for whom the flags are required has to look at *ok and not at the value,
// since 0 can also be a correct result.
DWORD DesignerParseFlags(const char* text, bool* ok)
{
    DWORD value = 0;
    *ok = g_pKVFlagTable && g_pKVFlagTable->ParseFlagText(text, &value);
    return value;
}

// Replaces the style bits of a window wholesale.
void DesignerReplaceStyle(HWND window, int index, DWORD style)
{
    ::SetWindowLongPtrA(window, index, static_cast<LONG_PTR>(style));
}

template <class T>
void DesignerCopyText(char* field, std::size_t capacity, const CString& text)
{
    // Longer text is cut to capacity - 1 characters and the field is ended with a zero in either
    // case, so the fixed-size text fields of the templates cannot be overrun.
    std::snprintf(field, capacity, "%s", static_cast<const char*>(text));
}

// ---- The kinds of controls ----

// A copy of a template record of the kind's type (an empty one when the record is of another).
template <class T>
struct DesignerCopy {
    // The copy matters: the record's data belongs to a cache entry that other controls use too,
    // and both the designer and the listeners write into what is made here. A null pointer or a
    // record of another type fails the cast and gives a default-constructed template.
    static T Make(const KVTemplateData* data)
    {
        const T* typed = dynamic_cast<const T*>(data);
        return typed ? *typed : T{};
    }
};

// What applying a template to one control takes and gives.
struct DesignerApplyArgs {
    CKV_BeautyDialogDesigner& designer;
    CKV_Sender& sender;
    CWnd* parent;
    CWnd* window;               // the control's object
    const ControlInfo& record;  // the control's record, read before the listeners are told
    const KVTemplateData* data; // the template record
    // Held by reference because its address goes to the listeners before the template is applied;
    // the id passed to the control is the value it has after they were told.
    int& id;
    CString& name;
    DWORD appliedStyle = 0; // the style the applied template gave
};

// The common fields of a template copy from the control's record: created or subclassed as the
// record says (a window that exists already is not subclassed again), its style, and moved to the
// record's place when it has one.
template <class T>
void DesignerFill(T& copy, const ControlInfo& record, CWnd* window, DWORD createBit, DWORD subclassBit, DWORD moveBit)
{
    // Bits are added to those the template brought along, so its other options stay. A style of 0
    // in the record means "none given" and leaves the template's style in force.
    copy.options |= record.create ? createBit : subclassBit;
    if (record.style)
        copy.style = record.style;
    if (!DesignerIsEmpty(record.position)) {
        copy.rect = record.position;
        copy.options |= moveBit;
    }
    // This has to come after the subclass bit was set above. For a record with create = 0 whose
    // object already has a window, the bit goes on and comes off again here, and the template is
    // applied without attaching a second time.
    if (window && window->GetSafeHwnd())
        copy.options &= ~subclassBit;
}

// A kind that takes a template: its control class and template type, the template's create,
// subclass and move bits, and the steps of its own around the common ones (by default none; a kind
// hides the step it has):
// - Prepare sets the kind's own fields of the copy from the record;
// - Notify tells the listeners of the copy before it is applied;
// - Apply hands the copy to the control;
// - Finish releases what the copy holds.
template <class C, class T, DWORD Create, DWORD Subclass, DWORD Move>
struct DesignerTemplateKind {
    using Control = C;
    using Template = T;
    static constexpr DWORD kCreate = Create;
    static constexpr DWORD kSubclass = Subclass;
    static constexpr DWORD kMove = Move;
    static void Prepare(T&, const ControlInfo&) {}
    static void Notify(DesignerApplyArgs&, T&) {}
    static void Apply(C& control, CWnd* parent, int id, T& copy) { control.ApplyTemplate(parent, id, &copy); }
    static void Finish(T&) {}
};

// The kinds whose template takes the parent and the id in its own fields.
template <class C, class T, DWORD Create, DWORD Subclass, DWORD Move>
struct DesignerTemplateKindWithParent : DesignerTemplateKind<C, T, Create, Subclass, Move> {
    // Hides the common Apply, because these controls take one argument only. The fields are filled
    // right before the call, so the id is the final one, and a missing parent becomes a null
    // handle.
    static void Apply(C& control, CWnd* parent, int id, T& copy)
    {
        copy.parent = parent ? parent->GetSafeHwnd() : nullptr;
        copy.id = id;
        control.ApplyTemplate(&copy);
    }
};

struct DesignerUniButtonKind
    : DesignerTemplateKind<CKV_UniButton, UniButtonTemplate, KVB_OPT_CREATE, KVB_OPT_SUBCLASS, KVB_OPT_MOVEWINDOW> {
    static void Prepare(UniButtonTemplate& copy, const ControlInfo& record)
    {
        // The text of the ini section wins over the one in the template; a section without text
        // keeps what the template says.
        if (!record.text.IsEmpty())
            DesignerCopyText<UniButtonTemplate>(copy.text, sizeof copy.text, record.text);
    }
    static void Notify(DesignerApplyArgs& a, UniButtonTemplate& copy)
    {
        a.designer.NotifyEvent10(&a.sender, &copy, &a.id, &a.name);
    }
    // The copy of a button template holds a multiFormat that has to be released by hand.
    // DesignerApplyKind calls this last, when the control has already been given the copy.
    static void Finish(UniButtonTemplate& copy) { copy.multiFormat.Release(); }
};

struct DesignerStaticKind
    : DesignerTemplateKind<CKV_Static, StaticTemplate, KVS_OPT_CREATE, KVS_OPT_SUBCLASS, KVS_OPT_MOVEWINDOW> {
    static void Prepare(StaticTemplate& copy, const ControlInfo& record)
    {
        if (!record.text.IsEmpty())
            DesignerCopyText<StaticTemplate>(copy.text, sizeof copy.text, record.text);
    }
    static void Notify(DesignerApplyArgs& a, StaticTemplate& copy)
    {
        a.designer.NotifyEvent11(&a.sender, &copy, &a.id, &a.name);
    }
};

struct DesignerColorFrameKind : DesignerTemplateKind<CKV_ColorFrame, ColorFrameTemplate, KVCOLF_OPT_CREATE,
                                                     KVCOLF_OPT_SUBCLASS, KVCOLF_OPT_MOVEWINDOW> {
    static void Prepare(ColorFrameTemplate& copy, const ControlInfo& record)
    {
        if (!record.text.IsEmpty()) {
            // The caption alone is not enough: the SETTEXT option goes with it. Without text in
            // the record neither is touched, and the template's own caption and options stay.
            DesignerCopyText<ColorFrameTemplate>(copy.caption, sizeof copy.caption, record.text);
            copy.options |= KVCOLF_OPT_SETTEXT;
        }
    }
};

struct DesignerEditKind : DesignerTemplateKind<CKV_Edit, EditTemplate, KVE_OPT_CREATE, KVE_OPT_SUBCLASS, KVE_OPT_MOVEWINDOW> {
    static void Notify(DesignerApplyArgs& a, EditTemplate& copy)
    {
        a.designer.NotifyEvent12(&a.sender, &copy, &a.id, &a.name);
    }
};

struct DesignerFaderKind : DesignerTemplateKind<CKV_Fader, FaderTemplate, KVF_OPT_CREATE, KVF_OPT_SUBCLASS, KVF_OPT_MOVEWINDOW> {
    // Sets these two values whatever the template holds, and takes nothing from the record. It
    // runs before Notify, so the listeners see 100 and 50 and have the last word on them.
    static void Prepare(FaderTemplate& copy, const ControlInfo&)
    {
        copy.values[1] = 100; // maximum
        copy.values[3] = 50;  // initial position
    }
    static void Notify(DesignerApplyArgs& a, FaderTemplate& copy)
    {
        a.designer.NotifyEvent13(&a.sender, &copy, &a.id, &a.name);
    }
};

struct DesignerPeakMeterKind : DesignerTemplateKind<CKV_PeakMeterCtrl, PeakMeterTemplate, KVPM_OPT_CREATE,
                                                    KVPM_OPT_SUBCLASS, KVPM_OPT_MOVEWINDOW> {
    static void Prepare(PeakMeterTemplate& copy, const ControlInfo&) { copy.fullScale = 100.0f; }
};

using DesignerComboBoxKind =
    DesignerTemplateKind<CKV_ComboBox, ComboBoxTemplate, KVCB_OPT_CREATE, KVCB_OPT_SUBCLASS, KVCB_OPT_MOVEWINDOW>;
using DesignerListBoxKind =
    DesignerTemplateKind<CKV_ListBox, ListBoxTemplate, KVL_OPT_CREATE, KVL_OPT_SUBCLASS, KVL_OPT_MOVEWINDOW>;
using DesignerKnobKind = DesignerTemplateKind<CKV_Knob, KnobTemplate, KVK_OPT_CREATE, KVK_OPT_SUBCLASS, KVK_OPT_MOVEWINDOW>;
using DesignerRichEditKind =
    DesignerTemplateKind<CKV_RichEditCtrlEx, RichEditTemplate, KVRE_OPT_CREATE, KVRE_OPT_SUBCLASS, KVRE_OPT_MOVEWINDOW>;
using DesignerScrollBarKind =
    DesignerTemplateKind<CKV_ScrollBar, ScrollBarTemplate, KVSB_OPT_CREATE, KVSB_OPT_SUBCLASS, KVSB_OPT_MOVEWINDOW>;
using DesignerSpinButtonKind =
    DesignerTemplateKind<CKV_SpinButtonCtrl, SpinButtonTemplate, KVSP_OPT_CREATE, KVSP_OPT_SUBCLASS, KVSP_OPT_MOVEWINDOW>;
using DesignerFarbTafelKind = DesignerTemplateKindWithParent<CKV_FarbTafelCtrl, FarbTafelTemplate, KVFTC_OPTION_CREATE,
                                                             KVFTC_OPTION_SUBCLASS, KVFTC_OPTION_MOVEWINDOW>;
using DesignerDateTimeKind = DesignerTemplateKindWithParent<CKV_DateTimeCtrl, DateTimeTemplate, KVDTC_OPTION_CREATE,
                                                            KVDTC_OPTION_SUBCLASS, KVDTC_OPTION_MOVEWINDOW>;

// Applies a template of kind K to the control: false when the control's object is of another class.
template <class K>
bool DesignerApplyKind(DesignerApplyArgs& a)
{
    // A null object fails the cast as well, so a record for which no object was made ends here
    // with false, before any listener is told.
    auto* control = dynamic_cast<typename K::Control*>(a.window);
    if (!control)
        return false;
    typename K::Template copy = DesignerCopy<typename K::Template>::Make(a.data);
    // Fill and Prepare read a.record, which refers to an element of the designer's list. Both must
    // stay ahead of Notify: a listener that adds or removes records can move the list, and the
    // reference would then point to freed memory.
    DesignerFill(copy, a.record, a.window, K::kCreate, K::kSubclass, K::kMove);
    K::Prepare(copy, a.record);
    K::Notify(a, copy);
    K::Apply(*control, a.parent, a.id, copy);
    // Taken from the copy and not from the cached template, so it includes the record's style and
    // any change a listener made. ApplyControlTemplate puts it on subclassed windows afterwards.
    a.appliedStyle = copy.style;
    K::Finish(copy);
    return true;
}

// The object is made without a window; the window comes later, when the template is applied or
// DesignerMakeWindowOnly runs.
template <class C>
CWnd* DesignerMake()
{
    return new C;
}

template <class C>
bool DesignerIs(CWnd* window)
{
    return dynamic_cast<C*>(window) != nullptr;
}

// What the designer knows of one kind: the class name the factory takes, how it makes and
// recognises the kind's object, and either how a template is applied to it (and whether the
// record's text is set on its window after) or, for the kinds that take no template, the standard
// window class their window is made of.
struct DesignerKind {
    const char* name;
    CWnd* (*make)();
    bool (*is)(CWnd*);
    // Null for the kinds that take no template, and then windowClass is set; in the rows of the
    // table exactly one of the two is present. DesignerTemplateType and DesignerMakeWindowOnly
    // tell the two groups apart by this.
    bool (*apply)(DesignerApplyArgs&);
    bool textAfter;
    const char* windowClass;
};

// In the order of DesignerType.
const DesignerKind kDesignerKinds[] = {
    {"CKV_UniButton", DesignerMake<CKV_UniButton>, DesignerIs<CKV_UniButton>, DesignerApplyKind<DesignerUniButtonKind>,
     true, nullptr},
    {"CKV_Static", DesignerMake<CKV_Static>, DesignerIs<CKV_Static>, DesignerApplyKind<DesignerStaticKind>, true, nullptr},
    {"CKV_ColorFrame", DesignerMake<CKV_ColorFrame>, DesignerIs<CKV_ColorFrame>, DesignerApplyKind<DesignerColorFrameKind>,
     false, nullptr},
    // No owner, KVE_FLG_TEMPEDIT, no extended flags: skins set their flags in the template.
    {"CKV_Edit", []() -> CWnd* { return new CKV_Edit(nullptr, KVE_FLG_TEMPEDIT, 0); }, DesignerIs<CKV_Edit>,
     DesignerApplyKind<DesignerEditKind>, false, nullptr},
    {"CKV_ComboBox", DesignerMake<CKV_ComboBox>, DesignerIs<CKV_ComboBox>, DesignerApplyKind<DesignerComboBoxKind>, false,
     nullptr},
    {"CKV_Fader", DesignerMake<CKV_Fader>, DesignerIs<CKV_Fader>, DesignerApplyKind<DesignerFaderKind>, false, nullptr},
    {"CKV_ListBox", DesignerMake<CKV_ListBox>, DesignerIs<CKV_ListBox>, DesignerApplyKind<DesignerListBoxKind>, false,
     nullptr},
    {"CKV_FarbTafelCtrl", DesignerMake<CKV_FarbTafelCtrl>, DesignerIs<CKV_FarbTafelCtrl>,
     DesignerApplyKind<DesignerFarbTafelKind>, false, nullptr},
    {"CKV_Knob", DesignerMake<CKV_Knob>, DesignerIs<CKV_Knob>, DesignerApplyKind<DesignerKnobKind>, false, nullptr},
    {"CKV_ListCtrl", DesignerMake<CKV_ListCtrl>, DesignerIs<CKV_ListCtrl>, nullptr, false, "SysListView32"},
    {"CKV_PeakMeterCtrl", DesignerMake<CKV_PeakMeterCtrl>, DesignerIs<CKV_PeakMeterCtrl>,
     DesignerApplyKind<DesignerPeakMeterKind>, false, nullptr},
    {"CKV_PointField", []() -> CWnd* { return new CKV_PointField(0, nullptr, nullptr); }, DesignerIs<CKV_PointField>,
     nullptr, false, "Static"},
    {"CKV_RichEditCtrlEx", DesignerMake<CKV_RichEditCtrlEx>, DesignerIs<CKV_RichEditCtrlEx>,
     DesignerApplyKind<DesignerRichEditKind>, false, nullptr},
    {"CKV_ScrollBar", DesignerMake<CKV_ScrollBar>, DesignerIs<CKV_ScrollBar>, DesignerApplyKind<DesignerScrollBarKind>,
     false, nullptr},
    {"CKV_SpinButtonCtrl", DesignerMake<CKV_SpinButtonCtrl>, DesignerIs<CKV_SpinButtonCtrl>,
     DesignerApplyKind<DesignerSpinButtonKind>, false, nullptr},
    {"CKV_StatusBarCtrl", DesignerMake<CKV_StatusBarCtrl>, DesignerIs<CKV_StatusBarCtrl>, nullptr, false,
     "msctls_statusbar32"},
    {"CKV_TabCtrl", DesignerMake<CKV_TabCtrl>, DesignerIs<CKV_TabCtrl>, nullptr, false, "SysTabControl32"},
    {"CKV_DateTimeCtrl", DesignerMake<CKV_DateTimeCtrl>, DesignerIs<CKV_DateTimeCtrl>,
     DesignerApplyKind<DesignerDateTimeKind>, false, nullptr},
};
// Catches a row or an enumerator added on one side only. It does not catch two rows in the wrong
// order, which would make objects of the wrong class, so a new kind has to go to the same position
// in both, with None kept last.
static_assert(std::size(kDesignerKinds) == static_cast<std::size_t>(DesignerType::None));

// Gives a null pointer for None, which has no row. Callers have to rule out None before they use
// the result.
const DesignerKind* DesignerKindOf(DesignerType type)
{
    return type == DesignerType::None ? nullptr : &kDesignerKinds[static_cast<std::size_t>(type)];
}

// The kind of a factory class name, compared without case.
DesignerType DesignerFactoryType(const char* type)
{
    // The index in the table is the enum value, which is why the loop counter can simply be cast.
    for (std::size_t i = 0; i < std::size(kDesignerKinds); ++i)
        if (strcasecmp(type, kDesignerKinds[i].name) == 0)
            return static_cast<DesignerType>(i);
    return DesignerType::None;
}

// The kind of a template's class name, compared exactly; the kinds without a template have none.
DesignerType DesignerTemplateType(const char* type)
{
    for (std::size_t i = 0; i < std::size(kDesignerKinds); ++i)
        if (std::strcmp(type, kDesignerKinds[i].name) == 0)
            return kDesignerKinds[i].apply ? static_cast<DesignerType>(i) : DesignerType::None;
    return DesignerType::None;
}

} // namespace

// Decides whether a name from an ini file may be appended to the skin folder. Null, empty names
// and names with a ".." path element are refused, with both kinds of slash taken as separators:
// "sub/../x.ini" fails, while "a..b.ini" passes because the dots are only part of an element.
bool IsSkinFileName(const char* name)
{
    if (!name || !*name)
        return false;
    const std::string text(name);
    std::size_t start = 0;
    // The comparison is <= so that a name ending in a slash still has its last, empty element
    // looked at; the loop then leaves through the break, as no further separator is found.
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of("\\/", start);
        const std::string element = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (element == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

CKV_BeautyDialogDesigner::CKV_BeautyDialogDesigner() : m_layout(std::make_unique<CKVLayoutManager>()) {}

// Controls go first, while the layout manager and the template files are still there. Passing a
// null entry to HoldTemplateFile gives back the reference held in the slot.
CKV_BeautyDialogDesigner::~CKV_BeautyDialogDesigner()
{
    DestroyAllControls(false);
    m_layout.reset();
    HoldTemplateFile(&m_templates, nullptr, false);
    HoldTemplateFile(&m_dialogTemplates, nullptr, false);
}

// ---------------------------------------------------------------------------------------------
// Name table

bool CKV_BeautyDialogDesigner::AddControlName(const char* name, int id, CWnd* window, CWnd* parent)
{
    // An id of -1 is what GetControlId returns for an unknown name, so an entry with that id could
    // not be told from a missing one.
    if (!name || id == -1)
        return false;
    // The first entry of a name stays and a second one is refused. This lets the code that applies
    // templates call AddControlName again for a name that is already known without changing its
    // id, window or parent.
    for (const ControlNameEntry& entry : m_names)
        if (std::strcmp(entry.name, name) == 0)
            return false;
    // The handle is noted along with the object, so that GetControlWindow can later see whether
    // the object still has the window it was bound with.
    m_names.push_back({CString(name), id, window, parent, window ? window->GetSafeHwnd() : nullptr});
    return true;
}

// Both name and id have to match; a name that is known under another id is left in place and the
// result is false.
bool CKV_BeautyDialogDesigner::RemoveControlName(const char* name, int id)
{
    if (!name)
        return false;
    for (auto it = m_names.begin(); it != m_names.end(); ++it)
        if (it->id == id && std::strcmp(it->name, name) == 0) {
            m_names.erase(it);
            return true;
        }
    return false;
}

int CKV_BeautyDialogDesigner::GetControlId(const char* name)
{
    if (!name)
        return -1;
    for (const ControlNameEntry& entry : m_names)
        if (std::strcmp(entry.name, name) == 0)
            return entry.id;
    return -1;
}

// The pointer leads into the table's own string and is good only until the entry is removed or the
// table changes, so callers that keep the name must copy it. When several names share an id, the
// first one added is returned.
const char* CKV_BeautyDialogDesigner::GetControlNameById(int id)
{
    for (const ControlNameEntry& entry : m_names)
        if (entry.id == id)
            return entry.name;
    return nullptr;
}

// Looks for a bound window object first and falls back on the dialog item with the name's id. The
// fallback needs a positive id and this designer to be a dialog with a window.
CWnd* CKV_BeautyDialogDesigner::GetControlWindow(const char* name)
{
    if (!name)
        return nullptr;
    for (const ControlNameEntry& entry : m_names)
        if (std::strcmp(entry.name, name) == 0) {
            // A bound window object counts while the window it was bound with lives (or, bound
            // before it had a window, while it has none or a live one).
            if (entry.window && (entry.handle ? DesignerLiveHandle(entry.handle) && entry.window->GetSafeHwnd() == entry.handle
                                              : (!entry.window->GetSafeHwnd() || DesignerLiveHandle(entry.window->GetSafeHwnd()))))
                return entry.window;
            break;
        }
    const int id = GetControlId(name);
    auto* dialog = dynamic_cast<CKV_BeautyDialog*>(this);
    if (id <= 0 || !dialog || !dialog->GetSafeHwnd())
        return nullptr;
    // The permanent lookup returns only objects that were attached to the handle by the program. A
    // plain dialog item without such an object gives a null pointer, not a temporary wrapper, so
    // CreateControl treats it as having no object yet.
    return CWnd::FromHandlePermanent(::GetDlgItem(dialog->GetSafeHwnd(), id));
}

CString CKV_BeautyDialogDesigner::GetControlNameOfWindow(CWnd* window)
{
    for (const ControlInfo& info : m_controls)
        if (info.window == window)
            return info.name;
    return CString();
}

CWnd* CKV_BeautyDialogDesigner::GetControlParent(const char* name)
{
    if (!name)
        return nullptr;
    for (const ControlNameEntry& entry : m_names)
        if (std::strcmp(entry.name, name) == 0)
            return entry.parent;
    return nullptr;
}

// The name is not used: the id depends only on which ones are free in the parent. The id is not
// reserved by this call, so the caller has to put it to use before asking for the next.
int CKV_BeautyDialogDesigner::GetNewControlId(CWnd* parent, const char*)
{
    return GetFreeDialogItemId(parent ? parent->GetSafeHwnd() : nullptr);
}

// With bound set, asks whether the name has a usable positive id; without it, whether the name is
// still free. An id of 0 or a negative one other than -1 answers false to both.
bool CKV_BeautyDialogDesigner::CheckControlName(const char* name, bool bound)
{
    const int id = GetControlId(name);
    return bound ? id > 0 : id == -1;
}

// ---------------------------------------------------------------------------------------------
// Records

int CKV_BeautyDialogDesigner::AddControlInfo(const ControlInfo* info)
{
    if (!info)
        return -1;
    // Stores a copy and may move the whole list in memory, so references to earlier records are
    // not valid after this call. Indexes stay valid.
    m_controls.push_back(*info);
    return static_cast<int>(m_controls.size()) - 1;
}

// Returns the index of the first record with the name, or -1. The out pointer may be null when
// only the index is wanted, and it is left untouched when nothing is found.
int CKV_BeautyDialogDesigner::FindControlInfo(const char* name, ControlInfo* out) const
{
    if (!name)
        return -1;
    for (std::size_t i = 0; i < m_controls.size(); ++i)
        if (std::strcmp(m_controls[i].name, name) == 0) {
            if (out)
                *out = m_controls[i];
            return static_cast<int>(i);
        }
    return -1;
}

bool CKV_BeautyDialogDesigner::GetControlInfo(int index, ControlInfo* out) const
{
    if (!out || index < 0 || index >= GetControlCount())
        return false;
    *out = m_controls[static_cast<std::size_t>(index)];
    return true;
}

bool CKV_BeautyDialogDesigner::GetDialogInfo(DialogInfo* out) const
{
    if (!out)
        return false;
    *out = m_dialogInfo;
    return true;
}

bool CKV_BeautyDialogDesigner::HasControlTemplate(const char* templateName) const
{
    if (!m_templates || !templateName)
        return false;
    if (m_templates->FindByName(templateName) >= 0)
        return true;
    return m_dialogTemplates && m_dialogTemplates->FindByName(templateName) >= 0;
}

// ---------------------------------------------------------------------------------------------
// Loading

CKVIniFileReader* CKV_BeautyDialogDesigner::SkinReader(const char* name) const
{
    if (!IsSkinFileName(name))
        return nullptr;
    // The name is appended to the folder as it stands, with no separator put between, so m_folder
    // has to end in one.
    const CString path = m_folder + name;
    return GetIniFileReader(path, false);
}

CKVControlTemplateCacheEntry* CKV_BeautyDialogDesigner::SkinTemplateFile(const char* name) const
{
    if (!IsSkinFileName(name))
        return nullptr;
    return GetControlTemplateCacheEntry(m_folder, name);
}

void CKV_BeautyDialogDesigner::HoldTemplateFile(CKVControlTemplateCacheEntry** slot, CKVControlTemplateCacheEntry* entry,
                                                bool removeOld)
{
    // Setting the entry that is already held must change nothing; it would otherwise be held and
    // released for no gain.
    if (*slot == entry)
        return;
    // The new entry is held before the old one is released, and the slot changes last. A null
    // entry just empties the slot.
    if (entry)
        HoldControlTemplateCacheEntry(entry);
    if (*slot)
        ReleaseControlTemplateCacheEntry(*slot, removeOld);
    *slot = entry;
}

// Loads a dialog from its ini file in a fixed order: records, then objects, then templates, then
// alignment. It returns false when the file name is empty or refused, the window is not a
// CKV_BeautyDialog, or a template file named in the dialog section cannot be had. A control that
// fails to be created does not stop the load.
bool CKV_BeautyDialogDesigner::LoadDialogIni(const char* folder, const char* fileName, CWnd* dialog)
{
    m_folder = folder ? folder : "";
    m_fileName = fileName ? fileName : "";
    if (m_fileName.IsEmpty() || !dynamic_cast<CKV_BeautyDialog*>(dialog))
        return false;
    CKVIniFileReader* reader = SkinReader(m_fileName);
    if (!reader)
        return false;
    // The reader is used across many calls that open other files, so it is marked to be kept. Each
    // way out from here on has to clear the mark again.
    SetIniReaderKeep(reader, true);
    m_dialog = dialog;
    // A new manager drops the anchors of an earlier load, which refer to controls that
    // ReadDialogSection is about to destroy.
    m_layout = std::make_unique<CKVLayoutManager>();
    m_layout->SetHostWindow(dialog);
    if (!ReadDialogSection(reader)) {
        SetIniReaderKeep(reader, false);
        return false;
    }
    // All objects are made before the first template is applied, so when listeners hear of one
    // control, the objects of the others exist already.
    CreateAllControls();
    ApplyAllControlTemplates();
    if (LoadAlignments()) {
        // Lays the controls out for the size in the dialog section, after the anchors have been
        // added. For a position of 10,10,410,310 that is 400 by 300.
        const RECT size = ClampSkinRect(m_dialogInfo.position);
        ApplyLayoutSize(size.right - size.left, size.bottom - size.top);
    }
    CKV_Sender sender(this);
    NotifyEvent14(&sender, reader);
    SetIniReaderKeep(reader, false);
    return true;
}

bool CKV_BeautyDialogDesigner::ReadDialogSection(CKVIniFileReader* reader)
{
    if (!reader || !reader->IsLoaded())
        return false;
    // Controls of an earlier load go before new records are added. Entries in m_names stay, so a
    // name that is loaded again gets the id it had.
    DestroyAllControls(true);
    bool present = false;
    auto read = [&](const char* key, CString* field) {
        const CString value = DesignerGetString(reader, "dialog", key, kDesignerDialogValueCapacity, &present);
        // A field is written only when its key has a value. On a second load, a key missing from
        // the new file therefore leaves the earlier value standing.
        if (present)
            *field = value;
        return present;
    };
    read("controlTemplateFile", &m_dialogInfo.controlTemplateFile);
    read("dialogControlTemplateFile", &m_dialogInfo.dialogControlTemplateFile);
    read("name", &m_dialogInfo.name);
    read("text", &m_dialogInfo.text);
    read("template", &m_dialogInfo.templateName);
    CString position;
    if (read("position", &position)) {
        RECT r{};
        ParseFourInts(position, &r);
        m_dialogInfo.position = ClampSkinRect(r);
    }
    read("generalControlsFile", &m_dialogInfo.generalControlsFile);
    if (read("dialogIniFlags", &m_dialogInfo.dialogIniFlags))
        m_dialogFlags = ParseFlags(m_dialogInfo.dialogIniFlags, 0);
    CKV_Sender sender(this);
    // The listeners are told before any template file is opened, and they get the address of
    // m_dialogInfo. The file names used below are those it holds after the call.
    NotifyEvent3(&sender, &m_dialogInfo, reader);
    if (!m_dialogInfo.controlTemplateFile.IsEmpty()) {
        CKVControlTemplateCacheEntry* entry = SkinTemplateFile(m_dialogInfo.controlTemplateFile);
        if (!entry)
            return false;
        HoldTemplateFile(&m_templates, entry, false);
    }
    if (!m_dialogInfo.dialogControlTemplateFile.IsEmpty()) {
        CKVControlTemplateCacheEntry* entry = SkinTemplateFile(m_dialogInfo.dialogControlTemplateFile);
        if (!entry)
            return false;
        HoldTemplateFile(&m_dialogTemplates, entry, false);
    }
    NotifyEvent4(&sender, reader, m_templates, m_dialogTemplates);
    // Needs both template files in place, since the dialog's template is looked for in either. Its
    // result is not used: a dialog without a matching template still gets its controls.
    if (m_templates)
        ApplyDialogTemplate();
    ReadAllControlSections(reader);
    return true;
}

void CKV_BeautyDialogDesigner::ReadAllControlSections(CKVIniFileReader* reader)
{
    if (!reader || !reader->IsLoaded())
        return;
    // The shared file is read first, so its records stand before the dialog's own in m_controls. A
    // section found in both files gives two records, and FindControlInfo returns the shared one. A
    // shared file that cannot be opened is passed over.
    if (!m_dialogInfo.generalControlsFile.IsEmpty()) {
        if (CKVIniFileReader* general = SkinReader(m_dialogInfo.generalControlsFile)) {
            SetIniReaderKeep(general, true);
            ReadControlSections(general, true);
            SetIniReaderKeep(general, false);
        }
    }
    ReadControlSections(reader, false);
}

// Turns each section except "dialog" and the alignment ones into a record. A section that lacks
// something is still recorded, with valid set to 0, and ApplyControlTemplate then takes it down
// the same path as the "unknown" type.
void CKV_BeautyDialogDesigner::ReadControlSections(CKVIniFileReader* reader, bool fromGeneral)
{
    if (!reader)
        return;
    for (const std::string& section : DesignerSectionNames(reader)) {
        const char* name = section.c_str();
        // The dialog section is recognised without regard to case, the alignment sections only in
        // capitals.
        if (strcasecmp(name, "dialog") == 0 || DesignerIsAlignmentSection(name))
            continue;
        ControlInfo info;
        info.name = name;
        info.valid = 1;
        info.fromGeneralFile = fromGeneral ? 1 : 0;
        bool present = false;
        auto get = [&](const char* key) {
            return DesignerGetString(reader, name, key, kDesignerControlValueCapacity, &present);
        };
        const CString create = get("create");
        // Only the exact words "create" and "subclass" are accepted. "Create" or a missing key
        // makes the record invalid.
        if (present && std::strcmp(create, "create") == 0)
            info.create = 1;
        else if (present && std::strcmp(create, "subclass") == 0)
            info.create = 0;
        else
            info.valid = 0;
        info.type = get("type");
        if (!present)
            info.valid = 0;
        const CString position = get("position");
        // A place is needed only for a control that is created; one that is subclassed already has
        // its window and keeps its place when none is given.
        if (present) {
            RECT r{};
            ParseFourInts(position, &r);
            info.position = ClampSkinRect(r);
        } else if (info.create) {
            info.valid = 0;
        }
        info.templateName = get("template");
        if (!present)
            info.valid = 0;
        const CString style = get("style");
        bool parsed = false;
        if (present)
            info.style = DesignerParseFlags(style, &parsed);
        // A created control needs a style that can be read, while a subclassed one may do without.
        // For example, create=subclass with a type and a template but no position or style is
        // valid; the same section with create=create is not.
        if ((!present || !parsed) && info.create)
            info.valid = 0;
        const CString styleEx = get("styleEx");
        if (present)
            info.exStyle = DesignerParseFlags(styleEx, &parsed);
        info.text = get("text");
        CKV_Sender sender(this);
        // The listeners can keep a section out: when this returns false no record is made for it.
        if (!NotifyEvent8(&sender, info.type))
            continue;
        // The list takes a copy, and only then is NotifyEvent9 sent with the address of the local
        // record. The control can already be found by name at that time.
        AddControlInfo(&info);
        NotifyEvent9(&sender, &info, reader);
    }
}

// ---------------------------------------------------------------------------------------------
// Factory and template application

CWnd* CKV_BeautyDialogDesigner::ParentOf(const ControlInfo& info)
{
    // A parent is known only when it was given with the name. Names that this code adds itself are
    // entered with a null parent, so those controls belong to the dialog.
    CWnd* parent = GetControlParent(info.name);
    return parent ? parent : m_dialog;
}

void CKV_BeautyDialogDesigner::CreateAllControls()
{
    for (int i = 0; i < GetControlCount(); ++i)
        CreateControl(i);
}

void CKV_BeautyDialogDesigner::ApplyAllControlTemplates()
{
    for (int i = 0; i < GetControlCount(); ++i)
        ApplyControlTemplate(i);
}

// Gives record n its window object, without a window for newly made ones. An object already bound
// to the name is used but not owned, a known type is made by the factory and owned, and the
// "unknown" type without an object is left to the listeners. Returns false when the index or type
// is bad or no object came from the listeners.
bool CKV_BeautyDialogDesigner::CreateControl(int n)
{
    if (n < 0 || n >= GetControlCount())
        return false;
    CWnd* existing = GetControlWindow(m_controls[static_cast<std::size_t>(n)].name);
    ControlInfo& info = m_controls[static_cast<std::size_t>(n)];
    const bool unknown = std::strcmp(info.type, "unknown") == 0;
    if (info.valid && !unknown) {
        const DesignerType type = DesignerFactoryType(info.type);
        // Run again on a record whose object the factory made: that object stays (a second one
        // would leak the first), and stays the record's own when its window exists by now; an
        // object of another class (the type was changed) goes.
        if (info.owned && info.window && info.window == existing)
            return true;
        if (info.owned && info.window && info.window != existing) {
            if (type != DesignerType::None && DesignerKindOf(type)->is(info.window))
                return true;
            CWnd* old = info.window;
            // The record is cleared before the delete, so it does not point to the old object
            // while its destructor runs.
            info.window = nullptr;
            info.handle = nullptr;
            delete old;
        }
        // Ownership starts from no again here, because the two ways out below differ: an object
        // bound by someone else must not be deleted by DestroyControl, one made by the factory
        // must be.
        info.owned = 0;
        if (type == DesignerType::None)
            return false;
        if (existing) {
            info.window = existing;
            return true;
        }
        CWnd* made = DesignerKindOf(type)->make();
        info.window = made;
        info.owned = 1;
        return true;
    }
    // Reached by invalid records and by "unknown" ones that have an object already. They are given
    // what exists and nothing is made. The owned flag may be 1 with no window here, which does no
    // harm as it is tested together with the window pointer.
    if (!unknown || existing) {
        info.window = existing;
        info.owned = existing ? 0 : 1;
        return false;
    }
    CWnd* result = nullptr;
    CKV_Sender sender(this);
    // Copied out of the record because the listeners may change the list while they are told,
    // which would leave the info reference dangling.
    const CString name = info.name;
    const RECT position = info.position;
    const uint8_t create = info.create;
    NotifyEvent5(&sender, name, position.left, position.top, position.right, position.bottom, create, &result);
    // The list may be shorter after the listeners return, so the index is checked and the record
    // is fetched anew before it is written to.
    if (n >= GetControlCount())
        return false;
    ControlInfo& after = m_controls[static_cast<std::size_t>(n)];
    after.window = result;
    after.owned = 1;
    return result != nullptr;
}

// Calls made in record order turn the order of the file into the stacking order. With records A, B
// and C each is put below the one before, so A ends on top and C at the bottom. It does nothing
// without the ini z-order flag or for a null handle.
void CKV_BeautyDialogDesigner::StackAtBottom(HWND window) const
{
    if ((m_dialogFlags & KVBDD_FLAG_USE_INI_Z_ORDER) && window)
        ::SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

// Places, labels and styles an existing dialog item directly, since there is no class of the
// designer's own for it, then hands the rest to the listeners. Returns false for a record that is
// only invalid and not of type "unknown". The caller passes a copy of its record and takes back
// just the handle.
bool CKV_BeautyDialogDesigner::ApplyUnknownControl(ControlInfo& info, CWnd* parent)
{
    if (std::strcmp(info.type, "unknown") != 0)
        return false;
    const CString name = info.name;
    int id = GetControlId(name);
    // Without an id or a parent window there is no item to change. The listeners are still told
    // below.
    if (id != -1 && parent && parent->GetSafeHwnd()) {
        if (HWND child = ::GetDlgItem(parent->GetSafeHwnd(), id)) {
            info.handle = child;
            if (!DesignerIsEmpty(info.position))
                ::MoveWindow(child, info.position.left, info.position.top, info.position.right - info.position.left,
                             info.position.bottom - info.position.top, TRUE);
            if (!info.text.IsEmpty())
                ::SetWindowTextA(child, info.text);
            if (info.style)
                DesignerReplaceStyle(child, GWL_STYLE, info.style);
            if (info.exStyle)
                DesignerReplaceStyle(child, GWL_EXSTYLE, info.exStyle);
            StackAtBottom(child);
        }
    }
    CKVControlTemplateCacheEntry* file = FindTemplateFile(info.templateName);
    CKV_Sender sender(this);
    int unused = 0;
    const CString templateName = info.templateName;
    const RECT position = info.position;
    const uint8_t create = info.create;
    // The id goes by its address, and for a created control the name is entered with the value it
    // has after the call. If it is still -1, AddControlName refuses it.
    NotifyEvent6(&sender, name, templateName, position.left, position.top, position.right, position.bottom, create,
                 &unused, &id, file);
    if (create)
        AddControlName(name, id, nullptr, nullptr);
    return true;
}

namespace {

// The controls that take no template are the standard window classes: their window is created
// at the record's place with its style, or the dialog item of the name is subclassed, as the
// record says; then their handle is recorded like any other's.
bool DesignerMakeWindowOnly(CKV_BeautyDialogDesigner& designer, int n, CWnd* parent)
{
    ControlInfo info;
    // The record is read as a copy, so the calls below may change the designer's list freely. An
    // object that has a window already is left alone.
    if (!designer.GetControlInfo(n, &info) || !info.window || info.window->GetSafeHwnd() || !parent ||
        !parent->GetSafeHwnd())
        return false;
    const DesignerType type = DesignerFactoryType(info.type);
    const DesignerKind* kind = DesignerKindOf(type);
    const char* windowClass = kind ? kind->windowClass : nullptr;
    // A kind with a template has no window class and is turned away here, even if it arrived
    // because its type was written in another case.
    if (!windowClass)
        return false;
    int id = designer.GetControlId(info.name);
    // Subclassing needs a dialog item that exists, so a name without an id cannot be served.
    // Creation can take a fresh id instead.
    if (!info.create) {
        if (id == -1 || !info.window->SubclassDlgItem(static_cast<UINT>(id), parent))
            return false;
        // An adopted list measures its frame again: it has no non-client area.
        if (type == DesignerType::ListCtrl)
            info.window->SetWindowPos(nullptr, 0, 0, 0, 0,
                                      SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    if (id == -1)
        id = designer.GetNewControlId(parent, info.name);
    if (!info.style || DesignerIsEmpty(info.position))
        return false;
    const RECT& r = info.position;
    if (!info.window->CreateEx(info.exStyle, windowClass, info.text.IsEmpty() ? "" : info.text.GetString(), info.style,
                               r.left, r.top, r.right - r.left, r.bottom - r.top, parent->GetSafeHwnd(),
                               static_cast<UINT_PTR>(id)))
        return false;
    // The name is entered only once the window exists, so a failed creation leaves no entry
    // behind. The window object is not bound with it, as the record holds it already.
    designer.AddControlName(info.name, id, nullptr, nullptr);
    return true;
}

} // namespace

// Gives the window object of record n its window and its look, then reads the result back into the
// record. Returns false when the template is not found, its class does not match the type, a
// subclassed control has no id, or a created one lacks style or place.
bool CKV_BeautyDialogDesigner::ApplyControlTemplate(int n)
{
    if (n < 0 || n >= GetControlCount())
        return false;
    CWnd* parent = ParentOf(m_controls[static_cast<std::size_t>(n)]);
    ControlInfo& info = m_controls[static_cast<std::size_t>(n)];
    if (!info.valid || std::strcmp(info.type, "unknown") == 0) {
        // Works on a copy because ApplyUnknownControl tells the listeners. Afterwards only the
        // handle is written back, and only if the record is still there.
        ControlInfo copy = info;
        const bool result = ApplyUnknownControl(copy, parent);
        if (n < GetControlCount())
            m_controls[static_cast<std::size_t>(n)].handle = copy.handle;
        return result;
    }
    int found = -1;
    CKVControlTemplateCacheEntry* file = nullptr;
    // The template file named for the controls is searched first, and the dialog's own only for
    // names it does not have. A name in both is therefore taken from m_templates.
    if (m_templates && (found = m_templates->FindByName(info.templateName)) >= 0)
        file = m_templates;
    else if (m_dialogTemplates && (found = m_dialogTemplates->FindByName(info.templateName)) >= 0)
        file = m_dialogTemplates;
    // Applies to all kinds, since it stands before they are told apart: a CKV_ListCtrl takes no
    // template, but its window is made only if its template name is found.
    if (!file)
        return false;
    const TemplateRecord record = file->GetRecord(found);
    const DesignerType type = DesignerTemplateType(info.type);
    if (type != DesignerType::None) {
        // The template must be of the record's own class, compared exactly. A CKV_Edit control
        // that names a CKV_Static template is refused rather than given an empty one.
        if (!record.data || std::strcmp(record.controlClass, info.type) != 0)
            return false;
        const CString name = info.name;
        int id = -1;
        if (info.create) {
            // A created control keeps the id its name already has, so that code using that id
            // finds it, and gets a free one only for a new name. A subclassed control must have an
            // id, as that is how its window is found.
            id = GetControlId(name);
            if (id == -1)
                id = GetNewControlId(parent, name);
        } else {
            id = GetControlId(name);
            if (id == -1)
                return false;
        }
        if (n >= GetControlCount())
            return false;
        ControlInfo& rec = m_controls[static_cast<std::size_t>(n)];
        if (info.create && (!rec.style || DesignerIsEmpty(rec.position)))
            return false;
        CWnd* window = rec.window;
        CString nameCopy = rec.name;
        CKV_Sender sender(this);
        const DesignerKind& kind = *DesignerKindOf(type);
        DesignerApplyArgs args{*this, sender, parent, window, rec, record.data, id, nameCopy};
        if (!kind.apply(args))
            return false;
        const DWORD appliedStyle = args.appliedStyle;
        // The apply function told the listeners, so the earlier references may no longer be good.
        // The record is fetched again by index and only locals such as window and id are carried
        // over.
        if (n >= GetControlCount())
            return false;
        ControlInfo& after = m_controls[static_cast<std::size_t>(n)];
        if (window && window->GetSafeHwnd()) {
            RECT r{};
            window->GetWindowRect(&r);
            if (parent && parent->GetSafeHwnd())
                parent->ScreenToClient(&r);
            // The record now holds the place the window really has, in the parent's client
            // coordinates. This can differ from the skin's figures, since a control may size
            // itself.
            after.position = r;
            if (after.create)
                AddControlName(after.name, id, nullptr, nullptr);
            else if (appliedStyle)
                DesignerReplaceStyle(window->GetSafeHwnd(), GWL_STYLE, appliedStyle);
            if (kind.textAfter && !after.text.IsEmpty())
                window->SetWindowText(after.text);
            // Replaces the whole extended style; 0 means that none was given, so a skin cannot use
            // it to clear the bits.
            if (after.exStyle)
                DesignerReplaceStyle(window->GetSafeHwnd(), GWL_EXSTYLE, after.exStyle);
        } else if (after.create) {
            AddControlName(after.name, id, nullptr, nullptr);
        }
    } else if (DesignerMakeWindowOnly(*this, n, parent)) {
        // The standard window of a control that takes no template now exists.
    }
    ControlInfo& end = m_controls[static_cast<std::size_t>(n)];
    if (end.window) {
        // Takes whatever handle the object has by now, which is null when no window came into
        // being. StackAtBottom lets that pass, and the result is still true.
        end.handle = end.window->GetSafeHwnd();
        StackAtBottom(end.handle);
    }
    return true;
}

// Looks for a section of that name in the file, not for a parsed template as FindByName does. This
// also finds templates for "unknown" controls, whose class the designer need not know.
CKVControlTemplateCacheEntry* CKV_BeautyDialogDesigner::FindTemplateFile(const char* templateName) const
{
    if (!templateName || !*templateName)
        return nullptr;
    if (m_templates && m_templates->GetReader() && m_templates->GetReader()->HasSection(templateName))
        return m_templates;
    if (m_dialogTemplates && m_dialogTemplates->GetReader() && m_dialogTemplates->GetReader()->HasSection(templateName))
        return m_dialogTemplates;
    return nullptr;
}

// Applies the dialog's own template, then its title, close button and size. Without a
// CKV_BeautyDialog there is nothing to do and the result is true; a template that is missing or of
// another class gives false.
bool CKV_BeautyDialogDesigner::ApplyDialogTemplate()
{
    auto* dialog = dynamic_cast<CKV_BeautyDialog*>(m_dialog);
    if (!dialog)
        return true;
    int found = -1;
    CKVControlTemplateCacheEntry* file = nullptr;
    if (m_templates && (found = m_templates->FindByName(m_dialogInfo.templateName)) >= 0)
        file = m_templates;
    else if (m_dialogTemplates && (found = m_dialogTemplates->FindByName(m_dialogInfo.templateName)) >= 0)
        file = m_dialogTemplates;
    if (!file)
        return false;
    const TemplateRecord record = file->GetRecord(found);
    const auto* data = dynamic_cast<const DialogTemplate*>(record.data);
    if (std::strcmp(record.controlClass, "CKV_BeautyDialog") != 0 || !data)
        return false;
    dialog->ApplyTemplate(data);
    if (!m_dialogInfo.text.IsEmpty() && dialog->GetSafeHwnd())
        dialog->SetWindowText(m_dialogInfo.text);
    if (data->flags & KVBDLG_FLG_CLOSE_BUTTON) {
        char name[256] = {};
        if (file->GetReader() &&
            file->GetReader()->GetString(m_dialogInfo.templateName, "closeButtonTemplate", "", name, sizeof name) > 0) {
            const int buttonIndex = file->FindByName(name);
            const TemplateRecord button = file->GetRecord(buttonIndex);
            const auto* buttonData = dynamic_cast<const UniButtonTemplate*>(button.data);
            CWnd* closeButton = nullptr;
            int closeId = 0;
            // The flag alone does not make a button (see GetSystemButton): only an existing one
            // gets the template.
            if (buttonIndex >= 0 && buttonData && dialog->GetSystemButton(KVBDLG_FLG_CLOSE_BUTTON, &closeButton, &closeId) &&
                closeButton) {
                // A copy again, as the cached template must stay as it is, and its multiFormat has
                // to be released even when the button turns out to be of another class.
                UniButtonTemplate copy = *buttonData;
                if (auto* skinned = dynamic_cast<CKV_UniButton*>(closeButton))
                    skinned->ApplyTemplate(dialog, closeId, &copy);
                copy.multiFormat.Release();
            }
        }
        const POINT offset{3, 4};
        dialog->SetSystemButtonOffset(&offset);
    }
    if (!DesignerIsEmpty(m_dialogInfo.position) && dialog->GetSafeHwnd()) {
        RECT place{};
        dialog->GetVisibleWindowRect(&place);
        const RECT size = ClampSkinRect(m_dialogInfo.position);
        // SWP_NOMOVE makes this a change of size only: the dialog stays where it is and takes the
        // width and height of the skin's rectangle.
        dialog->SetVisibleWindowPos(nullptr, place.left, place.top, size.right - size.left, size.bottom - size.top,
                                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Alignment

bool CKV_BeautyDialogDesigner::LoadAlignments()
{
    if (!m_layout)
        return false;
    // Rules shared between dialogs are added ahead of the dialog's own. The lines that are kept
    // come only from the dialog's own file.
    if (!m_dialogInfo.generalControlsFile.IsEmpty())
        ReadAlignmentSections(SkinReader(m_dialogInfo.generalControlsFile));
    KeepAlignmentLines();
    ReadAlignmentSections(SkinReader(m_fileName));
    return true;
}

CWnd* CKV_BeautyDialogDesigner::AlignmentWindow(const char* name)
{
    const int id = GetControlId(name);
    // Ids from -666 downwards do not stand for dialog items, so GetDlgItem is no use for them. The
    // window comes from the control's record, and only while its handle is live.
    if (id <= -666) {
        ControlInfo info;
        if (FindControlInfo(name, &info) < 0)
            return nullptr;
        return info.window && DesignerLiveHandle(info.window->GetSafeHwnd()) ? info.window : nullptr;
    }
    // -1 means that the name is not known. Other ids are looked up among the dialog's direct
    // children.
    if (id == -1 || !m_dialog || !m_dialog->GetSafeHwnd())
        return nullptr;
    HWND child = ::GetDlgItem(m_dialog->GetSafeHwnd(), id);
    return child ? CWnd::FromHandle(child) : nullptr;
}

// Turns the rules of one file into anchors. A rule is the value of a key, whatever the key is
// called: the control, its reference, four edge flags, the size flags and then up to four offsets,
// separated by commas. Rules that do not fit are skipped one by one.
void CKV_BeautyDialogDesigner::ReadAlignmentSections(CKVIniFileReader* reader)
{
    if (!m_layout || !reader)
        return;
    const std::vector<std::string> names = DesignerSectionNames(reader);
    const std::unordered_set<std::string> sections(names.begin(), names.end());
    for (int n = 1; n < INT_MAX; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "ALIGNMENT%d", n);
        // Sections must be numbered without gaps from 1. With ALIGNMENT1, ALIGNMENT2 and
        // ALIGNMENT4 the loop stops at 3 and the last one is not applied, though
        // KeepAlignmentLines still keeps it.
        if (!sections.count(section))
            break;
        char key[kDesignerAlignmentCapacity];
        char value[kDesignerAlignmentCapacity];
        for (bool more = reader->GetFirstKey(section, key, sizeof key, value, sizeof value); more;
             more = reader->GetNextKey(section, key, sizeof key, value, sizeof value)) {
            std::string rule;
            // Blanks and tabs are dropped everywhere, also inside names, so "list , frame" reads
            // as "list,frame". A control whose name contains a blank cannot be matched by a rule.
            for (const char* p = value; *p && *p != '\n'; ++p)
                if (*p != ' ' && *p != '\t')
                    rule += *p;
            char fields[7][kDesignerAlignmentCapacity];
            bool complete = true;
            // The first seven fields are required and are numbered from 1 in the call, hence f +
            // 1. The four offsets follow as fields 8 to 11.
            for (int f = 0; f < 7 && complete; ++f)
                complete = GetDelimitedField(rule.c_str(), fields[f], kDesignerAlignmentCapacity, ",", f + 1);
            if (!complete)
                continue;
            DWORD flags[5] = {};
            for (int f = 0; f < 5; ++f) {
                bool parsed = false;
                flags[f] = DesignerParseFlags(fields[f + 2], &parsed);
            }
            // An edge must hold exactly one of these values. A combination such as left and right
            // together is not accepted, nor is a vertical flag in a horizontal place.
            auto horizontal = [](DWORD v) {
                return v == KVGUI_NONE || v == KVGUI_LEFT || v == KVGUI_RIGHT || v == KVGUI_PERCENT_WIDTH;
            };
            auto vertical = [](DWORD v) {
                return v == KVGUI_NONE || v == KVGUI_TOP || v == KVGUI_BOTTOM || v == KVGUI_PERCENT_HEIGHT;
            };
            // The size flags may be 0, or must contain at least one of the four known bits.
            const DWORD size = flags[4];
            if (!horizontal(flags[0]) || !vertical(flags[1]) || !horizontal(flags[2]) || !vertical(flags[3]) ||
                (size != 0 && !(size & (KVGUI_SIZEX | KVGUI_SIZEY | KVGUI_CENTERX | KVGUI_CENTERY))))
                continue;
            int offsets[4] = {};
            bool all = true;
            for (int f = 0; f < 4; ++f)
                all = GetDelimitedInt(rule.c_str(), &offsets[f], ",", f + 8) && all;
            // The offsets count as a group. With "5,5,-5" at the end the fourth cannot be read,
            // and all four become 0 instead of the three being used.
            if (!all)
                std::fill(std::begin(offsets), std::end(offsets), 0);
            for (int& o : offsets)
                o = std::clamp(o, -kMaxSkinExtent, kMaxSkinExtent);
            CWnd* window = AlignmentWindow(fields[0]);
            CWnd* reference = AlignmentWindow(fields[1]);
            // Sections count from 1 and the number handed over counts from 0, so the rules of
            // ALIGNMENT3 go in with 2. A name that was not found is passed on as a null window.
            m_layout->AddAnchor(static_cast<std::uint32_t>(n - 1), reference, window, flags[0], flags[1], flags[2],
                                flags[3], size, offsets[0], offsets[1], offsets[2], offsets[3]);
        }
    }
}

// Stores the alignment sections of the dialog's file as text lines, headers included, in order of
// their numbers. The old lines are cleared first, so they are gone even when the file cannot be
// read and the result is false.
bool CKV_BeautyDialogDesigner::KeepAlignmentLines()
{
    m_alignmentLines.clear();
    CKVIniFileReader* reader = SkinReader(m_fileName);
    if (!reader)
        return false;
    // Every alignment section that exists is kept, so that a file written back loses no rules.
    std::vector<std::pair<long, std::string>> numbered;
    for (const std::string& section : DesignerSectionNames(reader)) {
        if (std::strncmp(section.c_str(), "ALIGNMENT", 9) != 0)
            continue;
        const char* digits = section.c_str() + 9;
        // The first digit may not be 0, a sign or a blank, all of which strtol would let through
        // at some point. "ALIGNMENT07" is left out here; "ALIGNMENT7" is kept.
        if (*digits < '1' || *digits > '9')
            continue;
        char* end = nullptr;
        const long number = std::strtol(digits, &end, 10);
        // Characters after the number rule the section out, as do numbers beyond the range of an
        // int.
        if (*end || number <= 0 || number > 0x7FFFFFFF)
            continue;
        numbered.emplace_back(number, section);
    }
    // Sorting the pairs goes by number first, so ALIGNMENT2 comes before ALIGNMENT10, which
    // sorting by name would reverse. It also brings repeated names together, as std::unique
    // removes only neighbours.
    std::sort(numbered.begin(), numbered.end());
    numbered.erase(std::unique(numbered.begin(), numbered.end()), numbered.end());
    for (const auto& [number, section] : numbered) {
        char key[kDesignerAlignmentCapacity];
        char value[kDesignerAlignmentCapacity];
        bool first = true;
        for (bool more = reader->GetFirstKey(section.c_str(), key, sizeof key, value, sizeof value); more;
             more = reader->GetNextKey(section.c_str(), key, sizeof key, value, sizeof value)) {
            // The header is written with the first key, so a section without keys leaves no line
            // at all.
            if (first)
                m_alignmentLines.push_back("[" + section + "]");
            first = false;
            m_alignmentLines.push_back(std::string(key) + " = " + value);
        }
    }
    return true;
}

bool CKV_BeautyDialogDesigner::ApplyLayoutSize(int width, int height)
{
    if (!m_layout)
        return false;
    m_layout->ApplyLayout(width, height);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Teardown and capture

bool CKV_BeautyDialogDesigner::DestroyControl(int n, bool unsubclass)
{
    if (n < 0 || n >= GetControlCount())
        return false;
    ControlInfo& info = m_controls[static_cast<std::size_t>(n)];
    if (info.valid && std::strcmp(info.type, "unknown") != 0) {
        CWnd* window = info.window;
        // A window object whose window a listener or the designer mode took down is still
        // deleted, but nothing is asked of its stale handle.
        if (unsubclass && info.owned && !info.create && window && window->GetSafeHwnd() &&
            DesignerLiveHandle(window->GetSafeHwnd()))
            window->UnsubclassWindow();
        if (DesignerFactoryType(info.type) == DesignerType::None)
            return true;
        if (info.owned && window) {
            // Cleared before the delete, so that code reached from the object's destructor does
            // not find a pointer to it in the record.
            info.window = nullptr;
            delete window;
        }
    } else {
        // An invalid record of a known type was given no object of its own, so it is left as it
        // is.
        if (std::strcmp(info.type, "unknown") != 0)
            return true;
        CKV_Sender sender(this);
        const CString name = info.name;
        const RECT position = info.position;
        const uint8_t create = info.create;
        NotifyEvent7(&sender, name, position.left, position.top, position.right, position.bottom, create);
        // The listeners may have shortened the list, in which case there is no record left to
        // clear.
        if (n >= GetControlCount())
            return true;
    }
    ControlInfo& after = m_controls[static_cast<std::size_t>(n)];
    after.window = nullptr;
    after.handle = nullptr;
    return true;
}

void CKV_BeautyDialogDesigner::DestroyAllControls(bool unsubclass)
{
    // The count is read again on each turn, since listeners told by DestroyControl may change the
    // list. The records go only after the loop, so that each index keeps its meaning during it.
    for (int i = 0; i < GetControlCount(); ++i)
        DestroyControl(i, unsubclass);
    m_controls.clear();
}

void CKV_BeautyDialogDesigner::ReleaseLayout()
{
    // From here on there is no layout manager, and LoadAlignments and ApplyLayoutSize return false
    // until LoadDialogIni makes a new one.
    m_layout.reset();
    // The entry goes back to the cache; the cache frees it only when no other designer holds it.
    HoldTemplateFile(&m_dialogTemplates, nullptr, true);
}

// Fetches the named template files again and swaps them in. A file that cannot be had leaves its
// slot empty. Controls keep their present look until their templates are applied again.
void CKV_BeautyDialogDesigner::ReloadTemplateFiles()
{
    if (!m_dialogInfo.controlTemplateFile.IsEmpty())
        HoldTemplateFile(&m_templates, SkinTemplateFile(m_dialogInfo.controlTemplateFile), false);
    if (!m_dialogInfo.dialogControlTemplateFile.IsEmpty())
        HoldTemplateFile(&m_dialogTemplates, SkinTemplateFile(m_dialogInfo.dialogControlTemplateFile), false);
}

// Brings the records in line with the windows on the screen: positions of known controls are
// updated and named children without a record get one. Returns the number of records, or 0 without
// a dialog window. Children whose id has no name are passed over.
int CKV_BeautyDialogDesigner::CaptureDialogControls()
{
    auto* dialog = dynamic_cast<CKV_BeautyDialog*>(m_dialog);
    if (!dialog || !dialog->GetSafeHwnd())
        return 0;
    dialog->GetVisibleWindowRect(&m_dialogInfo.position);
    dialog->GetClientRect(&m_dialogInfo.clientRect);
    for (HWND child = ::GetWindow(dialog->GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        bool held = false;
        // Looks through the whole list without stopping at the first match, so that records
        // sharing one handle all get the new place.
        for (ControlInfo& info : m_controls)
            if (info.handle == child) {
                RECT r{};
                ::GetWindowRect(child, &r);
                dialog->ScreenToClient(&r);
                info.position = r;
                held = true;
            }
        if (held)
            continue;
        ControlInfo info;
        if (CaptureControlInfo(CWnd::FromHandle(child), &info))
            AddControlInfo(&info);
    }
    return GetControlCount();
}

// Describes a child window as a record of type "unknown", so that it is later moved and styled as
// a plain dialog item and not made by the factory. Fails without touching *info when the window is
// missing or its id has no name.
bool CKV_BeautyDialogDesigner::CaptureControlInfo(CWnd* child, ControlInfo* info)
{
    if (!child || !info || !child->GetSafeHwnd())
        return false;
    const char* name = GetControlNameById(child->GetDlgCtrlID());
    if (!name)
        return false;
    const CString nameCopy = name;
    *info = ControlInfo{};
    info->handle = child->GetSafeHwnd();
    info->name = nameCopy;
    RECT r{};
    child->GetWindowRect(&r);
    // The place is turned from screen to client coordinates of the dialog, as in the other
    // records. Without a dialog window it stays in screen coordinates.
    if (m_dialog && m_dialog->GetSafeHwnd())
        m_dialog->ScreenToClient(&r);
    info->position = r;
    info->type = "unknown";
    info->window = GetControlWindow(nameCopy);
    info->owned = info->window ? 0 : 1;
    return true;
}
