// The tutor's compiled-in templates: well-formed in their declared encoding, every one builds
// without a message, and the names the pages bind are present.
#include "kit/GcCheckBox.h"
#include "kit/GcDialog.h"
#include "kit/GcTextBlock.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "libs/GCL/GTmpCurDir.h"
#include "tests/support/OutsideTools.h"
#include "tests/tutor/TutorFixture.h"
#include "tutor/Tutor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class TutorTemplatesTest : public TutorTest {};

// A template built as the panel builds it, with the component names it holds.
class PlainTemplateDialog : public GcDialog {
public:
    explicit PlainTemplateDialog(const char* name) : GcDialog(nullptr, name) {}
};

std::vector<std::string> AllTemplateNames()
{
    std::vector<std::string> names = {"TUTOR_CAT_1", "TUTOR_CAT_2", "TUTOR_CAT_3", "TUTOR_CAT_4"};
    for (const TutorPageEntry& entry : kTutorPages)
        names.push_back(entry.resourceName);
    return names;
}

TEST_F(TutorTemplatesTest, EveryTemplateIsWellFormedInItsDeclaredEncoding)
{
    LW_REQUIRE_OUTSIDE(std::system("xmllint --version >/dev/null 2>&1") == 0, "xmllint");
    const char* source = std::getenv("LW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const auto names = AllTemplateNames();
    ASSERT_EQ(names.size(), 23u);
    for (const std::string& name : names) {
        const auto file = std::filesystem::path(source) / "resources" / "tutor" / (name + ".xml");
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0) << name;
    }
}

TEST_F(TutorTemplatesTest, EveryTemplateBuildsWithoutAMessage)
{
    MessageRecorder recorder;
    const GTmpCurDir media(GFileName(host.folder + "media\\Tutor"));
    for (const std::string& name : AllTemplateNames()) {
        PlainTemplateDialog dialog(name.c_str());
        EXPECT_FALSE(dialog.GetCaption().IsEmpty()) << name;
    }
    EXPECT_EQ(TutorMessages(recorder), std::vector<std::string>{});
}

// The texts arrive as UTF-8 from the ISO-8859-1 templates.
TEST_F(TutorTemplatesTest, CaptionsArriveAsUtf8)
{
    PlainTemplateDialog title("TUTOR_EDIT_TITLE");
    EXPECT_EQ(std::string(title.GetCaption().c_str()), "Titel afbeelding cre\xC3\xABren");
    PlainTemplateDialog rotate("TUTOR_ROTATE_PICTURE");
    const auto found = rotate.GetTemplateComponents().find("BtRotate90Left");
    ASSERT_NE(found, rotate.GetTemplateComponents().end());
}

// The pages whose classes come with the page session: their templates hold the names those
// classes bind.
TEST_F(TutorTemplatesTest, TheSessionPagesTemplatesHoldTheirNames)
{
    const struct {
        const char* resource;
        std::vector<const char*> names;
    } cases[] = {
        {"TUTOR_OPT_COLOR", {"BtAutoColor"}},
        {"TUTOR_PENNORA",
         {"CbPreset", "TbRelief", "TbDensity", "TbMinSize", "TbMaxSize", "TbMinDir", "TbMaxDir", "TbColVarColor",
          "TbColVarSaturation", "TbColVarBrightness"}},
        {"TUTOR_EDIT_TITLE",
         {"CbFont", "CbSize", "BtBold", "BtItalic", "BtUnderline", "ChShadow", "Ch3D", "PnProps", "PnShadow", "Pn3D"}},
        {"TUTOR_SCALE_PICTURE",
         {"TbOriginalSize", "NeWidthPixel", "NeHeightPixel", "NeWidthPercent", "NeHeightPercent", "ChKeepRatio"}},
        {"TUTOR_PAGE_SIZE",
         {"TbOriginalSize", "CbPlacement", "NeWidthPixel", "NeHeightPixel", "CbFormats", "ChCutBorders"}},
    };
    for (const auto& c : cases) {
        PlainTemplateDialog dialog(c.resource);
        for (const char* name : c.names)
            EXPECT_EQ(dialog.GetTemplateComponents().count(name), 1u) << c.resource << " " << name;
    }
}

} // namespace

namespace {

// The width a page of the tutor panel gives its rows (the panel's width less the flow's gaps).
constexpr int kTutorTemplatesPageWidth = 283 - 2 * 8;

// The width a check box needs to show its caption whole: the box, the gap and the caption in the
// box's font.
int TutorTemplatesCheckBoxNeeds(GcCheckBox& box)
{
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(*box.GetCheckBox()->Font());
    return TCheckBox::CaptionLeft + measure.Canvas()->TextWidth(box.GetCheckBox()->Caption());
}

// What of `component` (and of what it holds) does not show whole: a component of a fixed row
// reaching past the page's edge (the rows stand at the page's left), a text of a fixed size whose
// words do not fit it, a check box whose caption runs past its edge.
void TutorTemplatesCutParts(GcComponent& component, const std::string& where, std::vector<std::string>& cut,
                            bool page = false)
{
    auto* container = dynamic_cast<GcContainer*>(&component);
    if (!container)
        return;
    // The page itself is laid out by the panel; its rows of a fixed size are laid out by hand.
    const bool fixed = !page && container->IsSizeFixed();
    for (GcComponent* child : container->GetChildren()) {
        const std::string name = where + " > " + (child->GetCaption().IsEmpty() ? child->GetName().c_str()
                                                                               : child->GetCaption().c_str());
        // A text reaches as low as its lines do.
        auto* textBlock = dynamic_cast<GcTextBlock*>(child);
        const int height = textBlock ? textBlock->GetHeightForWidth(child->GetWidth()) : child->GetHeight();
        if (fixed && (child->GetLeft() + child->GetWidth() > kTutorTemplatesPageWidth ||
                      child->GetTop() + height > container->GetHeight()))
            cut.push_back(name + ": past the page's or its row's edge");
        if (auto* text = dynamic_cast<GcTextBlock*>(child); text && fixed) {
            bool wordsFit = true;
            for (const TextSegment* word : text->GetWords())
                wordsFit = wordsFit && word->width <= text->GetWidth();
            if (!wordsFit || text->GetHeightForWidth(text->GetWidth()) > text->GetHeight()) {
                std::string words;
                for (const TextSegment* word : text->GetWords())
                    words += " " + std::to_string(word->width);
                cut.push_back(name + ": " + std::to_string(text->GetHeightForWidth(text->GetWidth())) +
                              " pixels high in " + std::to_string(text->GetWidth()) + " x " +
                              std::to_string(text->GetHeight()) + " (words" + words + ")");
            }
        }
        // A check box of a row has its width; one of the page the width it asks the page for.
        if (auto* box = dynamic_cast<GcCheckBox*>(child); box && box->GetCheckBox()) {
            const int width = fixed ? box->GetWidth() : box->GetPreferredSize().cx;
            const int needed = TutorTemplatesCheckBoxNeeds(*box);
            if ((fixed || page) && needed > width)
                cut.push_back(name + ": needs " + std::to_string(needed) + " of " + std::to_string(width));
        }
        TutorTemplatesCutParts(*child, name, cut);
    }
}

// Every page shows its texts whole: nothing of a row stands past the row's edge or past the page,
// and each text of a fixed size holds its words.
TEST_F(TutorTemplatesTest, EveryPageShowsItsTextsWhole)
{
    const GTmpCurDir media(GFileName(host.folder + "media\\Tutor"));
    std::vector<std::string> cut;
    for (const std::string& name : AllTemplateNames()) {
        PlainTemplateDialog dialog(name.c_str());
        TutorTemplatesCutParts(dialog, name, cut, true);
    }
    std::string all;
    for (const std::string& c : cut)
        all += "\n  " + c;
    EXPECT_TRUE(cut.empty()) << "cut:" << all;
}

} // namespace
