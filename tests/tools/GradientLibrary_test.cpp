// The gradient library: the folder scan (what is read, what is skipped, the name order), "Default"
// only for an empty folder, the index rules, copies, and the gradients delivered with the program.
#include "tools/Gradients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/GradientTestSupport.h"

namespace {

const std::vector<GradientFileStop> kGradientTwoStops = {{0, 0x8000, 0x000000FFu, 0}, {0xFFFF, 0x8000, 0x00FF0000u, 0}};

std::vector<std::string> GradientNamesOf(const Gradients& library)
{
    std::vector<std::string> names;
    for (int i = 0; i < library.GetCount(); ++i)
        names.emplace_back(library.GetGradient(i)->GetName().c_str());
    return names;
}

using GradientLibrary = GradientFolderTest;

TEST_F(GradientLibrary, AnEmptyOrMissingFolderGivesExactlyTheDefaultGradient)
{
    {
        const Gradients library;
        EXPECT_EQ(GradientNamesOf(library), std::vector<std::string>{"Default"});
        EXPECT_TRUE(library.GetGradient(0)->IsModified());
        EXPECT_EQ(GradientStopsOf(library.GetGradient(0)),
                  (std::vector<GradientFileStop>{{0, 0x8000, 0xFFFFFFFFu, 0}, {0xFFFF, 0x8000, 0, 0}}));
    }
    std::filesystem::remove_all(m_host + "/gradients");
    EXPECT_EQ(GradientNamesOf(Gradients()), std::vector<std::string>{"Default"});
    SetToolHost(nullptr);
    EXPECT_EQ(GradientNamesOf(Gradients()), std::vector<std::string>{"Default"});
}

TEST_F(GradientLibrary, OneValidFileGivesThatGradientOnlyAsItWasStored)
{
    const std::vector<GradientFileStop> stops = {
        {0, 0x1234, 0x11223344u, 0xDEADBEEFu}, {0x9000, 0xFFFF, 0x80A0B0C0u, 7}, {0x4000, 0, 0, 0}};
    WriteGradientFile("Mine.vmg", GradientFileBytes(stops));
    const Gradients library;
    ASSERT_EQ(GradientNamesOf(library), std::vector<std::string>{"Mine"});
    const Gradient* g = library.GetGradient(0);
    // In file order (no sorting), the reserved words carried, nothing selected or modified.
    EXPECT_EQ(GradientStopsOf(g), stops);
    EXPECT_FALSE(g->IsModified());
    EXPECT_EQ(g->GetSelectedStop(), nullptr);
    EXPECT_EQ(g->GetSelectedMidpoint(), nullptr);
}

TEST_F(GradientLibrary, NamesAreOrderedByTheirCaseFoldedBytes)
{
    // "Éb" before "éa" by raw bytes and by ASCII-only lower-casing; folded, "éa" comes first.
    for (const char* name : {"sunset.vmg", "Autumn.vmg", "\xC3\x89" "b.vmg", "\xC3\xA9" "a.vmg", "zebra.vmg", "Zany.vmg"})
        WriteGradientFile(name, GradientFileBytes(kGradientTwoStops));
    EXPECT_EQ(GradientNamesOf(Gradients()), (std::vector<std::string>{"Autumn", "sunset", "Zany", "zebra", "\xC3\xA9" "a",
                                                              "\xC3\x89" "b"}));
}

// A file of the user's that is not one whole gradient is told once (it is kept from then on, see
// the stores test); a file cut inside its stops gives the stops it holds whole, the others nothing.
TEST_F(GradientLibrary, FilesThatHoldNoWholeGradientAreToldAndACutOneKeepsItsWholeStops)
{
    std::string cut = GradientFileBytes(kGradientTwoStops);
    cut.resize(cut.size() - 1);
    const struct {
        const char* name;
        std::string bytes;
        int stops; // of the gradient read; 0: none; -1: read whole, not told
    } files[] = {
        {"good.vmg", GradientFileBytes(kGradientTwoStops), -1},
        {"magic.vmg", GradientFileBytes(kGradientTwoStops, -1, "VMGX"), 0},
        {"empty.vmg", "", 0},
        {"header.vmg", std::string("VMG"), 0},
        {"count.vmg", std::string("VMGD\0\0", 6), 0},
        {"nostops.vmg", GradientFileBytes({}, 0), 0},
        {"negative.vmg", GradientFileBytes(kGradientTwoStops, 0xFFFFFFFFu), 0},
        {"lying.vmg", GradientFileBytes(kGradientTwoStops, 3), 2},
        {"huge.vmg", GradientFileBytes(kGradientTwoStops, 0x7FFFFFFF), 0},
        {"cut.vmg", cut, 1},
        // Bytes after the last stop are not the reader's concern.
        {"trailing.vmg", GradientFileBytes(kGradientTwoStops) + "more", -1},
    };
    for (const auto& f : files)
        WriteGradientFile(f.name, f.bytes);
    WriteGradientFile(".hidden.vmg", GradientFileBytes({}, 0));
    WriteGradientFile("other.txt", GradientFileBytes({}, 0));
    std::filesystem::create_directories(m_host + "/gradients/folder.vmg");
    // More than the axis has positions.
    std::vector<GradientFileStop> many(Gradients::kMaxStops + 1, GradientFileStop{0x100, 0x8000, 0, 0});
    WriteGradientFile("many.vmg", GradientFileBytes(many));

    EXPECT_EQ(GradientNamesOf(Gradients()), (std::vector<std::string>{"cut", "good", "lying", "trailing"}));
    // Each file not read whole told once, by its name; hidden files, other names and a folder not.
    std::vector<std::string> told;
    for (const auto& f : files)
        if (f.stops >= 0)
            told.push_back(f.name);
    told.push_back("many.vmg");
    ASSERT_EQ(messages.size(), told.size());
    for (const std::string& name : told) {
        const bool found = std::any_of(messages.begin(), messages.end(),
                                       [&](const std::string& text) { return text.find("/gradients/" + name) != std::string::npos; });
        EXPECT_TRUE(found) << name;
    }
    EXPECT_EQ(GradientNamesOf(Gradients()).size(), 4u);
    EXPECT_EQ(messages.size(), told.size());

    // The reader on its own.
    const GString folder = m_toolHost.folder + "gradients\\";
    for (const auto& f : files) {
        GStoreRead how = GStoreRead::Whole;
        const std::unique_ptr<Gradient> read(Gradients::ReadFile(GFileName(folder + f.name), &how));
        EXPECT_EQ(how == GStoreRead::Whole, f.stops < 0) << f.name;
        EXPECT_EQ(Gradients::GetStopCount(read.get()), f.stops < 0 ? 2 : f.stops) << f.name;
    }
    GStoreRead how = GStoreRead::Whole;
    EXPECT_EQ(std::unique_ptr<Gradient>(Gradients::ReadFile(GFileName(folder + "missing.vmg"), &how)), nullptr);
    EXPECT_EQ(how, GStoreRead::Missing);
    EXPECT_EQ(std::unique_ptr<Gradient>(Gradients::ReadFile(GFileName(folder + "many.vmg"), &how)), nullptr);
    EXPECT_EQ(how, GStoreRead::Damaged);
    std::vector<GradientFileStop> most(Gradients::kMaxStops, GradientFileStop{0x100, 0x8000, 0, 0});
    WriteGradientFile("most.vmg", GradientFileBytes(most));
    const std::unique_ptr<Gradient> full(Gradients::ReadFile(GFileName(folder + "most.vmg")));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(Gradients::GetStopCount(full.get()), static_cast<int>(Gradients::kMaxStops));
}

TEST_F(GradientLibrary, ANameIsTheFileNameCutToSixtyThreeBytes)
{
    const std::string seventy(70, 'n');
    // 62 letters and a two-byte character: the character does not fit whole and is left out.
    const std::string accented = std::string(62, 'a') + "\xC3\xA9" + "z";
    for (const std::string& name : {seventy, accented})
        WriteGradientFile(name + ".vmg", GradientFileBytes(kGradientTwoStops));
    EXPECT_EQ(GradientNamesOf(Gradients()), (std::vector<std::string>{std::string(62, 'a'), std::string(63, 'n')}));
    EXPECT_EQ(Gradient(std::string(63, 'x').c_str()).GetName().GetLength(), 63);
}

TEST_F(GradientLibrary, IndexRulesAddRemoveAndCopies)
{
    Gradients library(nullptr);
    EXPECT_EQ(library.GetCount(), 0);
    EXPECT_EQ(library.GetGradient(0), nullptr);
    EXPECT_EQ(library.GetGradient(-1), nullptr);
    for (const char* name : {"b", "C", "a"})
        library.Add(MakeTestGradient(name, kGradientTwoStops));
    EXPECT_EQ(GradientNamesOf(library), (std::vector<std::string>{"a", "b", "C"}));
    EXPECT_EQ(library.GetGradient(-1), library.GetGradient(0));
    EXPECT_EQ(library.GetGradient(3), nullptr);
    EXPECT_EQ(library.IndexOf(nullptr), 3);
    EXPECT_EQ(library.IndexOf(library.GetGradient(2)), 2);
    const Gradient stranger("b");
    EXPECT_EQ(library.IndexOf(&stranger), 3);
    // A second gradient of an equal name goes after the first.
    Gradient* second = MakeTestGradient("B", kGradientTwoStops);
    library.Add(second);
    EXPECT_EQ(library.IndexOf(second), 2);

    // A copy is deep and plain: its own stops, nothing selected, nothing modified.
    Gradient* original = library.GetGradient(0);
    original->SetModified(true);
    original->SetSelectedStop(original->GetFirstStop());
    original->SetSelectedMidpointStop(original->GetFirstStop());
    const Gradients copy(&library);
    ASSERT_EQ(GradientNamesOf(copy), GradientNamesOf(library));
    const Gradient* copied = copy.GetGradient(0);
    EXPECT_NE(copied, original);
    EXPECT_NE(copied->GetFirstStop(), original->GetFirstStop());
    EXPECT_EQ(GradientStopsOf(copied), GradientStopsOf(original));
    EXPECT_FALSE(copied->IsModified());
    EXPECT_EQ(copied->GetSelectedStop(), nullptr);
    EXPECT_EQ(copied->GetSelectedMidpoint(), nullptr);
    EXPECT_EQ(Gradients::CopyGradient(nullptr), nullptr);
    EXPECT_EQ(Gradients(nullptr).GetCount(), 0);

    const std::unique_ptr<Gradient> removed(library.Remove(1));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(std::string(removed->GetName().c_str()), "b");
    EXPECT_EQ(GradientNamesOf(library), (std::vector<std::string>{"a", "B", "C"}));
    EXPECT_EQ(library.Remove(3), nullptr);
    EXPECT_EQ(library.Remove(-1), nullptr);
}

// The library read on a thread of its own while the start goes on holds what the plain reading
// holds: delivered gradients, the user's in place of those of the same name, the removed ones left
// out, "Default" when there is nothing; each use waits for the reading, copies and changes too.
TEST_F(GradientLibrary, ALibraryReadAheadHoldsWhatThePlainReadingHolds)
{
    const GString program = m_toolHost.folder;
    for (const char* name : {"Sunset.vmg", "Fire.vmg", "Ice.vmg"})
        WriteGradientFile(name, GradientFileBytes(kGradientTwoStops));
    const std::string userHost = m_host + "/user";
    std::filesystem::create_directories(userHost + "/gradients");
    const std::vector<GradientFileStop> mine = {{0, 0x8000, 0x00123456u, 0}};
    std::ofstream(userHost + "/gradients/sunset.vmg", std::ios::binary) << GradientFileBytes(mine);
    std::ofstream(userHost + "/gradients/Autumn.vmg", std::ios::binary) << GradientFileBytes(kGradientTwoStops);
    std::ofstream(userHost + "/gradients/removed.ini") << "[Removed]\nName1=Ice\n";
    const GString user = (lwplatform::FromHostPath(userHost) + "\\").c_str();

    {
        const Gradients ahead(Gradients::ReadAhead{}, program, user);
        ASSERT_EQ(GradientNamesOf(ahead), (std::vector<std::string>{"Autumn", "Fire", "sunset"}));
        EXPECT_EQ(GradientStopsOf(ahead.GetGradient(2)), mine);
    }
    {
        // First asked for by a copy, by an addition, or not at all (dropped while it may still read).
        const Gradients ahead(Gradients::ReadAhead{}, program, user);
        const Gradients copy(&ahead);
        EXPECT_EQ(GradientNamesOf(copy), (std::vector<std::string>{"Autumn", "Fire", "sunset"}));
    }
    {
        Gradients ahead(Gradients::ReadAhead{}, program, user);
        ahead.Add(MakeTestGradient("Blue", kGradientTwoStops));
        EXPECT_EQ(GradientNamesOf(ahead), (std::vector<std::string>{"Autumn", "Blue", "Fire", "sunset"}));
    }
    {
        const Gradients ahead(Gradients::ReadAhead{}, program, user);
    }
    std::filesystem::remove_all(m_host + "/gradients");
    std::filesystem::remove_all(userHost);
    const Gradients nothing(Gradients::ReadAhead{}, program, user);
    EXPECT_EQ(GradientNamesOf(nothing), std::vector<std::string>{"Default"});
    EXPECT_EQ(GradientNamesOf(Gradients(Gradients::ReadAhead{}, GString(), GString())), std::vector<std::string>{"Default"});
}

TEST(DeliveredGradients, TheProgramComesWithAtLeastFortyFiveReadableGradients)
{
    GradientFolderHost host;
    host.folder = GradientTestExecutableFolder();
    SetToolHost(&host);
    const Gradients library;
    SetToolHost(nullptr);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(lwplatform::ProgramFolderHost() + "/gradients"))
        files += entry.path().extension() == ".vmg" ? 1 : 0;
    // Index 44 is the settings' default gradient.
    ASSERT_GE(library.GetCount(), 45);
    EXPECT_EQ(static_cast<std::size_t>(library.GetCount()), files) << "every delivered file reads";
    for (int i = 0; i < library.GetCount(); ++i) {
        const Gradient* g = library.GetGradient(i);
        EXPECT_NE(std::string(g->GetName().c_str()), "Default");
        EXPECT_GE(Gradients::GetStopCount(g), 2) << g->GetName().c_str();
        EXPECT_FALSE(g->IsModified());
        // Each shows a Dutch name; only words the two languages share show as they stand.
        const std::string stored = g->GetName().c_str(), shown = Gradients::ShownName(g->GetName()).c_str();
        EXPECT_FALSE(shown.empty()) << stored;
        if (stored != "Sepia" && stored != "Spectrum" && stored != "Violet") {
            EXPECT_NE(shown, stored) << "the gradient " << stored << " shows its English name";
        }
    }
    EXPECT_EQ(Gradients::ShownName(GString("Black to White")), GString("Zwart naar wit"));
    const std::unique_ptr<Gradient> made(Gradients::NewDefault());
    EXPECT_EQ(Gradients::ShownName(made->GetName()), GString("Standaard")) << "the gradient made for an empty folder";
    EXPECT_EQ(Gradients::ShownName(GString("My own")), GString("My own"));
}

} // namespace
