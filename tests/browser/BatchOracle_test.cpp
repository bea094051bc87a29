// The run's results beside an outside converter's: flips and a quarter turn against ImageMagick's
// convert on the same inputs, and the sizes of a 50 % resize as identify reads them.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/browser/BatchRunTestSupport.h"
#include "tests/support/OutsideTools.h"

using namespace batchtest;

namespace {

bool HaveMagick()
{
    return std::filesystem::exists("/usr/bin/convert") && std::filesystem::exists("/usr/bin/identify");
}

class BatchOracleTest : public BatchFolderTest {
protected:
    BatchOracleTest() : BatchFolderTest("batch-oracle") {}

    // Runs the actions over the inputs into "out\\" as PNG; the number written.
    int Run(const std::vector<std::string>& inputs, BatchActionList actions)
    {
        BatchRunSettings s;
        for (const std::string& in : inputs)
            s.inputs.push_back(Win(in));
        s.actions = std::move(actions);
        s.destination = Win("out");
        s.format = ImageFormatPNG;
        RecordedEvents events;
        BatchRun run(s, events);
        if (!run.Start())
            return -1;
        while (run.Step()) {
        }
        run.Finish();
        return run.GetWritten();
    }
    std::string Host(const std::string& name) const { return (m_host / name).string(); }
    // convert in options out, in the test's folder.
    void Convert(const std::string& in, const std::string& options, const std::string& out)
    {
        const std::string command = "/usr/bin/convert '" + Host(in) + "' " + options + " '" + Host(out) + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    QImage Read(const std::string& name) const
    {
        return QImage(QString::fromStdString(Host(name))).convertToFormat(QImage::Format_RGB32);
    }
};

// The largest difference of one channel of two pictures of one size, the pixels within `border`
// of an edge left out; -1 for different sizes.
int MaxChannelDifference(const QImage& a, const QImage& b, int border)
{
    if (a.size() != b.size())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (x < border || y < border || x >= a.width() - border || y >= a.height() - border)
                continue;
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

TEST_F(BatchOracleTest, FlipsAndAQuarterTurnMatchConvert)
{
    LW_REQUIRE_OUTSIDE(HaveMagick(), "/usr/bin/convert");
    auto a = NumberedPicture(40, 30);
    auto b = NumberedPicture(64, 48);
    SavePicture(*a, "in\\a.bmp", ImageFormatBMP);
    SavePicture(*b, "in\\b.png", ImageFormatPNG);
    BatchAction quarter = BatchAction::Rotate();
    quarter.SetField(BatchField::Angle, 90);
    const struct {
        const char* what;
        BatchAction action;
        const char* options;
        int border;
        int tolerance;
    } cases[] = {
        {"flip vertical", BatchAction::Flip(kBatchFlipVertical), "-flip", 0, 0},
        {"flip horizontal", BatchAction::Flip(kBatchFlipHorizontal), "-flop", 0, 0},
        // The free rotation interpolates and leaves the edge pixels it cuts black: the inside is
        // compared, with a small tolerance.
        {"rotate 90", quarter, "-rotate 90", 3, 2},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(m_host / "out");
        ASSERT_EQ(Run({"in\\a.bmp", "in\\b.png"}, {c.action}), 2) << c.what;
        for (const char* name : {"a", "b"}) {
            const std::string input = std::string("in/") + name + (name[0] == 'a' ? ".bmp" : ".png");
            Convert(input, c.options, std::string("ref-") + name + ".png");
            const QImage ours = Read(std::string("out/") + name + ".png");
            const QImage theirs = Read(std::string("ref-") + name + ".png");
            ASSERT_EQ(ours.size(), theirs.size()) << c.what << " " << name;
            EXPECT_LE(MaxChannelDifference(ours, theirs, c.border), c.tolerance) << c.what << " " << name;
            // The tolerance is far below what the action changes: a picture left as it was (or
            // changed by another action) would not pass as the reference.
            const QImage original = Read(input);
            if (original.size() == theirs.size()) {
                EXPECT_GT(MaxChannelDifference(original, theirs, c.border), 16 * (c.tolerance + 1))
                    << c.what << " " << name;
            }
        }
    }
}

TEST_F(BatchOracleTest, HalfSizeOutputsHaveTheSizesOfTheArithmetic)
{
    LW_REQUIRE_OUTSIDE(HaveMagick(), "/usr/bin/identify");
    auto p = NumberedPicture(101, 67);
    SavePicture(*p, "in\\p.bmp", ImageFormatBMP);
    SavePicture(*p, "in\\q.png", ImageFormatPNG);
    SavePicture(*p, "in\\r.jpg", ImageFormatJPEG);
    BatchAction half = BatchAction::Resize();
    half.SetField(BatchField::PercentMode, 1);
    half.SetField(BatchField::WidthPercent, 50);
    ASSERT_EQ(Run({"in\\p.bmp", "in\\q.png", "in\\r.jpg"}, {half}), 3);
    const GSize want = BatchTargetSize(half, 101, 67, true);
    ASSERT_EQ(want, GSize(50, 33));
    for (const char* name : {"p", "q", "r"}) {
        const std::string command = "/usr/bin/identify -format '%w %h' '" + Host(std::string("out/") + name + ".png") + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        int w = 0;
        int h = 0;
        const int read = std::fscanf(pipe, "%d %d", &w, &h);
        pclose(pipe);
        ASSERT_EQ(read, 2) << name;
        EXPECT_EQ(GSize(w, h), want) << name;
    }
}
