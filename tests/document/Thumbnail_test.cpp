#include <gtest/gtest.h>

#include "document/Thumbnail.h"

namespace {

void ExpectCleared(const Thumbnail& t)
{
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0);
    EXPECT_EQ(t.xResolution, 0.0);
    EXPECT_EQ(t.yResolution, 0.0);
    EXPECT_EQ(t.bitsPerPixel, 0);
    EXPECT_EQ(t.previewWidth, 0);
    EXPECT_EQ(t.previewHeight, 0);
    EXPECT_EQ(t.format, ImageFormatNone);
}

TEST(Thumbnail, NewAndClearedRecordsReadZero)
{
    Thumbnail t;
    ExpectCleared(t);
    t.width = 640;
    t.height = 480;
    t.xResolution = t.yResolution = 72;
    t.bitsPerPixel = 24;
    t.previewWidth = 100;
    t.previewHeight = 75;
    t.format = ImageFormatPNG;
    t.Clear();
    ExpectCleared(t);
}

} // namespace
