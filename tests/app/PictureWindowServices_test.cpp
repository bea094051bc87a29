// The picture display as the object manager and the picture dialogs reach it once the shell's
// services are installed: layer thumbnails drawn by the picture's own view, the shadow dialog
// working on a picture window, and the object manager redrawn after a layer was renamed.
#include "tests/app/PicFrameTestSupport.h"

#include <QImage>

#include "app/ObjectManager.h"
#include "app/ShadowDialog.h"
#include "app/ShellDialogParts.h"
#include "app/ShellServices.h"
#include "document/Object.h"
#include "kit/TEditDlg.h"
#include "platform/vcl/Grids.h"
#include "platform/win32/WinModal.h"
#include "resources/ProgramResources.h"

namespace {

// Each constant is 0xAARRGGBB with alpha FF, so a filled layer is fully opaque; kBlue holds red
// 0x20, green 0x40 and blue 0xA0.
constexpr std::uint32_t kBlue = 0xFF2040A0u;
constexpr std::uint32_t kRed = 0xFFE02020u;
constexpr std::uint32_t kGreen = 0xFF20A040u;

// Places the object at the top left of r, with the size of r, and inserts it with index -1, which
// puts it after the background: the thumbnail test finds it as layer 1. Callers go on using the
// returned pointer and do not delete it.
LW::Object* AddSolidObject(LW::Picture& picture, const GRect& r, std::uint32_t colour, const char* name)
{
    auto* object = new LW::Object(GPoint(r.left, r.top), r.Size(), &picture);
    PixMapARGB32& map = *object->GetPixMap();
    // The fill runs over width times height pixels in one go, so it counts on rows that follow
    // each other without padding.
    std::fill(map.GetBits(), map.GetBits() + static_cast<std::size_t>(map.GetWidth()) * map.GetHeight(), colour);
    object->SetName(GString(name));
    EXPECT_TRUE(picture.InsertLayer(object, -1));
    return object;
}

// TColor has red in its low byte where ARGB has blue, so the channels are taken apart and rebuilt:
// 0xFFE02020 becomes 0x2020E0. Alpha is dropped.
TColor ColorOf(std::uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// What the window shows now.
QImage Shown(HWND window)
{
    // Pending painting has to reach the image before it is read. The deep copy keeps a snapshot
    // that later painting cannot alter. Without an image the result is null, which callers rule
    // out first, since two null images would compare equal.
    PaintNow();
    const QImage* image = lwplatform::TopLevelImage(window);
    return image ? image->copy() : QImage();
}

class PictureWindowServicesTest : public PicFrameTest {
protected:
    void SetUp() override
    {
        PicFrameTest::SetUp();
        ASSERT_TRUE(lwres::RegisterProgramResources());
        InstallShellServices(*core);
    }
    void TearDown() override
    {
        // The core holds only a plain pointer to the manager, so it is cleared once the manager is
        // gone. In a test that opened no manager both lines change nothing. The thumbnail test has
        // already uninstalled the services by the time this runs.
        manager.reset();
        core->objectManager = nullptr;
        UninstallShellServices();
        PicFrameTest::TearDown();
    }
    void OpenManager(LW::Picture* picture)
    {
        manager = std::make_unique<TObjectManager>(nullptr);
        manager->Show();
        manager->SetPicture(picture);
        // The fixture keeps ownership; the core gets the pointer so that code working on a picture
        // window can find the list to redraw.
        core->objectManager = manager.get();
        PaintNow();
    }
    // The centre of the layer's thumbnail as the grid shows it.
    TColor ThumbnailCentre(int layer) const
    {
        // Reads back what the grid last painted in column 1, so a repaint must come before the
        // call. The middle of the thumbnail's own rectangle is used because the cell may be larger
        // than the thumbnail.
        const LW::Picture& picture = *manager->GetPicture();
        const TRect cell = manager->ObjectGrid->CellRect(1, manager->RowOfLayer(layer));
        const TRect dest = TObjectManager::ThumbnailRect(picture.GetWidth(), picture.GetHeight(), cell);
        return manager->ObjectGrid->Canvas()->Pixel((dest.left + dest.right) / 2, (dest.top + dest.bottom) / 2);
    }

    RecordingMainForm mainForm;
    std::unique_ptr<TObjectManager> manager;
};

TEST_F(PictureWindowServicesTest, EveryLayersThumbnailShowsThatLayersOwnPixels)
{
    // The object covers the background whole and is hidden: each thumbnail must still show its
    // own layer, not the composed picture.
    std::unique_ptr<LW::Picture> picture(SolidPicture(60, 40, kBlue));
    ASSERT_NE(dynamic_cast<LW::PictureView*>(picture->GetView()), nullptr);
    AddSolidObject(*picture, GRect(0, 0, 60, 40), kRed, "Rood")->SetVisible(false);
    OpenManager(picture.get());
    EXPECT_EQ(ThumbnailCentre(0), ColorOf(kBlue));
    EXPECT_EQ(ThumbnailCentre(1), ColorOf(kRed));

    // Without the services the cell keeps only its white ground.
    UninstallShellServices();
    // The grid still shows the red thumbnail painted earlier; only a new painting can reveal the
    // missing services.
    manager->ObjectGrid->Invalidate();
    PaintNow();
    EXPECT_EQ(ThumbnailCentre(1), clWhite);
}

TEST_F(PictureWindowServicesTest, TheShadowDialogShowsAndTakesBackItsShadowInAPictureWindow)
{
    LW::Picture* picture = SolidPicture(200, 150, 0xFFFFFFFFu);
    ASSERT_TRUE(picture->PushDefaultModalSession());
    LW::Object* object = AddSolidObject(*picture, GRect(40, 40, 100, 100), kGreen, "Vlak");
    ASSERT_TRUE(picture->SetActiveIndex(object->GetIndex()));
    TPicFrame* frame = NewFrame(picture, GRect(0, 0, 300, 250));
    const QImage plain = Shown(host->Handle());
    ASSERT_FALSE(plain.isNull());

    // Cancel has to come first: it returns the picture to two layers and the plain screen, from
    // which the second pass starts. After OK the shadow stays, and a further trial would no longer
    // give three layers.
    for (int result : {kModalCancel, kModalOk}) {
        TShadowDialog dialog(nullptr);
        dialog.SetWindow(frame);
        dialog.ShowPreview();
        ASSERT_NE(dialog.GetTrialShadow(), nullptr) << result;
        EXPECT_EQ(picture->GetLayerCount(), 3) << result;
        EXPECT_NE(Shown(host->Handle()), plain) << result << ": the trial shadow is on the screen";
        dialog.FormClose(result);
        if (result == kModalCancel) {
            EXPECT_EQ(picture->GetLayerCount(), 2);
            EXPECT_EQ(Shown(host->Handle()), plain) << "the trial shadow is gone from the screen";
        } else {
            EXPECT_EQ(picture->GetLayerCount(), 3);
            // A single step after both passes means that OK recorded one and the cancelled trial
            // recorded none.
            EXPECT_EQ(picture->GetStepCount(), 1);
            EXPECT_NE(Shown(host->Handle()), plain);
        }
    }
}

TEST_F(PictureWindowServicesTest, RenamingALayerInThePictureWindowRedrawsTheObjectManagersList)
{
    LW::Picture* picture = SolidPicture(100, 100, 0xFF808080u);
    LW::Object* object = AddSolidObject(*picture, GRect(10, 10, 50, 50), kGreen, "Oud");
    ASSERT_TRUE(picture->SetActiveIndex(object->GetIndex()));
    TPicFrame* frame = NewFrame(picture, GRect(0, 0, 300, 300));
    OpenManager(picture);
    const QImage before = Shown(manager->Handle());
    ASSERT_FALSE(before.isNull());

    // The hook is set beforehand because RenameObjectClick does not return until its dialog
    // closes. It answers false until the active window is the edit dialog, then types the name,
    // presses OK and answers true.
    lwplatform::test::SetModalIdleHook([&] {
        auto* dialog = dynamic_cast<TEditDlg*>(TWinControl::FindControl(GetActiveWindow()));
        if (!dialog)
            return false;
        dialog->SetText(GString("Een veel langere naam"));
        dialog->OKClick(nullptr);
        return true;
    });
    frame->RenameObjectClick(nullptr);
    lwplatform::test::SetModalIdleHook({});
    ASSERT_EQ(std::string(object->GetName().c_str()), "Een veel langere naam");
    EXPECT_NE(Shown(manager->Handle()), before) << "the list shows the new name";
}

} // namespace
