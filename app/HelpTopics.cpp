#include "app/HelpTopics.h"

#include "effects/EffectTable.h"
#include "libs/GCL/GResource.h"

#include <iterator>

namespace LW {

namespace {

// The class of the window system's dialogs (the open and save dialogs among them).
constexpr const char* kSystemDialogClass = "#32770";
// The open dialog's title ("Openen", with dots after it), the save dialog's ("Opslaan als..."), and
// those of the selection's mask files ("Masker openen", "Masker opslaan...").
constexpr int kOpenTitle = 49856;
constexpr int kSaveAsTitle = 50034;
constexpr int kMaskLoadTitle = 49734;
constexpr int kMaskSaveTitle = 49737;
// The save dialog of the printer that prints into a PDF file ("Afdruk opslaan als").
constexpr int kPrintOutputTitle = 50977;

constexpr const char* kEffectWindowPage = "effectvenster.htm";

constexpr WindowHelpTopic kWindowTopics[] = {
    // Files.
    {"TNewDialog", 0, "nieuw.htm"},
    {kSystemDialogClass, kOpenTitle, "openen.htm"},
    {kSystemDialogClass, kSaveAsTitle, "opslaan.htm"},
    {"TSaveAsCopyDialog", 0, "opslaan.htm#vervangen"},
    {"TSaveObjectsDialog", 0, "opslaan.htm#objecten"},
    {"TLoaderJPGEncOptsDlg", 0, "bestandsformaten.htm#jpeg"},
    {"CompressionGroupDialog", 0, "bestandsformaten.htm"},
    {"TLoaderGIFEncOptsDlg", 0, "bestandsformaten.htm#gif"},
    {"TLoaderTIFEncOptsDlg", 0, "bestandsformaten.htm#tiff"},
    {"TLoaderPSDEncOptsDlg", 0, "bestandsformaten.htm#psd"},
    {"TLoaderTGAEncOptsDlg", 0, "bestandsformaten.htm#tga"},
    {"TLoaderPNMEncOptsDlg", 0, "bestandsformaten.htm#pnm"},
    {"TLoaderPCDDecOptsDlg", 0, "bestandsformaten.htm#pcd"},
    {"TJPEGWizard", 0, "internet.htm"},
    {"TImageSelector", 0, "zoeken.htm"},
    {"TPrefsDialog", 0, "instellingen.htm"},
    // The picture and its selection.
    {"TRotateDialog", 0, "roteren.htm"},
    {"TSizeDialog", 0, "schalen.htm"},
    {"TPageSizeDialog", 0, "paginaformaat.htm"},
    {"THistogrammDialog", 0, "histogram.htm"},
    {"TPicInfoDialog", 0, "informatie.htm"},
    {"TSlideshowWindow", 0, "diashow.htm"},
    {kSystemDialogClass, kMaskLoadTitle, "selectie.htm#masker"},
    {kSystemDialogClass, kMaskSaveTitle, "selectie.htm#masker"},
    // Objects.
    {"TObjectManager", 0, "objecten.htm#objectbeheer"},
    {"TShadowDialog", 0, "schaduw.htm"},
    {"TVignetteDialog", 0, "vignet.htm"},
    // Tools.
    {"TBrushDialog", 0, "penseel.htm"},
    {"TBitmapChooser", 0, "penseel.htm#vorm"},
    {"TGradientDialog", 0, "verloop.htm"},
    {"TGradientEditor", 0, "verloop.htm#editor"},
    {"TTextDialog", 0, "tekst.htm"},
    {"TMyColorDialog", 0, "kleur.htm"},
    // Effects.
    {"TEffectParameterDlg", 0, kEffectWindowPage},
    {"TNotFixedDialog", 0, "effectvenster.htm#fixeren"},
    {"TPreviewBoxDlg", 0, "effectvenster.htm#voorbeeld"},
    {"TWarpForm", 0, "vloeibare-kleur.htm"},
    {"TPluginPrefs", 0, "effecten-plugins.htm"},
    {"TFxPennoraSaveDlg", 0, "effecten-artistiek.htm#instellingen"},
    {"TPSaveDialog", 0, "effecten-overige.htm#e45"},
    {"FXBrowser", 0, "effectbrowser.htm"},
    // The browser.
    {"TImageBrowser", 0, "bestandsbeheer.htm"},
    {"TDescriptionDialog", 0, "bestandsbeheer.htm#beschrijven"},
    {"TBatchDialog", 0, "batch.htm"},
    {"TBatchParamsDialog", 0, "batch.htm#parameters"},
    {"TBatchStatusDialog", 0, "batch.htm#status"},
    {"TBatchrenaming", 0, "hernoemen.htm"},
    {"TPicBrowser", 0, "hoofdvenster.htm#filmstrip"},
    {kNewsCentreTopic, 0, "8949.htm"},
    // Printing, panorama, capture and the tutor.
    {"TLayoutPrint", 0, "afdrukken.htm"},
    {kSystemDialogClass, kPrintOutputTitle, "afdrukken.htm#pdf"},
    {"TMergeImagesDialog", 0, "panorama.htm"},
    {"TCaptureDialog", 0, "schermafbeelding.htm"},
    {"TCaptureStatusDialog", 0, "schermafbeelding.htm#vastleggen"},
    {kScannerWindowTopic, 0, "scannen.htm#venster"},
    {"Tutor", 0, "opgavenassistent.htm"},
};

constexpr EffectGroupHelpTopic kEffectGroupTopics[] = {
    {0, "effecten-overige.htm"},          // at the top of the Effects menu
    {1000, "effecten-kleur.htm"},         // "Kleur filter"
    {1100, "effecten-kleur.htm"},         // "Kleur filter" > "Kanalen"
    {2000, "effecten-artistiek.htm"},     // "Artistiek filter"
    {5000, "effecten-definitie.htm"},     // "Definitiefilter"
    {6000, "effecten-stilering.htm"},     // "Stileringsfilter"
    {7000, "effecten-ruis.htm"},          // "Ruisfilter"
    {9000, "effecten-vergroting.htm"},    // "Vergrotingsfilter"
    {10000, "effecten-vervorming.htm"},   // "Vervormingsfilter"
    {11000, "effecten-video.htm"},        // "Videofilter"
    {12000, "effecten-verzachting.htm"},  // "Verzachtingsfilter"
    {14000, "effecten-overige.htm"},      // "Overige filters"
};

bool TitleStartsWith(std::string_view title, int textId)
{
    const GString text = LoadGStr(textId);
    return !text.IsEmpty() && title.starts_with(std::string_view(text.c_str()));
}

} // namespace

std::span<const WindowHelpTopic> WindowHelpTopics()
{
    return kWindowTopics;
}

std::string HelpPageOfWindow(std::string_view windowClass, std::string_view title)
{
    // The class library names a second class of the same name with its settings after a dot.
    if (const std::size_t dot = windowClass.find('.'); dot != std::string_view::npos && dot > 0)
        windowClass = windowClass.substr(0, dot);
    for (const WindowHelpTopic& row : kWindowTopics)
        if (windowClass == row.windowClass && (row.title == 0 || TitleStartsWith(title, row.title)))
            return row.page;
    return std::string();
}

std::span<const EffectGroupHelpTopic> EffectGroupHelpTopics()
{
    return kEffectGroupTopics;
}

std::string HelpPageOfEffect(EffectId effect)
{
    const EffectTableEntry* entry = FindEffectEntry(effect);
    if (!entry)
        return kEffectWindowPage;
    for (const EffectGroupHelpTopic& row : kEffectGroupTopics)
        if (row.group == entry->group)
            return std::string(row.page) + "#e" + std::to_string(effect);
    return kEffectWindowPage;
}

} // namespace LW
