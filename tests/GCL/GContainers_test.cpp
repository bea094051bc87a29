/*
 * Checks the container and pointer templates: ordering and uniqueness in the map and set, deletion
 * through a base, and who deletes stored pointers. Ownership is measured by counting: a tracked
 * object raises a counter in the test when it dies, and inner blocks end the containers' lives
 * before the counter is read. The expected counts therefore show both leaks and double deletes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/GCL/GMap.h"
#include "libs/GCL/GPtrOwnerMap.h"
#include "libs/GCL/GPtrOwnerSet.h"
#include "libs/GCL/GPtrOwnerVector.h"
#include "libs/GCL/GSet.h"
#include "libs/GCL/GSmartPtr.h"
#include "libs/GCL/GString.h"
#include "libs/GCL/GVector.h"

namespace {

// Counts its own destructions; deleted through the base's virtual destructor.
struct Base {
    // Owners here hold Base pointers, so a Tracked object's own destructor runs on delete only
    // because this one is virtual.
    virtual ~Base() = default;
};
// Keeps a reference to the test's counter, so the counter must be declared before, and outlive,
// whatever deletes the object.
struct Tracked : Base {
    explicit Tracked(int& deaths) : m_deaths(deaths) {}
    ~Tracked() override { ++m_deaths; }
    int& m_deaths;
};

}  // namespace

TEST(GContainers, StringMapIteratesInByteOrderShorterFirst)
{
    GMap<GString, int> map;
    // The last key starts with byte 0xC3. It must sort after "b", which holds only if bytes
    // compare as unsigned; as a signed char it would be negative and come before "B".
    for (const char* key : {"b", "abc", "ab", "B", "a", "", "\xc3\xa4"})
        map[key] = 1;
    std::vector<std::string> order;
    for (const auto& entry : map)
        order.emplace_back(entry.first.c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"", "B", "a", "ab", "abc", "b", "\xc3\xa4"}));
    EXPECT_EQ(map.count("ab"), 1u);
    EXPECT_EQ(map.count("AB"), 0u);
}

TEST(GContainers, SetIsOrderedAndUnique)
{
    GSet<int> set{5, 1, 3, 1};
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{1, 3, 5}));
}

TEST(GContainers, DeletingThroughTheBaseDestroysTheDerivedParts)
{
    // The virtual destructors let named container types be deleted through the template.
    struct Named : GVector<GString> {
        explicit Named(int& deaths) : m_deaths(deaths) {}
        ~Named() override { ++m_deaths; }
        int& m_deaths;
    };
    int deaths = 0;
    GVector<GString>* v = new Named(deaths);
    v->push_back("x");
    delete v;
    EXPECT_EQ(deaths, 1);
}

TEST(GPtrOwner, VectorDeletesOnlyWhenOwner)
{
    int deaths = 0;
    // Stays a raw pointer so that it can outlive the non-owning vector and then be handed to the
    // owning one.
    Tracked* kept = new Tracked(deaths);
    {
        GPtrOwnerVector<Base*> notOwner(false);
        notOwner.push_back(kept);
        EXPECT_FALSE(notOwner.IsOwner());
    }
    EXPECT_EQ(deaths, 0);
    {
        GPtrOwnerVector<Base*> owner(true);
        owner.push_back(kept);
        owner.push_back(nullptr);
        owner.push_back(new Tracked(deaths));
        owner.push_back(kept);  // the same object twice is deleted once
    }
    // Four entries but two deaths: the null adds none and the repeated pointer counts once.
    EXPECT_EQ(deaths, 2);
}

TEST(GPtrOwner, MovingTransfersOwnership)
{
    int deaths = 0;
    {
        GPtrOwnerVector<Base*> first(true);
        first.push_back(new Tracked(deaths));
        // If the source kept its pointer as well, both vectors would delete it when the block
        // ends.
        GPtrOwnerVector<Base*> second(std::move(first));
        EXPECT_TRUE(first.empty());  // NOLINT: the moved-from vector holds nothing
        EXPECT_EQ(second.size(), 1u);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(GPtrOwner, SetAndMapDeleteTheirElements)
{
    int deaths = 0;
    Tracked* shared = new Tracked(deaths);
    {
        GPtrOwnerSet<Base*> set(true);
        set.insert(new Tracked(deaths));
        set.insert(nullptr);
        GPtrOwnerMap<GString, Base*> map(true);
        map["a"] = shared;
        map["b"] = shared;  // one value under two keys
        map["c"] = nullptr;
        // The non-owning containers are declared last and so destroyed first, while the shared
        // object is still alive.
        GPtrOwnerSet<Base*> notOwner(false);
        notOwner.insert(shared);
        GPtrOwnerMap<int, Base*> notOwnerMap(false);
        notOwnerMap[1] = shared;
    }
    EXPECT_EQ(deaths, 2);
}

TEST(GSmartPtr, OwnsOneObject)
{
    int deaths = 0;
    {
        GSmartPtr<Base> p(new Tracked(deaths));
        EXPECT_TRUE(p);
        p.Reset(p.Get());  // the same object again is not deleted
        EXPECT_EQ(deaths, 0);
        // Assigning a raw pointer deletes the object held before and takes over the new one.
        p = new Tracked(deaths);
        EXPECT_EQ(deaths, 1);
        GSmartPtr<Base> q(std::move(p));
        EXPECT_FALSE(p);  // NOLINT: moved-from is null
        // Release gives up ownership without deleting, so the test has to delete the object
        // itself.
        Base* released = q.Release();
        EXPECT_FALSE(q);
        delete released;
        EXPECT_EQ(deaths, 2);
        GSmartPtr<Base> empty;
        EXPECT_EQ(empty.Get(), nullptr);
        // The third object is left to the destructor at the end of the block.
        q.Reset(new Tracked(deaths));
    }
    EXPECT_EQ(deaths, 3);
}
