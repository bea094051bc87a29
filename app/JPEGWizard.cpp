/*
 * Runs a picture's background through JPEG compression and shows the outcome beside the original,
 * with figures derived from the compressed size. Each control's handler copies its value into
 * m_settings and restarts the timer; the tick runs Compress, which rewrites m_after and m_size,
 * and then ShowFigures updates the labels. The preview box reads m_before, m_after and m_env, so
 * these must outlive it, and m_after is rewritten only inside ChangeImages. OK copies m_settings
 * to the encoder parameters, while cancel leaves those as they were.
 */
#include "app/JPEGWizard.h"

#include "controls/ParamsDialog.h"
#include "controls/PlaceControl.h"
#include "controls/PreviewBoxEx3.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "document/Picture.h"
#include "imageio/ExifTags.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "kit/GcButton.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"

#include <cstdint>
#include <cstdio>

namespace {

// The string-table format with one number.
AnsiString Format(const GString& format, double value)
{
    char text[256];
    // The format must hold exactly one floating-point conversion, since the argument is passed as
    // a double. Text beyond 255 characters is cut.
    std::snprintf(text, sizeof text, format.c_str(), value);
    return AnsiString(text);
}

// Gives null when there is no loader service. The constructor then keeps the default options, and
// OkClick closes the dialog without storing anything.
GParamSet* JpegSaveParams()
{
    LoaderSrv* service = GetCurrentLoaderSrv();
    return service ? service->GetEncoderParams(ImageFormatJPEG) : nullptr;
}

} // namespace

TJPEGWizard::TJPEGWizard(TComponent* owner, LW::Picture& picture)
    : DialogSkinForm(owner), m_picture(picture), m_background(picture.GetBackground()),
      m_before(m_background->GetPixMap())
{
    SetClientAreaSize(409, 520);
    SetCaption(LoadGStr(49522) + "...");
    BuildControls();
    if (const GParamSet* params = JpegSaveParams()) {
        // The local starts from the default quality, so that value stands if GetInt writes
        // nothing.
        std::int32_t quality = m_settings.quality;
        params->GetInt("Quality", quality);
        m_settings.quality = quality;
        params->GetBool("Progressive", m_settings.progressive);
        params->GetBool("HoldExif", m_settings.keepExif);
    }
    // The clone provides a destination with the dimensions of the original, which each compression
    // overwrites in place.
    m_after.reset(m_before->Clone());
    m_env = std::make_unique<EffectEnvStd>();
    const int width = m_background->GetWidth();
    const int height = m_background->GetHeight();
    PreviewBox->SetImages(GRect(0, 0, width, height), m_before, m_after.get(), m_env.get(), 409, 233, 0, 0);
    PreviewBox->ShowZoom(kPreviewUnitZoom);
    QualityBar->SetPosition(m_settings.quality);
    QualityEdit->SetPosition(m_settings.quality);
    ProgressiveBox->SetChecked(m_settings.progressive);
    ExifBox->SetChecked(m_settings.keepExif);
    // The handlers are attached after the controls have their starting values, so setting those
    // does not start the timer. The first compression is run directly below instead.
    QualityBar->OnChange = [this](TObject* sender) { QualityBarChange(sender); };
    QualityEdit->OnChange = [this](TObject* sender) { QualityEditChange(sender); };
    ProgressiveBox->OnClick = [this](TObject* sender) { ProgressiveBoxClick(sender); };
    ExifBox->OnClick = [this](TObject* sender) { ExifBoxClick(sender); };
    if (Compress())
        ShowFigures();
}

TJPEGWizard::~TJPEGWizard()
{
    // The timer stops first, so no tick can call Compress once the preview box is gone.
    if (Timer)
        Timer->SetEnabled(false);
    // The preview box's worker reads the clone and the environment: it goes before them.
    delete PreviewBox;
    PreviewBox = nullptr;
    m_ok.reset();
    m_cancel.reset();
}

void TJPEGWizard::BuildControls()
{
    QualityEdit = new TIntEdit(this);
    QualityEdit->SetMin(1);
    QualityEdit->SetMax(100);
    // This is only a provisional position; the constructor replaces it with m_settings.quality.
    QualityEdit->SetPosition(80);
    PreviewBox = Place<TPreviewBoxEx3>(this, 0, 0, 409, 233);
    PreviewBox->BeforeCaption()->SetCaption(LoadRStr(49875));
    PreviewBox->AfterCaption()->SetCaption(LoadRStr(49642));
    PreviewBox->MixCaption()->SetVisible(false);

    GroupBox = Place<TGroupBox>(this, 4, 236, 401, 109);
    GroupBox->SetCaption(LoadRStr(49643));
    Label1 = PlaceLabel(GroupBox, LoadRStr(49171), 8, 18, 140);
    Label2 = PlaceLabel(GroupBox, LoadRStr(50246), 8, 58, 140);
    Label3 = PlaceLabel(GroupBox, LoadRStr(50247), 150, 18, 124);
    Label4 = PlaceLabel(GroupBox, LoadRStr(50248), 150, 58, 124);
    QualityBar = Place<PlainTrackBar>(GroupBox, 24, 32, 241, 25);
    QualityBar->SetRange(1, 100);
    QualityBar->SetFrequency(5);
    QualityEdit->SetParent(GroupBox);
    QualityEdit->SetBounds(266, 32, 25, 21);
    QualityEdit->SetTabOrder(1);
    ProgressiveBox = Place<TCheckBox>(GroupBox, 8, 76, 300, 17);
    ProgressiveBox->SetCaption(LoadRStr(49916));
    ExifBox = Place<TCheckBox>(this, 8, 348, 390, 17);
    ExifBox->SetCaption(LoadRStr(50167));

    GroupBox2 = Place<TGroupBox>(this, 4, 368, 401, 120);
    GroupBox2->SetCaption(LoadRStr(49249));
    OutputLabel = PlaceLabel(GroupBox2, LoadRStr(49547), 8, 16, 347);
    CompressionLabel = PlaceLabel(GroupBox2, LoadRStr(49644) + ":", 8, 36, 347);
    DownLabel = PlaceLabel(GroupBox2, LoadRStr(49388) + ":", 8, 56, 164);
    DownLabel1 = PlaceLabel(GroupBox2, "", 8, 76, 164);
    DownLabel2 = PlaceLabel(GroupBox2, "", 192, 76, 164);
    DownLabel3 = PlaceLabel(GroupBox2, "", 8, 96, 164);
    DownLabel4 = PlaceLabel(GroupBox2, "", 192, 96, 164);

    Timer = new TTimer(this);
    // The timer stays off until a control changes and RestartTimer switches it on.
    Timer->SetEnabled(false);
    Timer->SetInterval(TimerInterval);
    Timer->OnTimer = [this](TObject* sender) { TimerTick(sender); };

    m_ok = MakeFormButton(*this, 49860, 113, 492, 75, 25);
    m_cancel = MakeFormButton(*this, 49185, 209, 492, 75, 25);
    m_ok->SetOnClick(new GFunctor1_void<TJPEGWizard, GcButton*>(this, &TJPEGWizard::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<TJPEGWizard, GcButton*>(this, &TJPEGWizard::CancelPressed));
}

bool TJPEGWizard::Compress()
{
    ExifTags* tags = m_picture.GetExifTags();
    // The block leaves the tags during the round trip, which may replace it through the pointer;
    // AdoptBlock below hands back whichever block results. With keepExif off, the tags keep their
    // block and the round trip gets null.
    std::uint8_t* exif = m_settings.keepExif && tags ? tags->ReleaseBlock() : nullptr;
    std::size_t length = 0;
    bool done = false;
    // The preview box's worker reads the clone: it is rewritten while no pass runs.
    PreviewBox->ChangeImages([&] {
        done = JpegRoundTrip(reinterpret_cast<const std::uint8_t*>(m_before->GetBits()),
                             reinterpret_cast<std::uint8_t*>(m_after->GetBits()), m_background->GetWidth(),
                             m_background->GetHeight(), m_settings, length, exif ? &exif : nullptr);
    });
    // The round trip may have freed the block and handed back a new one.
    if (tags && exif)
        tags->AdoptBlock(exif);
    // After a failure m_size still holds the last successful size, and the callers skip
    // ShowFigures, so the labels go on describing that earlier result.
    if (done)
        m_size = length;
    PreviewBox->RequestRender();
    return done;
}

void TJPEGWizard::ShowFigures()
{
    // Zero means that no compression has succeeded yet; it would also be the divisor of the ratio
    // below.
    if (m_size == 0)
        return;
    const float size = static_cast<float>(m_size);
    // The uncompressed size counts three bytes per pixel, widened to 64 bits before multiplying so
    // that large pictures do not overflow an int. A 1000 by 800 picture gives 2400000 bytes;
    // compressed to 120000 bytes, it is shown as 1/20.0.
    const std::int64_t raw = static_cast<std::int64_t>(m_background->GetWidth()) * m_background->GetHeight() * 3;
    char text[256];
    // This string must take an int and then a double: the size in bytes and in units of 1024
    // bytes, so 51200 is passed as 51200 and 50.
    std::snprintf(text, sizeof text, LoadGStr(49548).c_str(), static_cast<int>(m_size),
                  static_cast<double>(size / 1024.0f));
    OutputLabel->SetCaption(text);
    CompressionLabel->SetCaption(
        Format(LoadGStr(49644) + ": \t 1/%.1f ", static_cast<double>(static_cast<float>(raw) / size)));
    // Line speeds are in bits per second, so the size is turned into bits first. A result of 70000
    // bytes is 560000 bits, which takes 10 seconds at 56000, 8.75 at 64000, 4.375 at 128000 and
    // about 1.46 at 384000.
    const float bits = static_cast<float>(m_size * 8);
    DownLabel1->SetCaption(Format(LoadGStr(49159), static_cast<double>(bits / 56000.0f)));
    DownLabel2->SetCaption(Format(LoadGStr(49160), static_cast<double>(bits / 64000.0f)));
    DownLabel3->SetCaption(Format(LoadGStr(49161), static_cast<double>(bits / 128000.0f)));
    DownLabel4->SetCaption(Format(LoadGStr(49162), static_cast<double>(bits / 384000.0f)));
}

void TJPEGWizard::RestartTimer()
{
    // Switching the timer off and on starts its interval anew, so each further change postpones
    // the compression by the full delay.
    Timer->SetEnabled(false);
    Timer->SetEnabled(true);
}

void TJPEGWizard::QualityBarChange(TObject*)
{
    m_settings.quality = QualityBar->Position();
    // The setting is stored before the edit is brought in line, so a change event from the edit
    // would find the same number.
    QualityEdit->SetPosition(m_settings.quality);
    RestartTimer();
}

void TJPEGWizard::QualityEditChange(TObject*)
{
    m_settings.quality = QualityEdit->Position();
    QualityBar->SetPosition(m_settings.quality);
    RestartTimer();
}

void TJPEGWizard::ProgressiveBoxClick(TObject*)
{
    m_settings.progressive = ProgressiveBox->Checked();
    RestartTimer();
}

void TJPEGWizard::ExifBoxClick(TObject*)
{
    m_settings.keepExif = ExifBox->Checked();
    RestartTimer();
}

void TJPEGWizard::TimerTick(TObject*)
{
    const bool done = Compress();
    // The timer would otherwise fire again every interval; switching it off here makes each burst
    // of changes end in one compression.
    Timer->SetEnabled(false);
    if (done)
        ShowFigures();
}

void TJPEGWizard::OkClick()
{
    // The handlers update m_settings at once, so a choice made just before OK is stored even if
    // its timer has not fired yet.
    if (GParamSet* params = JpegSaveParams()) {
        params->SetInt("Quality", m_settings.quality);
        params->SetBool("Progressive", m_settings.progressive);
        params->SetBool("HoldExif", m_settings.keepExif);
    }
    SetModalResult(ResultOk);
}

void TJPEGWizard::CancelClick()
{
    SetModalResult(ResultCancel);
}

void TJPEGWizard::OkPressed(GcButton*)
{
    OkClick();
}

void TJPEGWizard::CancelPressed(GcButton*)
{
    CancelClick();
}
