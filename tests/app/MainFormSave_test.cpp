// Saving pictures from the main window: File > Save with the save-as-copy rule, File > Save As
// through the save dialog, the formats that cannot be written, DVD layouts, and the save question
// of a closing picture window.
#include "tests/app/MainFormTestSupport.h"

#include "app/Config.h"
#include "app/SaveAsCopyDialog.h"
#include "app/ShellDialogParts.h"
#include "document/DVDLayoutPicture.h"
#include "document/Object.h"
#include "imageio/FileDlgFilter.h"
#include "imageio/LoaderSrv.h"
#include "kit/GcForm.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/app/DialogTestSupport.h"
#include "platform/win32/WinPath.h"

namespace {

// The fixture opens modified pictures in real frames and scripts both the save dialog and the
// message boxes through hooks that record what was asked. A test sets Config, starts a save
// through a menu handler, SavePicture or CloseWindow, and then compares three things: the files in
// the host folder, the state of the picture, and the recorded requests and messages. The hooks
// keep answering the same way until another is installed, so a test changes the answer between
// steps by calling the helper again.
class MainFormSaveTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override { f.loaderSrv = [] { return new LoaderSrv(); }; }
    void TearDown() override
    {
        // Some tests store the address of a FakePicBrowser that is local to the test body. That
        // object is gone when TearDown runs, so the pointer has to be cleared before the base
        // class takes the window down.
        core().picBrowser = nullptr;
        MainFormTest::TearDown();
    }

    // A modified picture named after a file of the program folder, in its window.
    TPicFrame* OpenNamed(TMainForm& f, const char* name, GImageFormat format, GSize size = GSize(40, 30))
    {
        auto* picture = new LW::Picture(size);
        // The name is joined to m_folder without a separator, so m_folder has to end in one. No
        // file is created here: the picture only carries the name, and a test that needs a file on
        // disk writes it itself.
        picture->SetFileName(GFileName(m_folder + name));
        picture->SetFormat(format);
        TPicFrame* frame = OpenFrame(f, picture, GRect(5, 5, 205, 160));
        picture->SetModified(true);
        // FileSaveItemClick and FileSaveAsItemClick take no picture, so the frame is made the
        // active one before a test calls them.
        f.FramePanel->ActivateFrame(frame);
        return frame;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(HostFile(name)); }

    // The save dialog chooses the name with the entry of the format; the requests are kept.
    void AnswerSaveDialog(const std::string& name, GImageFormat format)
    {
        // The name and format are captured by value because the hook runs long after this function
        // has returned.
        lwplatform::SetFileDialogHook([this, name, format](const lwplatform::FileDialogRequest& r,
                                                           const lwplatform::FileDialogDriver&) {
            // The request is stored before the answer is built, so a test can check with which
            // name and filter entry the dialog was preset.
            requests.push_back(r);
            lwplatform::FileDialogAnswer answer;
            answer.names = {name};
            // The dialog counts its filter entries from 1 while IndexOf counts from 0, hence the
            // added 1: the first entry has index 0 and is answered as 1.
            answer.filterIndex = static_cast<DWORD>(SaveFileDlgFilter().IndexOf(format) + 1);
            return answer;
        });
    }
    void CancelSaveDialog()
    {
        lwplatform::SetFileDialogHook(
            [this](const lwplatform::FileDialogRequest& r, const lwplatform::FileDialogDriver&) {
                // A cancelled dialog is recorded too, which lets a test check the preset values
                // without anything being written.
                requests.push_back(r);
                lwplatform::FileDialogAnswer answer;
                answer.kind = lwplatform::FileDialogAnswer::Kind::Cancel;
                return answer;
            });
    }
    // The message boxes answer with the button.
    void AnswerBoxes(int button)
    {
        // Every box gets the same button, whatever it asks, so a question and the error box after
        // it are answered alike. Texts and types go to two lists that the tests clear separately;
        // an index in one need not match the other.
        lwplatform::SetMessageBoxHook([this, button](const lwplatform::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            boxTypes.push_back(request.type);
            return button;
        });
    }
    // Looks for the text as a part of any recorded message, so the wording around it and the
    // number of boxes do not matter. Tests that care about the count check m_messages.size()
    // themselves.
    bool SawMessage(const char* text) const
    {
        return std::any_of(m_messages.begin(), m_messages.end(),
                           [text](const std::string& m) { return m.find(text) != std::string::npos; });
    }

    std::vector<lwplatform::FileDialogRequest> requests;
    // Holds the complete style flags of each box; mask them with MB_TYPEMASK before comparing the
    // set of buttons.
    std::vector<UINT> boxTypes;
};

TEST_F(MainFormSaveTest, SaveFollowsTheCopyRule)
{
    const struct {
        const char* name;
        bool asCopy;
        const char* written;
        const char* notWritten;
    } cases[] = {
        {"copy on: the opened file stays, the copy is written", true, "foto_wl.bmp", "foto.bmp"},
        {"copy off: the file itself is written", false, "foto.bmp", "foto_wl.bmp"},
    };
    TMainForm& f = BuildShown();
    FakePicBrowser browser;
    core().picBrowser = &browser;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts are kept per picture address, and a new picture may get the address of the
        // one deleted in the round before, so old calls must not remain.
        browser.calls.clear();
        // Both names are removed because the rounds share the folder: the first leaves foto_wl.bmp
        // behind, which the second expects to be absent.
        std::filesystem::remove(HostFile("foto.bmp"));
        std::filesystem::remove(HostFile("foto_wl.bmp"));
        Config.savePicturesAsCopy = c.asCopy;
        // With the question suppressed, savePicturesAsCopy alone decides, and no dialog interrupts
        // the save.
        Config.suppressSaveAsCopyQuestion = true;
        TPicFrame* frame = OpenNamed(f, "foto.bmp", ImageFormatBMP);
        LW::Picture* picture = frame->GetPicture();

        f.FileSaveItemClick();
        EXPECT_TRUE(Exists(c.written));
        EXPECT_FALSE(Exists(c.notWritten));
        EXPECT_EQ(std::string(picture->GetFileName().c_str()), std::string((m_folder + c.written).c_str()));
        EXPECT_FALSE(picture->IsModified());
        EXPECT_NE(std::string(frame->GetCaption().c_str()).find(c.written), std::string::npos);

        // A second save writes the same file without a further rename.
        std::filesystem::remove(HostFile(c.written));
        // The file was just deleted, so finding it again proves that the second save wrote it. The
        // name must stay foto_wl.bmp and not grow a second suffix.
        picture->SetModified(true);
        f.FileSaveItemClick();
        EXPECT_TRUE(Exists(c.written));
        EXPECT_EQ(std::string(picture->GetFileName().c_str()), std::string((m_folder + c.written).c_str()));
        // With copying on, only the first save changes the name, so two saves give one "name"
        // call; when the file itself is written there is none.
        EXPECT_EQ(browser.Count("name", picture), c.asCopy ? 1 : 0);
        // A frame that a test closes or deletes itself is also handed to Forget; frames still open
        // at the end of a test are left to the fixture.
        Forget(frame);
        delete frame;
    }
    // Two rounds with two saves each make 4.
    EXPECT_EQ(Counted("SavedImages"), 4);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormSaveTest, TheCopyQuestionCancelledSavesNothing)
{
    TMainForm& f = BuildShown();
    Config.suppressSaveAsCopyQuestion = false;
    TPicFrame* frame = OpenNamed(f, "foto.bmp", ImageFormatBMP);
    {
        // The step does nothing in the copy question, so the dialog ends without a choice and the
        // save has to count that as a cancel.
        ModalStep leave([] {});
        EXPECT_EQ(f.SavePicture(frame->GetPicture(), false), TMainForm::SaveCancelled);
    }
    EXPECT_FALSE(Exists("foto.bmp"));
    EXPECT_FALSE(Exists("foto_wl.bmp"));
    EXPECT_TRUE(frame->GetPicture()->IsModified());
}

TEST_F(MainFormSaveTest, AReadOnlyFileIsNeverReplacedTheUserIsToldAndOfferedACopy)
{
    // Whatever the copy settings say, the read-only file is never written: a box names it and
    // offers the copy; only a stored "copy without asking" writes the copy at once. Answering
    // changes none of the settings.
    const struct {
        const char* name;
        bool suppressQuestion;
        bool asCopy;
        int answer; // the box's button, 0 for no box expected
        int result;
        bool copied;
    } cases[] = {
        {"question off, replace stored; No: nothing written", true, false, IDNO, TMainForm::SaveCancelled, false},
        {"question off, replace stored; Yes: the copy", true, false, IDYES, TMainForm::SaveDone, true},
        {"question on: the offer instead of the question; Yes", false, false, IDYES, TMainForm::SaveDone, true},
        {"question on, copy stored; No", false, true, IDNO, TMainForm::SaveCancelled, false},
        {"copy without asking: the copy, no box", true, true, 0, TMainForm::SaveDone, true},
    };
    TMainForm& f = BuildShown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config.suppressSaveAsCopyQuestion = c.suppressQuestion;
        Config.savePicturesAsCopy = c.asCopy;
        std::filesystem::remove(HostFile("foto_wl.bmp"));
        // From the second round on, foto.bmp is still read-only from the round before, so the
        // owner's write right is put back before the file is written again.
        if (Exists("foto.bmp"))
            std::filesystem::permissions(HostFile("foto.bmp"), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        WriteHostFile("foto.bmp", "old");
        // Mode 0444 leaves nobody the right to write. The text "old" serves as a marker: as long
        // as it can be read back, the file was not replaced.
        std::filesystem::permissions(HostFile("foto.bmp"), std::filesystem::perms(0444));
        TPicFrame* frame = OpenNamed(f, "foto.bmp", ImageFormatBMP);
        m_messages.clear();
        // Where no box is expected the hook still answers No, and the count of messages below
        // reveals a box that came up anyway.
        AnswerBoxes(c.answer != 0 ? c.answer : IDNO);
        int result = -1;
        {
            // No other question may come up: the copy dialog would end the step unanswered.
            ModalStep unexpected([&] { ADD_FAILURE() << "a dialog was shown"; });
            result = f.SavePicture(frame->GetPicture(), false);
        }
        AnswerBoxes(IDOK);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ReadHostFile("foto.bmp"), "old");
        EXPECT_EQ(std::filesystem::status(HostFile("foto.bmp")).permissions(), std::filesystem::perms(0444));
        EXPECT_EQ(Exists("foto_wl.bmp"), c.copied);
        // This has to be an ASSERT, since the lines after it read m_messages[0], which does not
        // exist when no box was shown.
        ASSERT_EQ(m_messages.size(), c.answer != 0 ? 1u : 0u);
        if (c.answer != 0) {
            // The box shows paths in display form, so the expected path goes through the same
            // conversion before it is searched for.
            EXPECT_NE(m_messages[0].find(lwplatform::DisplayPath((m_folder + "foto.bmp").c_str())), std::string::npos)
                << m_messages[0];
            EXPECT_NE(m_messages[0].find(lwplatform::DisplayPath((m_folder + "foto_wl.bmp").c_str())), std::string::npos)
                << m_messages[0];
        }
        EXPECT_EQ(Config.suppressSaveAsCopyQuestion, c.suppressQuestion);
        EXPECT_EQ(Config.savePicturesAsCopy, c.asCopy);
        Forget(frame);
        delete frame;
    }

    // A name that is read-only already as the copy, or chosen in Save As: refused with the name,
    // nothing written.
    TPicFrame* frame = OpenNamed(f, "foto.bmp", ImageFormatBMP);
    // Both rounds rely on foto.bmp still being read-only with the text "old" from the loop above.
    // The first goes from foto.bmp to the copy name and meets the read-only foto_wl.bmp; the
    // second passes foto.bmp as the chosen name. The one box must name the file that was refused.
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs ? "Save As" : "the copy is read-only");
        Config.suppressSaveAsCopyQuestion = true;
        Config.savePicturesAsCopy = true;
        WriteHostFile("foto_wl.bmp", "copy");
        std::filesystem::permissions(HostFile("foto_wl.bmp"), std::filesystem::perms(0444));
        m_messages.clear();
        AnswerBoxes(IDOK);
        const GString name = m_folder + (saveAs ? "foto.bmp" : "foto_wl.bmp");
        const int result = saveAs ? f.SavePicture(frame->GetPicture(), name, ImageFormatBMP, true)
                                  : f.SavePicture(frame->GetPicture(), false);
        AnswerBoxes(IDOK);
        EXPECT_EQ(result, TMainForm::SaveCancelled);
        EXPECT_EQ(ReadHostFile("foto.bmp"), "old");
        EXPECT_EQ(ReadHostFile("foto_wl.bmp"), "copy");
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_NE(m_messages[0].find(lwplatform::DisplayPath(name.c_str())), std::string::npos) << m_messages[0];
        // The copy is made writable again and removed, so the next round can create it afresh.
        std::filesystem::permissions(HostFile("foto_wl.bmp"), std::filesystem::perms(0644));
        std::filesystem::remove(HostFile("foto_wl.bmp"));
    }

    // A writable file is replaced without a question, as the settings say.
    std::filesystem::permissions(HostFile("foto.bmp"), std::filesystem::perms(0644));
    Config.suppressSaveAsCopyQuestion = true;
    Config.savePicturesAsCopy = false;
    EXPECT_EQ(f.SavePicture(frame->GetPicture(), false), TMainForm::SaveDone);
    // Replacing the file must also keep its permissions, not just change its content.
    EXPECT_EQ(std::filesystem::status(HostFile("foto.bmp")).permissions(), std::filesystem::perms(0644));
    EXPECT_NE(ReadHostFile("foto.bmp"), "old");
}

TEST_F(MainFormSaveTest, SaveAsNeitherAsksNorAppendsTheCopySuffixAndRemembersItsChoice)
{
    TMainForm& f = BuildShown();
    // These settings would make a plain Save ask its question or write a copy, so a Save As that
    // consulted them would show a dialog or leave neu_wl.png.
    Config.suppressSaveAsCopyQuestion = false;
    Config.savePicturesAsCopy = true;
    TPicFrame* frame = OpenNamed(f, "foto.bmp", ImageFormatBMP);
    AnswerSaveDialog("neu.png", ImageFormatPNG);

    f.FileSaveAsItemClick();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, lwplatform::FileDialogKind::Save);
    // Preset with the picture's file and the entry of its format.
    EXPECT_EQ(requests[0].filterIndex, static_cast<DWORD>(SaveFileDlgFilter().IndexOf(ImageFormatBMP) + 1));
    EXPECT_NE(requests[0].fileName.find("foto"), std::string::npos) << requests[0].fileName;
    EXPECT_TRUE(Exists("neu.png"));
    EXPECT_FALSE(Exists("neu_wl.png"));
    LW::Picture* picture = frame->GetPicture();
    EXPECT_EQ(picture->GetFormat(), ImageFormatPNG);
    EXPECT_EQ(std::string(picture->GetFileName().c_str()), std::string((m_folder + "neu.png").c_str()));
    EXPECT_NE(std::string(frame->GetCaption().c_str()).find("neu.png"), std::string::npos);
    // A successful Save As stores its format and folder in Config, and the new file appears as
    // File1 in the settings file.
    EXPECT_EQ(Config.defaultSaveFormat, ImageFormatPNG);
    EXPECT_EQ(std::string(Config.saveFolder.c_str()), std::string(m_folder.c_str()));
    EXPECT_NE(ReadSettingsFile().find("File1=" + std::string((m_folder + "neu.png").c_str())),
              std::string::npos);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormSaveTest, PicturesWithoutAWritableFormatGoToTheSaveDialog)
{
    const struct {
        const char* name;
        GImageFormat pictureFormat;
        GImageFormat defaultFormat;
        GImageFormat presetEntry;
    } cases[] = {
        {"a read-only format (Photo CD)", ImageFormatPCD, ImageFormatPNG, ImageFormatPNG},
        {"a new picture", ImageFormatNone, ImageFormatTIFF, ImageFormatTIFF},
        {"a new picture, default Photo CD: the JPEG entry", ImageFormatNone, ImageFormatPCD, ImageFormatJPEG},
    };
    TMainForm& f = BuildShown();
    CancelSaveDialog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        // The default format supplies the preset entry when the picture's own format cannot be
        // written. If the default cannot be written either, JPEG takes its place, as the third row
        // shows.
        Config.defaultSaveFormat = c.defaultFormat;
        TPicFrame* frame = OpenNamed(f, "bild.pcd", c.pictureFormat);
        f.FileSaveItemClick();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].filterIndex, static_cast<DWORD>(SaveFileDlgFilter().IndexOf(c.presetEntry) + 1));
        // The picture is called bild.pcd in each round, so the dialog must drop the extension
        // instead of offering a name that contradicts the chosen entry.
        EXPECT_EQ(requests[0].fileName.find(".pcd"), std::string::npos) << requests[0].fileName;
        EXPECT_TRUE(frame->GetPicture()->IsModified());
        Forget(frame);
        delete frame;
    }
    // A cancelled dialog is no error.
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormSaveTest, AFailedSaveIsReportedAndKeepsThePictureModified)
{
    TMainForm& f = BuildShown();
    Config.suppressSaveAsCopyQuestion = true;
    Config.savePicturesAsCopy = false;
    // The name points into a subfolder that the test does not create, so writing the file fails.
    TPicFrame* frame = OpenNamed(f, "fehlt\\foto.bmp", ImageFormatBMP);
    f.FileSaveItemClick();
    EXPECT_TRUE(SawMessage("Fout bij opslaan!"));
    EXPECT_TRUE(frame->GetPicture()->IsModified());
    // The counter covers completed saves only; a failed one must leave it at 0.
    EXPECT_EQ(Counted("SavedImages"), 0);
}

// Saving into a folder that cannot take the file, by File > Save, Save As and the close question,
// over the file and as a copy: the error shows and the picture keeps its name, format and caption,
// so the next save and the close question still name the original.
TEST_F(MainFormSaveTest, AFailedSaveNeverRenamesThePicture)
{
    enum class Path { Save, SaveAs, Close };
    const struct {
        const char* name;
        Path path;
        bool asCopy;
    } cases[] = {
        {"Save making a copy", Path::Save, true},
        {"Save over the file", Path::Save, false},
        {"Save As", Path::SaveAs, true},
        {"save at close making a copy", Path::Close, true},
        {"save at close over the file", Path::Close, false},
    };
    TMainForm& f = BuildShown();
    FakePicBrowser browser;
    core().picBrowser = &browser;
    Config.suppressSaveAsCopyQuestion = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config.savePicturesAsCopy = c.asCopy;
        TPicFrame* frame = OpenNamed(f, "fehlt\\foto.bmp", ImageFormatBMP);
        LW::Picture* picture = frame->GetPicture();
        // The values are copied into strings before the save, so that later changes to the picture
        // or frame cannot alter what they are compared with.
        const std::string fileName = picture->GetFileName().c_str();
        const std::string pictureName = picture->GetName().c_str();
        const std::string caption = frame->GetCaption().c_str();
        browser.calls.clear();
        m_messages.clear();
        // In the closing rounds, Yes asks for the save that is going to fail; in the others it
        // merely dismisses the error box.
        AnswerBoxes(IDYES);
        switch (c.path) {
        case Path::Save:
            f.FileSaveItemClick();
            break;
        case Path::SaveAs:
            // A folder that exists and takes no files, whoever runs the test.
            AnswerSaveDialog("Z:\\proc\\neu.png", ImageFormatPNG);
            f.FileSaveAsItemClick();
            break;
        case Path::Close:
            // A save that fails during closing has to stop the close, or the unsaved changes would
            // be lost.
            EXPECT_FALSE(frame->CloseWindow());
            break;
        }
        EXPECT_TRUE(SawMessage("Fout bij opslaan!"));
        EXPECT_EQ(std::string(picture->GetFileName().c_str()), fileName);
        // In the Save As round PNG was chosen in the dialog, so finding BMP here shows that the
        // choice is not kept when writing fails.
        EXPECT_EQ(picture->GetFormat(), ImageFormatBMP);
        EXPECT_EQ(std::string(frame->GetCaption().c_str()), caption);
        EXPECT_TRUE(picture->IsModified());
        EXPECT_EQ(browser.Count("name", picture), 0);

        // The close question that follows names the picture as it was.
        m_messages.clear();
        // No discards the changes, so this time the window closes without another attempt to save.
        AnswerBoxes(IDNO);
        EXPECT_TRUE(frame->CloseWindow());
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], "Wijzigingen van " + lwplatform::DisplayPath(pictureName) + " opslaan?");
        Forget(frame);
        PumpMessages();
    }
    EXPECT_EQ(Counted("SavedImages"), 0);
}

TEST_F(MainFormSaveTest, DVDLayoutsCloseOnSaveAndAreSavedFlat)
{
    TMainForm& f = BuildShown();
    TPicFrame* layout = OpenFrame(f, new LW::DVDLayoutPicture(GSize(60, 40)), GRect(5, 5, 205, 160));
    f.FramePanel->ActivateFrame(layout);
    f.FileSaveItemClick();
    // The layout frame is still read here for its picture, so this check has to come before
    // PumpMessages.
    EXPECT_EQ(f.FramePanel->FindFrame(layout->GetPicture()), nullptr);
    Forget(layout);
    PumpMessages();

    LW::Picture source(GSize(60, 40));
    source.GetLayer(0)->GetPixMap()->Fill(GColor(10, 20, 30, 255));
    ASSERT_TRUE(source.PushDefaultModalSession());
    // The source now has two layers, the filled base and a 10 by 10 object, so a layer count of 1
    // after the save shows a flat picture.
    ASSERT_TRUE(source.AddLayer(new LW::Object(GPoint(0, 0), GSize(10, 10), &source), true, 5, 5, -1));
    LW::DVDLayoutAlphaPicture alpha(source);
    const GString path = m_folder + "menu.png";
    EXPECT_EQ(f.SavePicture(&alpha, path, ImageFormatPNG, false), TMainForm::SaveDone);
    EXPECT_EQ(alpha.GetLayerCount(), 1);
    EXPECT_TRUE(Exists("menu.png"));
    EXPECT_FALSE(Exists("menu_wl.png"));
}

// ---- The save question of a closing window ----

TEST_F(MainFormSaveTest, AClosingModifiedPictureIsAskedAbout)
{
    const struct {
        const char* name;
        int button;
        bool closes;
        bool saved;
    } cases[] = {
        {"Yes saves and closes", IDYES, true, true},
        {"No closes without saving", IDNO, true, false},
        {"Cancel keeps the window", IDCANCEL, false, false},
    };
    TMainForm& f = BuildShown();
    // Saving over the file without a question leaves the question of the closing window as the
    // only box, which the count of 1 relies on.
    Config.suppressSaveAsCopyQuestion = true;
    Config.savePicturesAsCopy = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(HostFile("foto.bmp"));
        m_messages.clear();
        boxTypes.clear();
        AnswerBoxes(c.button);
        TPicFrame* frame = OpenNamed(f, "foto.bmp", ImageFormatBMP);
        EXPECT_EQ(frame->CloseWindow(), c.closes);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], "Wijzigingen van " + lwplatform::DisplayPath(frame->GetPicture()->GetName().c_str()) + " opslaan?");
        // The mask removes the icon and default button bits, so only the set of buttons is
        // compared.
        EXPECT_EQ(boxTypes[0] & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
        EXPECT_EQ(Exists("foto.bmp"), c.saved);
        Forget(frame);
        // A closed window is not deleted by the test, which pumps messages instead; after Cancel
        // the frame is still open and is deleted by hand.
        if (c.closes)
            PumpMessages();
        else
            delete frame;
    }
}

TEST_F(MainFormSaveTest, AFailingSaveKeepsTheWindowAndTheUpdateCloseStillOffersCancel)
{
    TMainForm& f = BuildShown();
    Config.suppressSaveAsCopyQuestion = true;
    Config.savePicturesAsCopy = false;
    AnswerBoxes(IDYES);
    TPicFrame* frame = OpenNamed(f, "fehlt\\foto.bmp", ImageFormatBMP);
    EXPECT_FALSE(frame->CloseWindow());
    // The first message is the save question, answered Yes, and the second is the error, so the
    // error text is looked up at index 1.
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_messages[1].find("Fout bij opslaan!"), std::string::npos);
    EXPECT_EQ(f.FramePanel->FindFrame(frame->GetPicture()), frame);

    // The close an update asks for keeps Cancel: cancelled, the program and the window stay.
    AnswerBoxes(IDCANCEL);
    // Only the box types are cleared, so the single entry expected below comes from
    // EndExternalSession; m_messages still holds the earlier texts.
    boxTypes.clear();
    f.EndExternalSession();
    ASSERT_EQ(boxTypes.size(), 1u);
    EXPECT_EQ(boxTypes[0] & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(f.FramePanel->FindFrame(frame->GetPicture()), frame);

    AnswerBoxes(IDNO);
    EXPECT_TRUE(frame->CloseWindow());
    Forget(frame);
    PumpMessages();
}

TEST_F(MainFormSaveTest, ClosingTheLastWindowHidesTheEffectBrowserAndLeavesTheBrowser)
{
    TMainForm& f = BuildShown();
    FakePicBrowser browser;
    core().picBrowser = &browser;
    TPicFrame* first = OpenNamed(f, "a.bmp", ImageFormatBMP);
    TPicFrame* second = OpenNamed(f, "b.bmp", ImageFormatBMP);
    // OpenNamed marks its pictures as modified; without this reset each close would bring up the
    // save question.
    first->GetPicture()->SetModified(false);
    second->GetPicture()->SetModified(false);
    f.FxBrowserHost->SetVisible(true);

    // The address is taken before the close because the frame can no longer be asked for its
    // picture afterwards. It then serves only as a key for the recorded calls.
    LW::Picture* firstPicture = first->GetPicture();
    EXPECT_TRUE(first->CloseWindow());
    Forget(first);
    PumpMessages();
    // One picture window is still open, so the effect browser has to stay; it may go only with the
    // last one.
    EXPECT_TRUE(f.FxBrowserHost->IsVisible());
    EXPECT_EQ(browser.Count("remove", firstPicture), 1);

    EXPECT_TRUE(second->CloseWindow());
    Forget(second);
    PumpMessages();
    EXPECT_FALSE(f.FxBrowserHost->IsVisible());
    EXPECT_TRUE(m_messages.empty());
}

} // namespace
