// The convolution panel on its real effect: the kernel, divisor and bias edits with their repairs,
// the named kernels saved, chosen and deleted through the preset file, and two panels sharing
// that file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "effects/FxConvolution.h"
#include "effectpanels/ConvolutionPanel.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effectpanels/EffectWindowHost.h"
#include "tests/effectsgui/QuietWindowHost.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/TEditDlg.h"
#include "kit/XCustomControl.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/Screenshots.h"

namespace {

namespace fs = std::filesystem;

// The values of one preset as a test states them. This is not the file's memory layout: the name
// is a std::string, so records reach the file only through ConvolutionRecordBytes. The kernel runs
// row by row, entry = column + 5 * row.
struct ConvolutionFixtureRecord {
    std::string name;
    std::int32_t kernel[25];
    std::int32_t divisor;
    std::int32_t bias;
};

// One record of the preset file as bytes: name zero-padded to 256, kernel, divisor, bias, 4 zero.
std::vector<unsigned char> ConvolutionRecordBytes(const ConvolutionFixtureRecord& r)
{
    // Starting from zeros gives the name its padding and leaves bytes 364 to 367 zero, since
    // nothing below writes them.
    std::vector<unsigned char> bytes(368, 0);
    // The cap keeps a name longer than 256 bytes out of the kernel that follows it; a name of
    // exactly 256 bytes has no terminating zero.
    std::memcpy(bytes.data(), r.name.data(), std::min<std::size_t>(r.name.size(), 256));
    // Writes the lowest byte first whatever the host's byte order. The cast to unsigned makes the
    // shift well defined for negative values: -9 becomes F7 FF FF FF.
    auto put = [&](std::size_t at, std::int32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + static_cast<std::size_t>(k)] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * k));
    };
    for (std::size_t i = 0; i < 25; ++i)
        put(256 + 4 * i, r.kernel[i]);
    // The kernel takes 25 * 4 = 100 bytes from 256 on, so the divisor starts at 356 and the bias
    // at 360.
    put(356, r.divisor);
    put(360, r.bias);
    return bytes;
}

// Builds a record whose 25 weights are all the same, so that a test can recognise the whole kernel
// by one number.
ConvolutionFixtureRecord ConvolutionFilled(const std::string& name, std::int32_t fill, std::int32_t divisor, std::int32_t bias)
{
    ConvolutionFixtureRecord r{name, {}, divisor, bias};
    for (std::int32_t& w : r.kernel)
        w = fill;
    return r;
}

// The main window as the parameter window sees it: nothing to do here.
using QuietWindowHost = QuietEffectWindowHost;

// Gives each test a program folder of its own, and with it a preset file that no other test sees.
// Make may be called more than once; the effects it makes all work on that one folder.
class ConvolutionPanelTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        // Kept so that TearDown can initialise the library again with the module that was set
        // before the test.
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        RegisterConvolutionPanel();
        m_hostFolder = fs::temp_directory_path() /
                       (std::string("convolution_panel_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that broke off before TearDown may have left its preset file here, and its names
        // would then turn up in this run's lists.
        fs::remove_all(m_hostFolder);
        fs::create_directories(m_hostFolder / "fx");
        folder = GFileName(lwplatform::FromHostPath(m_hostFolder.string()).c_str());
        folder.AddSeparator();
    }
    void TearDown() override
    {
        // The hook set by AnswerNameDialog holds a pointer to this fixture, so it must be gone
        // before the fixture is destroyed.
        lwplatform::test::SetModalIdleHook({});
        // The effects go first, while the panel is still registered, the resources are loaded and
        // the folder exists. References returned by Make must not be used after this.
        effects.clear();
        UnregisterConvolutionPanel();
        GclUninitialize();
        GclInitialize(m_previousModule);
        fs::remove_all(m_hostFolder);
        KitTest::TearDown();
    }

    // A new effect of the test's program folder with its panel, shown in a form of its own.
    TFxConvolutionDlg& Make()
    {
        // The vector holds pointers, so a second Make may make it grow without moving the first
        // effect in memory.
        effects.push_back(std::make_unique<FxConvolution>(folder));
        // The host listens before the panel is made and shown, so notices from that stage are
        // recorded too. Tests therefore clear changedEffects or compare with an earlier size.
        host.Hear(*effects.back());
        auto* panel = dynamic_cast<TFxConvolutionDlg*>(effects.back()->GetPanel());
        EXPECT_NE(panel, nullptr);
        panel->SetParent(Form(260, 300));
        panel->Show();
        PumpMessages();
        return *panel;
    }
    // Effects are numbered in the order of the Make calls; at() throws when there is no such
    // effect.
    FxConvolution& Fx(std::size_t n = 0) { return *effects.at(n); }

    std::string PresetFile() const { return (m_hostFolder / "fx" / "filtermatrix.dat").string(); }
    void WritePresetFile(const std::vector<ConvolutionFixtureRecord>& records)
    {
        // Replaces the whole file; an empty list of records leaves a file of zero bytes. The tests
        // call this before the panel is made, as they expect its list to show these records from
        // the start.
        std::ofstream out(PresetFile(), std::ios::binary | std::ios::trunc);
        for (const ConvolutionFixtureRecord& r : records) {
            const std::vector<unsigned char> bytes = ConvolutionRecordBytes(r);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    std::vector<unsigned char> ReadPresetFile() const
    {
        // A file that does not exist gives an empty vector, the same as an empty file, because a
        // stream that failed to open yields no characters.
        std::ifstream in(PresetFile(), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The user's typing into an edit: focused, its text selected, then the keys (none: the
    // selection is deleted).
    static void Type(TEdit* edit, const char* text)
    {
        edit->SetFocus();
        edit->SelectAll();
        PumpMessages();
        if (*text)
            lwplatform::InjectText(text);
        else
            lwplatform::InjectKeyPress(VK_BACK);
        PumpMessages();
    }
    // The user's choice of a list entry with a key of the focused list (Down, Home, End).
    static void ChooseByKey(TFxConvolutionDlg& panel, int key)
    {
        XComboBox* box = panel.PresetBox->GetHostComboBox();
        // A failed ASSERT leaves only this helper and not the test that called it, so callers
        // check the item index afterwards.
        ASSERT_NE(box, nullptr);
        box->SetFocus();
        PumpMessages();
        lwplatform::InjectKeyPress(key);
        PumpMessages();
    }
    // Answers the name dialog: its text, then OK or Cancel; records its caption and label.
    void AnswerNameDialog(const std::string& name, bool ok)
    {
        // Must be set before the click that opens the dialog. The hook runs later, after this
        // method has returned, so it holds its own copy of the name. It returns false as long as
        // the active window is not the name dialog, and true once it has answered.
        lwplatform::test::SetModalIdleHook([this, name, ok] {
            auto* dialog = dynamic_cast<TEditDlg*>(TWinControl::FindControl(GetActiveWindow()));
            if (!dialog)
                return false;
            nameDialogCaption = dialog->GetCaption().c_str();
            dialog->SetText(GString(name.c_str()));
            if (ok)
                dialog->OKClick(nullptr);
            else
                dialog->CancelClick(nullptr);
            // The count lets a test tell a dialog that was answered from one that never opened.
            ++nameDialogs;
            return true;
        });
    }
    static std::vector<std::string> Items(TFxConvolutionDlg& panel)
    {
        std::vector<std::string> items;
        XComboBox* box = panel.PresetBox->GetHostComboBox();
        // Without a host combo box the loop does not run and the list comes back empty.
        for (int i = 0; box && i < box->Items()->Count(); ++i)
            items.emplace_back(box->Items()->Get(i).c_str());
        return items;
    }
    static std::string Text(TEdit* edit) { return std::string(edit->Text().c_str()); }

    // Declared before the effects, so it is destroyed after them.
    FakeEffectHost host;
    std::vector<std::unique_ptr<FxConvolution>> effects;
    GFileName folder;
    std::string nameDialogCaption;
    int nameDialogs = 0;

private:
    HINSTANCE m_previousModule = nullptr;
    fs::path m_hostFolder;
};

TEST_F(ConvolutionPanelTest, ThePanelShowsTheKernelGridAndItsTextsAndLoadingStoresNothing)
{
    TFxConvolutionDlg& panel = Make();
    EXPECT_EQ(panel.ClientWidth(), 210);
    EXPECT_EQ(panel.ClientHeight(), 257);
    EXPECT_EQ(std::string(panel.Caption().c_str()), std::string(LoadGStr(49281).c_str()));
    EXPECT_EQ(std::string(panel.MatrixGroupBox->Caption().c_str()), "Matrix");
    EXPECT_EQ(std::string(panel.DivisorLabel->Caption().c_str()), "Verdeler");
    EXPECT_EQ(std::string(panel.BiasLabel->Caption().c_str()), "Egalisatie");
    EXPECT_EQ(panel.SaveButton->GetButtonCaption().c_str(), std::string("Opslaan"));
    EXPECT_EQ(panel.DeleteButton->GetButtonCaption().c_str(), std::string("Verwijderen"));
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            // Row 2, column 2 gives 2 + 5 * 2 = 12, the centre. Entry 7 is row 1, column 2 and
            // stands at left 8 + 72 = 80, top 18 + 24 = 42.
            const int entry = column + 5 * row;
            TEdit* edit = panel.KernelEdits[entry];
            SCOPED_TRACE(entry);
            EXPECT_EQ(edit->Tag(), entry);
            EXPECT_EQ(edit->Parent(), panel.MatrixGroupBox);
            EXPECT_EQ(edit->Left(), 8 + 36 * column);
            EXPECT_EQ(edit->Top(), 18 + 24 * row);
            // Only the centre entry stands in the system's info background.
            EXPECT_EQ(edit->Color() == static_cast<TColor>(clSystemColor | COLOR_INFOBK), entry == 12);
            // The kernel of a new effect is 1 in the centre and 0 elsewhere.
            EXPECT_EQ(Text(edit), entry == 12 ? "1" : "0");
        }
    }

    // A load of other values (an undo, a reset) shows them and stores or notifies nothing.
    ConvolutionParams p;
    // -3 occurs nowhere in the kernel shown so far, so an edit that kept its old text would be
    // noticed.
    p.kernel.fill(-3);
    p.divisor = 9;
    p.bias = 40;
    Fx().SetValues(p);
    // Cleared after SetValues, so whatever is recorded from here on comes from loading the panel.
    host.changedEffects.clear();
    Fx().UpdatePanel();
    PumpMessages();
    EXPECT_TRUE(host.changedEffects.empty());
    EXPECT_EQ(Text(panel.KernelEdits[24]), "-3");
    EXPECT_EQ(Text(panel.DivisorEdit), "9");
    EXPECT_EQ(Text(panel.BiasEdit), "40");
    // Read again after the messages have run: had the edits taken the loaded texts for typing,
    // their handlers would have written to the effect by now.
    const ConvolutionParams shown = Fx().Values();
    EXPECT_EQ(shown.kernel, p.kernel);
    EXPECT_EQ(shown.divisor, 9);
    EXPECT_EQ(shown.bias, 40);
    for (TEdit* edit : {panel.KernelEdits[0], panel.DivisorEdit, panel.BiasEdit})
        EXPECT_FALSE(edit->Modified());
}

// What the user types is read with its range and default; a repaired text stands in the edit
// and is stored, so the panel and the effect agree.
TEST_F(ConvolutionPanelTest, TypedValuesAreRepairedShownAndStored)
{
    TFxConvolutionDlg& panel = Make();
    enum Target { Weight, Divisor, Bias };
    // Numbers outside the range go to its nearest end, so 300 becomes 255. Text that is not wholly
    // a number gives the default, so "12a" is 0 and not 12. The default is 0 for a weight or the
    // bias and 1 for the divisor. An empty weight and a lone minus sign in a weight or the bias
    // stay as typed and count as 0, while an empty divisor is replaced by 1 at once.
    const struct {
        const char* typed;
        Target target;
        const char* shown;
        int stored;
    } cases[] = {
        {"42", Weight, "42", 42},
        {"300", Weight, "255", 255},
        {"-300", Weight, "-255", -255},
        {"abc", Weight, "0", 0},
        {"", Weight, "", 0},
        {"-", Weight, "-", 0},
        {"-0", Weight, "-0", 0},
        {"abc", Divisor, "1", 1},
        {"0", Divisor, "1", 1},
        {"300", Divisor, "255", 255},
        {"", Divisor, "1", 1},
        {"12", Divisor, "12", 12},
        {"999", Bias, "255", 255},
        {"-", Bias, "-", 0},
        {"12a", Bias, "0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " into " + (c.target == Weight ? "a weight" : c.target == Divisor ? "the divisor" : "the bias"));
        // Start from a value the case changes, loaded as a reload would.
        ConvolutionParams p = Fx().Values();
        // The starting values 7, 9 and 5 differ from every stored value expected for their target,
        // so a case cannot pass because nothing was stored.
        p.kernel[7] = 7;
        p.divisor = 9;
        p.bias = 5;
        Fx().SetValues(p);
        Fx().UpdatePanel();
        // Counted after the load, so that only notices caused by the typing make the number grow.
        const std::size_t notices = host.changedEffects.size();
        TEdit* edit = c.target == Weight ? panel.KernelEdits[7] : c.target == Divisor ? panel.DivisorEdit : panel.BiasEdit;
        Type(edit, c.typed);
        const ConvolutionParams now = Fx().Values();
        const int stored = c.target == Weight ? now.kernel[7] : c.target == Divisor ? now.divisor : now.bias;
        EXPECT_EQ(Text(edit), c.shown);
        EXPECT_EQ(stored, c.stored);
        // At least one notice is asked for rather than exactly one, because a text of several keys
        // may bring several.
        EXPECT_GT(host.changedEffects.size(), notices);
        // Nothing else moved.
        EXPECT_EQ(now.kernel[6], 0);
        EXPECT_EQ(now.kernel[12], 1);
    }
}

TEST_F(ConvolutionPanelTest, SavingAppendsOneRecordOfTheNameAndTheCurrentKernel)
{
    // A record already in the file shows that saving appends to it and does not replace it.
    WritePresetFile({ConvolutionFilled("Oud", 2, 3, 4)});
    TFxConvolutionDlg& panel = Make();
    ConvolutionParams p;
    // The weights run from -12 to 12 and are all different, so swapped entries or a lost sign
    // would change the bytes.
    for (std::size_t i = 0; i < 25; ++i)
        p.kernel[i] = static_cast<std::int32_t>(i) - 12;
    p.divisor = 17;
    p.bias = -9;
    Fx().SetValues(p);
    Fx().UpdatePanel();

    // Cancel writes nothing.
    const std::vector<unsigned char> before = ReadPresetFile();
    AnswerNameDialog("Niet", false);
    ClickLeft(*panel.SaveButton, GPoint(10, 10));
    EXPECT_EQ(nameDialogs, 1);
    EXPECT_EQ(ReadPresetFile(), before);
    EXPECT_EQ(Items(panel), std::vector<std::string>{"Oud"});

    // The next click falls on the same point of the same button as the last one and must not be
    // taken as the second half of a double click.
    SeparateClicks();
    AnswerNameDialog("Randen", true);
    ClickLeft(*panel.SaveButton, GPoint(10, 10));
    EXPECT_EQ(nameDialogs, 2);
    EXPECT_EQ(nameDialogCaption, "Instellingen opslaan als..") << "the preset dialogs' title, not the gradient editor's";
    std::vector<unsigned char> expected = before;
    // The kernel is left at zero here; the loop below puts the weights straight into the expected
    // bytes.
    const std::vector<unsigned char> record = ConvolutionRecordBytes({"Randen", {}, 17, -9});
    expected.insert(expected.end(), record.begin(), record.end());
    // 368 skips the first record and 256 the name of the second. Weight 0 is -12, so bytes 624 to
    // 627 are F4 FF FF FF.
    for (std::size_t i = 0; i < 25; ++i) {
        const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(i) - 12);
        for (std::size_t k = 0; k < 4; ++k)
            expected[368 + 256 + 4 * i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    const std::vector<unsigned char> written = ReadPresetFile();
    ASSERT_EQ(written.size(), 2u * 368u);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(Items(panel), (std::vector<std::string>{"Oud", "Randen"}));

    // An empty name and a repeated one are taken as they are.
    for (const char* name : {"", "Randen"}) {
        SeparateClicks();
        AnswerNameDialog(name, true);
        ClickLeft(*panel.SaveButton, GPoint(10, 10));
    }
    // Both saves added a record, so neither was refused and the second "Randen" did not overwrite
    // the first.
    EXPECT_EQ(ReadPresetFile().size(), 4u * 368u);
    EXPECT_EQ(Items(panel), (std::vector<std::string>{"Oud", "Randen", "", "Randen"}));
}

// The fixture's second name holds a line break: the list still has one item per preset, and the
// third item applies the third preset.
TEST_F(ConvolutionPanelTest, ChoosingAPresetSetsShowsAndNotifiesOnceWhateverTheNamesHold)
{
    // Weight, divisor and bias differ from preset to preset, so mixing up two of them shows in
    // each value.
    WritePresetFile({ConvolutionFilled("Eerste", 1, 25, 0), ConvolutionFilled("Twee\r\nregels", 2, 50, 3),
                     ConvolutionFilled("Derde", -1, 5, 128)});
    TFxConvolutionDlg& panel = Make();
    ASSERT_EQ(Items(panel).size(), 3u);
    EXPECT_EQ(Items(panel)[2], "Derde");

    // The order of the cases matters: Down reaches item 1 only because Home has just chosen item
    // 0.
    const struct {
        int key;
        int item;
        std::int32_t weight;
        std::int32_t divisor;
        std::int32_t bias;
    } cases[] = {{VK_END, 2, -1, 5, 128}, {VK_HOME, 0, 1, 25, 0}, {VK_DOWN, 1, 2, 50, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const std::size_t notices = host.changedEffects.size();
        ChooseByKey(panel, c.key);
        ASSERT_EQ(panel.PresetBox->GetItemIndex(), c.item);
        const ConvolutionParams p = Fx().Values();
        for (std::int32_t w : p.kernel)
            EXPECT_EQ(w, c.weight);
        EXPECT_EQ(p.divisor, c.divisor);
        EXPECT_EQ(p.bias, c.bias);
        EXPECT_EQ(Text(panel.KernelEdits[0]), std::to_string(c.weight));
        EXPECT_EQ(Text(panel.KernelEdits[24]), std::to_string(c.weight));
        EXPECT_EQ(Text(panel.DivisorEdit), std::to_string(c.divisor));
        EXPECT_EQ(Text(panel.BiasEdit), std::to_string(c.bias));
        // Choosing a preset gives new texts to 27 edits, 25 weights with the divisor and the bias,
        // yet the host must hear of a single change.
        EXPECT_EQ(host.changedEffects.size(), notices + 1);
        // The chosen entry stays shown.
        EXPECT_EQ(panel.PresetBox->GetItemIndex(), c.item);
    }
}

TEST_F(ConvolutionPanelTest, DeletingTakesOutTheChosenPresetWithoutAskingAndNothingChosenRewritesTheFile)
{
    const std::vector<ConvolutionFixtureRecord> records = {ConvolutionFilled("A", 1, 1, 0), ConvolutionFilled("B", 2, 2, 0),
                                                           ConvolutionFilled("C", 3, 3, 0)};
    WritePresetFile(records);
    TFxConvolutionDlg& panel = Make();
    // Answers nothing and only counts, so that any modal question asked during the deletions would
    // make nameDialogs differ from 0.
    lwplatform::test::SetModalIdleHook([this] {
        ++nameDialogs;
        return false;
    });

    // Nothing chosen: the file is written again as it is (a new file takes the old one's place).
    const std::vector<unsigned char> before = ReadPresetFile();
    // The word struct is needed because stat is also the name of a function.
    struct stat old {};
    ASSERT_EQ(::stat(PresetFile().c_str(), &old), 0);
    ClickLeft(*panel.DeleteButton, GPoint(10, 10));
    struct stat now {};
    ASSERT_EQ(::stat(PresetFile().c_str(), &now), 0);
    // The bytes are the same before and after, so only the inode number can show that the file was
    // written. The new file exists beside the old one before taking its place, so the two numbers
    // differ.
    EXPECT_NE(now.st_ino, old.st_ino) << "the file was not written";
    EXPECT_EQ(ReadPresetFile(), before);
    EXPECT_EQ(Items(panel), (std::vector<std::string>{"A", "B", "C"}));

    // With nothing chosen the first Down selects item 0 and the second item 1, which is "B".
    ChooseByKey(panel, VK_DOWN);
    ChooseByKey(panel, VK_DOWN);
    ASSERT_EQ(panel.PresetBox->GetItemIndex(), 1);
    SeparateClicks();
    ClickLeft(*panel.DeleteButton, GPoint(10, 10));
    EXPECT_EQ(nameDialogs, 0) << "no question";
    std::vector<unsigned char> expected = ConvolutionRecordBytes(records[0]);
    const std::vector<unsigned char> third = ConvolutionRecordBytes(records[2]);
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(ReadPresetFile(), expected);
    EXPECT_EQ(Items(panel), (std::vector<std::string>{"A", "C"}));
}

// The parameter window's panel and the preview window's copy each keep a list of one file.
TEST_F(ConvolutionPanelTest, APresetSavedByASecondPanelIsListedWhenTheFirstIsBoundAgainAndSurvivesItsSave)
{
    // Both panels are made before any preset file exists, so both lists start empty.
    TFxConvolutionDlg& first = Make();
    TFxConvolutionDlg& second = Make();
    AnswerNameDialog("Uit de kopie", true);
    ClickLeft(*second.SaveButton, GPoint(10, 10));
    EXPECT_EQ(Items(second), std::vector<std::string>{"Uit de kopie"});
    second.Hide();

    // Bound again: taken out of its window and shown in one.
    first.Hide();
    PumpMessages();
    first.Show();
    PumpMessages();
    EXPECT_EQ(Items(first), std::vector<std::string>{"Uit de kopie"});

    SeparateClicks();
    AnswerNameDialog("Eigen", true);
    ClickLeft(*first.SaveButton, GPoint(10, 10));
    // Had the first panel saved from the empty list it started with, "Uit de kopie" would be lost
    // and the file would hold one record, not two.
    EXPECT_EQ(Items(first), (std::vector<std::string>{"Uit de kopie", "Eigen"}));
    EXPECT_EQ(ReadPresetFile().size(), 2u * 368u);
}

TEST_F(ConvolutionPanelTest, ScreenshotOfThePanelInTheParameterWindow)
{
    WritePresetFile({ConvolutionFilled("Verscherpen", -1, 1, 0), ConvolutionFilled("Vervagen", 1, 25, 0)});
    QuietWindowHost windowHost;
    auto picture = std::make_unique<LW::Picture>(GSize(40, 30));
    ASSERT_TRUE(picture->PushDefaultModalSession());
    auto* object = new LW::Object(GPoint(2, 2), GSize(10, 8), picture.get());
    ASSERT_TRUE(picture->InsertLayer(object, -1));
    // This effect is not in the fixture's list, so clearing that list in TearDown does not reach
    // it; it belongs to the object in the picture.
    auto* fx = new FxConvolution(folder);
    ASSERT_TRUE(object->AttachEffect(fx, 0));
    ASSERT_NE(dynamic_cast<TFxConvolutionDlg*>(fx->GetPanel()), nullptr);
    TForm* form = Form(260, 420);
    {
        // The inner block destroys the window before the picture whose object it shows.
        auto dlg = std::make_unique<TEffectParameterDlg>(nullptr, windowHost);
        dlg->SetParentWindow(form);
        dlg->SetObject(object);
        PumpMessages();
        lwplatform::PaintPendingWindows();
        const QImage shown = lwplatform::PresentedTopLevelImage(form->Handle());
        ASSERT_FALSE(shown.isNull());
        // Cut to the window's own size, but no further than the image reaches, because
        // QImage::copy fills any area outside the image with blank pixels. The cut starts at 0, 0,
        // so the form's screen origin also holds for the part.
        const QImage part = shown.copy(0, 0, std::min(shown.width(), dlg->GetWidth()), std::min(shown.height(), dlg->GetHeight()));
        EXPECT_TRUE(lwtest::SaveScreenshot(part, "effect_parameters_convolution.png"));
        const QPoint origin = lwtest::ScreenOriginOf(form->Handle());
        EXPECT_GT(lwtest::ExpectControlsDrawn(part, origin, dlg->EmbeddedPanel()->Handle()), 5);
        // The window lets go of the object while both still exist.
        dlg->SetObject(nullptr);
    }
    // Done here and not left to the end of the test, after the window has gone and before TearDown
    // unregisters the panel.
    picture.reset();
}

} // namespace
