/*
 * Checks the picture itself: its layer list and layer names, registration by id, dirty region,
 * owned attachments, colour queries and change notices. Ownership is followed through one shared
 * log, teardown, to which the logged sidecar, view, tags and layer listener each add a line as
 * they go; comparing the log shows both what was freed and in which order. Tests that use it must
 * clear it first, because it outlives them. The view factory is global too, so ViewFactoryScope
 * installs its own and puts the previous one back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "document/ActnPictureChanged.h"
#include "document/PictureSidecar.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PictureRegistry.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "document/ShellServices.h"
#include "libs/GCL/GFunctor.h"
#include "tests/document/LambdaFunctor.h"

namespace {

using LW::Object;
using LW::Picture;

class PictureTest : public ::testing::Test {
protected:
    ProgramStrings strings;
};

// A picture whose objects above the background carry the given names, in stack order.
std::unique_ptr<Picture> PictureWithNames(const std::vector<std::string>& names)
{
    auto picture = std::make_unique<Picture>(GSize(8, 6));
    for (const std::string& n : names) {
        auto* obj = new Object(GPoint(0, 0), GSize(1, 1), picture.get());
        obj->SetName(n.c_str());
        EXPECT_TRUE(picture->InsertLayer(obj, -1));
    }
    return picture;
}

// A new picture is complete at once: background and selection already exist at full size, while
// GetSelection(true) still has nothing to return.
TEST_F(PictureTest, NewPictureHasOnlyItsNamedBackgroundAndAnEmptySelection)
{
    Picture picture(GSize(640, 480));
    ASSERT_EQ(picture.GetLayerCount(), 1);
    EXPECT_EQ(picture.GetBackground()->GetName(), "Achtergrond");
    EXPECT_EQ(picture.GetBackground()->GetPicture(), &picture);
    EXPECT_EQ(picture.GetBackground()->GetIndex(), 0);
    EXPECT_EQ(picture.GetSize(), GSize(640, 480));
    EXPECT_EQ(picture.GetBounds(), GRect(0, 0, 640, 480));
    EXPECT_FALSE(picture.IsModified());
    EXPECT_FALSE(picture.HasSelection());
    ASSERT_NE(picture.GetSelection(false), nullptr);
    EXPECT_EQ(picture.GetSelection(false)->GetSize(), GSize(640, 480));
    EXPECT_EQ(picture.GetSelection(true), nullptr);
    EXPECT_TRUE(picture.GetDirtyRect().IsEmpty());
}

// The objects are made without a picture, so the owner checked below can only have been set by the
// insertion. From then on the picture owns them, which is why they are not deleted here.
TEST_F(PictureTest, LayerListIndexesAndInsertion)
{
    Picture picture(GSize(10, 10));
    auto* a = new Object(GPoint(0, 0), GSize(2, 2), nullptr);
    auto* b = new Object(GPoint(0, 0), GSize(2, 2), nullptr);
    auto* c = new Object(GPoint(0, 0), GSize(2, 2), nullptr);
    EXPECT_FALSE(picture.InsertLayer(nullptr, 1));
    EXPECT_TRUE(picture.InsertLayer(a, -1));  // appends
    EXPECT_TRUE(picture.InsertLayer(b, 99));  // appends
    // Inserting at 1 pushes a and b up, so the stack becomes background, c, a, b.
    EXPECT_TRUE(picture.InsertLayer(c, 1));   // just above the background
    EXPECT_EQ(picture.IndexOf(c), 1);
    EXPECT_EQ(picture.IndexOf(a), 2);
    EXPECT_EQ(picture.IndexOf(b), 3);
    EXPECT_EQ(a->GetPicture(), &picture);
    EXPECT_EQ(b->GetIndex(), 3);
    // Null gives 0, the index of the background, and not -1. A caller cannot use the index to find
    // out whether a pointer was null.
    EXPECT_EQ(picture.IndexOf(nullptr), 0);
    // Declared on the stack and not inserted, so the picture must report it as absent and must not
    // take it over.
    Object stranger(GPoint(0, 0), GSize(1, 1), nullptr);
    EXPECT_EQ(picture.IndexOf(&stranger), -1);
    EXPECT_EQ(stranger.GetIndex(), -1);
    EXPECT_EQ(picture.GetLayer(-1), nullptr);
    EXPECT_EQ(picture.GetLayer(picture.GetLayerCount()), nullptr);
    EXPECT_EQ(picture.GetLayer(3), b);
}

// The number comes from the topmost layer whose name is the prefix, a space and a plain number; it
// is raised by one, and again for as long as that name is taken. With Object 1, Object 3, Object 2
// the start is 2, 3 is in use and the result is 4. Names that do not fit the pattern are passed
// over, and with none left the numbering starts at 1.
TEST_F(PictureTest, MakeUniqueLayerNameFollowsTheLastNumberedLayerAndNeverRepeats)
{
    struct Case {
        std::vector<std::string> names;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "Object 1"},
        {{"Object 1"}, "Object 2"},
        {{"Object 1", "Object 5", "Object 2"}, "Object 3"},  // the last one in stack order
        {{"Object 1", "Object 3", "Object 2"}, "Object 4"},  // 3 is taken, so 4
        {{"Object 2", "Object 3", "Object 1"}, "Object 4"},  // 2 and 3 taken
        {{"Object 4", "Object x"}, "Object 5"},              // rest not a number: skipped
        {{"Object 4", "Object 2a"}, "Object 5"},
        {{"Object 4", "Object -1"}, "Object 5"},
        {{"Object 4", "Object "}, "Object 5"},
        {{"Object 4", "Object 7 Object 9"}, "Object 5"},     // prefix twice: skipped
        {{"Object 4", "Objects 9"}, "Object 5"},
        {{"Object 4", "My Object 9"}, "Object 5"},
        {{"Object 4", "object 9"}, "Object 5"},              // case matters
        {{"Object 007"}, "Object 8"},
        {{"Object 99999999999999999999"}, "Object 1"},       // not an int: skipped
        {{"Object 2147483646"}, "Object 2147483647"},
    };
    for (const Case& c : cases) {
        auto picture = PictureWithNames(c.names);
        EXPECT_EQ(std::string(picture->MakeUniqueLayerName("Object").c_str()), c.expected)
            << ::testing::PrintToString(c.names);
    }
}

TEST_F(PictureTest, RegistryFindsOnlyLivePictures)
{
    std::uint32_t id = 0;
    {
        // The block ends the life of both pictures, so the lookups after it show that destruction
        // removes the entry.
        Picture picture(GSize(3, 3));
        id = picture.GetId();
        EXPECT_NE(id, 0u);
        EXPECT_EQ(LW::PictureRegistry::Find(id), &picture);
        // Made while the first picture is still alive, so the two ids must differ.
        Picture other(GSize(3, 3));
        EXPECT_NE(other.GetId(), id);
    }
    EXPECT_EQ(LW::PictureRegistry::Find(id), nullptr);
    EXPECT_EQ(LW::PictureRegistry::Find(0), nullptr);
    // A later picture never takes the id of a destroyed one.
    Picture later(GSize(3, 3));
    EXPECT_NE(later.GetId(), id);
}

// The region is a single rectangle around all that was added, not a list: (1, 2)-(3, 4) and (10,
// 10)-(20, 30) give (1, 2)-(20, 30), including the untouched area between them.
TEST_F(PictureTest, DirtyRegionUnitesAndClears)
{
    Picture picture(GSize(50, 50));
    picture.AddDirtyRect(GRect(1, 2, 3, 4));
    picture.AddDirtyRect(GRect(10, 10, 20, 30));
    EXPECT_EQ(GRect(picture.GetDirtyRect()), GRect(1, 2, 20, 30));
    picture.ClearDirtyRect();
    EXPECT_TRUE(picture.GetDirtyRect().IsEmpty());
}

// The order in which the parts of a picture go when it is destroyed.
std::vector<std::string> teardown;

// The tag tells two sidecars apart in the log, so a test sees which one was deleted.
class LoggedJpx : public PictureSidecar {
public:
    explicit LoggedJpx(std::string tag) : tag(std::move(tag)) {}
    ~LoggedJpx() override { teardown.push_back("jpx " + tag); }
    std::string tag;
};

class LoggedView : public LW::PictureViewBase {
public:
    ~LoggedView() override { teardown.push_back("view"); }
};

// EXIF tags are opaque to the document: an int stands in for the load service's record.
ExifTags* MakeTags(int value)
{
    // The pointer really leads to an int, so nothing may look into it as a tag record, and only
    // DeleteTags may free it.
    return reinterpret_cast<ExifTags*>(new int(value));
}

// Has the signature the picture expects of a function that frees tags. The value is logged before
// the int is deleted, and the cast must mirror the one in MakeTags.
void DeleteTags(ExifTags* tags)
{
    int* value = reinterpret_cast<int*>(tags);
    teardown.push_back("exif " + std::to_string(*value));
    delete value;
}

// Logs the owner's size as each layer goes.
struct LayerGone {
    // Runs while the layer is being destroyed and asks its picture for the size, so the picture
    // must still be able to answer at that moment.
    void Hit(LW::Layer* layer)
    {
        const GSize size = layer->GetPicture()->GetSize();
        teardown.push_back("layer " + std::string(layer->GetName().c_str()) + " " +
                           std::to_string(size.cx) + "x" + std::to_string(size.cy));
    }
    // Makes a new functor for each registration. It keeps a pointer to this object, which must
    // therefore outlive the layers it listens to.
    LW::LayerListener* Make() { return new GFunctor1_void<LayerGone, LW::Layer*>(this, &LayerGone::Hit); }
};

// Installs a view factory making logged views while it lives.
class ViewFactoryScope {
public:
    ViewFactoryScope()
    {
        // The lambda holds a pointer to this scope to count the views. That is why the scope
        // cannot be copied and must put the previous factory back before it goes.
        previous = LW::SetPictureViewFactory([this]() -> LW::PictureViewBase* {
            ++made;
            return new LoggedView;
        });
    }
    ~ViewFactoryScope() { LW::SetPictureViewFactory(previous); }
    ViewFactoryScope(const ViewFactoryScope&) = delete;
    ViewFactoryScope& operator=(const ViewFactoryScope&) = delete;
    int made = 0;

private:
    LW::PictureViewFactory previous;
};

TEST_F(PictureTest, SidecarAndExifTagsAreOwnedAndReplacedOnce)
{
    teardown.clear();
    {
        Picture picture(GSize(4, 4));
        EXPECT_EQ(picture.GetJpx(), nullptr);
        EXPECT_EQ(picture.GetExifTags(), nullptr);
        auto* first = new LoggedJpx("first");
        picture.SetJpx(first);
        picture.SetJpx(first);  // setting the same sidecar again must not delete it
        EXPECT_TRUE(teardown.empty());
        EXPECT_EQ(picture.GetJpx(), first);
        picture.SetJpx(new LoggedJpx("second"));
        // Replacing the sidecar deletes the old one at once, not when the picture goes.
        EXPECT_EQ(teardown, std::vector<std::string>{"jpx first"});

        ExifTags* tags = MakeTags(1);
        // A refused call leaves the tags with the caller, which is why the same pointer can be
        // offered again below.
        EXPECT_FALSE(picture.SetExifTags(tags, nullptr));  // could never be freed: not taken
        EXPECT_EQ(picture.GetExifTags(), nullptr);
        EXPECT_TRUE(picture.SetExifTags(tags, &DeleteTags));
        // Setting the same tags again must not free them; the log further down holds their entry
        // only once, from the replacement by the second tags.
        EXPECT_TRUE(picture.SetExifTags(tags, &DeleteTags));
        EXPECT_EQ(picture.GetExifTags(), tags);
        EXPECT_TRUE(picture.SetExifTags(MakeTags(2), &DeleteTags));
        EXPECT_EQ(teardown, (std::vector<std::string>{"jpx first", "exif 1"}));

        // A copy takes neither.
        std::unique_ptr<Picture> copy(picture.Clone());
        EXPECT_EQ(copy->GetJpx(), nullptr);
        EXPECT_EQ(copy->GetExifTags(), nullptr);
        copy.reset();
        // Still the two entries from before: destroying the copy freed nothing that belongs to the
        // original.
        EXPECT_EQ(teardown.size(), 2u);
        teardown.clear();
    }
    // The picture frees what it still holds when it goes, the sidecar before the tags.
    EXPECT_EQ(teardown, (std::vector<std::string>{"jpx second", "exif 2"}));
}

TEST_F(PictureTest, DestructionDropsViewAndSidecarBeforeTheLayersAndTheTagsAfterThem)
{
    ViewFactoryScope views;
    teardown.clear();
    // Declared outside the block, because the listeners call it while the picture inside is being
    // destroyed.
    LayerGone gone;
    {
        Picture picture(GSize(6, 5));
        ASSERT_NE(picture.GetView(), nullptr);
        picture.SetJpx(new LoggedJpx("j"));
        ASSERT_TRUE(picture.SetExifTags(MakeTags(7), &DeleteTags));
        auto* obj = new Object(GPoint(1, 1), GSize(2, 2), nullptr);
        obj->SetName("top");
        ASSERT_TRUE(picture.InsertLayer(obj, -1));
        // One listener on each layer, so the log shows the order in which they go as well as their
        // place between the sidecar and the tags.
        picture.GetBackground()->AddDestructionListener(gone.Make());
        obj->AddDestructionListener(gone.Make());
    }
    // The size queries answer 1 x 1 while the layers go, in index order.
    EXPECT_EQ(teardown, (std::vector<std::string>{"view", "jpx j", "layer Achtergrond 1x1",
                                                  "layer top 1x1", "exif 7"}));
    EXPECT_EQ(views.made, 1);
}

// File name, format and resolution describe the image and go along with the copy. A stroke in
// progress and the shape lists stay behind, and the copy starts without an active object.
TEST_F(PictureTest, CopyTakesFileNameFormatAndAViewOfItsOwnButNoStrokeOrShapes)
{
    ViewFactoryScope views;
    Picture picture(GSize(5, 5));
    picture.SetFileName(GFileName("C:\\pics\\a.jpg"));
    picture.SetFormat(5);
    picture.SetResolution(300.0, 150.0);
    picture.GetBrushStroke().push_back(BrushStrokePoint(GPoint(1, 1), true));
    // A local list that the picture only points to; it is neither copied nor freed by the picture.
    ShapeRectVector boxes;
    picture.GetShapeRectVectors().push_back(&boxes);
    EXPECT_EQ(picture.GetName(), "C:\\pics\\a.jpg");
    EXPECT_EQ(picture.GetKind(), 0);

    std::unique_ptr<Picture> copy(picture.Clone());
    EXPECT_EQ(copy->GetFileName(), "C:\\pics\\a.jpg");
    EXPECT_EQ(copy->GetName(), "C:\\pics\\a.jpg");
    EXPECT_EQ(copy->GetFormat(), 5);
    EXPECT_EQ(copy->GetXResolution(), 300.0);
    EXPECT_EQ(copy->GetYResolution(), 150.0);
    EXPECT_TRUE(copy->GetBrushStroke().empty());
    EXPECT_TRUE(copy->GetShapeRectVectors().empty());
    EXPECT_EQ(copy->GetActiveObject(), nullptr);
    // One view for the original and one for the copy: the factory is called again instead of the
    // view being shared.
    EXPECT_EQ(views.made, 2);
    EXPECT_NE(copy->GetView(), picture.GetView());
    // The picture frees only the vector of shape lists, never the lists.
    picture.GetShapeRectVectors().clear();
}

// Relies on each ViewFactoryScope having restored the earlier state, since no factory is installed
// here.
TEST_F(PictureTest, WithoutAViewFactoryThePictureHasNoView)
{
    Picture picture(GSize(2, 2));
    EXPECT_EQ(picture.GetView(), nullptr);
    EXPECT_EQ(picture.GetFormat(), 0);
    EXPECT_TRUE(picture.GetFileName().IsEmpty());
}

// A 10 x 10 picture: background 0xFF102030; an opaque 4 x 4 object at (4, 4) of 0xFFA0B0C0 whose
// pixel (1, 1) is fully transparent and whose pixel (3, 3) is 0xFF445566.
class PictureColorTest : public PictureTest {
protected:
    void SetUp() override
    {
        picture = std::make_unique<Picture>(GSize(10, 10));
        picture->GetBackground()->GetPixMap()->FillRect(GRect(0, 0, 10, 10), Argb(0xFF102030));
        // Owned by the picture once inserted; the member obj is only a way to reach it.
        obj = new Object(GPoint(4, 4), GSize(4, 4), nullptr);
        PixMapARGB32* map = obj->GetPixMap();
        map->FillRect(GRect(0, 0, 4, 4), Argb(0xFFA0B0C0));
        map->FillRect(GRect(1, 1, 2, 2), Argb(0x00A0B0C0));
        map->FillRect(GRect(3, 3, 4, 4), Argb(0xFF445566));
        ASSERT_TRUE(picture->InsertLayer(obj, -1));
    }
    static GColor Argb(std::uint32_t v)
    {
        GColor c;
        c.SetARGB(v);
        return c;
    }
    std::unique_ptr<Picture> picture;
    Object* obj = nullptr;
};

// An object counts as hit only where its pixel is not fully transparent; elsewhere the background
// answers. Picture point (7, 7) becomes the object's pixel (3, 3) by subtracting its position (4,
// 4).
TEST_F(PictureColorTest, ColourAtComesFromTheObjectHitOrTheBackground)
{
    struct Case {
        GPoint p;
        bool backgroundOnly;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {GPoint(4, 4), false, 0xFFA0B0C0},   // the object's own pixel (0, 0)
        {GPoint(7, 7), false, 0xFF445566},   // its pixel (3, 3): moved by its position
        {GPoint(4, 4), true, 0xFF102030},    // the background under it
        {GPoint(5, 5), false, 0xFF102030},   // transparent pixel of the object: the background
        {GPoint(1, 1), false, 0xFF102030},   // beside the object
        {GPoint(10, 3), false, 0xFF000000},  // outside the picture: opaque black
        {GPoint(-1, 0), true, 0xFF000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture->GetColorAt(c.p, c.backgroundOnly).ToARGB(), c.expected)
            << c.p.x << "," << c.p.y << " " << c.backgroundOnly;
}

// The layer is chosen once, at the rectangle's top left corner, and only its pixels inside the
// rectangle count. For red in the first case this is (3 * 160 + 68) / 4 = 137, or 0x89. Blue is (3
// * 192 + 102) / 4 = 169.5 and comes out as 169, 0xA9, so the fraction is dropped.
TEST_F(PictureColorTest, AverageColourTakesTheLayerAtTheTopLeftCorner)
{
    // (6, 6)-(8, 8) over the object is its pixels (2, 2)-(4, 4): three of 0xA0B0C0, one 0x445566.
    EXPECT_EQ(picture->GetAverageColor(GRect(6, 6, 8, 8), false).ToARGB(), 0xFF8999A9u);
    EXPECT_EQ(picture->GetAverageColor(GRect(6, 6, 8, 8), true).ToARGB(), 0xFF102030u);
    // A corner over the background takes the background even where the rectangle covers the
    // object.
    EXPECT_EQ(picture->GetAverageColor(GRect(0, 0, 10, 10), false).ToARGB(), 0xFF102030u);
    // A corner on the object: the part outside the object is left out.
    EXPECT_EQ(picture->GetAverageColor(GRect(7, 4, 12, 5), false).ToARGB(), 0xFFA0B0C0u);
    // Nothing of the layer inside: opaque black.
    EXPECT_EQ(picture->GetAverageColor(GRect(20, 20, 30, 30), true).ToARGB(), 0xFF000000u);
}

// The notice takes the form of an action so that the change callback can treat it like an ordinary
// one, but it only describes a change that has already happened.
TEST_F(PictureTest, WholeChangeNoticeNamesTheWholePictureAndIsNeverPerformed)
{
    Picture picture(GSize(30, 20));
    std::vector<std::string> seen;
    picture.SetChangeCallback(new LambdaFunctor2<Picture*, LW::PictureAction*>([&](Picture* p, LW::PictureAction* a) {
        EXPECT_EQ(p, &picture);
        // Exactly one target, the picture as a whole, with its full bounds. The layer changes stay
        // empty, so a listener has to refresh everything instead of picking out layers.
        const LW::OperationTargetRects rects = a->GetChangedRects();
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(GRect(rects.at(LW::TargetPicture)), GRect(0, 0, 30, 20));
        EXPECT_TRUE(a->GetLayersChanges().empty());
        EXPECT_FALSE(a->ChangesEffectMask());
        EXPECT_TRUE(a->GetName().IsEmpty());
        // Records the only thing that differs between the two notices: whether the picture's size
        // changed.
        seen.push_back(a->ChangesPictureSize() ? "size" : "same");
    }));
    picture.NotifyWholeChanged(true);
    // Sends the same kind of notice without the size change, so the callback sees full bounds
    // again but logs "same".
    picture.NotifyLayersChanged();
    EXPECT_EQ(seen, (std::vector<std::string>{"size", "same"}));

    // Init, Toggle and Apply all refuse, and the notice does not count as applied afterwards:
    // there is nothing in it to do or undo.
    LW::ActnPictureChanged notice(&picture, false);
    EXPECT_FALSE(notice.Init());
    EXPECT_FALSE(notice.Toggle());
    EXPECT_FALSE(notice.Apply(false));
    EXPECT_FALSE(notice.IsApplied());
}

} // namespace
