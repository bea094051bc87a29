// The file list view's test fixture: a folder made by the test (pictures of several formats
// written by the program's codecs, one named in capitals, a text file, a dot-file picture, a name
// listed in ".hidden", two sub-folders), the load service installed as the program installs it,
// and a view built in the users' order on a form, with real descriptors.
#pragma once

#include "browser/FileListView.h"
#include "document/GImageFormat.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "document/Picture.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] FileDescBase* MakeTestFileDesc(HDC dc, LPCITEMIDLIST folder, LPITEMIDLIST item)
{
    return new FileDesc(dc, folder, item);
}

class FileListViewTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        SetCurrentLoaderSrv(&service);
        char name[] = "/tmp/lw-filelist-XXXXXX";
        host = mkdtemp(name);
        folder = lwplatform::FromHostPath(host);
        std::filesystem::create_directories(host + "/sub");
        std::filesystem::create_directories(host + "/locked");
        std::filesystem::create_directories(host + "/nopics/inner");
        std::ofstream(host + "/nopics/readme.txt") << "text";
        SavePicture("a.jpg", ImageFormatJPEG, 64, 48);
        SavePicture("Zee.PNG", ImageFormatPNG, 32, 20);
        SavePicture("m.bmp", ImageFormatBMP, 16, 16);
        SavePicture(".secret.jpg", ImageFormatJPEG, 20, 20);
        std::ofstream(host + "/notes.txt") << "some notes";
        std::ofstream(host + "/listed.txt") << "listed hidden";
        std::ofstream(host + "/.hidden") << "listed.txt\n";
    }
    void TearDown() override
    {
        view.reset();
        lwplatform::SetFileFaultHook(nullptr);
        SetCurrentLoaderSrv(nullptr);
        std::filesystem::remove_all(host);
        KitTest::TearDown();
    }
    void SavePicture(const char* name, GImageFormat format, int width, int height)
    {
        LW::Picture picture(GSize(width, height));
        // A soft gradient, so thumbnails show something.
        std::uint32_t* bits = picture.GetBackground()->GetPixMap()->GetBits();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                    0xFF000000u | static_cast<std::uint32_t>(255 * x / width) << 16 |
                    static_cast<std::uint32_t>(255 * y / height) << 8 | 0x60u;
        ASSERT_EQ(service.Save(GFileName((folder + "\\" + name).c_str()), picture, format, nullptr), 0) << name;
    }
    // A view built as its users build it.
    TFileListView& MakeView(TViewStyle style = vsReport, int filter = kFilterAll, int width = 600, int height = 300)
    {
        view = std::make_unique<TFileListView>(nullptr);
        view->SetParent(Form(width, height));
        view->SetBounds(0, 0, width, height);
        view->SetCW_Name(160);
        view->SetCW_Size(80);
        view->SetCW_Type(120);
        view->SetCW_Date(90);
        view->SetCW_Media(120);
        view->SetCW_Desc(200);
        view->SetMultiSelect(true);
        view->SetViewStyle(style);
        view->SetTypeFilter(filter);
        view->EndInit();
        view->DescFactory = MakeTestFileDesc;
        PumpMessages();
        return *view;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < view->Items()->Count(); ++i)
            names.push_back(TFileListView::DescOf(view->Items()->Item(i))->GetDisplayName().c_str());
        return names;
    }
    // The text the list view shows in a row for a sub-item.
    std::string RowText(int row, int subItem) const
    {
        char text[300] = {};
        LVITEMA item{};
        item.iSubItem = subItem;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(view->Handle(), LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    HWND Header() const { return reinterpret_cast<HWND>(SendMessageA(view->Handle(), LVM_GETHEADER, 0, 0)); }
    // Format and bitmap of each header item.
    std::vector<std::pair<int, HBITMAP>> HeaderGlyphs() const
    {
        std::vector<std::pair<int, HBITMAP>> glyphs;
        const auto count = static_cast<int>(SendMessageA(Header(), HDM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            HDITEMA item{};
            item.mask = HDI_FORMAT | HDI_BITMAP;
            SendMessageA(Header(), HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            glyphs.emplace_back(item.fmt, item.hbm);
        }
        return glyphs;
    }
    // The header position showing a glyph (-1: none); more than one fails the test.
    int GlyphColumn() const
    {
        int found = -1;
        const auto glyphs = HeaderGlyphs();
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            if (glyphs[i].second || (glyphs[i].first & HDF_BITMAP)) {
                EXPECT_EQ(found, -1) << "one glyph at most";
                found = static_cast<int>(i);
            }
        }
        return found;
    }
    // A click on the header item at a position, through the mouse.
    void ClickHeader(int position)
    {
        RECT r{};
        SendMessageA(Header(), HDM_GETITEMRECT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(Header(), &p);
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
        PumpMessages();
        lwplatform::test::AdvanceClock(1000);
        PumpMessages();
    }
    // Runs the thumbnail timer's due ticks for ms milliseconds of the window system's clock.
    void Tick(int ms = 10)
    {
        lwplatform::test::AdvanceClock(ms);
        PumpMessages();
    }
    int Thumbnails() const
    {
        int made = 0;
        for (int i = 0; i < view->Items()->Count(); ++i)
            if (TFileListView::DescOf(view->Items()->Item(i))->GetBitmap())
                ++made;
        return made;
    }

    LoaderSrv service;
    std::string host;
    std::string folder;
    std::unique_ptr<TFileListView> view;
};

} // namespace
