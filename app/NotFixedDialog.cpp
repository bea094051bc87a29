/*
 * Asks whether to go ahead with an effect that is not fixed yet, and returns yes, no or cancel.
 * The constructor builds the question from the effect's name and presets the check box from
 * Config; Run shows the dialog, stores the box's state back and reduces the result to one of the
 * three answers. RunNotFixedDialog wraps both steps for callers.
 */
#include "app/NotFixedDialog.h"

#include "app/Config.h"
#include "app/ShellDialogParts.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinImageList.h"

#include <cctype>
#include <utility>

namespace {

constexpr int kStrCaptionNotFixedDialog = 49190;
constexpr int kStrKeepPaintLayer = 49713;
constexpr int kStrKeepPaintLayerHint = 49382;
constexpr int kStrYes = 49615;
constexpr int kStrNo = 49789;
constexpr int kStrCancel = 49185;
constexpr int kStrFixDrawn = 50197;
constexpr int kStrApply = 50198;

GString StringText(int id)
{
    return LoadRStr(id).c_str();
}

} // namespace

TNotFixedDialog::TNotFixedDialog(TComponent* owner, const GString& effectName, bool drawn, bool showCheckBox)
    : DialogSkinForm(owner)
{
    SetCaption(StringText(kStrCaptionNotFixedDialog));
    SetClientAreaSize(286, 101);

    Image1 = new TImage(this);
    PlaceInClient(this, Image1, 8, 8, 32, 32);
    TBitmap* icon = Image1->Picture()->Bitmap();
    icon->SetSize(32, 32);
    // DrawIcon leaves the icon's transparent pixels untouched, so the bitmap is first filled with
    // the form's colour to blend in.
    icon->Canvas()->Brush()->SetColor(Color());
    icon->Canvas()->FillRect(TRect(0, 0, 32, 32));
    DrawIcon(icon->Canvas()->Handle(), 0, 0, LoadIconA(nullptr, IDI_WARNING));

    Label1 = new TLabel(this);
    Label1->SetWordWrap(true);
    PlaceInClient(this, Label1, 48, 8, 233, 33);
    GString question;
    // The resource text serves as the format string, so both questions must have a placeholder for
    // exactly this one string argument.
    question.Format(StringText(drawn ? kStrFixDrawn : kStrApply).c_str(), (GString("'") + effectName + "'").c_str());
    Label1->SetCaption(question.c_str());

    CheckBox = new TCheckBox(this);
    PlaceInClient(this, CheckBox, 48, 42, 233, 25);
    CheckBox->SetCaption(StringText(kStrKeepPaintLayer).c_str());
    CheckBox->SetHint(StringText(kStrKeepPaintLayerHint).c_str());
    CheckBox->SetShowHint(true);
    // Set even when the box is hidden, so that Run then writes the same value back.
    CheckBox->SetChecked(Config.keepPaintLayerAtEffectSwitch);
    CheckBox->SetVisible(showCheckBox);

    YesButton = new ModalResultButton(this, StringText(kStrYes), 8, 72, 80, 25, kNotFixedYes);
    NoButton = new ModalResultButton(this, StringText(kStrNo), 104, 72, 80, 25, kNotFixedNo);
    CancelButton = new ModalResultButton(this, StringText(kStrCancel), 200, 72, 80, 25, kNotFixedCancel);
    // Return answers yes; Alt with the first letter of an answer gives that answer (Alt+J, Alt+N);
    // Escape is the Cancel button's.
    static_cast<ModalResultButton*>(YesButton)->MakeDefault();
    // An earlier handler is kept by value and goes first; a key it handles never reaches the test
    // below.
    const TShortCutEvent previous = OnShortCut;
    OnShortCut = [this, previous](TWMKey& message, bool& handled) {
        if (previous) {
            previous(message, handled);
            if (handled)
                return;
        }
        // GetKeyState is negative while a key is down. Ctrl must be up, which also excludes AltGr,
        // as Windows reports it as Ctrl+Alt.
        if (GetKeyState(VK_MENU) >= 0 || GetKeyState(VK_CONTROL) < 0)
            return;
        for (const auto& [button, result] : {std::pair<GcButton*, int>{YesButton, kNotFixedYes},
                                             std::pair<GcButton*, int>{NoButton, kNotFixedNo}}) {
            const GString caption = button->GetButtonCaption();
            // A letter's virtual-key code equals its capital's ASCII code, so a caption "Ja"
            // matches J, 74. If both captions began alike, yes would win.
            if (!caption.IsEmpty() && toupper(static_cast<unsigned char>(caption[0])) == message.CharCode) {
                handled = true;
                SetModalResult(result);
                return;
            }
        }
    };
}

TNotFixedDialog::~TNotFixedDialog()
{
    // The buttons are deleted here, ahead of the base class's destructor.
    delete YesButton;
    delete NoButton;
    delete CancelButton;
}

int TNotFixedDialog::Run()
{
    const int result = RunModal();
    Config.keepPaintLayerAtEffectSwitch = CheckBox->Checked();
    // Any other way of ending the dialog counts as cancel, though the check box was already
    // stored.
    return result == kNotFixedYes || result == kNotFixedNo ? result : kNotFixedCancel;
}

int RunNotFixedDialog(const GString& effectName, bool drawn, bool showCheckBox)
{
    TNotFixedDialog dialog(GetMainSkinForm(), effectName, drawn, showCheckBox);
    return dialog.Run();
}
