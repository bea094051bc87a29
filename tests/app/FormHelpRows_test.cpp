// Every form class the program's sources define has its row in the help table, and the row opens the
// form's own page: the place it opens names the form by its caption. The classes are found by
// reading the headers of the program's folders (every class that derives from the class library's
// form and names its window class), so a form added without a row fails here; forms that need no
// page of their own are named below with the reason.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/HelpTopics.h"
#include "app/NewDialog.h"
#include "app/PageSizeDialog.h"
#include "app/PrefsDialog.h"
#include "app/RotateDialog.h"
#include "app/ShadowDialog.h"
#include "app/SizeDialog.h"
#include "browser/BatchAction.h"
#include "browser/BatchParamsDialog.h"
#include "browser/BatchRenaming.h"
#include "browser/ImageSelector.h"
#include "controls/DescriptionDialog.h"
#include "effectpanels/VignetteDialog.h"
#include "kit/SkinSrv.h"
#include "panorama/MergeImagesDialog.h"
#include "platform/win32/WinDialogTexts.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/app/ShellWindowTestSupport.h"

namespace {

std::filesystem::path SourceRootOfFormRows()
{
    return (std::filesystem::path(__FILE__).parent_path() / "../..").lexically_normal();
}

// The text of a help place ("page.htm#anchor"): from the anchor to the next one, or the whole page.
std::string PlaceTextOfFormRows(const std::string& place)
{
    const std::size_t hash = place.find('#');
    std::ifstream in(SourceRootOfFormRows() / "resources/help/vm" / place.substr(0, hash), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    if (hash == std::string::npos)
        return page;
    const std::size_t from = page.find("<a name=\"" + place.substr(hash + 1) + "\"");
    if (from == std::string::npos)
        return std::string();
    const std::size_t to = page.find("<a name=", from + 1);
    return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The program's form classes and their window classes, read from the headers of the program's
// folders: a class whose bases lead to TForm and which names its window class.
std::map<std::string, std::string> FormClassesOfSources()
{
    struct ClassOfSource {
        std::vector<std::string> bases;
        std::string windowClass;
    };
    std::map<std::string, ClassOfSource> classes;
    static const std::regex head(R"re(\bclass\s+(?:\w+\s+)?(\w+)\s*(?:final\s*)?:\s*([^{;]+)\{)re");
    static const std::regex windowClass(R"re(ClassName\(\)\s*const\s*override\s*\{\s*return\s*"([^"]+)")re");
    static const std::regex base(R"re((\w+)\s*(?:<[^,]*>)?\s*$)re");
    for (const char* folder : {"platform/vcl", "kit", "controls", "effectpanels", "tools", "browser", "print", "tutor",
                               "capture", "scan", "panorama", "app"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(SourceRootOfFormRows() / folder)) {
            if (entry.path().extension() != ".h")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream read;
            read << in.rdbuf();
            const std::string text = read.str();
            for (std::sregex_iterator it(text.begin(), text.end(), head), end; it != end; ++it) {
                ClassOfSource c;
                std::stringstream list((*it)[2].str());
                for (std::string part; std::getline(list, part, ',');) {
                    std::smatch name;
                    if (std::regex_search(part, name, base))
                        c.bases.push_back(name[1]);
                }
                // The class's body: up to its closing brace.
                std::size_t at = static_cast<std::size_t>(it->position(0) + it->length(0));
                for (int depth = 1; at < text.size() && depth > 0; ++at)
                    depth += text[at] == '{' ? 1 : text[at] == '}' ? -1 : 0;
                const std::string body = text.substr(static_cast<std::size_t>(it->position(0) + it->length(0)),
                                                     at - static_cast<std::size_t>(it->position(0) + it->length(0)));
                std::smatch named;
                if (std::regex_search(body, named, windowClass))
                    c.windowClass = named[1];
                classes[(*it)[1]] = c;
            }
        }
    }
    std::function<bool(const std::string&, int)> isForm = [&](const std::string& name, int depth) {
        if (name == "TForm")
            return true;
        const auto found = classes.find(name);
        if (found == classes.end() || depth > 16)
            return false;
        for (const std::string& b : found->second.bases)
            if (isForm(b, depth + 1))
                return true;
        return false;
    };
    std::map<std::string, std::string> forms;
    for (const auto& [name, c] : classes)
        if (!c.windowClass.empty() && name != "TForm" && isForm(name, 0))
            forms[name] = c.windowClass;
    return forms;
}

// The window caption as a help page names it: without dots at its end.
std::string CaptionOfFormRows(HWND window)
{
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    std::string caption = title;
    while (!caption.empty() && (caption.back() == '.' || caption.back() == ' '))
        caption.pop_back();
    return caption;
}

class FormHelpRowsTest : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        SetSkinSrv(&ProgramSkins());
        CatchMessages();
    }
    void TearDown() override
    {
        SetSkinSrv(nullptr);
        ShellWindowTest::TearDown();
    }
};

} // namespace

TEST_F(FormHelpRowsTest, EveryFormClassOfTheProgramHasItsRow)
{
    // Form classes that open no page of their own, and why.
    const std::map<std::string, const char*> withoutPage = {
        // The kinds of skinned form: bases, never made as they are.
        {"SkinForm", "a base"},
        {"MainSkinForm", "a base"},
        {"ResizeSkinForm", "a base"},
        {"DialogSkinForm", "a base"},
        {"ScrollSkinForm", "a base"},
        {"PictureFrameSkinForm", "a base"},
        {"TThumbBrowser", "the base of the two thumbnail browsers, which have rows"},
        {"InternEffectPanel", "an effect's panel, shown in the effect window: its page is the effect's"},
        {"ParamsDialog", "the base of the batch parameter dialogs, which have rows"},
        // Windows whose help is the contents.
        {"TMainForm", "the main window: F1 there is Help > Help topics"},
        {"TPicFrame", "a picture window inside the main window: the main window's help"},
        {"TAboutBox", "the program's name, version and addresses; nothing to explain"},
        {"TNervDialog", "the reminder to register: a message, its page would repeat it"},
        {"TProgressDialog", "a progress bar while an effect runs; its owner's page"},
        {"TEditDlg", "the kit's one-line input box: the page of the window that asks"},
    };
    const std::map<std::string, std::string> forms = FormClassesOfSources();
    // The reading found the forms (a class library form, a skinned dialog, a form of the top layer).
    ASSERT_TRUE(forms.contains("TSizeDialog") && forms.contains("TMergeImagesDialog") && forms.contains("TImageBrowser"))
        << forms.size() << " form classes found";
    std::string report;
    for (const auto& [name, windowClass] : forms) {
        const std::string page = LW::HelpPageOfWindow(windowClass, "");
        if (withoutPage.contains(name)) {
            if (!page.empty())
                report += "\n  " + name + " is named as without a page but opens " + page;
            continue;
        }
        if (page.empty())
            report += "\n  " + name + " (window class " + windowClass + ") has no help row";
    }
    for (const auto& [name, reason] : withoutPage)
        if (!forms.contains(name))
            report += "\n  " + name + " is named as without a page but is no form class of the program (" +
                      reason + ")";
    EXPECT_TRUE(report.empty()) << report;
}

// The place a form's row opens names the form by its caption: the resize dialog opens the resize
// page, not the rotation page. The forms are made as their commands make them.
TEST_F(FormHelpRowsTest, EachFormsRowOpensThePageThatNamesItsCaption)
{
    const std::string folder = m_folder.c_str();
    BatchAction scale = BatchAction::Resize();
    const struct {
        const char* name;
        std::function<TForm*()> make;
    } forms[] = {
        {"Schalen", [] { return new TSizeDialog(nullptr); }},
        {"Afbeelding roteren", [] { return new TRotateDialog(nullptr); }},
        {"Instellingen", [] { return new TPrefsDialog(nullptr); }},
        {"Nieuw", [] { return new TNewDialog(nullptr); }},
        {"Paginaformaat", [] { return new TPageSizeDialog(nullptr); }},
        {"Schaduw", [] { return new TShadowDialog(nullptr); }},
        {"Vignet", [] { return new TVignetteDialog(nullptr); }},
        {"Beschrijven", [] { return new TDescriptionDialog(nullptr); }},
        {"Hernoemen", [] { return new TBatchrenaming(nullptr); }},
        {"Afbeeldingen selecteren", [folder] { return new TImageSelector(nullptr, folder, {}); }},
        {"Panorama", [] { return new TMergeImagesDialog(nullptr); }},
        {"Parameters",
         [&scale] {
             auto* dialog = new TBatchParamsDialog(nullptr);
             dialog->SetRecord(&scale);
             return dialog;
         }},
    };
    std::string report;
    for (const auto& entry : forms) {
        SCOPED_TRACE(entry.name);
        std::unique_ptr<TForm> form(entry.make());
        const HWND window = form->Handle();
        char className[128] = {};
        GetClassNameA(window, className, sizeof className);
        const std::string place = LW::HelpPageOfWindow(className, "");
        const std::string caption = CaptionOfFormRows(window);
        if (place.empty())
            report += std::string("\n  ") + entry.name + ": no row for " + className;
        else if (caption.empty() || PlaceTextOfFormRows(place).find(caption) == std::string::npos)
            report += std::string("\n  ") + entry.name + ": " + place + " does not name \"" + caption + "\"";
        form.reset();
        PumpMessages();
    }
    EXPECT_TRUE(report.empty()) << report;
}

// Windows that are no form of the class library: a dialog of the window system known by its title,
// the scanner's own window and the news centre, which the main window knows and looks up by their
// rows. Each row's place names the window.
TEST_F(FormHelpRowsTest, TheWindowsKnownByTitleOrByTheMainWindowOpenTheirOwnPage)
{
    const struct {
        std::string windowClass;
        std::string title;
        const char* named; // what the place says the window is
    } windows[] = {
        // The PDF printer's save dialog, titled by the window system.
        {"#32770", lwplatform::DialogTextOf(lwplatform::DialogText::PrintOutputTitle), "Afdruk opslaan als"},
        {"#32770", "Opslaan als...", "Opslaan als"},
        {LW::kScannerWindowTopic, "", "venster van de scanner"},
        {LW::kNewsCentreTopic, "", "News Center"},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.windowClass + " \"" + w.title + "\"");
        const std::string place = LW::HelpPageOfWindow(w.windowClass, w.title);
        ASSERT_FALSE(place.empty());
        EXPECT_NE(PlaceTextOfFormRows(place).find(w.named), std::string::npos) << place;
    }
    // The program's own save dialog keeps its page: the PDF printer's title is not a prefix of it.
    EXPECT_EQ(LW::HelpPageOfWindow("#32770", "Opslaan als..."), "opslaan.htm");
    EXPECT_EQ(LW::HelpPageOfWindow("#32770", "Opslaan als"), "");
}
