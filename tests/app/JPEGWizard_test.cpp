// The save-for-web wizard on generated pictures: the compressed preview and its figures, the
// debounce on the manual clock, OK and Cancel on the JPEG codec's save parameters, and a picture
// the encoder refuses.

#include "tests/controls/ControlsTestSupport.h"

#include "app/JPEGWizard.h"
#include "controls/PreviewBoxEx3.h"
#include "document/EffectEnv.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GParamSet.h"
#include "kit/GcButton.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinModal.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Each test gets its own loader service, made the current one for the test's duration, so the JPEG
// save parameters the wizard reads and stores are the ones SetParams writes and Quality reads
// back.
class JPEGWizardTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The call hands back the service that was current before. TearDown must put that pointer
        // back, because m_service is a member and dies with the fixture.
        m_previous = SetCurrentLoaderSrv(&m_service);
        SetParams(80, false, true);
    }
    void TearDown() override
    {
        // A hook set by a test captures that test's locals by reference, so it has to be gone
        // before another modal loop could call it.
        lwplatform::test::SetModalIdleHook({});
        SetCurrentLoaderSrv(m_previous);
        ControlsTest::TearDown();
    }

    void SetParams(int quality, bool progressive, bool exif)
    {
        GParamSet* params = m_service.GetEncoderParams(ImageFormatJPEG);
        params->SetInt("Quality", quality);
        params->SetBool("Progressive", progressive);
        params->SetBool("HoldExif", exif);
    }
    std::int32_t Quality()
    {
        std::int32_t quality = 0;
        m_service.GetEncoderParams(ImageFormatJPEG)->GetInt("Quality", quality);
        return quality;
    }

    // Smooth shading with fine detail, so lower qualities visibly lose it.
    static std::unique_ptr<LW::Picture> Photo(int width, int height)
    {
        auto picture = std::make_unique<LW::Picture>(GSize(width, height));
        std::uint32_t* bits = picture->GetBackground()->GetPixMap()->GetBits();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The sine part runs from 28 to 228 and the pattern adds 0 to 16, so red stays
                // between 28 and 244 and needs no clamping before it is shifted into its byte. The
                // modulo pattern is the fine detail that low qualities lose.
                const unsigned r = static_cast<unsigned>(128 + 100 * std::sin(x * 0.05) + ((x * 7 + y * 13) % 17));
                const unsigned g = static_cast<unsigned>((x + y) * 255 / (width + height));
                // The mask leaves 0 to 63, so the product is at most 252 and cannot spill into
                // green.
                const unsigned b = static_cast<unsigned>(((x / 3) ^ (y / 3)) & 0x3F) * 4;
                bits[y * width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        return picture;
    }

    // Averages the absolute difference of the blue, green and red bytes over the first count
    // pixels; alpha is left out. The result lies between 0 and 255, and both pixmaps must hold at
    // least count pixels.
    static double MeanDifference(const PixMapARGB32& a, const PixMapARGB32& b, int count)
    {
        double sum = 0;
        for (int i = 0; i < count; ++i)
            for (int shift : {0, 8, 16})
                sum += std::abs(static_cast<int>((a.GetBits()[i] >> shift) & 0xFF) -
                                static_cast<int>((b.GetBits()[i] >> shift) & 0xFF));
        return sum / (count * 3.0);
    }

    static std::string Text(TLabel* label) { return label->Caption().c_str(); }

    // Pumps messages until the preview's worker has drawn and shown the after view.
    static void WaitForPreview(TJPEGWizard& wizard)
    {
        // The worker runs in real time, not on the manual clock, so this loop really sleeps: up to
        // 20000 rounds of 200 microseconds, at least 4 seconds, before the assertion below gives
        // up. That assertion leaves just this helper; the calling test goes on.
        for (int i = 0; i < 20000 && !wizard.PreviewBox->RenderIdle(); ++i) {
            PumpMessages();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        PumpMessages();
        ASSERT_TRUE(wizard.PreviewBox->RenderIdle()) << "the preview's worker did not finish";
    }

    // The clock has to move before the messages are pumped, so that a timer that has come due is
    // handled within this call.
    static void Advance(int ms)
    {
        lwplatform::test::AdvanceClock(ms);
        PumpMessages();
    }

    LoaderSrv m_service;
    LoaderSrv* m_previous = nullptr;
};

} // namespace

TEST_F(JPEGWizardTest, LowerQualityDiffersMoreAndIsSmaller)
{
    auto picture = Photo(320, 240);
    const PixMapARGB32& before = *picture->GetBackground()->GetPixMap();
    TJPEGWizard wizard(nullptr, *picture);
    EXPECT_EQ(wizard.GetCaption(), GString("Voor internet opslaan..."));
    EXPECT_EQ(wizard.QualityBar->Position(), 80);
    EXPECT_EQ(wizard.QualityEdit->Position(), 80);
    // The size is there without any Advance, since the constructor has already made the first
    // compression; only later changes wait for the timer.
    const std::size_t size80 = wizard.GetResultSize();
    const double diff80 = MeanDifference(before, wizard.GetAfter(), 320 * 240);
    const std::string down80 = Text(wizard.DownLabel1);
    ASSERT_GT(size80, 0u);
    EXPECT_EQ(wizard.GetAfter().GetBits()[5] >> 24, 0xFFu);

    // The edit follows the bar at once, while the result is still the one for quality 80 until the
    // interval has passed.
    wizard.QualityBar->SetPosition(30);
    EXPECT_EQ(wizard.QualityEdit->Position(), 30);
    Advance(TJPEGWizard::TimerInterval);
    EXPECT_LT(wizard.GetResultSize(), size80);
    EXPECT_GT(MeanDifference(before, wizard.GetAfter(), 320 * 240), diff80);
    // Takes the number after the first colon: in "@ 56 KBps:  1.5 s" stod skips the blanks, reads
    // 1.5 and stops before the unit.
    const auto seconds = [](const std::string& text) { return std::stod(text.substr(text.find(":") + 1)); };
    // The labels round to a tenth of a second, so the strict comparison needs a picture whose two
    // sizes differ by enough to show.
    EXPECT_LT(seconds(Text(wizard.DownLabel1)), seconds(down80));
    EXPECT_EQ(Quality(), 80); // nothing stored before OK

    wizard.Show();
    WaitForPreview(wizard);
    lwplatform::PaintPendingWindows();
    std::filesystem::create_directories("screenshots");
    const QImage image = lwplatform::PresentedTopLevelImage(wizard.Handle());
    EXPECT_GE(image.height(), 520);
    EXPECT_TRUE(image.save("screenshots/save_for_web_wizard.png", "PNG"));
    wizard.Hide();
}

// The figures as the labels show them, for the size of the last result.
TEST_F(JPEGWizardTest, LabelTextsForTheResultSize)
{
    auto picture = Photo(200, 100);
    TJPEGWizard wizard(nullptr, *picture);
    const std::size_t size = wizard.GetResultSize();
    ASSERT_GT(size, 0u);
    char expected[128];
    // The division is done in float and widened afterwards, so the last digit rounds as the
    // label's does. A size of 2048 gives "2048 bytes, 2.0 kB".
    std::snprintf(expected, sizeof expected, "Grootte uitvoerbestand: \t %d bytes, %.1f kB", static_cast<int>(size),
                  static_cast<double>(static_cast<float>(size) / 1024.0f));
    EXPECT_EQ(Text(wizard.OutputLabel), expected);
    // 60000 is the uncompressed size, 200 x 100 pixels of 3 bytes. A result of 6000 bytes would
    // read 1/10.0.
    std::snprintf(expected, sizeof expected, "Compressierate: \t 1/%.1f ",
                  static_cast<double>(60000.0f / static_cast<float>(size)));
    EXPECT_EQ(Text(wizard.CompressionLabel), expected);
    // Bytes become bits before the division by the line speed: 48000 bytes are 384000 bits and
    // take 1.0 s.
    std::snprintf(expected, sizeof expected, "@ 384 KBps:  %.1f s",
                  static_cast<double>(static_cast<float>(size * 8) / 384000.0f));
    EXPECT_EQ(Text(wizard.DownLabel4), expected);
    EXPECT_EQ(Text(wizard.DownLabel1).rfind("@ 56 KBps:  ", 0), 0u);
}

// Three changes at 0, 50 and 100 ms give one compression, 150 ms after the last.
TEST_F(JPEGWizardTest, BurstOfChangesCompressesOnce)
{
    auto picture = Photo(160, 120);
    TJPEGWizard wizard(nullptr, *picture);
    const std::string first = Text(wizard.OutputLabel);
    wizard.QualityBar->SetPosition(60);
    Advance(50);
    wizard.QualityBar->SetPosition(40);
    Advance(50);
    wizard.ProgressiveBox->SetChecked(true);
    // The clock now stands at 249 ms. If a change did not restart the wait, the first one would
    // have fired at 150 ms and altered the label by now.
    Advance(149);
    EXPECT_EQ(Text(wizard.OutputLabel), first);
    Advance(1);
    EXPECT_NE(Text(wizard.OutputLabel), first);
    EXPECT_EQ(wizard.GetSettings().quality, 40);
    EXPECT_TRUE(wizard.GetSettings().progressive);
}

TEST_F(JPEGWizardTest, OkStoresTheChoicesAndCancelNothing)
{
    auto picture = Photo(64, 48);
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        // Both passes start from the same stored values, so the result of one cannot pass for the
        // result of the other.
        SetParams(80, false, true);
        TJPEGWizard wizard(nullptr, *picture);
        int calls = 0;
        // RunModal does not return until the dialog is answered, so the input is given from inside
        // its loop. The counter makes sure that the changes and the click happen once.
        lwplatform::test::SetModalIdleHook([&] {
            if (calls++ > 0)
                return false;
            for (int q : {70, 50, 33})
                wizard.QualityBar->SetPosition(q);
            wizard.ProgressiveBox->SetChecked(true);
            wizard.ExifBox->SetChecked(false);
            // Lets the pending compression run before the click, so the dialog is answered with
            // its result up to date.
            Advance(TJPEGWizard::TimerInterval);
            ClickLeft(ok ? *wizard.GetOkButton() : *wizard.GetCancelButton(), GPoint(10, 10));
            return true;
        });
        EXPECT_EQ(wizard.RunModal(), ok ? 1 : 2);
        EXPECT_EQ(Quality(), ok ? 33 : 80);
        bool progressive = false, exif = false;
        m_service.GetEncoderParams(ImageFormatJPEG)->GetBool("Progressive", progressive);
        m_service.GetEncoderParams(ImageFormatJPEG)->GetBool("HoldExif", exif);
        // The clicks turn progressive from false to true and the Exif choice from true to false.
        // OK must store both flips and Cancel neither, hence ok and its opposite.
        EXPECT_EQ(progressive, ok);
        EXPECT_EQ(exif, !ok);
    }
}

// The generated picture carries no Exif data, so the choice must reach the settings without
// changing the size by a single byte.
TEST_F(JPEGWizardTest, WithoutExifKeepingItChangesNothing)
{
    auto picture = Photo(96, 64);
    TJPEGWizard wizard(nullptr, *picture);
    const std::size_t kept = wizard.GetResultSize();
    wizard.ExifBox->SetChecked(false);
    Advance(TJPEGWizard::TimerInterval);
    EXPECT_FALSE(wizard.GetSettings().keepExif);
    EXPECT_EQ(wizard.GetResultSize(), kept);
}

// A picture wider than JPEG allows: the labels keep their static texts, no figure is divided by
// the zero size, and the after image stays the clone.
TEST_F(JPEGWizardTest, FailedCompressionKeepsTheFigures)
{
    // JPEG stores width and height in 16 bits, at most 65535, so 70000 columns cannot be encoded;
    // one row keeps the picture small.
    auto picture = Photo(70000, 1);
    TJPEGWizard wizard(nullptr, *picture);
    EXPECT_EQ(wizard.GetResultSize(), 0u);
    EXPECT_EQ(Text(wizard.OutputLabel), "Grootte uitvoerbestand:");
    EXPECT_EQ(Text(wizard.CompressionLabel), "Compressierate:");
    wizard.QualityBar->SetPosition(20);
    Advance(TJPEGWizard::TimerInterval);
    EXPECT_EQ(Text(wizard.OutputLabel), "Grootte uitvoerbestand:");
    EXPECT_EQ(Text(wizard.DownLabel1), "");
    EXPECT_EQ(wizard.GetAfter().GetBits()[123], picture->GetBackground()->GetPixMap()->GetBits()[123]);
}

// The preview opens at 1:1 whatever the picture's size: each view pixel shows one source pixel,
// through the display tables, and the zoom bar and label agree.
TEST_F(JPEGWizardTest, PreviewOpensAtOneToOne)
{
    auto picture = Photo(320, 240);
    TJPEGWizard wizard(nullptr, *picture);
    TPreviewBoxEx3& box = *wizard.PreviewBox;
    EXPECT_EQ(box.ZoomBar()->Position(), kPreviewUnitZoom);
    EXPECT_EQ(std::string(box.ZoomLabel()->Caption().c_str()), "1:1");
    // The view is smaller than the picture and centred on it.
    EXPECT_EQ(box.ViewOffsetX(), (320 - box.ViewWidth()) / 2);
    // With a view 200 pixels high the offset would be (240 - 200) / 2 = 20 rows, leaving as much
    // hidden above as below.
    EXPECT_EQ(box.ViewOffsetY(), (240 - box.ViewHeight()) / 2);

    WaitForPreview(wizard);
    EffectEnvStd env;
    const std::uint8_t* tables = env.GetDisplayTables();
    // Both views: the picture beside its compressed copy.
    const PixMapARGB32* before = picture->GetBackground()->GetPixMap();
    for (auto [source, image] : {std::pair{before, box.BeforeImage()},
                                 std::pair{&wizard.GetAfter(), box.AfterImage()}}) {
        TBitmap* shown = image->Picture()->Bitmap();
        ASSERT_EQ(shown->Width(), box.ViewWidth());
        // The samples include the first and last visible columns, where an offset wrong by one
        // would show. Row 90 needs a view of at least 91 rows.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{17, 5}, std::pair{box.ViewWidth() - 1, 90}}) {
            const std::uint32_t want = source->GetBits()[(box.ViewOffsetY() + y) * 320 + box.ViewOffsetX() + x];
            const std::uint32_t got = static_cast<const std::uint32_t*>(shown->ScanLine(y))[x];
            // The display tables lie one after another, 256 entries per channel: red from 0, green
            // from 256, blue from 512. Alpha is not compared.
            EXPECT_EQ(got & 0xFF, tables[512 + (want & 0xFF)]) << x << "," << y;
            EXPECT_EQ((got >> 8) & 0xFF, tables[256 + ((want >> 8) & 0xFF)]) << x << "," << y;
            EXPECT_EQ((got >> 16) & 0xFF, tables[(want >> 16) & 0xFF]) << x << "," << y;
        }
    }
}
