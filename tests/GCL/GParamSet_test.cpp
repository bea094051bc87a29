/*
 * Exercises a container of named, typed values and the array-holding value classes behind it:
 * round trips, refused input, replacement, cloning, equality, assignment, merging and nesting. The
 * fixture diverts message boxes into a vector, so a failed typed read can be checked by its text
 * as well as by its false result. ExpectOneBox empties that vector, so it has to follow each
 * reporting call before the next one is made. The closing test drives a value class directly with
 * an element whose copies throw once a budget is spent.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libs/GCL/GParamSet.h"
#include "platform/win32/WinMessageBox.h"

namespace {

// Records every debug message box instead of showing it.
class GParamSetTest : public ::testing::Test {
protected:
    // The hook captures this, so it must not outlive the fixture; the handler it displaces is kept
    // for TearDown.
    void SetUp() override
    {
        m_previous = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& r) {
            m_boxes.push_back(r);
            // Answers as if OK had been pressed, so the code under test goes on without waiting.
            return IDOK;
        });
    }
    // GoogleTest also runs this after a failed ASSERT in the test body, so the handler that points
    // at the fixture never stays installed.
    void TearDown() override { lwplatform::SetMessageBoxHook(m_previous); }

    // The one box shown since the last call, checked for caption, line and message.
    void ExpectOneBox(const std::string& message, int line)
    {
        // A failure here returns from this helper only, not from the calling test; it keeps
        // front() off an empty vector.
        ASSERT_EQ(m_boxes.size(), 1u);
        const auto& box = m_boxes.front();
        EXPECT_EQ(box.caption, "Debug message");
        // The tests expect 350 for a name that is not in the set and 347 for an entry of another
        // kind or count. A change of either number in the set's reports fails them even when the
        // message stays the same.
        EXPECT_NE(box.text.find("GParamSet (" + std::to_string(line) + ")"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(message), std::string::npos) << box.text;
        // Without this the next call would count two boxes, and later checks for no box would
        // fail.
        m_boxes.clear();
    }

    std::vector<lwplatform::MessageBoxRequest> m_boxes;
    lwplatform::MessageBoxHandler m_previous;
};

TEST_F(GParamSetTest, TypedValuesRoundTrip)
{
    GParamSet set;
    const unsigned char uc[3] = {1, 0, 255};
    const std::int32_t ints[4] = {-1, 0, 7, INT32_MAX};
    const std::uint32_t uints[2] = {0xFFFFFFFFu, 3};
    // Both values would change on a detour through float: 0.1 would be rounded further and -1e300
    // is out of its range.
    const double dbl[2] = {0.1, -1e300};
    ASSERT_TRUE(set.SetUCharArray("uc", uc, 3));
    ASSERT_TRUE(set.SetIntArray("ints", ints, 4));
    ASSERT_TRUE(set.SetInt("one", -42));
    ASSERT_TRUE(set.SetUIntArray("uints", uints, 2));
    // 0.25 is a power of two and exact in a float, so the plain equality check below is sound.
    ASSERT_TRUE(set.SetFloat("f", 0.25f));
    ASSERT_TRUE(set.SetDoubleArray("d", dbl, 2));
    ASSERT_TRUE(set.SetBool("b", true));
    ASSERT_TRUE(set.SetString("s", "text"));
    // An array counts as one entry: the eight names hold 15 elements in all, yet the count is 8.
    EXPECT_EQ(set.GetCount(), 8);

    // Each output starts out different from the stored value, so a getter that returned true
    // without writing would be caught.
    unsigned char uc2[3] = {};
    std::int32_t ints2[4] = {};
    std::int32_t one = 0;
    std::uint32_t uints2[2] = {};
    float f = 0;
    double dbl2[2] = {};
    bool b = false;
    GString s;
    EXPECT_TRUE(set.GetUCharArray("uc", uc2, 3));
    EXPECT_TRUE(set.GetIntArray("ints", ints2, 4));
    EXPECT_TRUE(set.GetInt("one", one));
    EXPECT_TRUE(set.GetUIntArray("uints", uints2, 2));
    EXPECT_TRUE(set.GetFloat("f", f));
    EXPECT_TRUE(set.GetDoubleArray("d", dbl2, 2));
    EXPECT_TRUE(set.GetBool("b", b));
    EXPECT_TRUE(set.GetString("s", s));
    // Wrapped in vectors to compare element by element; bare arrays would be compared by address.
    EXPECT_EQ(std::vector<unsigned char>(uc2, uc2 + 3), std::vector<unsigned char>(uc, uc + 3));
    EXPECT_EQ(std::vector<std::int32_t>(ints2, ints2 + 4), std::vector<std::int32_t>(ints, ints + 4));
    EXPECT_EQ(one, -42);
    EXPECT_EQ(uints2[0], 0xFFFFFFFFu);
    EXPECT_EQ(uints2[1], 3u);
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(dbl2[0], 0.1);
    EXPECT_EQ(dbl2[1], -1e300);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "text");
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(GParamSetTest, MissingParameterReportsNotFound)
{
    GParamSet set;
    // Starts as true so that a getter which cleared its output on failure would be noticed; the 9
    // and "keep" below serve the same end.
    bool encodeAlpha = true;
    EXPECT_FALSE(set.GetBool("EncodeAlpha", encodeAlpha));
    EXPECT_TRUE(encodeAlpha);
    ExpectOneBox("GParamSet: Parameter 'EncodeAlpha' (Bool) not found!", 350);

    std::int32_t v = 9;
    EXPECT_FALSE(set.GetInt("Radius", v));
    EXPECT_EQ(v, 9);
    ExpectOneBox("GParamSet: Parameter 'Radius' (Int) not found!", 350);

    GString s("keep");
    EXPECT_FALSE(set.GetString("Name", s));
    EXPECT_EQ(s, "keep");
    ExpectOneBox("GParamSet: Parameter 'Name' (String) not found!", 350);

    // HasBool only asks: no box.
    EXPECT_FALSE(set.HasBool("EncodeAlpha"));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(GParamSetTest, WritingAnotherKindReplacesSilently)
{
    GParamSet set;
    ASSERT_TRUE(set.SetInt("Radius", 5));
    ASSERT_TRUE(set.SetFloat("Radius", 2.5f));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(set.GetCount(), 1);
    // Stops the test before the next line would dereference a null pointer.
    ASSERT_NE(set.Find("Radius"), nullptr);
    EXPECT_EQ(set.Find("Radius")->GetType(), GParamFloat::kType);

    std::int32_t v = 77;
    EXPECT_FALSE(set.GetInt("Radius", v));
    EXPECT_EQ(v, 77);
    // The text gives the stored kind with its count, even for a single value, then the kind that
    // was asked for.
    ExpectOneBox("GParamSet: Parameter 'Radius' - type mismatch: Float[1] -> Int", 347);
}

TEST_F(GParamSetTest, CountMismatchReportsDescription)
{
    GParamSet set;
    const std::int32_t three[3] = {1, 2, 3};
    ASSERT_TRUE(set.SetIntArray("Levels", three, 3));
    std::int32_t four[4] = {9, 9, 9, 9};
    // Three values are stored and four are asked for: the read is refused as a whole, so not even
    // the first three elements are filled in.
    EXPECT_FALSE(set.GetIntArray("Levels", four, 4));
    for (std::int32_t v : four)
        EXPECT_EQ(v, 9);
    // Only the stored side carries a count, so a pure count mismatch reads "Int[3] -> Int".
    ExpectOneBox("GParamSet: Parameter 'Levels' - type mismatch: Int[3] -> Int", 347);

    ASSERT_TRUE(set.SetString("Name", "x"));
    bool b = false;
    EXPECT_FALSE(set.GetBool("Name", b));
    ExpectOneBox("GParamSet: Parameter 'Name' - type mismatch: String[1] -> Bool", 347);

    GParamSet inner;
    ASSERT_TRUE(set.SetParamSet("Inner", inner));
    std::int32_t v = 0;
    EXPECT_FALSE(set.GetInt("Inner", v));
    // A nested set describes itself without a count, unlike the "String[1]" above.
    ExpectOneBox("GParamSet: Parameter 'Inner' - type mismatch: ParamSet -> Int", 347);
}

TEST_F(GParamSetTest, HasBoolOnlyForBoolEntries)
{
    GParamSet set;
    // Stored as false on purpose: HasBool reports that the entry exists, not the value it holds.
    set.SetBool("flag", false);
    set.SetInt("number", 1);
    EXPECT_TRUE(set.HasBool("flag"));
    EXPECT_FALSE(set.HasBool("number"));
    EXPECT_FALSE(set.HasBool("FLAG"));  // names are case-sensitive
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(GParamSetTest, SameLengthReusesArrayOtherLengthReplacesIt)
{
    GParamSet set;
    const double a[3] = {1, 2, 3};
    const double b[3] = {4, 5, 6};
    const double c[2] = {7, 8};
    ASSERT_TRUE(set.SetDoubleArray("v", a, 3));
    // Find gives a pointer to the set's own entry, not a copy. The cast is valid only because "v"
    // was just stored as doubles.
    const auto* value = static_cast<const GParamDouble*>(set.Find("v"));
    const double* array = value->GetValues();

    ASSERT_TRUE(set.SetDoubleArray("v", b, 3));
    EXPECT_EQ(set.Find("v"), value);
    // With an equal length the numbers are overwritten in place, so a pointer taken earlier from
    // GetValues shows the new ones.
    EXPECT_EQ(value->GetValues(), array);
    EXPECT_EQ(value->GetValues()[2], 6.0);

    ASSERT_TRUE(set.SetDoubleArray("v", c, 2));
    // The entry object survives a change of length, but the old array pointer is not used again,
    // because the store may put another array in its place.
    EXPECT_EQ(set.Find("v"), value);
    EXPECT_EQ(value->GetCount(), 2);
    EXPECT_EQ(value->GetValues()[0], 7.0);
    EXPECT_EQ(value->GetValues()[1], 8.0);
    EXPECT_EQ(value->GetDescription(), "Double[2]");
}

TEST_F(GParamSetTest, InvalidArraysAreRefusedAndChangeNothing)
{
    GParamSet set;
    ASSERT_TRUE(set.SetInt("n", 5));
    EXPECT_FALSE(set.SetIntArray("n", nullptr, 2));
    const std::int32_t one = 1;
    // The pointer is valid here, so the negative count alone must cause the refusal.
    EXPECT_FALSE(set.SetIntArray("n", &one, -1));
    // Storing another kind normally replaces the entry, so the input has to be checked before the
    // Int entry is given up.
    EXPECT_FALSE(set.SetDoubleArray("n", nullptr, 1));
    std::int32_t v = 0;
    EXPECT_TRUE(set.GetInt("n", v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(set.SetIntArray("fresh", nullptr, 3));
    // A refused store under an unused name must not leave an empty entry behind.
    EXPECT_EQ(set.Find("fresh"), nullptr);
}

TEST_F(GParamSetTest, CloneIsUnnamedAndEqual)
{
    GParamSet set;
    set.SetName("Emboss");
    set.SetInt("Depth", 3);
    set.SetString("Mode", "soft");
    const std::uint32_t u[2] = {1, 2};
    set.SetUIntArray("Pair", u, 2);

    // The caller owns the clone and has to delete it.
    GParamSet* clone = set.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->GetName().IsEmpty());
    // The clone has no name while the original is called "Emboss", so equality cannot depend on
    // the set's own name. Both directions are asked, as a one-sided walk over the entries could
    // miss a difference.
    EXPECT_TRUE(clone->IsEqual(set));
    EXPECT_TRUE(set.IsEqual(*clone));
    // Deep copy: changing the clone leaves the original alone.
    clone->SetString("Mode", "hard");
    EXPECT_FALSE(clone->IsEqual(set));
    GString mode;
    EXPECT_TRUE(set.GetString("Mode", mode));
    EXPECT_EQ(mode, "soft");
    delete clone;
}

TEST_F(GParamSetTest, EqualityIgnoresOrderButNotContents)
{
    GParamSet a, b;
    a.SetInt("x", 1);
    a.SetBool("y", true);
    b.SetBool("y", true);
    b.SetInt("x", 1);
    a.SetName("A");
    EXPECT_TRUE(a.IsEqual(b));

    GParamSet superset;
    superset = a;
    superset.SetFloat("z", 1.0f);
    // Both entries of a have a match in the superset, so looking up a's entries alone would
    // wrongly call the sets equal.
    EXPECT_FALSE(a.IsEqual(superset));
    EXPECT_FALSE(superset.IsEqual(a));

    // Same name and value, another kind.
    GParamSet c;
    c.SetInt("x", 1);
    c.SetInt("y", 1);
    EXPECT_FALSE(a.IsEqual(c));
    // Same kind, another count.
    GParamSet d;
    // Both elements are 1, like the single x in a, so comparing only the first element would miss
    // the difference.
    const std::int32_t two[2] = {1, 1};
    d.SetIntArray("x", two, 2);
    d.SetBool("y", true);
    EXPECT_FALSE(a.IsEqual(d));
    // A set is never equal to a plain value.
    GParamInt plain;
    EXPECT_FALSE(a.IsEqual(plain));
}

TEST_F(GParamSetTest, AssignmentReplacesEntriesAndKeepsName)
{
    GParamSet target;
    target.SetName("Target");
    target.SetInt("old", 1);
    GParamSet source;
    source.SetName("Source");
    source.SetBool("new", true);

    target = source;
    EXPECT_EQ(target.GetName(), "Target");
    EXPECT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.Find("old"), nullptr);
    EXPECT_TRUE(target.HasBool("new"));
    // The pointers differ because the entries are copied; each set keeps its own.
    EXPECT_NE(target.Find("new"), source.Find("new"));

    // Clearing the target before copying would empty the source too in this case, so the entry
    // must still be there afterwards.
    const GParamSet& itself = target; // assignment to itself, through a second name
    target = itself;
    EXPECT_EQ(target.GetCount(), 1);
    EXPECT_TRUE(target.HasBool("new"));
}

TEST_F(GParamSetTest, MergeReplacesSameNamesAndKeepsOthers)
{
    GParamSet base;
    base.SetInt("keep", 1);
    base.SetInt("replace", 2);
    base.SetInt("kind", 3);
    GParamSet other;
    other.SetInt("replace", 20);
    other.SetString("kind", "now a string");
    other.SetBool("added", true);

    base.Merge(&other);
    // Three names were there and only "added" is new; "replace" and "kind" are overwritten, the
    // latter with another kind.
    EXPECT_EQ(base.GetCount(), 4);
    std::int32_t v = 0;
    EXPECT_TRUE(base.GetInt("keep", v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(base.GetInt("replace", v));
    EXPECT_EQ(v, 20);
    GString s;
    EXPECT_TRUE(base.GetString("kind", s));
    EXPECT_EQ(s, "now a string");
    EXPECT_TRUE(base.HasBool("added"));
    EXPECT_NE(base.Find("added"), other.Find("added"));

    // Merging a null pointer changes nothing and shows no box.
    base.Merge(nullptr);
    EXPECT_EQ(base.GetCount(), 4);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(GParamSetTest, NestedSetsAreDeepCopies)
{
    GParamSet inner;
    inner.SetName("Inner");
    inner.SetInt("a", 1);
    GParamSet outer;
    ASSERT_TRUE(outer.SetParamSet("child", inner));
    inner.SetInt("a", 2);  // does not reach the stored copy

    GParamSet read;
    ASSERT_TRUE(outer.GetParamSet("child", read));
    std::int32_t v = 0;
    EXPECT_TRUE(read.GetInt("a", v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(outer.Find("child")->GetDescription(), "ParamSet");

    GParamSet* copy = outer.Clone();
    EXPECT_TRUE(copy->IsEqual(outer));
    // Holds 3 where the stored child holds 1, so the comparison has to go down into the nested set
    // to see it.
    GParamSet changed;
    changed.SetInt("a", 3);
    copy->SetParamSet("child", changed);
    EXPECT_FALSE(copy->IsEqual(outer));
    delete copy;

    GParamSet none;
    EXPECT_FALSE(outer.GetParamSet("missing", none));
    ExpectOneBox("GParamSet: Parameter 'missing' (ParamSet) not found!", 350);
}

TEST_F(GParamSetTest, ValueDescriptionsAndEquality)
{
    // The table owns these objects; the loop deletes each one, and uses EXPECT rather than ASSERT
    // so that a failure does not skip the deletes.
    struct Case { GParam* value; const char* description; std::uint8_t type; } cases[] = {
        {new GParamUChar, "UChar", 2}, {new GParamInt, "Int", 3},       {new GParamUInt, "UInt", 4},
        {new GParamFloat, "Float", 5}, {new GParamDouble, "Double", 6}, {new GParamBool, "Bool", 7},
        {new GParamString, "String", 8}, {new GParamSet, "ParamSet", 9},
    };
    for (const Case& c : cases) {
        // An empty value describes itself without a count.
        EXPECT_EQ(c.value->GetDescription(), c.description);
        EXPECT_EQ(c.value->GetType(), c.type);
        EXPECT_TRUE(c.value->GetValueText().IsEmpty());
        GParam* clone = c.value->Clone();
        EXPECT_TRUE(clone->IsEqual(*c.value));
        delete clone;
        delete c.value;
    }

    GParamString a, b;
    // The first elements agree, so the difference has to be found in the second.
    const GString x[2] = {"p", "q"};
    const GString y[2] = {"p", "r"};
    a.Store(x, 2);
    b.Store(y, 2);
    EXPECT_FALSE(a.IsEqual(b));
    b.Store(x, 2);
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_EQ(a.GetDescription(), "String[2]");
    // Different kinds with the same bits are not equal.
    GParamInt i;
    GParamUInt u;
    const std::int32_t iv = 1;
    const std::uint32_t uv = 1;
    i.Store(&iv, 1);
    u.Store(&uv, 1);
    EXPECT_FALSE(i.IsEqual(u));
}

// An element whose copies start failing after a set number, as a string copy
// does when memory runs out.
struct Fragile {
    // One budget for all elements, since it is static; a test sets it just before the store it
    // wants to fail.
    static inline int copiesLeft = 1000;
    int v = 0;
    Fragile() = default;
    explicit Fragile(int value) : v(value) {}
    Fragile(const Fragile& o) : v(o.v) { Spend(); }
    Fragile& operator=(const Fragile& o)
    {
        // Spends before changing v, so a failed assignment leaves this element as it was; any
        // damage can only be in elements assigned earlier.
        Spend();
        v = o.v;
        return *this;
    }
    bool operator==(const Fragile& o) const { return v == o.v; }
    static void Spend()
    {
        // A budget of 2 lets two copies through and throws on the third. The counter goes on below
        // zero, so copies keep failing until it is set again.
        if (copiesLeft-- <= 0)
            throw GExNoMemory();
    }
};

class GParamFragile : public GParamValue<Fragile> {
public:
    // Outside the 2 to 9 that the kinds in the table above report.
    std::uint8_t GetType() const override { return 100; }
    GString GetTypeName() const override { return GString("Fragile"); }
    GParamValue<Fragile>* NewEmpty() const override { return new GParamFragile(); }
};

// Copies the plain ints and not the elements, so looking at the contents spends no budget.
std::vector<int> Contents(const GParamFragile& p)
{
    std::vector<int> out;
    for (int i = 0; i < p.GetCount(); ++i)
        out.push_back(p.GetValues()[i].v);
    return out;
}

// A store that runs out of memory part-way leaves the old values whole, both
// when the array is reused and when a new one is needed.
TEST(GParamValueTest, FailedStoreKeepsOldValues)
{
    GParamFragile p;
    // The elements are built in place from temporaries, which costs no copies.
    const Fragile old[3] = {Fragile(1), Fragile(2), Fragile(3)};
    Fragile::copiesLeft = 1000;
    ASSERT_TRUE(p.Store(old, 3));

    const Fragile same[3] = {Fragile(7), Fragile(8), Fragile(9)};
    const Fragile other[5] = {Fragile(4), Fragile(5), Fragile(6), Fragile(7), Fragile(8)};
    // Every budget short of the copies a store needs (at most one per element
    // when nothing is staged) must fail cleanly.
    for (int budget = 0; budget < 5; ++budget) {
        // Three elements need at least three copies, so only budgets 0 to 2 are sure to fail; the
        // store of five fails for 0 to 4.
        if (budget < 3) {
            Fragile::copiesLeft = budget;
            EXPECT_THROW(p.Store(same, 3), GExNoMemory) << budget;
            // The extra parentheses keep the commas of the list from splitting the macro's
            // arguments.
            EXPECT_EQ(Contents(p), (std::vector<int>{1, 2, 3})) << budget;
        }
        // Set again because the failed store above has used up the budget.
        Fragile::copiesLeft = budget;
        EXPECT_THROW(p.Store(other, 5), GExNoMemory) << budget;
        EXPECT_EQ(Contents(p), (std::vector<int>{1, 2, 3})) << budget;
    }

    Fragile::copiesLeft = 1000;
    EXPECT_TRUE(p.Store(other, 5));
    EXPECT_EQ(Contents(p), (std::vector<int>{4, 5, 6, 7, 8}));
    Fragile::copiesLeft = 0;
    // The delete is reached only if Clone returns, which fails the test but then leaks nothing.
    EXPECT_THROW(delete p.Clone(), GExNoMemory);
    // The counter outlives this test, so it is left at a generous value.
    Fragile::copiesLeft = 1000;
}

} // namespace
