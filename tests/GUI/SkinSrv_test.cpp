// The skin service: the program's four resource skins and seven skin files, the one skin known by
// name, and what a broken skins folder does to its construction.
#include "kit/SkinSrv.h"

#include "libs/GCL/GFileStream.h"
#include "kit/GFormSkin.h"
#include "kit/GSkin.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Checks the skin service in two settings: the shared service that ProgramSkins makes once for the
// process, and extra SkinSrv objects built over temporary copies of the skin files. SkinFolder
// makes such a copy from the shared service's own folder, a test then damages or replaces one file
// in it, and a new SkinSrv is constructed from that folder. Failures are expected as ExSkinFile
// exceptions, while a MessageRecorder alive during the construction shows whether a message box
// appeared as well. The resource skins are compared directly with their source files and with
// known metrics.
const char* const kResourceSkins[] = {"CONTROLS", "MAIN", "PICWIN", "TUTOR"};
// Base names: SkinFolder copies a .skin and a .jpg file for each, so a file skin missing from this
// list would be absent from the copies.
const char* const kSkinFiles[] = {"Icons", "MainTb", "MainTbButtons", "ToolParamsTb", "ToolsTb", "ToolsTbButtons",
                                  "Browser"};

// Reads in binary mode so that the byte-for-byte comparison sees no newline translation. A file
// that cannot be opened gives an empty string, which the caller has to test for.
std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SkinSrvTest, TheResourceSkinsAreGermanRcDataFoundWithoutALanguage)
{
    // The lookups below search the resources registered here, so this has to come first.
    lwres::RegisterProgramResources();
    // getenv gives null for an unset variable, and a std::string must not be built from null,
    // hence the empty fallback.
    const std::string source = std::getenv("LW_SOURCE_DIR") ? std::getenv("LW_SOURCE_DIR") : "";
    HMODULE program = GetModuleHandleA(nullptr);
    for (const char* part : kResourceSkins) {
        const std::string descriptorName = std::string("SKIN_") + part;
        const std::string pictureName = std::string("JPG_") + part;
        HRSRC descriptor = FindResourceA(program, descriptorName.c_str(), RT_RCDATA);
        // This lookup passes a null module where the one above passes the program's handle; in
        // Win32 both mean the executable, so both forms are exercised.
        HRSRC picture = FindResourceA(nullptr, pictureName.c_str(), RT_RCDATA);
        ASSERT_NE(descriptor, nullptr) << part;
        ASSERT_NE(picture, nullptr) << part;
        // The same handle must come back for German as for the lookup without a language, which
        // proves that the neutral search ended at the German entry.
        EXPECT_EQ(FindResourceExA(program, RT_RCDATA, descriptorName.c_str(), MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT)),
                  descriptor);
        // Asking for English must find nothing, so a lookup by explicit language does not fall
        // back to the German entry.
        EXPECT_EQ(FindResourceExA(program, RT_RCDATA, descriptorName.c_str(), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT)),
                  nullptr);

        // The descriptor is the source file byte for byte, without a terminating NUL.
        const std::string file = ReadHostFile(source + "/resources/skins/SKIN_" + part + ".xml");
        ASSERT_FALSE(file.empty());
        // This has to be an ASSERT: the text has no terminator, so the string below takes its
        // length from the file, and equal sizes keep that read inside the resource.
        ASSERT_EQ(SizeofResource(program, descriptor), file.size()) << part;
        const char* text = static_cast<const char*>(LockResource(LoadResource(program, descriptor)));
        EXPECT_EQ(std::string(text, file.size()), file) << part;

        // The picture is a whole JPEG file: start and end markers.
        const DWORD size = SizeofResource(program, picture);
        const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(program, picture)));
        // Guards the indexing from the end: size is unsigned, so size - 2 would wrap around for an
        // empty resource.
        ASSERT_GT(size, 4u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
        EXPECT_EQ(bytes[size - 2], 0xFF);
        EXPECT_EQ(bytes[size - 1], 0xD9);
    }
}

TEST(SkinSrvTest, LoadsEverySkinWithItsMetrics)
{
    // Created before the service is fetched, so if this test is the first to need the service,
    // messages from its construction are recorded too.
    MessageRecorder messages;
    SkinSrv& skins = ProgramSkins();
    EXPECT_EQ(GetSkinSrv(), &skins);
    // The casts give the list one element type, since the form skins come back as GFormSkin
    // pointers and a braced list cannot mix pointer types.
    for (GSkin* skin : {skins.GetControlsSkin(), static_cast<GSkin*>(skins.GetMainFormSkin()),
                        static_cast<GSkin*>(skins.GetPictureFormSkin()), skins.GetIconsSkin(), skins.GetTutorSkin(),
                        skins.GetBrowserSkin(), skins.GetMainTbSkin(), skins.GetMainTbButtonsSkin(),
                        skins.GetToolParamsTbSkin(), skins.GetToolsTbSkin(), skins.GetToolsTbButtonsSkin()}) {
        ASSERT_NE(skin, nullptr);
        // Fails when both maps are empty, which is what a skin with an undecodable picture looks
        // like; a skin with just snippets or just button phases passes.
        EXPECT_FALSE(skin->GetSnippets().empty() && skin->GetButtonPhasesMap().empty());
    }
    // Dialogs and picture windows share one skin object, whereas the main window has its own.
    EXPECT_EQ(skins.GetDialogFormSkin(), skins.GetPictureFormSkin());
    EXPECT_NE(skins.GetMainFormSkin(), skins.GetPictureFormSkin());

    const GFormSkin* main = skins.GetMainFormSkin();
    EXPECT_EQ(main->GetBorderLeft(), 4);
    EXPECT_EQ(main->GetBorderTop(), 2);
    EXPECT_EQ(main->GetBorderBottom(), 3);
    EXPECT_EQ(main->GetMenuBarHeight(), 23);
    EXPECT_EQ(main->GetTitleBarHeight(), 26);
    EXPECT_EQ(main->GetCaptionFontHeight(), 13);
    EXPECT_EQ(main->GetCaptionFontColor(), 0x3f3f3f);
    EXPECT_EQ(main->GetCaptionButtonWidth(), 15);
    // SizeOf turns a null bitmap into (-1, -1), so an absent phase shows up as a size mismatch
    // instead of a crash.
    EXPECT_EQ(SizeOf(main->GetTopLeft()->GetPhase(0)), GSize(90, 28));
    EXPECT_EQ(SizeOf(main->GetSnippet("Logo")), GSize(48, 48));
    EXPECT_EQ(SizeOf(main->GetLogo()->GetPhase(0)), GSize(135, 26));
    // Metrics the descriptor leaves out take the defaults.
    EXPECT_EQ(main->GetScrollBarButtonWidth(), 19);

    const GFormSkin* picture = skins.GetPictureFormSkin();
    EXPECT_EQ(picture->GetTitleBarHeight(), 21);
    EXPECT_EQ(picture->GetScrollBarSize(), 15);
    EXPECT_EQ(picture->GetScrollBarButtonHeight(), 11);
    EXPECT_EQ(SizeOf(picture->GetArrowUp()->GetPhase(0)), GSize(11, 19));
    EXPECT_EQ(SizeOf(picture->GetArrowDown()->GetPhase(2)), GSize(11, 19));
    EXPECT_EQ(SizeOf(picture->GetScrollBarGradientVert()), GSize(15, 1));
    EXPECT_EQ(SizeOf(picture->GetResizeGripper()->GetPhase(1)), GSize(15, 15));

    // GetIntValue gives 0 for an unknown name, so a nonzero height shows that the entry was really
    // read from the file.
    EXPECT_EQ(skins.GetMainTbSkin()->GetIntValue("Height"), 33);
    EXPECT_TRUE(messages.texts.empty());
}

TEST(SkinSrvTest, OnlyTheTutorSkinIsKnownByName)
{
    SkinSrv& skins = ProgramSkins();
    // Created after the service exists, so the exact count at the end covers nothing but the
    // lookups in this test.
    MessageRecorder messages;
    EXPECT_EQ(skins.GetSkin("SkinTutor"), skins.GetTutorSkin());
    EXPECT_TRUE(messages.texts.empty());
    // Two wrong spellings of the known name, a skin that is loaded but has no name here, and the
    // empty name: each must give null and one message.
    for (const char* name : {"skintutor", "SKINTUTOR", "Browser", ""}) {
        EXPECT_EQ(skins.GetSkin(name), nullptr) << name;
        ASSERT_FALSE(messages.texts.empty());
        EXPECT_NE(messages.texts.back().find(std::string("[SkinSrv] Unknown skin: ") + name), std::string::npos)
            << messages.texts.back();
    }
    // Four failed lookups make four messages, so the successful lookup added none and no failure
    // was reported twice.
    EXPECT_EQ(messages.texts.size(), 4u);
}

// A program folder of its own with copies of the skin files, for breaking them.
class SkinFolder {
public:
    // Builds the folder tree and fills it. The counter gives each instance in the process its own
    // name, so two folders alive at the same time do not share files.
    SkinFolder()
    {
        char temp[MAX_PATH];
        const DWORD n = GetTempPathA(MAX_PATH, temp);
        m_program = std::string(temp, n) + "skin-folder-" + std::to_string(++s_count) + "\\";
        std::string folder = m_program;
        // CreateDirectoryA makes one level at a time, so the parts run from the outermost inwards.
        // After the loop, folder holds the deepest path, for example one ending in
        // skin-folder-1\skins\wl\classic\, and serves as the copy target.
        for (const char* part : {"", "skins\\", "skins\\wl\\", "skins\\wl\\classic\\"}) {
            folder = m_program + part;
            CreateDirectoryA(folder.c_str(), nullptr);
        }
        const std::string from = ProgramSkins().GetSkinsFolder().c_str();
        for (const char* name : kSkinFiles) {
            for (const char* extension : {".skin", ".jpg"}) {
                const std::string file = std::string(name) + extension;
                // FALSE lets the copy overwrite a file that an earlier run left under the same
                // folder name.
                CopyFileA((from + file).c_str(), (folder + file).c_str(), FALSE);
            }
        }
    }
    ~SkinFolder()
    {
        // The error_code overload reports a failed removal without throwing, which matters because
        // an exception leaving a destructor ends the program. The path is converted first because
        // std::filesystem works on host paths.
        std::error_code ec;
        std::filesystem::remove_all(lwplatform::ToHostPath(m_program), ec);
    }
    const std::string& Program() const { return m_program; }
    // Must match the folder a SkinSrv derives from Program(), since the tests compare the two
    // strings exactly, trailing separator included.
    std::string Skins() const { return m_program + "skins\\wl\\classic\\"; }

private:
    static inline int s_count = 0;
    std::string m_program;
};

TEST(SkinSrvTest, AMissingOrBrokenSkinFileStopsTheConstructionNamingTheFileWithoutADebugMessage)
{
    ProgramSkins();
    // Null content and empty content are different cases: null removes the file and expects the
    // missing report, while an empty string leaves a file of zero bytes, which counts as damaged.
    // The ToolsTb text is damaged because IntValues is not closed.
    const struct {
        const char* file;
        const char* content; // null: the file is deleted
    } cases[] = {
        {"Browser.skin", nullptr},
        {"Icons.skin", nullptr},
        {"ToolsTb.skin", "<IntValues><Height>3</Height>"},
        {"MainTbButtons.skin", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SkinFolder folder;
        const std::string path = folder.Skins() + c.file;
        if (c.content) {
            // The stream lives in this inner block, so it is gone before the service opens the
            // same file.
            GFileStream bad(GFileName(path.c_str()), 3, 1);
            bad.Write(c.content, static_cast<std::int32_t>(std::strlen(c.content)));
        } else {
            ASSERT_TRUE(DeleteFileA(path.c_str()));
        }
        MessageRecorder messages;
        try {
            SkinSrv service(GFileName(folder.Program().c_str()));
            // Reached when the constructor returns normally, so a service that quietly accepts the
            // bad file fails the test.
            ADD_FAILURE() << "no exception";
        } catch (const ExSkinFile& e) {
            EXPECT_EQ(std::string(e.GetFileName().c_str()), c.file);
            EXPECT_EQ(std::string(e.GetFolder().c_str()), folder.Skins());
            EXPECT_EQ(e.IsMissing(), c.content == nullptr);
            const std::string text = e.GetUserMessage().c_str();
            EXPECT_NE(text.find(std::string("\"") + c.file + "\""), std::string::npos) << text;
            // The folder as the user's own system names it, in the program's language.
            std::string shown = lwplatform::DisplayPath(folder.Skins());
            // The message gives the folder without its closing separator and then a full stop, so
            // the last character is dropped before the search.
            shown.pop_back();
            EXPECT_NE(text.find(shown + "."), std::string::npos) << text;
            // The two Dutch phrases separate a damaged file from one that was not found.
            EXPECT_NE(text.find(c.content ? "is beschadigd" : "is niet gevonden"), std::string::npos) << text;
        }
        // front() is evaluated when the expectation fails, and then there is at least one text.
        EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    }
}

// The picture a skin file names is needed whole: missing, unreadable or too small for the pieces
// the descriptor cuts from it, it stops the construction naming the picture, as a broken skin file
// does (the toolbar would otherwise be drawn cut short).
TEST(SkinSrvTest, AMissingOrBrokenSkinPictureStopsTheConstructionNamingThePicture)
{
    LW_REQUIRE_OUTSIDE(access("/usr/bin/convert", X_OK) == 0, "/usr/bin/convert");
    ProgramSkins();
    // A picture of the right kind but far too small: the first 8 x 8 pixels of the strip.
    SkinFolder source;
    std::string small;
    {
        // The shell command needs a host path, not the Windows form that SkinFolder hands out.
        const std::string host = lwplatform::ToHostPath(source.Skins() + "MainTb.jpg");
        const std::string cut = host + ".small.jpg";
        ASSERT_EQ(std::system(("/usr/bin/convert '" + host + "' -crop 8x8+0+0 '" + cut + "'").c_str()), 0);
        std::ifstream in(cut, std::ios::binary);
        small.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(small.empty());
    }
    const struct {
        const char* file;
        const std::string* content; // null: the file is deleted
        bool missing;
    } cases[] = {
        {"MainTb.jpg", nullptr, true},
        {"ToolsTbButtons.jpg", &small, false},
    };
    const std::string notAPicture = "not a picture";
    for (const auto& c : cases) {
        // The missing row runs once with null and leaves through the break below. The other row
        // runs twice, with the small picture and then with plain text, which makes three
        // constructions in all.
        for (const std::string* content : {c.content, c.missing ? nullptr : &notAPicture}) {
            SCOPED_TRACE(std::string(c.file) + (content ? " " + content->substr(0, 13) : std::string(" missing")));
            SkinFolder folder;
            const std::string path = folder.Skins() + c.file;
            if (content) {
                GFileStream bad(GFileName(path.c_str()), 3, 1);
                // The length comes from the string, not from strlen, because JPEG data can contain
                // zero bytes.
                bad.Write(content->data(), static_cast<std::int32_t>(content->size()));
            } else {
                ASSERT_TRUE(DeleteFileA(path.c_str()));
            }
            MessageRecorder messages;
            try {
                SkinSrv service(GFileName(folder.Program().c_str()));
                ADD_FAILURE() << "no exception";
            } catch (const ExSkinFile& e) {
                EXPECT_EQ(std::string(e.GetFileName().c_str()), c.file);
                EXPECT_EQ(std::string(e.GetFolder().c_str()), folder.Skins());
                // A picture that is there but too small or unreadable must be reported as damaged,
                // not as missing.
                EXPECT_EQ(e.IsMissing(), c.missing);
                const std::string text = e.GetUserMessage().c_str();
                EXPECT_NE(text.find(std::string("\"") + c.file + "\""), std::string::npos) << text;
            }
            EXPECT_TRUE(messages.texts.empty());
            if (c.missing)
                break;
        }
    }
}

// The program's own skins come whole, and a skin file that names no picture is empty without a
// message.
TEST(SkinSrvTest, TheProgramsSkinsAreWholeAndASkinWithoutAPictureIsEmpty)
{
    ProgramSkins();
    {
        SkinFolder folder;
        // Declared after the folder, so the service is destroyed before its files are removed.
        SkinSrv service{GFileName(folder.Program().c_str())};
        for (const GSkin* skin : {service.GetIconsSkin(), service.GetMainTbSkin(), service.GetMainTbButtonsSkin(),
                                  service.GetToolParamsTbSkin(), service.GetToolsTbSkin(),
                                  service.GetToolsTbButtonsSkin(), service.GetBrowserSkin()})
            EXPECT_TRUE(skin->HasWholePicture());
    }
    SkinFolder folder;
    {
        // No picture named at all.
        GFileStream icons(GFileName((folder.Skins() + "Icons.skin").c_str()), 3, 1);
        // The snippet entry itself is well formed, so an empty result can be put down to the
        // absent picture name.
        const std::string text = "<Snippets><Printer>(0,0,16,16)</Printer></Snippets>";
        icons.Write(text.data(), static_cast<std::int32_t>(text.size()));
    }
    MessageRecorder messages;
    // The folder is given without its trailing separator.
    std::string program = folder.Program();
    // Removes the final backslash; the last check of this test then shows that the service put the
    // separator in by itself.
    program.pop_back();
    SkinSrv service{GFileName(program.c_str())};
    EXPECT_TRUE(messages.texts.empty());
    // The skin without a picture loses its snippet, while Browser beside it still loads, so one
    // empty skin does not affect the other.
    EXPECT_TRUE(service.GetIconsSkin()->GetSnippets().empty());
    EXPECT_FALSE(service.GetBrowserSkin()->GetButtonPhasesMap().empty());
    EXPECT_EQ(std::string(service.GetSkinsFolder().c_str()), folder.Skins());
}

} // namespace
