// The tool service with stand-in tools: current and temporary tool, switching with and without a
// picture window, selection tools, refused ids and the deletion order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "tests/tools/ToolTestSupport.h"

namespace {

// Ids 1 to 14, 100 to 104 and 200, in no sorted order: the deletion test sorts a copy, so a
// service that deletes in table order fails it. The refusal tests need 0, 15, 50, 99, 105 and 255
// to stay absent from this list.
const ToolModeID kSrvTestIds[] = {3, 11, 12, 7, 13, 4, 5, 9, 10, 8, 6, 1, 100, 101, 102, 103, 104, 14, 200, 2};

// Entries built here carry no id, so the service has to run each maker while it is constructed and
// read the id from the tool. The lambdas hold copies of the id and of the log pointer. The log may
// be null; otherwise it must outlive the service, because tools write to it when they are deleted.
ToolCreationTable StandInTable(std::vector<std::string>* log)
{
    ToolCreationTable table;
    for (ToolModeID id : kSrvTestIds)
        table.push_back([id, log] { return new StandInTool(id, log); });
    return table;
}

TEST(ToolModeSrv, NothingIsCurrentBeforeTheFirstSwitch)
{
    FakeToolHost host;
    // Declared before the service and so destroyed after it: the tools still append their
    // "deleted" lines while the service goes away.
    std::vector<std::string> log;
    ToolModeSrv srv(StandInTable(&log));
    EXPECT_EQ(srv.GetCurrent(), nullptr);
    EXPECT_EQ(srv.GetCurrent(true), nullptr);
    EXPECT_EQ(srv.GetCurrent(false), nullptr);
    EXPECT_EQ(srv.GetTemporary(), nullptr);
    for (ToolModeID id : kSrvTestIds)
        ASSERT_NE(srv.GetToolMode(id), nullptr) << int(id);
    EXPECT_TRUE(log.empty()) << "building activates nothing";
}

TEST(ToolModeSrv, SwitchWithoutAWindowCallsNeitherDeactivateNorActivate)
{
    FakeToolHost host;
    std::vector<std::string> log;
    ToolModeSrv srv(StandInTable(&log));
    srv.SetCurrent(ToolZoom);
    srv.SetCurrent(ToolLassoSelection);
    ASSERT_NE(srv.GetCurrent(), nullptr);
    EXPECT_EQ(srv.GetCurrent()->GetID(), ToolLassoSelection);
    // The current tool changed twice, but the host has no frame, and the tools are only told of a
    // switch when there is one.
    EXPECT_TRUE(log.empty());
}

TEST(ToolModeSrv, SwitchWithAWindowDeactivatesTheOldToolThenActivatesTheNew)
{
    FakeToolHost host;
    std::vector<std::string> log;
    ToolModeSrv srv(StandInTable(&log));
    srv.SetCurrent(ToolZoom); // no window yet
    FakeToolFrame frame;
    // The host is never passed to the service, yet setting its frame is what makes the next switch
    // notify the tools.
    host.frame = &frame;
    srv.SetCurrent(ToolLassoSelection);
    // Zoom (3) became current without a window and was never activated, yet it is deactivated
    // here. A tool must therefore cope with a deactivate that had no activate before it.
    EXPECT_EQ(log, (std::vector<std::string>{"3 deactivate", "5 activate"}));
    auto* zoom = static_cast<StandInTool*>(srv.GetToolMode(ToolZoom));
    auto* lasso = static_cast<StandInTool*>(srv.GetToolMode(ToolLassoSelection));
    EXPECT_EQ(zoom->lastFrame, &frame);
    EXPECT_EQ(lasso->lastFrame, &frame);
    log.clear();
    // The same tool again runs both on it.
    srv.SetCurrent(ToolLassoSelection);
    EXPECT_EQ(log, (std::vector<std::string>{"5 deactivate", "5 activate"}));
}

TEST(ToolModeSrv, FirstSwitchWithAWindowOnlyActivates)
{
    FakeToolHost host;
    FakeToolFrame frame;
    host.frame = &frame;
    std::vector<std::string> log;
    ToolModeSrv srv(StandInTable(&log));
    srv.SetCurrent(ToolCrop);
    // There is no previous tool to deactivate, so crop (8) logs a single line.
    EXPECT_EQ(log, (std::vector<std::string>{"8 activate"}));
}

TEST(ToolModeSrv, TemporaryHandSurvivesSetCurrentAndActivatesNothing)
{
    FakeToolHost host;
    FakeToolFrame frame;
    host.frame = &frame;
    std::vector<std::string> log;
    ToolModeSrv srv(StandInTable(&log));
    srv.SetCurrent(ToolPaintBrush);
    // Drops the "11 activate" of the first switch, so that what follows shows only the effect of
    // the temporary tool.
    log.clear();
    srv.SetTemporary(ToolHand);
    EXPECT_TRUE(log.empty());
    ASSERT_NE(srv.GetCurrent(true), nullptr);
    // Passing true prefers the temporary tool; passing false looks past it to the chosen one.
    EXPECT_EQ(srv.GetCurrent(true)->GetID(), ToolHand);
    EXPECT_EQ(srv.GetCurrent(false)->GetID(), ToolPaintBrush);
    srv.SetCurrent(ToolText);
    EXPECT_EQ(srv.GetTemporary(), srv.GetToolMode(ToolHand));
    EXPECT_EQ(srv.GetCurrent(false)->GetID(), ToolText);
    // The switch deactivates the paint brush (11), the chosen tool, although GetCurrent(true) was
    // returning the Hand at that moment.
    EXPECT_EQ(log, (std::vector<std::string>{"11 deactivate", "9 activate"})) << "the Hand gets neither";
    srv.ClearTemporary();
    // Clearing falls back to the tool chosen meanwhile, text, not to the paint brush that was
    // current when the Hand was set.
    EXPECT_EQ(srv.GetCurrent(true)->GetID(), ToolText);
}

TEST(ToolModeSrv, IdsWithoutAToolAreRefused)
{
    FakeToolHost host;
    FakeToolFrame frame;
    host.frame = &frame;
    std::vector<std::string> log;
    ToolModeSrv srv(StandInTable(&log));
    srv.SetCurrent(ToolZoom);
    log.clear();
    // These lie just outside the registered ranges: 0 below 1, 15 above 14, 99 and 105 around 100
    // to 104, and 255 above 200.
    for (ToolModeID id : {ToolModeID(0), ToolModeID(15), ToolModeID(99), ToolModeID(105), ToolModeID(255)}) {
        EXPECT_EQ(srv.GetToolMode(id), nullptr) << int(id);
        srv.SetCurrent(id);
        EXPECT_EQ(srv.GetCurrent()->GetID(), ToolZoom) << int(id);
        srv.SetTemporary(id);
        EXPECT_EQ(srv.GetTemporary(), nullptr) << int(id);
        EXPECT_FALSE(srv.IsSelectionTool(id)) << int(id);
    }
    // A refused id must be rejected before the old tool is touched: with a frame present, a late
    // check would have logged "3 deactivate".
    EXPECT_TRUE(log.empty());
    // A service without tools refuses everything too.
    ToolModeSrv empty{ToolCreationTable()};
    empty.SetCurrent(ToolZoom);
    EXPECT_EQ(empty.GetCurrent(), nullptr);
}

TEST(ToolModeSrv, SelectionToolsAreFourToSevenOnly)
{
    FakeToolHost host;
    ToolModeSrv srv(StandInTable(nullptr));
    // The sweep includes the neighbours 3 and 8, so a range that is one too wide at either end
    // fails.
    for (ToolModeID id : kSrvTestIds)
        EXPECT_EQ(srv.IsSelectionTool(id), id >= 4 && id <= 7) << int(id);
}

TEST(ToolModeSrv, DeletesEachToolOnceInAscendingIdOrder)
{
    FakeToolHost host;
    std::vector<std::string> log;
    {
        ToolCreationTable table = StandInTable(&log);
        // A second tool of an id already registered is deleted at once, not kept.
        table.push_back([&log] { return new StandInTool(ToolZoom, &log); });
        // A maker that returns null is skipped and must not disturb the other entries.
        table.push_back([] { return nullptr; });
        ToolModeSrv srv(table);
        // The extra zoom tool dies inside the constructor; the first one stays registered.
        EXPECT_EQ(log, (std::vector<std::string>{"3 deleted"}));
        log.clear();
        // Makes one tool current, so the teardown also shows that being current neither deletes a
        // tool twice nor logs anything more.
        srv.SetCurrent(ToolZoom);
    }
    std::vector<std::string> expected;
    std::vector<ToolModeID> sorted(std::begin(kSrvTestIds), std::end(kSrvTestIds));
    std::sort(sorted.begin(), sorted.end());
    for (ToolModeID id : sorted)
        expected.push_back(std::to_string(id) + " deleted");
    EXPECT_EQ(log, expected);
}

// Tools whose ids the table gives are made when first asked for, once, by any way of asking; the
// others' ids stay unmade, and only the tools made are deleted.
TEST(ToolModeSrv, ToolsOfGivenIdsAreMadeOnFirstUseOnce)
{
    FakeToolHost host;
    std::vector<std::string> log;
    std::map<ToolModeID, int> made;
    {
        ToolCreationTable table;
        for (ToolModeID id : kSrvTestIds)
            table.push_back(ToolCreation(id, [id, &log, &made] {
                ++made[id];
                return new StandInTool(id, &log);
            }));
        ToolModeSrv srv(table);
        // Entries that carry an id are only recorded by the constructor; no maker has run.
        EXPECT_TRUE(made.empty());
        struct Case {
            const char* way;
            ToolModeID id;
            std::function<void(ToolModeSrv&)> ask;
        };
        const Case cases[] = {
            {"look-up", ToolText, [](ToolModeSrv& s) { EXPECT_EQ(s.GetToolMode(ToolText)->GetID(), ToolText); }},
            {"choice", ToolPaintBrush, [](ToolModeSrv& s) { s.SetCurrent(ToolPaintBrush); }},
            {"temporary", ToolHand, [](ToolModeSrv& s) { s.SetTemporary(ToolHand); }},
            {"selection check", ToolLassoSelection,
             [](ToolModeSrv& s) { EXPECT_TRUE(s.IsSelectionTool(ToolLassoSelection)); }},
        };
        std::vector<ToolModeID> asked;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.way);
            EXPECT_FALSE(srv.IsMade(c.id));
            c.ask(srv);
            // The second request must find the tool made by the first, or its count below becomes
            // 2.
            c.ask(srv);
            asked.push_back(c.id);
            EXPECT_TRUE(srv.IsMade(c.id));
            // After the second case asked holds 9 and 11, so those two counts are 1 and the rest
            // 0. The made.count test comes first because made[id] alone would insert a zero entry
            // and spoil the size check of 4 below.
            for (ToolModeID id : kSrvTestIds)
                EXPECT_EQ(made.count(id) ? made[id] : 0, std::count(asked.begin(), asked.end(), id)) << int(id);
        }
        // The Hand is temporary by now, so this also shows that GetCurrent without an argument
        // ignores the temporary tool.
        EXPECT_EQ(srv.GetCurrent()->GetID(), ToolPaintBrush);
        EXPECT_EQ(srv.GetTemporary()->GetID(), ToolHand);
        // An id the table does not give makes nothing.
        EXPECT_EQ(srv.GetToolMode(50), nullptr);
        EXPECT_FALSE(srv.IsSelectionTool(50));
        EXPECT_EQ(made.size(), 4u);
        EXPECT_TRUE(log.empty());
    }
    // They were made in the order 9, 11, 2, 5 but are deleted by ascending id.
    EXPECT_EQ(log, (std::vector<std::string>{"2 deleted", "5 deleted", "9 deleted", "11 deleted"}));
}

// Each id keeps the tool of the first entry that has it; an entry whose tool comes out with
// another id, or none, leaves its id without a tool; a tool that asks for itself while it is
// being made is made once.
TEST(ToolModeSrv, AnIdKeepsItsFirstEntryAndAToolOfAnotherIdIsRefused)
{
    FakeToolHost host;
    std::vector<std::string> log;
    // The crop maker captures this by reference, as the service does not exist when the table is
    // filled. It must be set before crop is first asked for.
    ToolModeSrv* service = nullptr;
    int crops = 0;
    {
        ToolCreationTable table;
        table.push_back(ToolCreation(ToolZoom, [&log] { return new StandInTool(ToolZoom, &log); }));
        // Made at once (no id given) for an id given before: deleted at once.
        table.push_back([&log] { return new StandInTool(ToolZoom, &log); });
        table.push_back(ToolCreation(ToolZoom, [&log] {
            ADD_FAILURE() << "the second entry of an id is never made";
            return new StandInTool(ToolZoom, &log);
        }));
        table.push_back([&log] { return new StandInTool(ToolPen, &log); });
        table.push_back(ToolCreation(ToolPen, [&log] {
            ADD_FAILURE() << "an id made at once keeps its tool";
            return new StandInTool(ToolPen, &log);
        }));
        // The entry promises text (9), but its tool reports pipette (13).
        table.push_back(ToolCreation(ToolText, [&log] { return new StandInTool(ToolPipette, &log); }));
        table.push_back(ToolCreation(ToolHand, [] { return static_cast<ToolMode*>(nullptr); }));
        table.push_back(ToolCreation(ToolCrop, [&log, &service, &crops] {
            ++crops;
            // The nested request gets null instead of running the maker again, which would recurse
            // without end.
            EXPECT_EQ(service->GetToolMode(ToolCrop), nullptr);
            return new StandInTool(ToolCrop, &log);
        }));
        ToolModeSrv srv(table);
        service = &srv;
        // No zoom tool exists yet, but the first entry has already claimed id 3, so the ready-made
        // one is dropped.
        EXPECT_EQ(log, (std::vector<std::string>{"3 deleted"}));
        log.clear();
        EXPECT_TRUE(srv.IsMade(ToolPen));
        EXPECT_EQ(srv.GetToolMode(ToolZoom)->GetID(), ToolZoom);
        EXPECT_EQ(srv.GetToolMode(ToolPen)->GetID(), ToolPen);
        EXPECT_EQ(srv.GetToolMode(ToolText), nullptr);
        EXPECT_EQ(log, (std::vector<std::string>{"13 deleted"}));
        EXPECT_EQ(srv.GetToolMode(ToolText), nullptr);
        // The mismatched tool was not filed under its own id either.
        EXPECT_EQ(srv.GetToolMode(ToolPipette), nullptr);
        EXPECT_EQ(srv.GetToolMode(ToolHand), nullptr);
        EXPECT_EQ(srv.GetToolMode(ToolCrop)->GetID(), ToolCrop);
        EXPECT_EQ(srv.GetToolMode(ToolCrop)->GetID(), ToolCrop);
        EXPECT_EQ(crops, 1);
        log.clear();
    }
    // Only zoom, crop and pen are left to delete; text and Hand never got a tool.
    EXPECT_EQ(log, (std::vector<std::string>{"3 deleted", "8 deleted", "12 deleted"}));
}

} // namespace
