/*
 * Lays out the codecs' option dialogs, fills their controls from a parameter set and writes the
 * choices back under the same keys. Each constructor reads the stored values once and guards
 * against ones its controls can't show; WriteParams is the counterpart that collects the controls'
 * state. GIF, TIFF and PSD share CompressionGroupDialog, which differs between them in texts and
 * heights. At the end, KitLoaderDialogs picks the dialog for a format, runs it modally and
 * translates the outcome for the load service.
 */
#include "controls/EncoderOptionsDialogs.h"

#include "controls/PlaceControl.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"

#include <memory>

namespace {

constexpr int SettingsStringId = 49453;
constexpr int OptionsStringId = 49864;
constexpr int OkStringId = 49860;
constexpr int CancelStringId = 49185;

TLabel* PlaceLabel(TWinControl* parent, int stringId, int left, int top, int width)
{
    return ::PlaceLabel(parent, LoadRStr(stringId), left, top, width);
}

TCheckBox* PlaceCheckBox(TWinControl* parent, int stringId, int left, int top, int width)
{
    auto* box = Place<TCheckBox>(parent, left, top, width, 17);
    box->SetCaption(LoadRStr(stringId));
    return box;
}

TRadioGroup* PlaceRadioGroup(TWinControl* parent, int captionId, int itemsId, int height)
{
    auto* group = Place<TRadioGroup>(parent, 8, 8, 154, height);
    group->SetCaption(LoadRStr(captionId));
    group->Items()->SetText(LoadRStr(itemsId));
    return group;
}

bool ReadBool(const GParamSet& params, const char* name)
{
    // Set beforehand, so a key for which GetBool stores nothing reads as false.
    bool value = false;
    params.GetBool(name, value);
    return value;
}

std::int32_t ReadInt(const GParamSet& params, const char* name, std::int32_t fallback)
{
    std::int32_t value = fallback;
    params.GetInt(name, value);
    return value;
}

} // namespace

// ---- JPEG

TLoaderJPGEncOptsDlg::TLoaderJPGEncOptsDlg(TComponent* owner, GParamSet& params)
    : ParamsDialog(owner, params, 326, 194, LoadGStr(SettingsStringId), GPoint(84, 160), GPoint(164, 160))
{
    GroupBox = Place<TGroupBox>(this, 8, 8, 310, 100);
    GroupBox->SetCaption(LoadRStr(49917));
    Label1 = PlaceLabel(GroupBox, 49171, 8, 62, 140);
    Label2 = PlaceLabel(GroupBox, 50246, 8, 78, 140);
    Label3 = PlaceLabel(GroupBox, 50247, 150, 62, 124);
    Label4 = PlaceLabel(GroupBox, 50248, 150, 78, 124);
    QualityBar = Place<PlainTrackBar>(GroupBox, 28, 32, 241, 25);
    QualityBar->SetRange(1, 100);
    QualityBar->SetFrequency(5);
    QualityEdit = Place<TIntEdit>(GroupBox, 274, 34, 25, 21);
    QualityEdit->SetTabOrder(2);
    QualityEdit->SetMin(1);
    QualityEdit->SetMax(100);
    QualityEdit->SetPosition(80);
    ProgressiveBox = PlaceCheckBox(this, 49916, 8, 116, 300);
    ExifBox = PlaceCheckBox(this, 50167, 8, 136, 310);

    // Replaces the 80 set above: the stored quality counts, or 75 when the set yields none. The
    // edit then copies the bar's position rather than the raw value, so both start equal.
    QualityBar->SetPosition(ReadInt(params, "Quality", 75));
    QualityEdit->SetPosition(QualityBar->Position());
    ProgressiveBox->SetChecked(ReadBool(params, "Progressive"));
    ExifBox->SetChecked(ReadBool(params, "HoldExif"));
    // Attached only after the initial values are in, so filling the controls doesn't run these
    // handlers. From here on each control carries its change over to the other.
    QualityBar->OnChange = [this](TObject*) { QualityEdit->SetPosition(QualityBar->Position()); };
    QualityEdit->OnChange = [this](TObject*) { QualityBar->SetPosition(QualityEdit->Position()); };
}

void TLoaderJPGEncOptsDlg::WriteParams()
{
    // Reading the bar is enough, since the edit's handler passes typed values on to it.
    GetParams().SetInt("Quality", QualityBar->Position());
    GetParams().SetBool("Progressive", ProgressiveBox->Checked());
    GetParams().SetBool("HoldExif", ExifBox->Checked());
}

// ---- Radio-group dialogs

CompressionGroupDialog::CompressionGroupDialog(TComponent* owner, GParamSet& params, const GString& caption,
                                               int groupCaptionId, int itemsId, int groupHeight, int buttonsTop)
    : ParamsDialog(owner, params, 170, buttonsTop + 33, caption, GPoint(8, buttonsTop), GPoint(88, buttonsTop))
{
    // The group starts at 8 and the buttons follow 8 pixels below it, so a caller passes
    // buttonsTop as groupHeight + 16: 88 and 104 for GIF, 92 and 108 for TIFF.
    m_group = PlaceRadioGroup(this, groupCaptionId, itemsId, groupHeight);
    m_read = ReadInt(params, "Compression", 0);
    // m_read keeps the value even when no item matches it. With three items a stored 7 checks
    // nothing, and OK without a choice writes 7 again.
    if (m_read >= 0 && m_read < m_group->Items()->Count())
        m_group->SetItemIndex(m_read);
}

void CompressionGroupDialog::WriteParams()
{
    const int index = m_group->ItemIndex();
    GetParams().SetInt("Compression", index >= 0 ? index : m_read);
}

TLoaderGIFEncOptsDlg::TLoaderGIFEncOptsDlg(TComponent* owner, GParamSet& params)
    : CompressionGroupDialog(owner, params, LoadGStr(SettingsStringId), OptionsStringId, 50113, 88, 104)
{
    TypeGroup = m_group;
    // The table lists run-length before LZW; the codec writes 1 as LZW and 2 as run-length, so
    // the items are shown in the codec's order and each label says what is written.
    TStrings* items = TypeGroup->Items();
    // Moving item 1 to the end turns uncompressed, run-length, LZW into uncompressed, LZW,
    // run-length. The count check leaves a list of another length as it is.
    if (items->Count() == 3) {
        const AnsiString runLength = items->Strings(1);
        items->Delete(1);
        items->Add(runLength);
    }
    // Selected again because the base constructor chose the index before the items moved: a stored
    // 1 must now mark LZW.
    if (m_read >= 0 && m_read < items->Count())
        TypeGroup->SetItemIndex(m_read);
    OkButton = new TBitBtn(this);
    OkButton->SetVisible(false);
    OkButton->SetCaption(LoadRStr(OkStringId));
    CancelButton = new TBitBtn(this);
    CancelButton->SetVisible(false);
    CancelButton->SetCaption(LoadRStr(CancelStringId));
}

TLoaderTIFEncOptsDlg::TLoaderTIFEncOptsDlg(TComponent* owner, GParamSet& params)
    : CompressionGroupDialog(owner, params, LoadGStr(50080), 49643, 50111, 92, 108)
{
    Compression = m_group;
}

TLoaderPSDEncOptsDlg::TLoaderPSDEncOptsDlg(TComponent* owner, GParamSet& params)
    : CompressionGroupDialog(owner, params, LoadGStr(SettingsStringId), OptionsStringId, 50112, 72, 88)
{
    TypeGroup = m_group;
}

// ---- TGA

TLoaderTGAEncOptsDlg::TLoaderTGAEncOptsDlg(TComponent* owner, GParamSet& params)
    : ParamsDialog(owner, params, 202, 73, LoadGStr(SettingsStringId), GPoint(24, 40), GPoint(104, 40))
{
    RleBox = PlaceCheckBox(this, 49959, 24, 12, 153);
    // Only 1 checks the box. Another stored value, say 2, shows as unchecked and becomes 0 on OK.
    RleBox->SetChecked(ReadInt(params, "Compression", 0) == 1);
}

void TLoaderTGAEncOptsDlg::WriteParams()
{
    GetParams().SetInt("Compression", RleBox->Checked() ? 1 : 0);
}

// ---- PNM

TLoaderPNMEncOptsDlg::TLoaderPNMEncOptsDlg(TComponent* owner, GParamSet& params, bool greymap)
    : ParamsDialog(owner, params, 170, 121, greymap ? GString("Portable Greymap") : GString("Portable Pixmap"),
                   GPoint(8, 88), GPoint(88, 88))
{
    // The flag chooses just the texts; both variants store the same key, with item 1 as binary.
    TypeGroup = PlaceRadioGroup(this, 49640, greymap ? 49237 : 49238, 72);
    TypeGroup->SetItemIndex(ReadBool(params, "BinaryEncoding") ? 1 : 0);
}

void TLoaderPNMEncOptsDlg::WriteParams()
{
    // No selection (index -1) counts as not binary.
    GetParams().SetBool("BinaryEncoding", TypeGroup->ItemIndex() == 1);
}

// ---- Photo CD

TLoaderPCDDecOptsDlg::TLoaderPCDDecOptsDlg(TComponent* owner, GParamSet& params)
    : ParamsDialog(owner, params, 216, 181, LoadGStr(49306), GPoint(16, 148), GPoint(96, 148))
{
    static constexpr int TextIds[5] = {49269, 49270, 49271, 49172, 49173};
    GroupBox = Place<TGroupBox>(this, 8, 8, 200, 132);
    GroupBox->SetCaption(LoadRStr(49242));
    for (int i = 0; i < 5; ++i) {
        Res[i] = Place<TRadioButton>(GroupBox, 12, 20 + i * 22, 184, 17);
        Res[i]->SetCaption(LoadRStr(TextIds[i]));
        // i is captured by value because the handler runs long after the loop has ended. It
        // unchecks the other four, so at most one button stays checked after a click.
        Res[i]->OnClick = [this, i](TObject*) {
            for (int j = 0; j < 5; ++j)
                if (j != i)
                    Res[j]->SetChecked(false);
        };
    }
    m_limited = ReadBool(params, "LimitResolution");
    Res[3]->SetEnabled(!m_limited);
    Res[4]->SetEnabled(!m_limited);
    const std::int32_t resolution = ReadInt(params, "Resolution", 3);
    // A stored resolution the pack doesn't offer checks nothing: with the limit, 4 is above 3 and
    // all buttons stay clear.
    const int highest = m_limited ? 3 : 5;
    if (resolution >= 1 && resolution <= highest)
        Res[resolution - 1]->SetChecked(true);
}

void TLoaderPCDDecOptsDlg::WriteParams()
{
    // Without the limit only four buttons are tested, as the fifth is the default: Res[4] checked,
    // or none at all, gives 5. With the limit the default is 3, so the disabled buttons can't be
    // written.
    const int choices = m_limited ? 3 : 4;
    std::int32_t resolution = m_limited ? 3 : 5;
    for (int i = 0; i < choices; ++i)
        if (Res[i]->Checked()) {
            resolution = i + 1;
            break;
        }
    GetParams().SetInt("Resolution", resolution);
}

// ---- The load service's dialogs

namespace {

int RunDialog(ParamsDialog& dialog)
{
    // Every modal result other than ResultOk counts as cancelled, however the form was closed.
    return dialog.RunModal() == ParamsDialog::ResultOk ? LoaderDialogs::Confirmed : LoaderDialogs::Cancelled;
}

template <class Dialog, class... Args>
int Run(GParamSet& params, Args... args)
{
    // The dialog lives on the stack without an owner and is gone when Run returns; extra
    // arguments, such as the greymap flag, follow params into its constructor.
    Dialog dialog(nullptr, params, args...);
    return RunDialog(dialog);
}

} // namespace

int KitLoaderDialogs::RunDecoderDialog(GImageFormat format, GParamSet& params)
{
    // Other formats have nothing to ask when decoding, so they count as confirmed and loading can
    // go on. The encoder side reports NoDialog instead.
    if (format != ImageFormatPCD)
        return Confirmed;
    return Run<TLoaderPCDDecOptsDlg>(params);
}

int KitLoaderDialogs::RunEncoderDialog(GImageFormat format, GParamSet& params)
{
    switch (format) {
    case ImageFormatJPEG: return Run<TLoaderJPGEncOptsDlg>(params);
    case ImageFormatGIF: return Run<TLoaderGIFEncOptsDlg>(params);
    case ImageFormatTIFF: return Run<TLoaderTIFEncOptsDlg>(params);
    case ImageFormatPSD: return Run<TLoaderPSDEncOptsDlg>(params);
    case ImageFormatTGA: return Run<TLoaderTGAEncOptsDlg>(params);
    case ImageFormatPGM: return Run<TLoaderPNMEncOptsDlg>(params, true);
    case ImageFormatPPM: return Run<TLoaderPNMEncOptsDlg>(params, false);
    default: return NoDialog;
    }
}

LoaderDialogs* InstallKitLoaderDialogs()
{
    // Static, because the load service is given its address and uses it after this function has
    // returned.
    static KitLoaderDialogs dialogs;
    return SetLoaderDialogs(&dialogs);
}
