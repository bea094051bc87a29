// The files the program keeps for the user, one rule for all: a file that could not be read whole
// (it cannot be read at all, it is cut, or one record is damaged) is never written over. For each
// store and each fault, the store is read and then changed as the user changes it; the old file is
// then found whole under "<name>.damaged", the user was told once which file, and the new file
// holds what could be read and the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "browser/Album.h"
#include "browser/BatchAction.h"
#include "effects/ConvolutionPresets.h"
#include "imageio/DescriptION.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GStoreFile.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"
#include "tools/Brush.h"
#include "tools/BrushSrv.h"
#include "tools/Gradients.h"
#include "tools/ToolHost.h"

namespace {

namespace fs = std::filesystem;

std::string ReadHostUserStores(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostUserStores(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string WindowsOfUserStores(const fs::path& host)
{
    return lwplatform::FromHostPath(host.string());
}

// ---- the stores, each read, changed and read back as the program does --------------------------

// An album of three pictures; the change adds one.
std::string AlbumRecordUserStores(const char* name)
{
    return std::string("\"Z:\\pictures\\") + name + ".jpg\"\r\n";
}

std::vector<std::string> AlbumNamesUserStores(const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    for (const std::string& path : paths)
        names.push_back(path.substr(12, path.size() - 16)); // "Z:\pictures\" and ".jpg"
    return names;
}

std::vector<std::string> AlbumReadUserStores(const fs::path& file, bool change)
{
    Album album;
    album.FileRenamed(WindowsOfUserStores(file));
    album.Load();
    std::vector<std::string> paths;
    for (int i = 0; i < album.Paths()->Count(); ++i)
        paths.push_back(album.Paths()->Get(i));
    if (change) {
        album.Paths()->Add("Z:\\pictures\\new.jpg");
        album.Save();
    }
    return AlbumNamesUserStores(paths);
}

// Saved kernels: records of 368 bytes; the change saves one more.
std::string PresetRecordUserStores(const char* name)
{
    ConvolutionPreset preset{GString(name), GParamSet()};
    std::int32_t kernel[25] = {};
    kernel[12] = 1;
    preset.params.SetIntArray("Kernel", kernel, 25);
    preset.params.SetInt("Divisor", 1);
    preset.params.SetInt("Bias", 0);
    const std::vector<unsigned char> bytes = ConvolutionPresets::Serialize({preset});
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> PresetReadUserStores(const fs::path& file, bool change)
{
    // The presets live in "fx\filtermatrix.dat" below the folder given.
    ConvolutionPresets presets(GFileName(WindowsOfUserStores(file.parent_path().parent_path()).c_str()));
    presets.Load();
    std::vector<std::string> names;
    for (const ConvolutionPreset& preset : presets.Presets())
        names.emplace_back(preset.name.c_str());
    if (change) {
        GParamSet params;
        std::int32_t kernel[25] = {};
        params.SetIntArray("Kernel", kernel, 25);
        params.SetInt("Divisor", 1);
        params.SetInt("Bias", 0);
        presets.Add(GString("new"), params);
    }
    return names;
}

// The user's brush templates: a 64-byte name, 35 fields and the tip mask; the change adds one.
std::string BrushRecordUserStores(const char* name, int maskSide = 4)
{
    std::string r(name);
    r.resize(64, '\0');
    std::int32_t block[35] = {};
    block[0] = 10;  // tip side
    block[1] = 100; // pressure
    block[4] = 10;  // step
    block[12] = 10; // size
    block[34] = maskSide;
    for (std::int32_t field : block)
        for (int k = 0; k < 4; ++k)
            r.push_back(static_cast<char>(static_cast<std::uint32_t>(field) >> (8 * k)));
    for (int i = 0; i < (maskSide > 0 ? maskSide * maskSide : 0); ++i)
        r.push_back(static_cast<char>(i * 16));
    return r;
}

class UserFolderHostUserStores final : public ToolHost {
public:
    GString ProgramFolder() const override { return GString(); }
    GString UserFolder() const override { return user; }
    GString user;
};

std::vector<std::string> BrushReadUserStores(const fs::path& file, bool change)
{
    UserFolderHostUserStores host;
    host.user = GString((WindowsOfUserStores(file.parent_path().parent_path()) + "\\").c_str());
    SetToolHost(&host);
    BrushSrv brushes;
    brushes.Load();
    std::vector<std::string> names;
    for (const auto& brush : brushes.GetTemplates())
        names.emplace_back(brush->GetName().c_str());
    if (change) {
        std::vector<std::uint8_t> mask(16, 255);
        LW::BrushParams params = brushes.GetTemplates().empty() ? LW::BrushParams() : brushes.GetTemplate(0)->GetParams();
        params.tipSide = params.size = 10;
        params.maskSide = 4;
        brushes.AddTemplate(new LW::Brush(params, mask.data(), GString("new")));
        brushes.Save();
    }
    SetToolHost(nullptr);
    return names;
}

// The four names a store's records carry in these tests, as four bytes each.
const char* const kNamesUserStores[] = {"first", "second", "third", "new"};

std::string FourBytesOfNameUserStores(const char* name)
{
    std::string bytes(name);
    bytes.resize(4, '\0');
    return bytes;
}

std::string NameOfFourBytesUserStores(const std::uint8_t* bytes)
{
    for (const char* name : kNamesUserStores)
        if (FourBytesOfNameUserStores(name) == std::string(reinterpret_cast<const char*>(bytes), 4))
            return name;
    return "?";
}

std::string LE32UserStores(std::uint32_t value)
{
    std::string bytes;
    for (int k = 0; k < 4; ++k)
        bytes.push_back(static_cast<char>(value >> (8 * k)));
    return bytes;
}

// A gradient of the user's ("gradients/mine.vmg") whose stops are the records: a stop's colour
// holds the first four bytes of its name; the change adds a stop. The library is read ahead, on a
// thread of its own, as the program reads it.
std::string GradientStopUserStores(const char* name)
{
    static int position = 0;
    return LE32UserStores(0x7FFF0000u | static_cast<std::uint32_t>(position++ & 0xFFFF)) +
           FourBytesOfNameUserStores(name) + LE32UserStores(0);
}

std::vector<std::string> GradientReadUserStores(const fs::path& file, bool change)
{
    UserFolderHostUserStores host;
    host.user = GString((WindowsOfUserStores(file.parent_path().parent_path()) + "\\").c_str());
    SetToolHost(&host);
    std::vector<std::string> names;
    {
        Gradients library(Gradients::ReadAhead{}, GString(), host.user);
        Gradient* mine = nullptr;
        for (int i = 0; i < library.GetCount(); ++i)
            if (library.GetGradient(i)->GetName() == GString("mine"))
                mine = library.GetGradient(i);
        for (const GradientStop* s = mine ? mine->GetFirstStop() : nullptr; s; s = s->next) {
            std::uint8_t colour[4];
            for (int k = 0; k < 4; ++k)
                colour[k] = static_cast<std::uint8_t>(s->color >> (8 * k));
            names.push_back(NameOfFourBytesUserStores(colour));
        }
        if (change) {
            if (!mine) {
                mine = new Gradient(GString("mine"));
                library.Add(mine);
            }
            const std::string stop = GradientStopUserStores("new");
            std::uint32_t colour = 0;
            for (int k = 0; k < 4; ++k)
                colour |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(stop[4 + k])) << (8 * k);
            mine->AppendStop(0xFFFF, 0x7FFF, colour);
            mine->SetModified(true);
            library.SaveModified();
        }
    }
    SetToolHost(nullptr);
    return names;
}

// A batch script saved through Save As: an action type stands for each name; the change adds one.
BatchAction BatchOfNameUserStores(const std::string& name)
{
    return name == "first"    ? BatchAction::Rotate()
           : name == "second" ? BatchAction::Resize()
           : name == "third"  ? BatchAction::PageSize()
                              : BatchAction::Flip(kBatchFlipVertical);
}

std::string BatchRecordUserStores(const char* name)
{
    const BatchAction action = BatchOfNameUserStores(name);
    return std::string(reinterpret_cast<const char*>(action.Bytes()), action.Length());
}

std::vector<std::string> BatchReadUserStores(const fs::path& file, bool change)
{
    const GFileName name(WindowsOfUserStores(file).c_str());
    ScriptReadResult read = ReadScript(name);
    std::vector<std::string> names;
    for (const BatchAction& action : read.actions)
        for (const char* candidate : kNamesUserStores)
            if (action.Type() == BatchOfNameUserStores(candidate).Type())
                names.emplace_back(candidate);
    if (change) {
        read.actions.push_back(BatchOfNameUserStores("new"));
        WriteScript(name, read.actions);
    }
    return names;
}

// The descriptions of a folder's pictures (descript.ion): one line a picture; the change describes
// one more.
std::string DescriptionLineUserStores(const char* name)
{
    return std::string(name) + ".jpg about " + name + "\r\n";
}

std::vector<std::string> DescriptionReadUserStores(const fs::path& file, bool change)
{
    const std::string folder = WindowsOfUserStores(file.parent_path()) + "\\";
    DescriptION descriptions;
    std::vector<std::string> names;
    for (const char* name : kNamesUserStores)
        if (!descriptions.GetDescription(AnsiString(folder + name + ".jpg")).IsEmpty())
            names.emplace_back(name);
    if (change)
        descriptions.SetDescription(AnsiString(folder + "new.jpg"), AnsiString("about new"));
    return names;
}

struct StoreUserStores {
    const char* what;
    fs::path file; // below the case's folder
    std::function<std::string(const char*)> record;
    std::function<std::vector<std::string>(const fs::path&, bool)> read;
    // A damaged second record that the format can step over (true) or that ends the list (false);
    // a store whose records cannot be told damaged has no such case (empty).
    std::string damagedSecond;
    bool readsPastDamage = false;
    // What comes before the records (a header for three records).
    std::string header;
    // Whether a file cut inside its last record can be told (a text of lines cannot).
    bool tellsCut = true;
};

class UserStoresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string folder = "/tmp/lw-userstores-XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_root = folder;
        m_previousBox = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            m_told.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        lwplatform::SetMessageBoxHook(m_previousBox);
        lwplatform::SetFileFaultHook({});
        SetToolHost(nullptr);
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    static std::vector<StoreUserStores> Stores()
    {
        using namespace std::string_literals;
        return {
            {"album", "albums/holiday.vml", AlbumRecordUserStores, AlbumReadUserStores,
             "\0\0\0\0garbage without quotes\r\n"s, true, std::string(), true},
            {"saved kernels", "fx/filtermatrix.dat", PresetRecordUserStores, PresetReadUserStores, std::string(), false, std::string(), true},
            {"brush templates", "Brushes/brshs.dat", [](const char* name) { return BrushRecordUserStores(name); },
             BrushReadUserStores, BrushRecordUserStores("bad", 0), false, std::string(), true},
            {"gradient", "gradients/mine.vmg", GradientStopUserStores, GradientReadUserStores, std::string(), false,
             "VMGD" + LE32UserStores(3), true},
            {"batch script", "scripts/mine.vms", BatchRecordUserStores, BatchReadUserStores,
             // A turn of 360 degrees: its length holds, so the record after it is read.
             [] {
                 std::string turn = BatchRecordUserStores("first");
                 turn.replace(16, 4, LE32UserStores(360));
                 return turn;
             }(),
             true, "VMS " + LE32UserStores(3), true},
            {"descriptions", "pictures/descript.ion", DescriptionLineUserStores, DescriptionReadUserStores,
             "\0\0\0\0\0\0\0\0 zeros of a crash\r\n"s, true, std::string(), false},
        };
    }

    fs::path m_root;
    std::vector<std::string> m_told;
    lwplatform::MessageBoxHandler m_previousBox;
};

TEST_F(UserStoresTest, AFileNotReadWholeIsSetAsideWholeToldOnceAndWhatWasReadIsKeptWithTheChange)
{
    enum class Fault { Unreadable, Cut, DamagedRecord };
    int caseNumber = 0;
    for (const StoreUserStores& store : Stores()) {
        for (const Fault fault : {Fault::Unreadable, Fault::Cut, Fault::DamagedRecord}) {
            const std::string first = store.record("first");
            const std::string second = store.record("second");
            const std::string third = store.record("third");
            std::string bytes;
            std::vector<std::string> readable;
            switch (fault) {
            case Fault::Unreadable:
                bytes = store.header + first + second + third;
                break;
            case Fault::Cut:
                if (!store.tellsCut)
                    continue;
                bytes = store.header + first + second + third.substr(0, third.size() - 3);
                readable = {"first", "second"};
                break;
            case Fault::DamagedRecord:
                if (store.damagedSecond.empty())
                    continue;
                bytes = store.header + first + store.damagedSecond + third;
                readable = store.readsPastDamage ? std::vector<std::string>{"first", "third"}
                                                 : std::vector<std::string>{"first"};
                break;
            }
            SCOPED_TRACE(std::string(store.what) + ", fault " + std::to_string(static_cast<int>(fault)));
            const fs::path file = m_root / std::to_string(++caseNumber) / store.file;
            WriteHostUserStores(file, bytes);
            const std::string windows = WindowsOfUserStores(file);
            if (fault == Fault::Unreadable) {
                // As a file the user may not read (tests run as root, where mode 000 reads).
                lwplatform::SetFileFaultHook([windows](lwplatform::FileFault kind, const std::string& path) {
                    return kind == lwplatform::FileFault::Read && lwplatform::FoldCase(path) == lwplatform::FoldCase(windows);
                });
            }
            m_told.clear();

            EXPECT_EQ(store.read(file, true), readable);
            lwplatform::SetFileFaultHook({});

            // Told once, naming the file as the user's system does.
            ASSERT_EQ(m_told.size(), 1u);
            EXPECT_NE(m_told[0].find(file.string()), std::string::npos) << m_told[0];
            // The user's file is whole under its new name; the new one holds what was read and the
            // change, and reads whole.
            const fs::path aside = file.string() + ".damaged";
            ASSERT_TRUE(fs::exists(aside));
            EXPECT_EQ(ReadHostUserStores(aside), bytes);
            std::vector<std::string> now = readable;
            now.push_back("new");
            std::vector<std::string> held = store.read(file, false);
            // An album keeps its pictures sorted; the other stores keep the order they were added.
            std::sort(now.begin(), now.end());
            std::sort(held.begin(), held.end());
            EXPECT_EQ(held, now);
            EXPECT_FALSE(GStoreNotWhole(GFileName(windows.c_str())));
            EXPECT_EQ(m_told.size(), 1u);
        }
    }
}

TEST_F(UserStoresTest, AFileThatCannotBeSetAsideIsNotWrittenAndTheUserIsToldSo)
{
    // The folder takes no change (a rename onto the kept name fails as on a read-only folder).
    const fs::path file = m_root / "fx" / "filtermatrix.dat";
    const std::string bytes = PresetRecordUserStores("first") + PresetRecordUserStores("second").substr(0, 100);
    WriteHostUserStores(file, bytes);
    lwplatform::SetFileFaultHook([](lwplatform::FileFault kind, const std::string&) {
        return kind == lwplatform::FileFault::Rename || kind == lwplatform::FileFault::Write;
    });
    EXPECT_EQ(PresetReadUserStores(file, true), std::vector<std::string>{"first"});
    lwplatform::SetFileFaultHook({});
    EXPECT_EQ(ReadHostUserStores(file), bytes);
    EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
    ASSERT_EQ(m_told.size(), 2u);
    for (const std::string& text : m_told)
        EXPECT_NE(text.find(file.string()), std::string::npos) << text;
    // Nothing was written over: the note stays for the next change.
    EXPECT_TRUE(GStoreNotWhole(GFileName(WindowsOfUserStores(file).c_str())));
}

TEST_F(UserStoresTest, AWholeOrMissingFileIsWrittenInPlaceWithoutAWord)
{
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "whole" : "missing");
        const fs::path file = m_root / (present ? "a" : "b") / "albums" / "x.vml";
        fs::create_directories(file.parent_path());
        if (present)
            WriteHostUserStores(file, AlbumRecordUserStores("first"));
        AlbumReadUserStores(file, true);
        EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
        std::vector<std::string> expected = {"new"};
        if (present)
            expected.insert(expected.begin(), "first");
        EXPECT_EQ(AlbumReadUserStores(file, false), expected);
    }
    // The only box: the missing album's read error, as before.
    EXPECT_EQ(m_told.size(), 1u);
}

} // namespace
