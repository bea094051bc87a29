// Unsaved pictures kept over a forced end: a kept picture comes back whole (layers, selection,
// name, format, resolution) and unsaved; a file cut short or of another kind gives nothing.
#include "app/Recovery.h"

#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GMemStream.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint32_t> PixelsOfRecoveryTest(const LW::Layer& layer)
{
    const PixMapARGB32* map = layer.GetPixMap();
    const auto* p = reinterpret_cast<const std::uint32_t*>(map->GetBytes());
    return std::vector<std::uint32_t>(p, p + map->GetByteSize() / 4);
}

TEST(Recovery, AKeptPictureComesBackWholeAndUnsaved)
{
    for (const GFileName& file : Recovery::Waiting())
        ::DeleteFileA(file.c_str());
    LW::Picture picture(GSize(7, 5));
    auto* bytes = reinterpret_cast<std::uint32_t*>(picture.GetBackground()->GetPixMap()->GetBytes());
    for (int i = 0; i < 35; ++i)
        bytes[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 7919);
    auto* object = new LW::Object(GPoint(2, 1), GSize(3, 2), &picture);
    object->SetName("Sticker");
    ASSERT_TRUE(picture.InsertLayer(object, 1));
    picture.SetFileName(GFileName("Z:\\pictures\\holiday.png"));
    picture.SetFormat(10);
    picture.SetResolution(300, 150);
    picture.SetModified(true);

    ASSERT_TRUE(Recovery::Keep(picture, 1));
    const std::vector<GFileName> waiting = Recovery::Waiting();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(std::string(Recovery::StoredName(waiting[0]).c_str()), "Z:\\pictures\\holiday.png");
    const std::unique_ptr<LW::Picture> back = Recovery::Restore(waiting[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->GetFileName().c_str()), "Z:\\pictures\\holiday.png");
    EXPECT_EQ(back->GetFormat(), 10);
    EXPECT_DOUBLE_EQ(back->GetXResolution(), 300);
    EXPECT_DOUBLE_EQ(back->GetYResolution(), 150);
    EXPECT_TRUE(back->IsModified());
    ASSERT_EQ(back->GetLayerCount(), 2);
    EXPECT_EQ(back->GetSize(), GSize(7, 5));
    EXPECT_EQ(PixelsOfRecoveryTest(*back->GetBackground()), PixelsOfRecoveryTest(*picture.GetBackground()));
    EXPECT_EQ(std::string(back->GetLayer(1)->GetName().c_str()), "Sticker");
    EXPECT_EQ(back->GetLayer(1)->GetPosition(), GPoint(2, 1));

    // Cut short anywhere, or not a recovery file: nothing.
    const std::string host = lwplatform::ToHostPath(waiting[0].c_str());
    std::ifstream in(host, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::size_t cut : {std::size_t(0), std::size_t(7), std::size_t(20), whole.size() / 2, whole.size() - 1}) {
        std::string part = whole.substr(0, cut);
        GMemStream stream(part.data(), static_cast<std::int32_t>(part.size()));
        EXPECT_FALSE(Recovery::Read(stream)) << cut;
    }
    std::string other = whole;
    other[0] = 'X';
    GMemStream stream(other.data(), static_cast<std::int32_t>(other.size()));
    EXPECT_FALSE(Recovery::Read(stream));
    ::DeleteFileA(waiting[0].c_str());
    EXPECT_TRUE(Recovery::Waiting().empty());
}

} // namespace
