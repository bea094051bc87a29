/*
 * Checks that NotifyChanged marks the operation's region dirty in its picture for picture and
 * layer targets, and marks nothing for a selection target or without a picture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeEffect.h"
#include "FakeShell.h"
#include "document/Picture.h"

namespace {

// BufferOp with a chosen target.
class TargetOp : public BufferOp {
public:
    // The arguments 2, 6, 1 give the region (2, 0, 6, 1) that the cases expect.
    TargetOp(LW::Picture* p, std::vector<std::uint8_t>& b, LW::OperationTarget t)
        : BufferOp(p, b, 2, 6, 1), target(t)
    {
    }
    LW::OperationTarget GetTarget() const override { return target; }
    LW::OperationTarget target;
};

TEST(PicOpTest, NotifyChangedMarksPictureAndLayerRegionsOnly)
{
    ProgramStrings strings;
    std::vector<std::uint8_t> buffer(8, 0);
    struct Case {
        LW::OperationTarget target;
        GRect dirty;
    };
    for (const Case& c : {Case{LW::TargetPicture, GRect(2, 0, 6, 1)},
                          Case{LW::TargetLayer, GRect(2, 0, 6, 1)},
                          Case{LW::TargetSelection, GRect()}}) {
        SCOPED_TRACE(int(c.target));
        // A new picture for each case, so no earlier mark can stand in for a missing one.
        LW::Picture picture(GSize(8, 8));
        TargetOp op(&picture, buffer, c.target);
        op.NotifyChanged();
        EXPECT_EQ(GRect(picture.GetDirtyRect()), c.dirty);
    }
    TargetOp orphan(nullptr, buffer, LW::TargetLayer);
    orphan.NotifyChanged();  // no picture: nothing to mark, no crash
}

} // namespace
