/*
 * Runs the settings dialog for plug-in folders and two search options. The constructor splits the
 * stored ";" list into the list box, and the user edits only the controls. OkPressed joins the
 * entries again and writes m_values, so a cancel leaves the values as they were given. The box
 * holds paths in display form, so code that compares, opens or stores an entry converts it back
 * with PathFromDisplay first.
 */
#include "effectpanels/PluginPrefs.h"

#include "controls/ParamsDialog.h"
#include "kit/GcButton.h"
#include "kit/GcFolderBrowser.h"
#include "kit/KitMessageBox.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinPath.h"

namespace {

constexpr int kPrefsOkText = 49860;
constexpr int kPrefsCancelText = 49185;

// "Dirs" joins the folders with ";": a folder whose path holds one would come back as two.
const char* const kPrefsSemicolonRefused =
    "Deze map kan niet worden toegevoegd: de naam bevat een puntkomma (;), het scheidingsteken van de lijst.";

} // namespace

// The values are copied into m_values, so the caller's own set does not change while the dialog is
// open.
TPluginPrefs::TPluginPrefs(TComponent* owner, const PluginPrefsValues& values) : DialogSkinForm(owner), m_values(values)
{
    SetName("PluginPrefs");
    SetClientAreaSize(300, 241);
    DialogSkinForm::SetCaption("Plug-infilter");
    m_group = new TGroupBox(this);
    m_group->SetParent(this);
    m_group->SetBounds(8, 4, 284, 196);
    m_group->SetCaption("Adobe-compatibele filter plug-ins");
    m_label = new TLabel(this);
    m_label->SetParent(m_group);
    m_label->SetCaption("In de volgende mappen naar filters zoeken:");
    m_label->SetBounds(12, 18, 268, 15);
    Dirs = new TListBox(this);
    Dirs->SetParent(m_group);
    // UpdateRemoveButton relies on this: in the VCL, SelCount counts selected lines only for a
    // multi-select list.
    Dirs->SetMultiSelect(true);
    Dirs->SetBounds(12, 36, 260, 78);
    Dirs->OnClick = [this](TObject* sender) { DirsClicked(sender); };
    TypeBox = new TCheckBox(this);
    TypeBox->SetParent(m_group);
    TypeBox->SetCaption("Alleen *.8bf-bestanden controleren");
    TypeBox->SetBounds(12, 152, 260, 17);
    SubBox = new TCheckBox(this);
    SubBox->SetParent(m_group);
    SubBox->SetCaption("Submappen doorzoeken");
    SubBox->SetBounds(12, 172, 260, 17);

    // These buttons get no owner and are held by smart pointers; SetParentWindow only places them
    // in the group.
    m_add = std::make_unique<GcButton>(nullptr);
    m_add->SetCaption(GString("Toevoegen..."));
    m_add->SetBounds(32, 120, 89, 25);
    m_add->SetParentWindow(m_group);
    m_remove = std::make_unique<GcButton>(nullptr);
    m_remove->SetCaption(GString("Verwijderen"));
    m_remove->SetBounds(136, 120, 89, 25);
    m_remove->SetParentWindow(m_group);
    m_ok = MakeFormButton(*this, kPrefsOkText, 16, 208, 73, 25);
    m_cancel = MakeFormButton(*this, kPrefsCancelText, 104, 208, 73, 25);
    m_add->SetOnClick(new GFunctor1_void<TPluginPrefs, GcButton*>(this, &TPluginPrefs::AddPressed));
    m_remove->SetOnClick(new GFunctor1_void<TPluginPrefs, GcButton*>(this, &TPluginPrefs::RemovePressed));
    m_ok->SetOnClick(new GFunctor1_void<TPluginPrefs, GcButton*>(this, &TPluginPrefs::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<TPluginPrefs, GcButton*>(this, &TPluginPrefs::CancelPressed));

    // The folders as the user's own system names them; the settings keep their Windows form.
    for (const GString& folder : m_values.dirs.Split(";"))
        if (!folder.IsEmpty())
            Dirs->Items()->Add(AnsiString(lwplatform::DisplayPath(folder.c_str()).c_str()));
    TypeBox->SetChecked(m_values.onlyFilterFiles);
    SubBox->SetChecked(m_values.subFolders);
    // Needs both the list and m_remove to exist. Nothing is selected yet, so the remove button
    // starts disabled.
    UpdateRemoveButton();
}

// Releases the buttons while the group and form they sit in still exist, since the base class is
// torn down after this body.
TPluginPrefs::~TPluginPrefs()
{
    m_add.reset();
    m_remove.reset();
    m_ok.reset();
    m_cancel.reset();
}

// Has to be called after each change to the list or its selection, as adding and removing do
// below.
void TPluginPrefs::UpdateRemoveButton()
{
    m_remove->SetEnabled(Dirs->SelCount() > 0);
}

void TPluginPrefs::DirsClicked(TObject*)
{
    UpdateRemoveButton();
}

void TPluginPrefs::AddPressed(GcButton*)
{
    GcFolderBrowser browser(Handle(), GString("Plug-inmap:"));
    // The chooser opens at the selected plug-in folder, else at the last one of the list (the
    // folders are kept in the settings).
    int start = Dirs->Items()->Count() - 1;
    for (int i = 0; i < Dirs->Items()->Count(); ++i)
        if (Dirs->Selected(i)) {
            start = i;
            break;
        }
    if (start >= 0)
        browser.SetStartFolder(GFileName(GString(lwplatform::PathFromDisplay(Dirs->Items()->Strings(start).c_str()).c_str())));
    GFileName folder;
    if (browser.Execute(folder)) {
        const std::string chosen = folder.c_str();
        // Checked before the folder can reach the list, because OkPressed joins without escaping.
        if (chosen.find(';') != std::string::npos) {
            ShowErrorBox(GString(kPrefsSemicolonRefused));
        } else {
            bool listed = false;
            // Compares in the stored form and without regard to case, so "C:\Filters" is not added
            // beside "c:\filters".
            for (int i = 0; i < Dirs->Items()->Count() && !listed; ++i)
                listed = lwplatform::EqualsNoCase(lwplatform::PathFromDisplay(Dirs->Items()->Strings(i).c_str()), chosen);
            if (!listed)
                Dirs->Items()->Add(AnsiString(lwplatform::DisplayPath(chosen).c_str()));
        }
    }
    UpdateRemoveButton();
}

void TPluginPrefs::RemovePressed(GcButton*)
{
    for (int i = 0; i < Dirs->Items()->Count(); ++i) {
        if (Dirs->Selected(i)) {
            // Deleting moves the later entries up one place, so the loop stops here instead of
            // going on with old indices.
            Dirs->Items()->Delete(i);
            break;
        }
    }
    UpdateRemoveButton();
}

void TPluginPrefs::OkPressed(GcButton*)
{
    // Two entries become "C:\A;C:\B", with no separator at either end; an empty list gives an
    // empty string, which the constructor reads back as no folders.
    GString joined;
    for (int i = 0; i < Dirs->Items()->Count(); ++i) {
        if (i > 0)
            joined += ";";
        joined += GString(lwplatform::PathFromDisplay(Dirs->Items()->Strings(i).c_str()).c_str());
    }
    m_values.dirs = joined;
    m_values.onlyFilterFiles = TypeBox->Checked();
    m_values.subFolders = SubBox->Checked();
    // Set last, so m_values is complete by the time the dialog reports OK.
    SetModalResult(ResultOk);
}

void TPluginPrefs::CancelPressed(GcButton*)
{
    // Nothing is copied from the controls, so edits made in the dialog are dropped.
    SetModalResult(ResultCancel);
}
