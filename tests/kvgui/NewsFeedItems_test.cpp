/*
 * Checks news items and their collection purely in memory: state bits, 64-bit times, walking,
 * searching and sorting. Items come from MakeNewsItem and are handed to a collection, after which
 * the tests never delete them. Copies of a collection are handles to the same items and share one
 * cursor, which GetFirst sets and GetNext moves. The sort test runs a table of cases and compares
 * the order of the titles.
 */
#include "kvgui/News/KVNewsFeedItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ItemSpec {
    std::string title;
    KVNewsTime start;
    int category;
};

// Allocates the item with new, and the caller has to pass it on to a collection. The times are
// copied from the temporary specification through a pointer.
CKV_NewsFeedItem* MakeNewsItem(const ItemSpec& spec, int id = 0)
{
    auto* item = new CKV_NewsFeedItem;
    item->SetTitle(spec.title);
    item->SetStartTime(&spec.start);
    item->SetCategory(spec.category);
    item->SetId(id);
    return item;
}

std::vector<std::string> TitlesOf(CKV_NewsFeedItemsCollection& c)
{
    std::vector<std::string> out;
    for (int i = 0; i < c.GetCount(); ++i)
        out.push_back(c.GetAt(static_cast<unsigned>(i))->GetTitle());
    return out;
}

TEST(NewsFeedItem, StateBitsAndDefaults)
{
    CKV_NewsFeedItem item;
    EXPECT_EQ(item.GetState(), 0u);
    EXPECT_EQ(item.GetCategory(), 0);
    // Starts at 99 so that the 0 read below is known to have been written by the call.
    KVNewsTime t = 99;
    EXPECT_EQ(item.GetStartTime(&t), &t);
    EXPECT_EQ(t, 0);

    // 0x5 is the read bit 0x1 plus 0x4, which has no accessor here. Setting deleted gives 0x7,
    // clearing read then gives 0x6, so unknown bits must survive both setters.
    const uint32_t state = 0x5;
    item.SetState(&state);
    EXPECT_TRUE(item.IsRead());
    EXPECT_FALSE(item.IsDeleted());
    EXPECT_EQ(item.GetState(), 0x5u);

    item.SetDeleted(true);
    item.SetRead(false);
    EXPECT_EQ(item.GetState(), 0x6u) << "bit 0x4 is kept, 0x1 cleared, 0x2 set";
}

TEST(NewsFeedItem, TimesBeyond2038KeepTheirValue)
{
    CKV_NewsFeedItem item;
    // Larger than 2147483647, the highest signed 32-bit value, so a narrower field anywhere on the
    // way would change it.
    const KVNewsTime year2100 = 4102444800; // 2100-01-01 UTC
    item.SetEndTime(&year2100);
    KVNewsTime out = 0;
    item.GetEndTime(&out);
    EXPECT_EQ(out, year2100);
}

TEST(NewsFeedItemsCollection, AddGetAndIterate)
{
    CKV_NewsFeedItemsCollection c;
    EXPECT_FALSE(c.Add(nullptr));
    INewsFeedItem* out = nullptr;
    // On an empty collection both calls fail instead of handing out an item.
    EXPECT_FALSE(c.GetFirst(&out));
    EXPECT_FALSE(c.GetNext(&out));

    ASSERT_TRUE(c.Add(MakeNewsItem({"one", 0, 0})));
    ASSERT_TRUE(c.GetFirst(&out));
    EXPECT_EQ(out->GetTitle(), "one");
    EXPECT_FALSE(c.GetNext(&out)) << "one item: nothing after the first";
    EXPECT_EQ(c.GetAt(1), nullptr);

    c.Add(MakeNewsItem({"two", 0, 0}));
    c.Add(MakeNewsItem({"three", 0, 0}));
    std::vector<std::string> walked;
    for (bool ok = c.GetFirst(&out); ok; ok = c.GetNext(&out))
        walked.push_back(out->GetTitle());
    EXPECT_EQ(walked, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(NewsFeedItemsCollection, HandlesShareItemsAndCursor)
{
    CKV_NewsFeedItemsCollection a;
    a.Add(MakeNewsItem({"one", 0, 0}));
    a.Add(MakeNewsItem({"two", 0, 0}));
    a.Add(MakeNewsItem({"three", 0, 0}));
    {
        CKV_NewsFeedItemsCollection b(a);
        INewsFeedItem* out = nullptr;
        ASSERT_TRUE(a.GetFirst(&out));
        // The handle b has never called GetFirst; it goes on from where a stands, and a then
        // continues after b.
        ASSERT_TRUE(b.GetNext(&out));
        EXPECT_EQ(out->GetTitle(), "two");
        ASSERT_TRUE(a.GetNext(&out));
        EXPECT_EQ(out->GetTitle(), "three");
    }
    EXPECT_EQ(a.GetCount(), 3) << "the items live while one handle does";
    a.RemoveAll();
    EXPECT_EQ(a.GetCount(), 0);
}

TEST(NewsFeedItemsCollection, FindByIdAndUnread)
{
    CKV_NewsFeedItemsCollection c;
    // Two items share id 7, and the search returns the one added first.
    c.Add(MakeNewsItem({"first", 0, 1}, 7));
    c.Add(MakeNewsItem({"second", 0, 2}, 7));
    c.Add(MakeNewsItem({"third", 0, 2}, 8));
    EXPECT_EQ(c.FindById(7)->GetTitle(), "first");
    EXPECT_EQ(c.FindById(9), nullptr);

    const int support = 2;
    // "first" is unread too but has category 1, so it is passed over. Each marking moves the
    // search on to the next match, until none is left and the call returns false.
    EXPECT_EQ(c.FindFirstUnread(&support)->GetTitle(), "second");
    EXPECT_TRUE(c.MarkFirstUnreadRead(nullptr, &support));
    EXPECT_TRUE(c.GetAt(1)->IsRead());
    EXPECT_EQ(c.FindFirstUnread(&support)->GetTitle(), "third");
    EXPECT_TRUE(c.MarkFirstUnreadRead(nullptr, &support));
    EXPECT_FALSE(c.MarkFirstUnreadRead(nullptr, &support));
    const int offers = 3;
    EXPECT_EQ(c.FindFirstUnread(&offers), nullptr);
}

struct SortCase {
    const char* name;
    int mode;
    std::vector<ItemSpec> items;
    std::vector<std::string> expected;
};

TEST(NewsFeedItemsCollection, SortModes)
{
    // Byte 0xC3 is 195 and sorts after 'z' (122); read as a signed char it would be -61 and come
    // first. In mode 3 the later start wins and the category decides only between equal starts.
    // Cut to 32 bits, 4102444800 would turn negative and "new" would land behind "old".
    const std::vector<SortCase> cases = {
        {"title: prefix first, then byte order", 2, {{"abd", 0, 0}, {"abc", 0, 0}, {"ab", 0, 0}}, {"ab", "abc", "abd"}},
        {"title: bytes compare unsigned", 2, {{"\xC3\xA9", 0, 0}, {"z", 0, 0}}, {"z", "\xC3\xA9"}},
        {"date and category: same start, higher category first", 3, {{"tip", 100, 1}, {"offer", 100, 3}, {"support", 100, 2}},
         {"offer", "support", "tip"}},
        {"date and category: later start wins over category", 3, {{"offer", 100, 3}, {"tip", 200, 1}}, {"tip", "offer"}},
        {"date and category: after 2038", 3, {{"old", 100, 0}, {"new", 4102444800, 0}}, {"new", "old"}},
        {"other mode: by start, latest first", 0, {{"a", 1, 0}, {"c", 3, 0}, {"b", 2, 0}}, {"c", "b", "a"}},
        {"other mode: title is no key", 7, {{"a", 1, 0}, {"b", 5, 0}}, {"b", "a"}},
    };
    for (const SortCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        CKV_NewsFeedItemsCollection c;
        for (const ItemSpec& s : sc.items)
            c.Add(MakeNewsItem(s));
        c.Sort(&sc.mode);
        EXPECT_EQ(TitlesOf(c), sc.expected);
    }
}

} // namespace
