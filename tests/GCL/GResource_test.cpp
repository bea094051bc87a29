// String resources, the product version and the debug message box, read from a test-only module.
#include "TestStrings.h"

#include "libs/GCL/GDebug.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"

#include "ProductVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lwtest::TestStringModule;

// Records every message box instead of showing it.
class BoxRecorder {
public:
    BoxRecorder()
    {
        // The hook captures this, so the recorder has to stay in place until its destructor
        // restores the previous handler.
        m_previous = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            boxes.push_back(request);
            return IDOK;
        });
    }
    ~BoxRecorder() { lwplatform::SetMessageBoxHook(m_previous); }

    std::vector<lwplatform::MessageBoxRequest> boxes;

private:
    lwplatform::MessageBoxHandler m_previous;
};

TEST(GResourceTest, LoadersReadTheResourceModule)
{
    TestStringModule module;
    BoxRecorder recorder;
    // Creating the test module also makes it the current resource module, which is why the tests
    // create one before they load anything.
    EXPECT_EQ(GetResourceModule(), module.Handle());

    struct Case {
        int id;
        const char* text;
    };
    // Only a text of exactly three X's is the marker; two or four are ordinary text and come back
    // unchanged.
    const Case cases[] = {
        {lwtest::kStrEmptyMarker, ""},  // "XXX" stands for the empty text
        {lwtest::kStrTwoX, "XX"},
        {lwtest::kStrFourX, "XXXX"},
        {lwtest::kStrPlain, "Achtergrond"},
        {lwtest::kStrEscapes, "a\nb\tc\\d"},
        {lwtest::kStrFormat, "%d pictures"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadRStr(c.id), c.text) << c.id;
        EXPECT_EQ(LoadGStr(c.id), c.text) << c.id;
    }
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST(GResourceTest, LongTextsAreCutTo1023Characters)
{
    TestStringModule module;
    // Cut from the same source text that the module holds, so the expectation follows if that text
    // changes.
    const std::string expected = std::string(TestStringModule::LongText()).substr(0, 1023);
    EXPECT_EQ(LoadRStr(lwtest::kStrLong).str(), expected);
    EXPECT_EQ(std::string(LoadGStr(lwtest::kStrLong).c_str()), expected);
}

TEST(GResourceTest, MissingIdShowsErrorBoxOnlyFromLoadRStr)
{
    TestStringModule module;
    BoxRecorder recorder;

    // LoadGStr returns an empty string for an unknown id without telling anyone; LoadRStr returns
    // the same but also shows a box.
    EXPECT_EQ(LoadGStr(lwtest::kStrMissing), "");
    EXPECT_TRUE(recorder.boxes.empty());

    EXPECT_EQ(LoadRStr(lwtest::kStrMissing), "");
    ASSERT_EQ(recorder.boxes.size(), 1u);
    const lwplatform::MessageBoxRequest& box = recorder.boxes[0];
    // The 7 is the value of kStrMissing, so the two have to change together.
    EXPECT_EQ(box.text, "LoadRStr(7) failed!");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, "Fout");  // no caption of its own: the system's error caption, in the program's Dutch
    // The type packs icon and buttons into separate groups of bits; each mask picks out one group.
    EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(box.type & MB_TYPEMASK, MB_OK);

    // A negative id is reported with its sign, not as a large unsigned number.
    EXPECT_EQ(LoadRStr(-5), "");
    // The recorder still holds the first box, so the new one is the second.
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[1].text, "LoadRStr(-5) failed!");
}

TEST(GResourceTest, ProductVersionOfTheResourceModule)
{
    TestStringModule module;
    EXPECT_EQ(GetResourceModuleFileName(), lwtest::kTestModuleFileName);

    struct Case {
        int parts;
        const char* text;
    };
    // Parts are dropped from the right without rounding, so 3 gives "2.1.0"; a count outside 1 to
    // 4 gives an empty text.
    const Case cases[] = {{4, "2.1.0.37"}, {3, "2.1.0"}, {2, "2.1"}, {1, "2"}, {0, ""}, {5, ""}, {-1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(GetProductVersionString(c.parts), c.text) << c.parts;
}

TEST(GResourceTest, ModuleWithoutVersionBlockHasNoVersion)
{
    HINSTANCE bare = lwplatform::CreateResourceModule("C:\\bare.dll");
    const HINSTANCE previous = GetResourceModule();
    GclInitialize(bare);
    EXPECT_EQ(GetProductVersionString(2), "");
    EXPECT_EQ(GetResourceModuleFileName(), "C:\\bare.dll");
    // The previous module is put back before the bare one is destroyed, or the library would be
    // left with the handle of a destroyed module.
    GclInitialize(previous);
    lwplatform::DestroyResourceModule(bare);
}

TEST(GResourceTest, ProgramModuleCarriesTheBuildVersionAndItsTable)
{
    const HINSTANCE previous = GetResourceModule();
    // A null name asks Windows for the module of the running program itself.
    GclInitialize(GetModuleHandleA(nullptr));
    // Built from the version macros, so a new version needs no edit here.
    const std::string expected = std::to_string(LW_VERSION_MAJOR) + "." + std::to_string(LW_VERSION_MINOR) + "." +
                                 std::to_string(LW_VERSION_PATCH) + "." + std::to_string(LW_VERSION_BUILD);
    EXPECT_EQ(GetProductVersionString(4), expected.c_str());
    EXPECT_FALSE(GetResourceModuleFileName().IsEmpty());
    GclUninitialize();
    GclInitialize(previous);

    // Every line of the program's table is well formed (a malformed line would be lost silently).
    EXPECT_TRUE(lwres::RegisterProgramResources());
    std::size_t size = 0;
    const char* text = lwres::ProgramStringTableText(size);
    // The table is registered once more into a throwaway module, so its result can be checked
    // without touching the program's own strings.
    HINSTANCE scratch = lwplatform::CreateResourceModule("C:\\scratch.dll");
    EXPECT_EQ(lwplatform::RegisterStringTableText(scratch, text, size), 0);
    lwplatform::DestroyResourceModule(scratch);
}

TEST(GResourceTest, ProgramTableDecodesCarriageReturns)
{
    // The blend-mode names are one entry with CR LF between the 19 names.
    const HINSTANCE previous = GetResourceModule();
    GclInitialize(GetModuleHandleA(nullptr));
    // Loaded before the switch back, because the id belongs to the program's table.
    const GString names = LoadGStr(49810);
    GclUninitialize();
    GclInitialize(previous);
    const GStringVector parts = names.Split(GString("\r\n"));
    // Stops the test here if the split went wrong, as parts[18] needs all 19 elements.
    ASSERT_EQ(parts.size(), 19u);
    EXPECT_EQ(parts[0], "Normaal");
    EXPECT_EQ(parts[18], "Blauw");
}

TEST(GDebugTest, DebugMessageBoxText)
{
    BoxRecorder recorder;
    ShowDebugMessage(GString("Unknown skin"), "skin", 12);
    // With a null name the text starts with the space before the bracket, and a negative line
    // number keeps its sign.
    ShowDebugMessage(GString("[GcDialog] Component missed: OkButton"), nullptr, -3);
    ASSERT_EQ(recorder.boxes.size(), 2u);

    const lwplatform::MessageBoxRequest& box = recorder.boxes[0];
    EXPECT_EQ(box.text, "skin (12)\n\nUnknown skin");
    EXPECT_EQ(box.caption, "Debug message");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.type & MB_TYPEMASK, MB_OK);
    // No icon bits are set, unlike the error box of LoadRStr.
    EXPECT_EQ(box.type & MB_ICONMASK, 0u);
    EXPECT_NE(box.type & MB_TASKMODAL, 0u);
    EXPECT_EQ(recorder.boxes[1].text, " (-3)\n\n[GcDialog] Component missed: OkButton");
}

} // namespace
