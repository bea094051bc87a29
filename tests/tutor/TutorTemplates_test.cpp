// The tutor's compiled-in templates: well-formed in their declared encoding, every one builds
// without a message, and the names the pages bind are present.
#include "kit/GcDialog.h"
#include "libs/GCL/GTmpCurDir.h"
#include "tests/support/OutsideTools.h"
#include "tests/tutor/TutorFixture.h"
#include "tutor/Tutor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
