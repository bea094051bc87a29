/*
 * Runs batch conversions over small pictures made in the test's own folder and checks the log, the
 * status texts, the counters and the files written. Most tests go through RunAll, which calls
 * Start, then Step until it returns false, then Finish, while a RecordedEvents collects what the
 * run reports. Others call Start and hand a picture straight to ConvertPicture. A successful Start
 * makes the destination the current folder, so it has to be followed by Finish or RestoreFolder.
 * Log lines are compared word for word, with paths spelled as DisplayPath gives them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "browser/BatchRun.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "tests/browser/BatchRunTestSupport.h"

using namespace batchtest;

namespace {

class BatchRunTest : public BatchFolderTest {
protected:
    BatchRunTest() : BatchFolderTest("batch-run") {}

    // The fixture creates the in folder but not out, so making the destination is left to Start.
    // The overwrite question keeps its default, which is off.
    BatchRunSettings Settings(std::vector<GString> inputs, BatchActionList actions, GImageFormat format = ImageFormatPNG)
    {
        BatchRunSettings s;
        s.inputs = std::move(inputs);
        s.actions = std::move(actions);
        s.destination = Win("out");
        s.format = format;
        return s;
    }
    // Runs every file as the run window does; the events are kept.
    void RunAll(BatchRun& run)
    {
        // A failed Start has already logged the closing lines and left the current folder as it
        // was, so there is nothing for Finish to do.
        if (!run.Start())
            return;
        while (run.Step()) {
        }
        run.Finish();
    }
    // The run writes into this object while it works, so it must outlive the run. It is new for
    // each test, as gtest builds a new fixture for each.
    RecordedEvents events;
};

} // namespace

// The name a.b.bmp has two dots and must become a.b.png: only the last extension is replaced.
TEST_F(BatchRunTest, ConvertsEveryFileWithItsActionsAndLogsWhatItDoes)
{
    auto a = NumberedPicture(5, 3);
    auto b = NumberedPicture(4, 4);
    SavePicture(*a, "in\\a.b.bmp", ImageFormatBMP);
    SavePicture(*b, "in\\second.png", ImageFormatPNG);
    BatchRun run(Settings({Win("in\\a.b.bmp"), Win("in\\second.png")}, {BatchAction::Flip(kBatchFlipVertical)}), events);
    // Taken before Start changes the current folder, to compare with after the run.
    const std::string before = lwplatform::CurrentDirectory();
    RunAll(run);
    EXPECT_EQ(lwplatform::CurrentDirectory(), before) << "the saved folder is current again";
    EXPECT_EQ(run.GetWritten(), 2);

    const std::string out = lwplatform::DisplayPath(m_folder + "\\out\\");
    const std::vector<std::string> want = {
        "Converteren afbeelding nr. 1",
        "   Lezen: '" + lwplatform::DisplayPath(m_folder + "\\in\\a.b.bmp") + "'",
        "   Afbeelding verwerken...",
        "   Schrijven: '" + out + "a.b.png'",
        "Converteren afbeelding nr. 2",
        "   Lezen: '" + lwplatform::DisplayPath(m_folder + "\\in\\second.png") + "'",
        "   Afbeelding verwerken...",
        "   Schrijven: '" + out + "second.png'",
        "Conversie voltooid!",
        "2 Afbeeldingen succesvol geconverteerd.",
    };
    EXPECT_EQ(events.log, want);
    // Four texts per file: reading, the action by name, writing, and an empty one that clears the
    // status.
    EXPECT_EQ(events.status, (std::vector<std::string>{"Lezen...", "Verticaal spiegelen...", "Schrijven...", "",
                                                       "Lezen...", "Verticaal spiegelen...", "Schrijven...", ""}));

    auto flipped = LoadPicture("out\\a.b.png");
    ASSERT_TRUE(flipped);
    ASSERT_EQ(flipped->GetSize(), GSize(5, 3));
    // In a picture of height 3, output row y must be source row 2 - y: row 0 comes from row 2 and
    // row 1 stays. The sides differ, 5 by 3, so a swap of width and height would show in the size.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PixelAt(*flipped, 0, x, y), PixelAt(*a, 0, x, 2 - y)) << x << "," << y;
}

// Four inputs fail, each in its own way: an empty name, a missing file, a text file, and an output
// that cannot be written. The sound picture comes last, so its output proves that the run went on
// after them.
TEST_F(BatchRunTest, EachFailureIsLoggedAndTheRunGoesOn)
{
    auto p = NumberedPicture(3, 3);
    SavePicture(*p, "in\\good.png", ImageFormatPNG);
    {
        // The inner block closes the stream, so the text is on disk before the run reads the file.
        std::ofstream junk(m_host / "in" / "junk.png", std::ios::binary);
        junk << "not a picture at all";
    }
    // An output name that is an existing folder cannot be written.
    SavePicture(*p, "in\\blocked.png", ImageFormatPNG);
    std::filesystem::create_directories(m_host / "out" / "blocked.png");

    // The empty name gets its heading line but no reading line, and still counts as one of the
    // four failures.
    BatchRun run(Settings({GString(), Win("in\\missing.png"), Win("in\\junk.png"), Win("in\\blocked.png"), Win("in\\good.png")},
                          {BatchAction::Rotate()}),
                 events);
    RunAll(run);
    const std::string out = lwplatform::DisplayPath(m_folder + "\\out\\");
    const std::vector<std::string> want = {
        "Converteren afbeelding nr. 1",
        "Converteren afbeelding nr. 2",
        "   Lezen: '" + lwplatform::DisplayPath(m_folder + "\\in\\missing.png") + "'",
        "   Bestand " + lwplatform::DisplayPath(m_folder + "\\in\\missing.png") + " niet gevonden!",
        "Converteren afbeelding nr. 3",
        "   Lezen: '" + lwplatform::DisplayPath(m_folder + "\\in\\junk.png") + "'",
        "   Formaat onbekend: ' " + lwplatform::DisplayPath(m_folder + "\\in\\junk.png") + "' !",
        "   Het bestand \"" + lwplatform::DisplayPath(m_folder + "\\in\\junk.png") + "\" is een tekstbestand en geen afbeelding.",
        "Converteren afbeelding nr. 4",
        "   Lezen: '" + lwplatform::DisplayPath(m_folder + "\\in\\blocked.png") + "'",
        "   Afbeelding verwerken...",
        "   Schrijven: '" + out + "blocked.png'",
        "   Fout tijdens schrijven '" + out + "blocked.png': de gegevens konden niet naar de schijf worden geschreven",
        "Converteren afbeelding nr. 5",
        "   Lezen: '" + lwplatform::DisplayPath(m_folder + "\\in\\good.png") + "'",
        "   Afbeelding verwerken...",
        "   Schrijven: '" + out + "good.png'",
        "Conversie voltooid!",
        "1 Afbeelding succesvol geconverteerd.",
        "4 Afbeeldingen niet geconverteerd.",
    };
    EXPECT_EQ(events.log, want);
    EXPECT_EQ(run.GetFailed(), 4);

    // A write the file layer refuses.
    RecordedEvents refused;
    // The hook answers true for writes alone, so reading the input still works and the failure
    // falls on the output.
    auto previous = lwplatform::SetFileFaultHook([](lwplatform::FileFault f, const std::string&) {
        return f == lwplatform::FileFault::Write;
    });
    BatchRun denied(Settings({Win("in\\good.png")}, {}), refused);
    RunAll(denied);
    // Put back before the checks: a failing ASSERT leaves the test at once, and the hook would
    // stay in place for the tests that follow.
    lwplatform::SetFileFaultHook(previous);
    EXPECT_EQ(denied.GetWritten(), 0);
    ASSERT_GE(refused.log.size(), 4u);
    // With the system's reason, in the words of the saves.
    EXPECT_EQ(refused.log[3], "   Fout tijdens schrijven '" + out +
                                  "good.png': u hebt geen recht om in deze map of dit bestand te schrijven");
}

TEST_F(BatchRunTest, AFailedActionLeavesTheFileUnsavedAndAnUnknownEffectIsLogged)
{
    // A picture whose object carries an effect cannot change size: the resize fails.
    auto p = NumberedPicture(4, 4);
    // The new object becomes layer 1, above the background at layer 0, and the effect is attached
    // to it there.
    ASSERT_TRUE(p->InsertLayer(new LW::Object(GPoint(0, 0), GSize(2, 2), p.get()), -1));
    ASSERT_TRUE(p->GetLayer(1)->AttachEffect(new BatchFakeEffect(kNoEntries), 0));
    BatchAction half = BatchAction::Resize();
    half.SetField(BatchField::PercentMode, 1);
    half.SetField(BatchField::WidthPercent, 50);
    // No inputs are needed, as ConvertPicture is called directly. The flip after the resize shows
    // that a failed action ends the chain: the log stops at the resize.
    BatchRunSettings s = Settings({}, {half, BatchAction::Flip(kBatchFlipVertical)}, ImageFormatVMI);
    BatchRun run(s, events);
    ASSERT_TRUE(run.Start());
    // The picture comes from memory. The file name serves for the output name, and no
    // in\layered.bmp exists.
    EXPECT_FALSE(run.ConvertPicture(*p, GFileName(Win("in\\layered.bmp").c_str())));
    EXPECT_EQ(events.log, (std::vector<std::string>{"   Afbeelding verwerken...", "   Actie Schalen mislukt: bestand niet opgeslagen"}));
    EXPECT_FALSE(std::filesystem::exists(m_host / "out" / "layered.vmi"));
    // This test calls Start without Finish, so it has to bring the current folder back itself.
    run.RestoreFolder();

    // An unknown effect leaves the picture as it is; the file is saved and counted.
    std::vector<std::uint8_t> bytes(16, 0);
    // Builds an action by hand: its length of 16 at byte 0, its kind at byte 4, the effect number
    // at byte 8. 0xEE is 238, the number the log must name.
    PutLE32(bytes, 0, 16);
    PutLE32(bytes, 4, kBatchEffect);
    bytes[8] = 0xEE;
    auto q = NumberedPicture(3, 2);
    SavePicture(*q, "in\\q.png", ImageFormatPNG);
    RecordedEvents unknown;
    BatchRun second(Settings({Win("in\\q.png")}, {*BatchAction::FromBytes(bytes.data(), bytes.size())}), unknown);
    RunAll(second);
    EXPECT_EQ(second.GetWritten(), 1);
    EXPECT_NE(std::find(unknown.log.begin(), unknown.log.end(), "   Onbekend effect nr. 238: afbeelding niet gewijzigd"),
              unknown.log.end());
}

TEST_F(BatchRunTest, ALayeredPictureIsFlattenedForAFormatWithoutLayers)
{
    auto p = NumberedPicture(4, 4);
    auto* object = new LW::Object(GPoint(1, 1), GSize(2, 2), p.get());
    object->GetPixMap()->Fill(GColor(0xFF0000FFu));
    // Read back from the object's own bits, so the check does not depend on how GColor orders its
    // channels. It is read before the run because flattening removes the object's layer.
    const std::uint32_t objectPixel = object->GetPixMap()->GetBits()[0];
    ASSERT_TRUE(p->InsertLayer(object, -1));
    BatchRun run(Settings({}, {}), events);
    ASSERT_TRUE(run.Start());
    // The input is named .vmi but the output is layered.png: the extension follows the format in
    // the settings.
    EXPECT_TRUE(run.ConvertPicture(*p, GFileName(Win("in\\layered.vmi").c_str())));
    run.RestoreFolder();
    // ConvertPicture changes the picture it is given; the caller's copy is left with one layer.
    EXPECT_EQ(p->GetLayerCount(), 1);
    auto saved = LoadPicture("out\\layered.png");
    ASSERT_TRUE(saved);
    // The object covers 1 to 2 in both directions, so (1,1) shows it and (0,0) lies outside.
    EXPECT_EQ(PixelAt(*saved, 0, 1, 1), objectPixel);
    EXPECT_EQ(PixelAt(*saved, 0, 0, 0), 0xFF000000u);
}

TEST_F(BatchRunTest, OverwriteQuestionAndOutputNames)
{
    // The sizes tell the inputs apart: an output of 2 by 2 came from same.bmp, one of 3 by 3 from
    // other\same.png.
    auto p = NumberedPicture(2, 2);
    std::filesystem::create_directories(m_host / "in" / "other");
    SavePicture(*p, "in\\same.bmp", ImageFormatBMP);
    auto q = NumberedPicture(3, 3);
    SavePicture(*q, "in\\other\\same.png", ImageFormatPNG);
    SavePicture(*q, "in\\.profile", ImageFormatPNG);

    // Box off: the second input of the same base name replaces the first without a question.
    BatchRun quiet(Settings({Win("in\\same.bmp"), Win("in\\other\\same.png"), Win("in\\.profile")}, {}), events);
    RunAll(quiet);
    EXPECT_TRUE(events.questions.empty());
    // Three writes are counted although two files remain, since same.png was written twice.
    EXPECT_EQ(quiet.GetWritten(), 3);
    auto replaced = LoadPicture("out\\same.png");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->GetSize(), GSize(3, 3));
    // A leading dot does not start an extension here, so the new one is added. The rename template
    // treats .profile the other way, as an extension.
    EXPECT_TRUE(std::filesystem::exists(m_host / "out" / ".profile.png"));

    // Box on: No skips the file and does not count it; Yes replaces it.
    for (bool yes : {false, true}) {
        RecordedEvents asked;
        asked.answer = yes;
        BatchRunSettings s = Settings({Win("in\\same.bmp")}, {});
        s.overwritePrompt = true;
        BatchRun run(s, asked);
        RunAll(run);
        ASSERT_EQ(asked.questions.size(), 1u);
        EXPECT_EQ(asked.questions[0],
                  lwplatform::DisplayPath(m_folder + "\\out\\same.png") + " is bestaat al.\r\n Bestaand bestand vervangen?");
        EXPECT_EQ(run.GetWritten(), yes ? 1 : 0);
        EXPECT_EQ(LoadPicture("out\\same.png")->GetSize(), yes ? GSize(2, 2) : GSize(3, 3));
    }

    const struct {
        const char* input;
        const char* output;
    } names[] = {
        {"C:\\In\\a.b.jpg", "D:\\Out\\a.b.png"},
        {"C:\\In\\.profile", "D:\\Out\\.profile.png"},
        {"C:\\In\\noext", "D:\\Out\\noext.png"},
        {"C:\\In\\dot.", "D:\\Out\\dot.png"},
        {"C:\\In\\x.y.", "D:\\Out\\x.y.png"},
    };
    // A dot at the end is dropped with nothing after it, so dot. becomes dot.png and x.y. becomes
    // x.y.png, not x.y..png.
    for (const auto& n : names)
        EXPECT_EQ(GString(BatchRun::OutputName(GFileName("D:\\Out\\"), GFileName(n.input), "png")), GString(n.output))
            << n.input;
}

// Start makes at most the last folder of the destination: made is created under the test's folder,
// while no\such fails because no does not exist.
TEST_F(BatchRunTest, StartFailuresAndAMissingDestination)
{
    const struct {
        const char* what;
        std::string destination;
        bool starts;
        std::vector<std::string> log;
    } cases[] = {
        {"no destination", "", false,
         {"Fout: geen doelmap geselecteerd!", "Conversie voltooid!", "0 Afbeeldingen succesvol geconverteerd."}},
        {"parent missing", m_folder + "\\no\\such", false,
         {"Kan map " + lwplatform::DisplayPath(m_folder + "\\no\\such") +
              " niet aanmaken! (de map bestaat niet of neemt geen bestanden aan)",
          "Conversie voltooid!",
          "0 Afbeeldingen succesvol geconverteerd."}},
        {"made one level deep", m_folder + "\\made", true, {}},
    };
    for (const auto& c : cases) {
        RecordedEvents e;
        BatchRunSettings s;
        s.destination = c.destination.c_str();
        s.format = ImageFormatPNG;
        // This file does not exist. Start does not look at the inputs, so it succeeds all the same
        // and counts one file.
        s.inputs = {Win("in\\x.png")};
        const std::string before = lwplatform::CurrentDirectory();
        BatchRun run(s, e);
        EXPECT_EQ(run.Start(), c.starts) << c.what;
        EXPECT_EQ(e.log, c.log) << c.what;
        if (c.starts) {
            EXPECT_TRUE(std::filesystem::is_directory(m_host / "made"));
            EXPECT_EQ(lwplatform::CurrentDirectory(), m_folder + "\\made");
            EXPECT_EQ(run.GetFileCount(), 1);
            run.RestoreFolder();
        }
        // Holds for both outcomes: a failed Start never moved, and a successful one was taken back
        // by RestoreFolder.
        EXPECT_EQ(lwplatform::CurrentDirectory(), before) << c.what;
    }
}

namespace {

TEST_F(BatchRunTest, ADamagedInputIsConvertedWithAWarningAndTheSummaryCountsWarningsAndFailures)
{
    auto p = NumberedPicture(64, 64);
    SavePicture(*p, "in\\whole.jpg", ImageFormatJPEG);
    SavePicture(*p, "in\\cut.jpg", ImageFormatJPEG);
    // The second file cut short in its picture data.
    const std::filesystem::path cut = m_host / "in" / "cut.jpg";
    // Keeps the first two thirds, for example 2000 of 3000 bytes, so the file still opens as a
    // JPEG but its picture data ends early.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) * 2 / 3);

    BatchRun run(Settings({Win("in\\whole.jpg"), Win("in\\cut.jpg")}, {}), events);
    RunAll(run);
    EXPECT_EQ(run.GetWritten(), 2);
    // A file converted with a warning counts as written and as warned. The summary tells them
    // apart: 2 written less 1 warned gives the 1 in its success line.
    EXPECT_EQ(run.GetWarned(), 1);
    EXPECT_EQ(run.GetFailed(), 0);
    ASSERT_GE(events.log.size(), 6u);
    const std::string warning = "   Waarschuwing: het bestand '" + lwplatform::DisplayPath(m_folder + "\\in\\cut.jpg") + "' is beschadigd of onvolledig: ";
    int warnings = 0;
    // rfind from position 0 tests whether the line starts with the text. The reason that follows
    // the colon is left open.
    for (const std::string& line : events.log)
        warnings += line.rfind(warning, 0) == 0;
    EXPECT_EQ(warnings, 1) << "one warning, for the damaged file";
    // With no failures the summary has no line about them.
    EXPECT_EQ(std::vector<std::string>(events.log.end() - 3, events.log.end()),
              (std::vector<std::string>{"Conversie voltooid!", "1 Afbeelding succesvol geconverteerd.",
                                        "1 Afbeelding met waarschuwing geconverteerd."}));

    // Every file failing says so in the summary.
    RecordedEvents failed;
    std::ofstream(m_host / "in" / "text.jpg") << "hello";
    BatchRun none(Settings({Win("in\\text.jpg"), Win("in\\gone.jpg")}, {}), failed);
    RunAll(none);
    // The success line appears even with zero, and there is no warning line because nothing was
    // converted with one.
    EXPECT_EQ(std::vector<std::string>(failed.log.end() - 3, failed.log.end()),
              (std::vector<std::string>{"Conversie voltooid!", "0 Afbeeldingen succesvol geconverteerd.",
                                        "2 Afbeeldingen niet geconverteerd."}));
}

} // namespace
