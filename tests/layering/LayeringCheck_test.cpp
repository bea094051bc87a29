// The layering check (cmake/LayeringCheck.cpp) run on small trees of its own: a tree that keeps its
// rules passes, and each kind of fault added to it fails the check with its message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CheckRunOfLayering {
    // Stays at -1 when the program could not be started or did not exit by itself, a value that
    // none of the tests accept.
    int exitCode = -1;
    std::string output;
};

CheckRunOfLayering RunCheckOfLayering(const std::vector<std::string>& args)
{
    // LW_LAYERING_CHECK has to be a string literal, since it is joined with the quotes at compile
    // time. The single quotes keep a path with spaces together as one word for the shell.
    std::string command = "'" LW_LAYERING_CHECK "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    // popen delivers only the standard output, so the error stream is sent the same way and the
    // tests can search both as one text.
    command += " 2>&1";
    CheckRunOfLayering run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    // Reads until the stream ends and only then closes it. A checker that still had output to
    // write could otherwise block on a full pipe or be stopped by a closed one, and the exit code
    // would be lost.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // The status from pclose is packed. The exit code can be taken from it only if the process
    // ended normally; after a signal the result is -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void WriteFileOfLayering(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the checker starts. An existing file is replaced, which the tests use to swap the rules or
    // the README. Binary mode writes the line ends as given.
    std::ofstream(path, std::ios::binary) << text;
}

// The rules and README of the small tree: three layers, a folder that is not the product and the
// four patterns with their homes (some of them files).
constexpr const char* kRulesOfLayering = R"(# the fixture's order
layer platform
layer document
layer kit
unchecked tests
once rename : platform
once replace : platform document/SaveFile.cpp
once pi :
once byteorder : platform/Files.h
)";

// The numbered list states the order of the layers and the first table lists the folders. The
// table under the other heading names notes/, which does not exist in the tree, so the README
// check passes only if it stops at the end of the layout section.
constexpr const char* kReadmeOfLayering = R"(# Fixture

## Layout

1. `platform/`: the bottom.
2. `document/`: the picture.
3. `kit/`: the kit.

| folder | holds |
|---|---|
| `platform/` | the bottom |
| `document/` | the picture |
| `kit/` | the kit |
| `tests/` | the tests |

## Other

| `notes/` | a table of another section is not the layout's |
)";

// SetUp writes a complete tree that keeps the rules into a new temporary folder for each test. A
// test then adds or changes files and runs the real checker on the tree through Check or
// CheckReadme. Changes need not be undone for the next test, only between the cases of one test.
class LayeringCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X letters in the buffer it is given, so the path has to be a
        // writable string, and m_root can be taken from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "lw-layering-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        WriteFileOfLayering(m_root / "layers.txt", kRulesOfLayering);
        WriteFileOfLayering(m_root / "README.md", kReadmeOfLayering);
        // The home of renames; the header the home of byte-order loads and stores.
        WriteFileOfLayering(m_root / "platform/Files.h",
                            "#pragma once\nint ReplaceFile();\n"
                            "inline constexpr void StoreLE16(unsigned char* p, unsigned short v) { p[0] = v; p[1] = v >> 8; }\n"
                            "inline std::uint32_t LoadBE32(const std::uint8_t* p) { return p[0]; }\n");
        WriteFileOfLayering(m_root / "platform/Files.cpp",
                            "#include \"platform/Files.h\"\n#include <cstdio>\n"
                            "int ReplaceFile() { return std::rename(\"a\", \"b\"); }\n");
        WriteFileOfLayering(m_root / "document/Picture.h", "#pragma once\n#include <platform/Files.h>\n");
        // The one file above the platform that calls the platform's replacing write.
        WriteFileOfLayering(m_root / "document/SaveFile.cpp",
                            "#include \"platform/Files.h\"\n"
                            "bool Commit() { int e = 0; return lwplatform::ReplaceFileWithTemp(\"t\", \"a\", e); }\n");
        // Neither comments, strings, character literals nor names that merely contain a pattern
        // are code that renames or writes π.
        WriteFileOfLayering(m_root / "document/Picture.cpp",
                            "#include \"Picture.h\"\n#include <vector>\n#include \"generated/Strings.h\"\n"
                            "// rename(a, b) and 3.14159 in a comment\n"
                            "/* MoveFileExA(a, b, 0); 6.28318 */\n"
                            "const char* kText = \"rename(a, b) 3.14159\";\n"
                            "const char* kRaw = R\"x(MoveFileExA(\"a\", \"b\"))x\";\n"
                            "// lwplatform::WriteFileReplacing(name, text, \".tmp\", e) in a comment\n"
                            "int ReplaceFileWithTempName(int);\n"
                            "const char kQuote = '\"';\n"
                            "int Rename(int);\n"
                            "int a = Rename(1'000);\n"
                            "double b = 23.14159;\n"
                            "double c = 1.5707963267341256; // a part of pi/2, not pi/2\n"
                            // Nor constants of other roots, shorter numbers or names that begin like
                            // the C library's π.
                            "double h = 0.7071067811865476 * 0.2126 + 1.5708;\n"
                            "int M_PIXELS = 2;\n"
                            // Nor are calls of the byte-order functions, functions of a stream or of
                            // a picture's words named for a width, or a byte-order helper in a comment.
                            "std::uint32_t Length(const unsigned char* p) { return LoadBE32(p + 4); }\n"
                            "void Header(unsigned char* p) { StoreLE16(p, 1); lw::StoreBE32(p + 2, 7); }\n"
                            "bool WriteUInt32LE(GStream& s, std::uint32_t v);\n"
                            "bool ReadInt32BE(GStream& s, std::int32_t& v);\n"
                            "void Pixels32(const std::uint8_t* row, int width);\n"
                            "float Angle16(const unsigned char* cell);\n"
                            "int AtoiInt32(const char* text);\n"
                            "std::uint32_t PutInt32(unsigned char* p, std::uint32_t v) { lw::StoreLE32(p, v); return v; }\n"
                            "void DecodeTable(const unsigned char* p, std::size_t n);\n"
                            "bool ReadUInt16(GStream& s, std::uint16_t& v);\n"
                            "// void PutU16LE(std::uint8_t* p, std::uint32_t v)\n");
        // The kit includes a lower layer, which is the allowed direction.
        WriteFileOfLayering(m_root / "kit/Panel.h", "#pragma once\n#include \"document/Picture.h\"\n");
        // Not the product: tests include and rename as they like.
        WriteFileOfLayering(m_root / "tests/Panel_test.cpp",
                            "#include <kit/Panel.h>\nint t = rename(\"x\", \"y\");\ndouble p = 3.14159;\n");
        // Not sources of the tree: hidden folders and build trees.
        WriteFileOfLayering(m_root / ".git/hooks/x.cpp", "int r = rename(\"x\", \"y\");\n");
        // The cache file marks build/ as a build tree. Without that mark, the folder would count
        // as one that has no place in the rules.
        WriteFileOfLayering(m_root / "build/CMakeCache.txt", "");
        // Picture.cpp in document/ includes this generated header, which in turn includes the kit.
        // The tree still has to pass, so neither the header nor the include that leads to it may
        // count as an upward include.
        WriteFileOfLayering(m_root / "build/generated/Strings.h", "#include \"kit/Panel.h\"\n");
        // A build tree CMake is still configuring: no cache yet, its CMakeFiles/ already there.
        WriteFileOfLayering(m_root / "build-tsan/CMakeFiles/3.25.1/CompilerIdCXX/Id.cpp", "int r = rename(\"x\", \"y\");\n");
        WriteFileOfLayering(m_root / "build-tsan/generated/Strings.h", "#include \"kit/Panel.h\"\n");
    }

    void TearDown() override
    {
        // With an error code the removal does not throw, so a file that cannot be deleted does not
        // turn a passed test into a failed one.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    CheckRunOfLayering Check() { return RunCheckOfLayering({m_root.string(), (m_root / "layers.txt").string()}); }
    // The README mode takes the same root and rules plus the README to compare them with.
    CheckRunOfLayering CheckReadme()
    {
        return RunCheckOfLayering(
            {"--readme", m_root.string(), (m_root / "layers.txt").string(), (m_root / "README.md").string()});
    }

    fs::path m_root;
};

TEST_F(LayeringCheckTest, ATreeThatKeepsItsRulesPasses)
{
    const CheckRunOfLayering run = Check();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The six are Files.h and Files.cpp in platform/, Picture.h, Picture.cpp and SaveFile.cpp in
    // document/, and Panel.h in kit/. The files in tests/, .git/ and both build trees are not
    // counted, so a wrong number here shows that a folder was wrongly included or skipped.
    EXPECT_NE(run.output.find("6 files checked, 0 faults"), std::string::npos) << run.output;
    const CheckRunOfLayering readme = CheckReadme();
    EXPECT_EQ(readme.exitCode, 0) << readme.output;
}

TEST_F(LayeringCheckTest, EachFaultFailsWithItsMessage)
{
    // Each case is one file added to the clean tree. Its message starts with the path, and for
    // faults inside a file it goes on with the line number, which is 4 for the rename in Album.cpp
    // because three lines come before it.
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        const char* message;
    };
    // Several cases depend on where a pattern has its home in the rules. The rule for pi lists no
    // home, so even the platform may not write the number. The byte-order home is the single file
    // platform/Files.h, so its neighbour Clip.cpp is a fault, and SaveFile.cpp may call the
    // replacing write while Presets.cpp beside it may not. Among the numbers, 0.0174533 is caught
    // with six significant digits, while the clean tree's 1.5708 has only five and passes.
    const Case cases[] = {
        {"an upward include in angle brackets", "document/Layer.cpp", "#include <kit/Panel.h>\n",
         "document/Layer.cpp:1: includes <kit/Panel.h>: kit is a higher layer than document"},
        {"an upward include in quotes", "platform/Up.cpp", "#include \"document/Picture.h\"\n",
         "platform/Up.cpp:1: includes \"document/Picture.h\": document is a higher layer than platform"},
        {"a source in a folder the rules do not name", "newtop/Thing.cpp", "int x;\n",
         "newtop/Thing.cpp: the folder newtop/ has no place in cmake/layers.txt"},
        {"a source at the root", "Stray.cpp", "int x;\n", "Stray.cpp: a source outside the folders"},
        {"a rename outside the platform", "document/Album.cpp",
         "#include <cstdio>\nvoid Save()\n{\n    std::rename(\"a.tmp\", \"a\");\n}\n", "document/Album.cpp:4: renames a file"},
        {"a Windows move outside the platform", "kit/Writer.cpp", "bool ok = ::MoveFileExA(a, b, 1);\n",
         "kit/Writer.cpp:1: renames a file"},
        {"a renameat outside the platform", "kit/At.cpp", "int r = renameat (1, a, 1, b);\n", "kit/At.cpp:1: renames a file"},
        {"the platform's replacing write called above it", "kit/Album.cpp",
         "#include <platform/Files.h>\n\nbool Save()\n{\n    return lwplatform::WriteFileReplacing(name, text, \".tmp\", e);\n}\n",
         "kit/Album.cpp:5: replaces a file through the platform's replacing write"},
        {"its temporary's replacement called beside the save stream", "document/Presets.cpp",
         "bool ok = ReplaceFileWithTemp (temp, target, e);\n",
         "document/Presets.cpp:1: replaces a file through the platform's replacing write"},
        {"its host form called above the platform", "kit/Host.cpp",
         "bool ok = lwplatform::ReplaceHostFileWithTemp(t, a, e);\n", "kit/Host.cpp:1: replaces a file"},
        {"π written out", "kit/Knob.cpp", "double a = x * 3.141592653589793 / 180;\n",
         "kit/Knob.cpp:1: writes π as a number"},
        {"2π written out", "document/Turn.h", "constexpr float kTurn = 6.2831853f;\n",
         "document/Turn.h:1: writes π as a number"},
        {"π/2 written out", "kit/Dial.cpp", "double q = .5 + 1.5707963267948966;\n", "kit/Dial.cpp:1: writes π as a number"},
        {"π in the platform, which is no home of it", "platform/Arc.cpp", "double p = 3.14159;\n",
         "platform/Arc.cpp:1: writes π as a number"},
        {"the C library's π", "kit/Turn.cpp", "double a = x * M_PI / 180.0;\n", "kit/Turn.cpp:1: writes π as a number"},
        {"the C library's 1/π", "kit/Wave.cpp", "double f = M_1_PI*x;\n", "kit/Wave.cpp:1: writes π as a number"},
        {"1/(2π) written out", "document/Gauss.cpp", "g[i] = std::exp(-x * x / 2) * 0.15915494309189535;\n",
         "document/Gauss.cpp:1: writes π as a number"},
        {"π/180 rounded to six digits", "kit/Degrees.cpp", "double r = d * 0.0174533;\n",
         "kit/Degrees.cpp:1: writes π as a number"},
        {"2/(3π) as a float", "kit/Cost.cpp", "float c = t * 76.5f * 0.21220659f;\n", "kit/Cost.cpp:1: writes π as a number"},
        {"180/π with an exponent", "document/Angle.cpp", "double deg = r * 5.729577951e1;\n",
         "document/Angle.cpp:1: writes π as a number"},
        {"a little-endian store of a codec's own", "document/Codec.cpp",
         "namespace {\n\nvoid PutU16LE(std::uint8_t* p, std::uint32_t v)\n{\n    p[0] = v;\n}\n}\n",
         "document/Codec.cpp:3: defines a byte-order load or store of its own"},
        {"a big-endian reader as a member", "kit/Reader.h",
         "struct Reader {\n    static std::uint32_t ReadBe32(const unsigned char* p);\n};\n",
         "kit/Reader.h:2: defines a byte-order load or store"},
        {"a record appended to a byte vector", "kit/Out.cpp",
         "inline void GradientPutLe32(std::vector<std::uint8_t>& out, std::uint32_t v);\n",
         "kit/Out.cpp:1: defines a byte-order load or store"},
        {"a signed load", "document/Brush.cpp", "std::int32_t LoadLEInt32(const BYTE* p) { return 0; }\n",
         "document/Brush.cpp:1: defines a byte-order load or store"},
        {"a byte-order store in the platform beside its home", "platform/Clip.cpp",
         "void WriteLE32(BYTE *p, DWORD v) {}\n", "platform/Clip.cpp:1: defines a byte-order load or store"},
        {"a load named for its width alone", "platform/Meta.cpp", "namespace {\nDWORD Get32(const BYTE* p)\n{\n}\n}\n",
         "platform/Meta.cpp:2: defines a byte-order load or store"},
        {"a store whose width is a parameter", "platform/Frame.cpp",
         "void PutLe(std::vector<unsigned char>& out, std::uint64_t value, int bytes);\n",
         "platform/Frame.cpp:1: defines a byte-order load or store"},
        {"a load of any width in big-endian order", "document/Stream.cpp", "std::uint64_t GetBE(const unsigned char* b, int n);\n",
         "document/Stream.cpp:1: defines a byte-order load or store"},
        {"an attributed store of a record's own", "kit/Plugin.h",
         "[[maybe_unused]] void PluginPutU32(std::vector<unsigned char>& out, std::uint32_t value)\n{\n}\n",
         "kit/Plugin.h:1: defines a byte-order load or store"},
        {"a 64-bit little-endian load", "kit/Wide.cpp", "static std::uint64_t LoadLE64(const std::uint8_t* p);\n",
         "kit/Wide.cpp:1: defines a byte-order load or store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileOfLayering(m_root / c.file, c.text);
        const CheckRunOfLayering run = Check();
        // Exit code 1 means that the check ran and found faults; 2 is kept for rules it could not
        // read.
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // The comma and space are part of the search so that a count such as 11 or 21 does not
        // match. One fault exactly also means that the case triggers no second rule by accident.
        EXPECT_NE(run.output.find(", 1 faults"), std::string::npos) << run.output;
        // The file has to go before its folder, because fs::remove deletes a folder only when it
        // is empty. For cases that did not use newtop/ the second call finds nothing and returns
        // false.
        fs::remove(m_root / c.file);
        fs::remove(m_root / "newtop");
    }
    // The tree has to pass again once the last case is gone, which shows that the faults came from
    // the added files and that nothing was left behind.
    EXPECT_EQ(Check().exitCode, 0);
}

TEST_F(LayeringCheckTest, RulesThatCannotBeReadStopTheCheck)
{
    // Each text opens with a valid rule and goes wrong on its second line, hence the 2 in the
    // messages. The faults are a pattern name that is not known, a path where a top-level folder
    // is expected, and an unknown keyword.
    const std::pair<const char*, const char*> cases[] = {
        {"layer platform\nonce gravity : platform\n", "layers.txt:2: not a rule"},
        {"layer platform\nunchecked tests/unit\n", "layers.txt:2: not a rule"},
        {"layer platform\nsideways kit\n", "layers.txt:2: not a rule"},
    };
    for (const auto& [rules, message] : cases) {
        SCOPED_TRACE(rules);
        WriteFileOfLayering(m_root / "layers.txt", rules);
        const CheckRunOfLayering run = Check();
        // The code differs from the 1 of a tree with faults, so a caller can tell a broken rule
        // file from a broken tree.
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    }
}

TEST_F(LayeringCheckTest, TheReadmeCheckFindsEveryDifferenceOfTheLayout)
{
    struct Case {
        const char* what;
        std::string readme;
        const char* folder; // made for the case, when not null
        const char* message;
    };
    const std::string readme = kReadmeOfLayering;
    // Swaps the first occurrence of a passage. The passage must be present word for word in the
    // README text: otherwise find gives npos and replace throws, so a later change to that text
    // cannot quietly turn a case into a check of the unchanged README.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = readme;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The first two cases use the same new folder, since one run reports it both as missing from
    // the table and as having no place in the rules. That is why this test looks for messages and
    // does not count faults. The case with the changed order leaves the table alone, so only the
    // list can cause its message.
    const Case cases[] = {
        {"a new folder", readme, "newtop", "newtop/ is missing from the README's table"},
        {"a new folder the rules do not name", readme, "newtop", "newtop/ has no place in cmake/layers.txt"},
        {"a row of a folder that went", replaced("| `kit/` | the kit |", "| `kit/` | the kit |\n| `print/` | printing |"),
         nullptr, "the README's table names print/, which is not a top-level folder"},
        {"a row that went", replaced("| `tests/` | the tests |\n", ""), nullptr, "tests/ is missing from the README's table"},
        {"layers in another order", replaced("2. `document/`: the picture.\n3. `kit/`: the kit.",
                                             "2. `kit/`: the kit.\n3. `document/`: the picture."),
         nullptr, "the README's layers (platform kit document) are not those of cmake/layers.txt (platform document kit)"},
        {"a layer missing", replaced("3. `kit/`: the kit.\n", ""), nullptr,
         "the README's layers (platform document) are not those of cmake/layers.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case from the unchanged text, so differences do not add up from
        // one case to the next.
        WriteFileOfLayering(m_root / "README.md", c.readme);
        if (c.folder)
            WriteFileOfLayering(m_root / c.folder / "A.cpp", "int a;\n");
        const CheckRunOfLayering run = CheckReadme();
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // The folder still holds A.cpp, so it is removed with its contents; left in place, it
        // would add its messages to the following cases.
        if (c.folder)
            fs::remove_all(m_root / c.folder);
    }
    // A folder the rules name that is gone.
    WriteFileOfLayering(m_root / "README.md", readme);
    // The README and the rules agree with each other again at this point, and only the folder on
    // disk is gone. Both have to be reported, each with a message of its own.
    fs::remove_all(m_root / "kit");
    const CheckRunOfLayering run = CheckReadme();
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("the README's table names kit/, which is not a top-level folder"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("cmake/layers.txt names kit/, which is not a folder"), std::string::npos) << run.output;
}

// A library beside the layers whose own subfolders stand in layers of their own, each listing what
// it may include: the library's top sees them all, a subfolder only those below it, and a subfolder
// stays apart from the program's layers beside it.
TEST_F(LayeringCheckTest, SubfoldersOfAFolderApartKeepTheirOwnOrder)
{
    // The added rules can follow directly because the common text ends with a line break. An
    // "apart" rule lists what its folder may include, and the "also" rule lets the rest of lib/
    // include both subfolders.
    WriteFileOfLayering(m_root / "layers.txt", std::string(kRulesOfLayering) +
                                                   "apart lib : platform\n"
                                                   "also lib : lib/Base lib/Top\n"
                                                   "apart lib/Base : platform\n"
                                                   "apart lib/Top : platform lib/Base\n");
    // These three files use what the rules permit: Base includes the platform, Top includes Base,
    // and Host, which has no rule of its own, includes both as a part of lib/.
    WriteFileOfLayering(m_root / "lib/Base/Ini.h", "#pragma once\n#include \"platform/Files.h\"\n");
    WriteFileOfLayering(m_root / "lib/Top/Dialog.h", "#pragma once\n#include \"lib/Base/Ini.h\"\n");
    WriteFileOfLayering(m_root / "lib/Host/Exports.cpp",
                        "#include \"lib/Top/Dialog.h\"\n#include \"lib/Base/Ini.h\"\n");
    const CheckRunOfLayering kept = Check();
    EXPECT_EQ(kept.exitCode, 0) << kept.output;

    // The same include line is a fault in both places for different reasons. Base lists only the
    // platform and so may not reach up to Top, while document/ is one of the program's layers and
    // may not use Top at all.
    const std::pair<const char*, const char*> cases[] = {
        {"lib/Base/Ini.cpp", "lib/Base/Ini.cpp:1: includes \"lib/Top/Dialog.h\": lib/Base stands apart and includes only "
                             "what its rule lists"},
        {"document/Album.cpp", "document/Album.cpp:1: includes \"lib/Top/Dialog.h\": lib/Top stands apart from the "
                               "program's layers"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        WriteFileOfLayering(m_root / file, "#include \"lib/Top/Dialog.h\"\n");
        const CheckRunOfLayering run = Check();
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
        // Removed so that the next file is the only fault in the tree and its message cannot be
        // hidden among others.
        fs::remove(m_root / file);
    }
}

} // namespace

// Folders of one layer include each other only where a rule allows it, and a private header is its
// own folder's alone, whatever the layers would allow.
TEST_F(LayeringCheckTest, FoldersOfOneLayerStaySideBySideAndPrivateHeadersStayInTheirFolder)
{
    // Three folders share the layer above the kit. The "also" rule opens one direction only, from
    // view to sound. The private rule is written as Internal.h but also covers PictureInternal.h,
    // so it goes by the end of the file name.
    WriteFileOfLayering(m_root / "layers.txt", std::string(kRulesOfLayering) +
                                                   "layer view sound tape\n"
                                                   "also view : sound\n"
                                                   "private Internal.h\n");
    // Including the kit is fine from here because it is a lower layer; only the folders beside
    // this one are closed.
    WriteFileOfLayering(m_root / "sound/Mixer.h", "#pragma once\n#include \"kit/Panel.h\"\n");
    // A folder may include its own headers by their full path, even though its neighbours in the
    // layer may not.
    WriteFileOfLayering(m_root / "tape/Deck.cpp", "#include \"tape/Deck.h\"\n");
    WriteFileOfLayering(m_root / "tape/Deck.h", "#pragma once\n");
    // The rule's exception, and a private header in its own folder.
    WriteFileOfLayering(m_root / "view/Screen.cpp", "#include \"sound/Mixer.h\"\n");
    WriteFileOfLayering(m_root / "document/PictureInternal.h", "#pragma once\n");
    // The header is named without its folder, so the checker has to place it in the including
    // file's folder to see that it is used at home.
    WriteFileOfLayering(m_root / "document/Layers.cpp", "#include \"PictureInternal.h\"\n");
    const CheckRunOfLayering kept = Check();
    EXPECT_EQ(kept.exitCode, 0) << kept.output;

    // The first two cases break the rule between neighbours; the second shows that allowing view
    // to include sound does not allow the reverse. The last two include downwards, which the order
    // of the layers permits, so only the private rule can be what stops them.
    const struct {
        const char* what;
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {
        {"a folder of the same layer", "tape/Play.cpp", "#include \"sound/Mixer.h\"\n",
         "tape/Play.cpp:1: includes \"sound/Mixer.h\": sound and tape are side by side in one layer"},
        {"the other way round than the rule allows", "sound/Show.cpp", "#include <view/Screen.h>\n",
         "sound/Show.cpp:1: includes <view/Screen.h>: view and sound are side by side in one layer"},
        {"another folder's private header from above", "kit/Look.cpp", "#include \"document/PictureInternal.h\"\n",
         "kit/Look.cpp:1: includes \"document/PictureInternal.h\": a private header of document"},
        {"another folder's private header beside it", "tape/Peek.cpp", "#include <document/PictureInternal.h>\n",
         "tape/Peek.cpp:1: includes <document/PictureInternal.h>: a private header of document"},
    };
    // Gives the include in sound/Show.cpp a header that exists. It is added after the clean run
    // because only the cases below need it.
    WriteFileOfLayering(m_root / "view/Screen.h", "#pragma once\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileOfLayering(m_root / c.file, c.text);
        const CheckRunOfLayering run = Check();
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // With a single fault expected, the private header cases also prove that no layer message
        // is reported along with theirs.
        EXPECT_NE(run.output.find(", 1 faults"), std::string::npos) << run.output;
        fs::remove(m_root / c.file);
    }
}
