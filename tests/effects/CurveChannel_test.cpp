/*
 * Checks a curve channel that keeps two things side by side: a list of points and a 256-entry
 * table of output values. Editing the points does not touch the table until RebuildTable lays the
 * curve again, and Smooth or a direct edit changes the table while the points stay. SetWhitePoint
 * and ResetPoints set the table at once. The stream form therefore carries both, and the tests
 * compare whole tables to catch a change in any entry.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "libs/GCL/GMemStream.h"
#include "effects/CurveChannel.h"

namespace {

// Copies the entries, so a table taken before a call can be compared with the channel's state
// after it.
std::vector<int> Table(const CurveChannel& c)
{
    return std::vector<int>(c.Table(), c.Table() + 256);
}

std::vector<int> Identity()
{
    std::vector<int> t(256);
    for (int i = 0; i < 256; ++i)
        t[i] = i;
    return t;
}

// Sizes the buffer by StreamSize, so Write succeeding also shows that the announced size is large
// enough.
std::vector<unsigned char> CurveChannelBytes(const CurveChannel& c)
{
    std::vector<unsigned char> b(static_cast<std::size_t>(c.StreamSize()));
    GMemStream s(b.data(), static_cast<std::int32_t>(b.size()), 1);
    EXPECT_TRUE(c.Write(s));
    return b;
}

// Overwrites four bytes in place, little-endian; -1 becomes four bytes of 0xFF. The caller must
// keep at + 3 inside the buffer.
void PutI32(std::vector<unsigned char>& b, std::size_t at, std::int32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * k));
}

} // namespace

TEST(CurveChannelTest, ANewChannelIsTheIdentityThroughItsTwoEndPoints)
{
    CurveChannel c(2);
    EXPECT_EQ(c.GetChannelIndex(), 2);
    EXPECT_TRUE(c.IsIdentity());
    EXPECT_EQ(Table(c), Identity());
    EXPECT_EQ(c.Points(), (GVector<GPoint>{GPoint(0, 0), GPoint(255, 255)}));
    EXPECT_EQ(std::vector<int>(c.Backup(), c.Backup() + 256), Identity());
}

TEST(CurveChannelTest, WhitePointIsAStraightRampToTheColourThenFlat)
{
    CurveChannel c;
    c.SetWhitePoint(128);
    EXPECT_EQ(c.Points(), (GVector<GPoint>{GPoint(0, 0), GPoint(128, 255), GPoint(255, 255)}));
    EXPECT_EQ(c.Table()[64], 128); // 64 x 255 / 128 = 127.5, rounded up
    EXPECT_EQ(c.Table()[128], 255);
    EXPECT_EQ(c.Table()[200], 255);
    EXPECT_EQ(c.Table()[0], 0);
    // The extremes: everything white, or the identity.
    c.SetWhitePoint(0);
    // With the white point at 0 even entry 0 is 255, so the ramp has no width left and nothing may
    // be divided by it.
    EXPECT_EQ(std::vector<int>(c.Table(), c.Table() + 256), std::vector<int>(256, 255));
    c.SetWhitePoint(255);
    EXPECT_TRUE(c.IsIdentity());
    // Moves the curve away from the identity first, so that ResetPoints has something to undo.
    c.SetWhitePoint(50);
    c.ResetPoints();
    EXPECT_TRUE(c.IsIdentity());
}

TEST(CurveChannelTest, SmoothingTheIdentityChangesOnlyEntry254)
{
    CurveChannel c;
    c.Smooth();
    std::vector<int> expected = Identity();
    // Beyond the end the last entry is repeated; the sum 1269 / 5 = 253.8 is cut to 253. Inside
    // the ramp the mean of five neighbours is the entry itself. Entry 255 would become 254 by the
    // same sum, but the ends are left alone.
    expected[254] = 253; // (252 + 253 + 254 + 255 + 255) / 5
    EXPECT_EQ(Table(c), expected);
    EXPECT_EQ(c.Points().size(), 2u);
    // A step: the box filter spreads it over five entries; the ends stay.
    for (int i = 0; i < 256; ++i)
        c.Table()[i] = i < 100 ? 0 : 250;
    c.Smooth();
    EXPECT_EQ(c.Table()[97], 0);
    EXPECT_EQ(c.Table()[98], 50);
    // Entries 97 to 101 hold two values of 250: 500 / 5 = 100. The filter must read the values
    // from before smoothing; with entry 98 already replaced by 50 the result would be 110.
    EXPECT_EQ(c.Table()[99], 100);
    EXPECT_EQ(c.Table()[100], 150);
    EXPECT_EQ(c.Table()[101], 200);
    EXPECT_EQ(c.Table()[102], 250);
    EXPECT_EQ(c.Table()[0], 0);
    EXPECT_EQ(c.Table()[255], 250);
}

TEST(CurveChannelTest, RebuildLaysTheCurveThroughThePointsAndFlatBeyondTheEnds)
{
    CurveChannel c;
    // Neither end point lies on the table's edge, so the stretches before x = 20 and after x = 180
    // must take the y of the nearest end.
    c.Points() = {GPoint(20, 40), GPoint(100, 200), GPoint(180, 60)};
    for (int mode : {CurveChannel::kStraight, CurveChannel::kSmooth}) {
        c.RebuildTable(mode);
        // A smooth curve's later samples may round onto a point's column.
        for (const GPoint& p : c.Points())
            EXPECT_NEAR(c.Table()[p.x], p.y, mode == CurveChannel::kSmooth ? 2 : 0) << mode;
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(c.Table()[i], 40) << mode;
        for (int i = 181; i < 256; ++i)
            EXPECT_EQ(c.Table()[i], 60) << mode;
    }
    // Straight: the segments' points rounded to nearest.
    c.RebuildTable(CurveChannel::kStraight);
    // From (20, 40) to (100, 200) the line rises 2 per step: 40 + 40 x 2 = 120.
    EXPECT_EQ(c.Table()[60], 120);
    // From (100, 200) to (180, 60) it falls 1.75 per step: 200 - 40 x 1.75 = 130.
    EXPECT_EQ(c.Table()[140], 130);
    // Smooth: the curve rounds the peak, above the straight segments on both sides of it.
    const int straight90 = c.Table()[90], straight110 = c.Table()[110];
    c.RebuildTable(CurveChannel::kSmooth);
    EXPECT_GT(c.Table()[90], straight90 + 5);
    EXPECT_GT(c.Table()[110], straight110 + 5);
}

TEST(CurveChannelTest, RebuildLeavesTheTableWithoutTwoSoundPoints)
{
    struct Case {
        GVector<GPoint> points;
    };
    // Too few points, then coordinates outside 0 to 255: an x such as 300 would index past the
    // table, and a y of 256 does not fit a byte.
    const Case cases[] = {
        {{}},
        {{GPoint(10, 10)}},
        {{GPoint(0, 0), GPoint(300, 255)}},
        {{GPoint(-1, 0), GPoint(255, 255)}},
        {{GPoint(0, 0), GPoint(128, 256)}},
    };
    for (const Case& k : cases) {
        CurveChannel c;
        // Gives the table a shape that is not the identity, so a rebuild that fell back to the
        // default would be noticed.
        c.SetWhitePoint(90);
        const std::vector<int> before = Table(c);
        c.Points() = k.points;
        c.RebuildTable(CurveChannel::kStraight);
        c.RebuildTable(CurveChannel::kSmooth);
        EXPECT_EQ(Table(c), before) << k.points.size();
    }
}

TEST(CurveChannelTest, TheStreamFormRoundTripsTableAndPointsAsTheyStand)
{
    CurveChannel a(1);
    a.Points() = {GPoint(0, 10), GPoint(64, 100), GPoint(200, 250), GPoint(255, 255)};
    a.RebuildTable(CurveChannel::kSmooth);
    a.Table()[7] = 201; // a freehand edit: the table is taken as it stands, not rebuilt
    const std::vector<unsigned char> bytes = CurveChannelBytes(a);
    // 256 table bytes, a 4-byte count and 8 bytes for each of the four points: 292 in all.
    ASSERT_EQ(bytes.size(), 256u + 4 + 4 * 8);
    EXPECT_EQ(bytes[7], 201);
    EXPECT_EQ(bytes[256], 4); // the count, little-endian
    EXPECT_EQ(bytes[260 + 8 + 4], 100); // y of the second point

    CurveChannel b(3);
    GMemStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_TRUE(b.Read(in));
    EXPECT_EQ(Table(b), Table(a));
    EXPECT_EQ(b.Points(), a.Points());
    // The channel index is not in the stream: b stays channel 3 though the data came from channel
    // 1.
    EXPECT_EQ(b.GetChannelIndex(), 3);
    EXPECT_EQ(in.BytesLeft(), 0);

    // A short write is reported.
    std::vector<unsigned char> small(100);
    GMemStream out(small.data(), 100, 1);
    EXPECT_FALSE(a.Write(out));
}

TEST(CurveChannelTest, UnsoundRecordsAreRefusedAndTheChannelKeepsItsState)
{
    CurveChannel source;
    source.Points() = {GPoint(0, 0), GPoint(128, 30), GPoint(255, 255)};
    source.RebuildTable(CurveChannel::kStraight);
    const std::vector<unsigned char> good = CurveChannelBytes(source);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"table cut short", std::vector<unsigned char>(good.begin(), good.begin() + 200)});
    // The table is complete here but only two of the count's four bytes follow, so Read may not
    // store the table before the rest has proved sound.
    cases.push_back({"count cut short", std::vector<unsigned char>(good.begin(), good.begin() + 258)});
    cases.push_back({"points cut short", std::vector<unsigned char>(good.begin(), good.end() - 1)});
    auto withCount = [&](std::int32_t n) {
        auto b = good;
        PutI32(b, 256, n);
        return b;
    };
    cases.push_back({"one point", withCount(1)});
    cases.push_back({"no points", withCount(0)});
    cases.push_back({"negative count", withCount(-5)});
    cases.push_back({"21 points", withCount(21)});
    // 20 points need 160 bytes, and only the 24 of the three real points follow the count.
    cases.push_back({"more points than bytes", withCount(20)});
    auto withPoint = [&](std::size_t at, std::int32_t v) {
        auto b = good;
        PutI32(b, at, v);
        return b;
    };
    // The points start at byte 260 with x before y, 8 bytes each, so this is the second point's x;
    // 256 is one past the last table entry.
    cases.push_back({"x beyond the table", withPoint(260 + 8, 256)});
    cases.push_back({"negative y", withPoint(260 + 12, -1)});
    cases.push_back({"huge x", withPoint(260, 0x7FFFFFFF)});
    for (const Case& c : cases) {
        CurveChannel target;
        // A white point of 77 differs from both a new channel and the source, so a partial read or
        // a reset would show in the comparisons.
        target.SetWhitePoint(77);
        const std::vector<int> table = Table(target);
        const GVector<GPoint> points = target.Points();
        GMemStream in(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
        EXPECT_FALSE(target.Read(in)) << c.what;
        EXPECT_EQ(Table(target), table) << c.what;
        EXPECT_EQ(target.Points(), points) << c.what;
    }
}
