/*
 * Drives a ProgressListener through Begin, Step and End and compares the (done, total) pairs that
 * reach the main progress bar with an expected list. A ProgressFake becomes the sink when it is
 * constructed and puts the previous one back when destroyed, so it is declared ahead of the calls
 * it has to record. Percentages arrive out of 100, while the pair {0, 1} is what End sends to hide
 * the bar.
 */
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "document/GProgressListener.h"
#include "tests/document/ProgressFake.h"

using Calls = std::vector<std::pair<int, int>>;

TEST(ProgressListener, SubRangeStepsAndEndHidesTheBar)
{
    ProgressFake fake;
    ProgressListener listener;
    listener.SetRange({50, 100});
    listener.Begin(10);
    // The range start is shown because the remembered percentage begins at 0, not at 50. Step 5 of
    // 10 then gives 50 + 50 x 5/10 = 75.
    listener.Step(0);
    listener.Step(5);
    listener.Step(10);
    listener.End();
    EXPECT_EQ(fake.calls, (Calls{{50, 100}, {75, 100}, {100, 100}, {0, 1}}));
}

TEST(ProgressListener, EndBeforeTheLastSubRangeLeavesTheBar)
{
    ProgressFake fake;
    ProgressListener listener;
    listener.SetRange({0, 50});
    listener.Begin(4);
    listener.Step(4);
    listener.End();
    EXPECT_EQ(fake.calls, (Calls{{50, 100}}));
}

TEST(ProgressListener, RepeatedPercentageIsShownOnce)
{
    ProgressFake fake;
    ProgressListener listener;
    listener.Begin(1000);
    for (unsigned i = 0; i <= 25; ++i)
        listener.Step(i);
    // 0..9 give 0 (the starting value, not shown), 10..19 give 1, 20..25 give 2.
    EXPECT_EQ(fake.calls, (Calls{{1, 100}, {2, 100}}));
}

TEST(ProgressListener, BeginStartsOverAtZero)
{
    ProgressFake fake;
    ProgressListener listener;
    listener.Begin(2);
    listener.Step(2);
    // Without a reset of the remembered percentage here, the second 100 would be dropped as a
    // repeat.
    listener.Begin(2);
    listener.Step(2);
    EXPECT_EQ(fake.calls, (Calls{{100, 100}, {100, 100}}));
}

TEST(ProgressListener, BeginWithNoStepsDoesNotDivideByZero)
{
    ProgressFake fake;
    ProgressListener listener;
    listener.SetRange({20, 60});
    listener.Begin(0);
    // With a total of 0, step 0 maps to the start of the range and step 1 to its end.
    listener.Step(0);
    listener.Step(1);
    listener.End();
    EXPECT_EQ(fake.calls, (Calls{{20, 100}, {60, 100}}));
}

TEST(ProgressListener, LargeStepCountsDoNotOverflow)
{
    ProgressFake fake;
    ProgressListener listener;
    listener.Begin(4000000000u);
    listener.Step(2000000000u); // 2e9 x 100 does not fit 32 bits
    listener.Step(4000000000u);
    EXPECT_EQ(fake.calls, (Calls{{50, 100}, {100, 100}}));
}

TEST(ProgressListener, WorksThroughTheAbstractInterface)
{
    ProgressFake fake;
    ProgressListener listener;
    GProgressListener& any = listener;
    any.Begin(4);
    any.Step(1);
    any.End();
    EXPECT_EQ(fake.calls, (Calls{{25, 100}, {0, 1}}));
}

TEST(ProgressSinkTest, PercentCallsGoToTheInstalledSinkOnly)
{
    SetMainProgressPercent(40); // no sink yet: nothing, no crash
    {
        ProgressFake outer;
        {
            ProgressFake inner;
            SetMainProgressPercent(30);
            SetMainProgress(3, 7);
            EXPECT_EQ(inner.calls, (Calls{{30, 100}, {3, 7}}));
        }
        // Leaving the inner scope has made outer the sink again, and it saw neither of the inner
        // calls.
        SetMainProgressPercent(10);
        EXPECT_EQ(outer.calls, (Calls{{10, 100}}));
    }
    EXPECT_EQ(GetProgressSink(), nullptr);
}
