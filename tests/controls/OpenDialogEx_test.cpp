// The program's open dialog on the window system's dialog, driven through its test hook and the
// modal loop's idle hook: the three information lines, the preview read back from the window
// through the display gamma, the preview switch, the browser button and the chosen names.

#include "tests/controls/FileDialogTestSupport.h"

#include "controls/OpenDialogEx.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "imageio/FileDlgFilter.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/DisplayGamma.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "tests/support/ScreenshotChecks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

// Every test starts with the same three pictures and one text file that is no picture. Line and
// PreviewPixel read the windows that Drive records when the dialog opens, so they work only inside
// a driven step; tests copy what they need there and compare after Execute has returned.
class OpenDialogExTest : public FileDialogTest {
protected:
    OpenDialogExTest() : FileDialogTest("opendialog") {}

    void SetUp() override
    {
        // The base must run first: it empties and makes the folder and installs the load service,
        // and SavePicture needs both.
        FileDialogTest::SetUp();
        SavePicture("photo.jpg", 640, 480, 300, ImageFormatJPEG);
        SavePicture("flat.tga", 40, 30, 72, ImageFormatTGA);
        SavePicture("flat.bmp", 40, 30, 72, ImageFormatBMP);
        std::ofstream(m_host / "notes.txt") << "no picture here\n";
    }
    void TearDown() override
    {
        // The display tables outlive a test. Removing the provider and initialising again keeps
        // one test's gamma out of the colours the next one reads.
        SetDisplayGammaSettingsProvider({});
        InitDisplayGamma();
        FileDialogTest::TearDown();
    }

    // A picture of one colour: red 64, green 128, blue 200.
    void SavePicture(const char* name, int width, int height, int dpi, GImageFormat format)
    {
        LW::Picture picture(GSize(width, height));
        PixMapARGB32* pixels = picture.GetBackground()->GetPixMap();
        for (int i = 0; i < width * height; ++i)
            pixels->GetBits()[i] = 0xFF4080C8u;
        picture.SetResolution(dpi, dpi);
        // An ASSERT in a helper leaves only the helper, so SetUp goes on to the next picture after
        // a failed save, with the failure recorded.
        ASSERT_EQ(m_service.Save(GFileName(InFolder(name).c_str()), picture, format, nullptr), 0);
    }

    // Selects the file as a person would: its name in the list, which the dialog reports.
    void Select(HWND dialog, const char* name)
    {
        HWND list = GetDlgItem(dialog, lst1);
        // Index -1 addresses all items of a list view, and a zero state under the LVIS_SELECTED
        // mask clears them. Without this a multiple-selection list would keep the file of the
        // previous call selected as well.
        LVITEMA none{};
        none.stateMask = LVIS_SELECTED;
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        int index = -1;
        const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        // The item is looked up by its text, since its position depends on how the list sorts. The
        // comparison is exact, case and extension included, and the loop ends at the first match.
        for (int i = 0; i < count && index < 0; ++i) {
            char text[MAX_PATH] = {};
            LVITEMA entry{};
            entry.pszText = text;
            entry.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&entry));
            if (std::string(text) == name)
                index = i;
        }
        // Stops before the message below, where an index of -1 would select every item instead of
        // none. Only this helper ends; the calling step carries on.
        ASSERT_GE(index, 0) << name;
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        // Painting is finished here so that a step can read preview pixels directly after
        // selecting.
        PaintPendingWindows();
    }
    std::string Line(int id) const
    {
        // The buffer starts zeroed, so a control without text yields an empty string; text beyond
        // 511 characters would be cut.
        char text[512] = {};
        GetDlgItemTextA(m_hook, id, text, sizeof text);
        return text;
    }
    // A pixel of the preview area, read from the dialog's window image.
    COLORREF PreviewPixel(int x, int y) const
    {
        // Both rectangles are in screen coordinates, while the window image starts at the dialog's
        // own corner. Their difference moves (x, y) from the preview control to the image,
        // wherever the dialog stands on the screen.
        RECT window{}, preview{};
        GetWindowRect(m_dialog, &window);
        GetWindowRect(GetDlgItem(m_hook, OpenDialogEx::PreviewId), &preview);
        return WindowPixel(m_dialog, preview.left - window.left + x, preview.top - window.top + y);
    }

};

} // namespace

TEST_F(OpenDialogExTest, RecordOfBothForms)
{
    // The two forms may differ in the multiple-selection flag alone; all other fields are checked
    // against the same values.
    for (bool multiple : {false, true}) {
        OpenDialogEx dialog(multiple);
        const OPENFILENAMEA& record = dialog.GetRecord();
        EXPECT_EQ(record.Flags, multiple ? 8912996u + OFN_ALLOWMULTISELECT : 8912996u);
        EXPECT_EQ(record.lStructSize, 76u);
        EXPECT_EQ(record.nMaxFile, 4096u);
        EXPECT_STREQ(record.lpTemplateName, "MYOPENDIALOGEX");
        // A dialog hook is a plain function, and lCustData is the field through which it can get
        // back to its C++ object, so it has to hold this dialog's address.
        EXPECT_EQ(record.lCustData, reinterpret_cast<LPARAM>(&dialog));
        dialog.SetFilter("A (*.a)|*.a|B|*.b");
        // The bars become null characters. The 18 bytes are 8 + 4 + 2 + 4: each text and each
        // pattern with its terminator. The explicit length is needed because a string built from
        // the pointer alone would end after "A (*.a)".
        EXPECT_EQ(std::string(record.lpstrFilter, 18), std::string("A (*.a)\0*.a\0B\0*.b\0\0", 18));
        EXPECT_TRUE(dialog.GetFileNames().empty());
        EXPECT_TRUE(dialog.GetFirstFolder().IsEmpty());
    }
}

// Every caption, button and check box of the open dialog (the system's part and the program's)
// fits its text: the text's width in the control's font, with the room a check box's mark or a
// button's frame takes, fits the control, and on the screen no ink touches the control's right
// edge, where a cut-off text would end.
TEST_F(OpenDialogExTest, EveryTextFitsItsControl)
{
    const OpenFileDlgFilter filter(true);
    OpenDialogEx dialog(false);
    dialog.SetFilter(filter.GetFilter());
    dialog.SetFilterIndex(1);
    int checked = 0;
    Drive({
        [&](HWND d) {
            PaintPendingWindows();
            const QImage image = PresentedTopLevelImage(d);
            for (const lwtest::ChildWindow& child : lwtest::VisibleChildWindows(d)) {
                const bool button = EqualsNoCase(child.className, "Button");
                if (child.text.empty() || (!button && !EqualsNoCase(child.className, "Static")))
                    continue;
                // The low four bits of a button's style hold its kind. Group boxes are skipped
                // because their frame runs along the right edge and would count as ink there.
                const UINT type = static_cast<UINT>(GetWindowLongA(child.window, GWL_STYLE)) & 0xFu;
                if (button && type == BS_GROUPBOX)
                    continue;
                SCOPED_TRACE(child.text);
                std::string shown;
                // An ampersand marks the access key and is not drawn, so it must not be measured:
                // "&Open" counts as "Open". A doubled one leaves a single "&", and one at the very
                // end is kept.
                for (std::size_t i = 0; i < child.text.size(); ++i) {
                    if (child.text[i] == '&' && i + 1 < child.text.size())
                        ++i;
                    shown += child.text[i];
                }
                HDC dc = GetDC(child.window);
                // A fresh device context holds the system font, so the control's own font is
                // selected for measuring and the old one put back before release.
                const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(child.window, WM_GETFONT, 0, 0)));
                SIZE size{};
                GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
                SelectObject(dc, previous);
                ReleaseDC(child.window, dc);
                const bool box = button && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == 0x4u || type == 0x9u);
                // A text 60 pixels wide needs a client width of 60 as a caption, 76 beside a mark
                // and 68 in a push button.
                const int room = !button ? 0 : box ? 16 : 8;
                RECT client{};
                GetClientRect(child.window, &client);
                EXPECT_LE(size.cx + room, client.right) << child.className;
                // No ink in the two columns inside the right edge (inside a push button's frame).
                const QRect r = lwtest::WindowRectIn(child.window, d);
                // QRect::right() is the last column inside the rectangle. For a push button at
                // left 10 and 75 wide it is 84, so the strip covers columns 80 and 81, and it also
                // leaves out 3 rows at top and bottom for the frame.
                const int inset = button && !box ? 3 : 0;
                const QRect edge(r.right() - inset - 1, r.top() + inset, 2, r.height() - 2 * inset);
                EXPECT_EQ(lwtest::CountDark(image, edge), 0) << "text runs into the right edge";
                ++checked;
            }
            SendMessageA(d, WM_CLOSE, 0, 0);
        },
    });
    bool browser = false;
    EXPECT_FALSE(dialog.Execute(browser));
    // Without a minimum the test would pass even if the loop had found no control to measure.
    EXPECT_GE(checked, 8) << "the captions, the buttons and the check box were seen";
}

// The information lines per file, and the preview drawn centred through the gamma tables.
TEST_F(OpenDialogExTest, InformationLinesAndPreview)
{
    // Only red gets a gamma other than 1, so a preview drawn without the tables, or with the
    // channels mixed up, shows a different colour.
    SetDisplayGammaSettingsProvider([] { return DisplayGammaSettings{true, 2.0, 1.0, 1.0}; });
    InitDisplayGamma();
    const OpenFileDlgFilter filter(true);
    OpenDialogEx dialog(false);
    dialog.SetFilter(filter.GetFilter());
    dialog.SetFilterIndex(1);
    std::vector<std::vector<std::string>> lines;
    // The three controls hold, in this order, the size, the colour depth, and the resolution with
    // the file size.
    const auto note = [&] { lines.push_back({Line(115), Line(117), Line(118)}); };
    COLORREF centre = 0, outside = 0, corner = 0;
    Drive({
        [&](HWND d) {
            Select(d, "photo.jpg");
            note();
            Select(d, "flat.tga");
            note();
            // The text file comes after two pictures, so lines left over from the previous
            // selection would be noticed.
            Select(d, "notes.txt");
            note();
            // The bitmap is selected last because the pixels are read from its preview: it keeps
            // the colour exactly, which JPEG does not promise.
            Select(d, "flat.bmp");
            note();
            // 40 x 30 pixels centred in the 170-pixel square, 2 pixels in.
            centre = PreviewPixel(87, 87);
            // The picture starts at 2 + (170 - 40) / 2 = 67 across and 2 + (170 - 30) / 2 = 72
            // down. This is its first pixel; the one read next lies diagonally just outside it.
            corner = PreviewPixel(67, 72);
            outside = PreviewPixel(66, 71);
            PaintPendingWindows();
            std::filesystem::create_directories("screenshots");
            EXPECT_TRUE(PresentedTopLevelImage(d).save("screenshots/open_dialog_preview.png", "PNG"));
            SendMessageA(d, WM_CLOSE, 0, 0);
        },
    });
    // Starts as true to show that Execute clears the flag when the dialog is closed without the
    // browser button.
    bool browser = true;
    EXPECT_FALSE(dialog.Execute(browser));
    EXPECT_FALSE(browser);
    EXPECT_EQ(m_request.title, "Openen...");
    ASSERT_EQ(lines.size(), 4u);
    // The size is read from the disk, as a compressed file's length depends on the encoder.
    const auto size = [&](const char* name) { return std::to_string(std::filesystem::file_size(m_host / name)); };
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Breedte: 640  Hoogte: 480 pixels", "16,7 miljoen kleuren (24bit)",
                                                  "300.00, 300.00 dpi;  " + size("photo.jpg") + " bytes"}));
    // The picture was saved with 72 dpi, yet for this TGA file the line reports the resolution as
    // unknown.
    EXPECT_EQ(lines[1][2], "dpi onbekend;  " + size("flat.tga") + " bytes");
    EXPECT_EQ(lines[2], (std::vector<std::string>{"niet beschikbaar", "", ""}));
    EXPECT_EQ(lines[3][0], "Breedte: 40  Hoogte: 30 pixels");
    // Red 64 through gamma 2.0 shows as 127; green and blue stay.
    EXPECT_EQ(centre, RGB(127, 128, 200));
    EXPECT_EQ(corner, RGB(127, 128, 200));
    EXPECT_EQ(outside, RGB(255, 255, 255));
}

// A little-endian TIFF of 4 x 3 pixels of 16-bit samples: RGB (samples 3) or grey (samples 1),
// one uncompressed strip.
void WriteDeepTiff(const std::filesystem::path& path, std::uint16_t samples)
{
    std::vector<std::uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put16 = [&](std::uint32_t v) { f.insert(f.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    const auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    const std::uint32_t pixelBytes = 4 * 3 * 2u * samples;
    // Offsets follow from the layout: 8 bytes of header, a count of 2, nine entries of 12 and a
    // closing 4 give 122 for the bit depths; their 6 bytes put the pixels at 128. The strip holds
    // 72 bytes for RGB and 24 for grey.
    const std::uint32_t bitsAt = 8 + 2 + 9 * 12 + 4;
    const std::uint32_t dataAt = bitsAt + 6;
    // One directory entry of 12 bytes. In little-endian order a 16-bit value written as 32 bits
    // lands in the first two bytes of the value field, where TIFF expects it.
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        put32(value);
    };
    // The count must match the entries that follow, and TIFF wants these in ascending tag order. A
    // new entry also shifts bitsAt, whose formula contains the 9.
    put16(9);
    entry(256, 3, 1, 4);
    entry(257, 3, 1, 3);
    if (samples == 1)
        entry(258, 3, 1, 16);
    else
        entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, samples == 1 ? 1 : 2);
    entry(273, 4, 1, dataAt);
    entry(277, 3, 1, samples);
    entry(278, 3, 1, 3);
    entry(279, 4, 1, pixelBytes);
    // A zero offset ends the chain of directories. The three depths after it are written for grey
    // too, where no entry points to them, so that the pixels start at 128 in both forms.
    put32(0);
    for (int i = 0; i < 3; ++i)
        put16(16);
    for (std::uint32_t i = 0; i < pixelBytes; ++i)
        f.push_back(static_cast<std::uint8_t>(i * 37));
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // dialog reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

// A 16-bit TIFF shows its own depth, not that of the 8-bit picture it opens as.
TEST_F(OpenDialogExTest, DepthLineOfSixteenBitFiles)
{
    WriteDeepTiff(m_host / "deep.tif", 3);
    WriteDeepTiff(m_host / "deepgrey.tif", 1);
    OpenDialogEx dialog(false);
    std::string colour, grey;
    Drive({
        [&](HWND d) {
            Select(d, "deep.tif");
            colour = Line(117);
            Select(d, "deepgrey.tif");
            grey = Line(117);
            SendMessageA(d, WM_CLOSE, 0, 0);
        },
    });
    bool browser = false;
    dialog.Execute(browser);
    // Three samples of 16 bits give 2^48, about 281.47 million million colours, cut to 281; one
    // sample gives 2^16 = 65536.
    EXPECT_EQ(colour, "281 biljoen kleuren (48bit)");
    EXPECT_EQ(grey, "65536 kleuren (16bit)");
}

TEST_F(OpenDialogExTest, PreviewSwitchOffDrawsNothing)
{
    OpenDialogEx dialog(false);
    COLORREF centre = 0;
    std::string sizeLine;
    Drive({
        [&](HWND d) {
            EXPECT_EQ(IsDlgButtonChecked(m_hook, OpenDialogEx::PreviewSwitchId), BST_CHECKED);
            // The switch is turned off before a file is selected, so no earlier preview can remain
            // in the area.
            SendMessageA(GetDlgItem(m_hook, OpenDialogEx::PreviewSwitchId), BM_CLICK, 0, 0);
            Select(d, "flat.bmp");
            sizeLine = Line(115);
            centre = PreviewPixel(87, 87);
            SendMessageA(d, WM_CLOSE, 0, 0);
        },
    });
    bool browser = false;
    dialog.Execute(browser);
    EXPECT_FALSE(dialog.IsPreviewOn());
    // The switch governs the picture only: the information lines are still filled in. The zero
    // width below shows that no preview was made, rather than one made and not drawn.
    EXPECT_EQ(sizeLine, "Breedte: 40  Hoogte: 30 pixels");
    EXPECT_EQ(centre, RGB(255, 255, 255));
    EXPECT_EQ(dialog.GetThumbnail().previewWidth, 0);
}

// The browser button sits 10 pixels left of Cancel and 8 below it, also after a resize, and ends
// the dialog with false, the flag and the folder.
TEST_F(OpenDialogExTest, BrowserButtonPlaceAndAnswer)
{
    OpenDialogEx dialog(false);
    std::vector<RECT> cancels, buttons;
    const auto note = [&](HWND d) {
        RECT c{}, b{};
        GetWindowRect(GetDlgItem(d, IDCANCEL), &c);
        GetWindowRect(GetDlgItem(m_hook, OpenDialogEx::BrowserButtonId), &b);
        cancels.push_back(c);
        buttons.push_back(b);
    };
    Drive({
        [&](HWND d) {
            note(d);
            RECT r{};
            GetWindowRect(d, &r);
            // Only the size changes, 120 wider and 90 higher. The messages are pumped before
            // measuring again so that the resize has been handled.
            SetWindowPos(d, nullptr, 0, 0, r.right - r.left + 120, r.bottom - r.top + 90, SWP_NOMOVE | SWP_NOZORDER);
            PumpMessages();
            note(d);
            // The click ends the dialog, so both measurements have to be taken before it.
            SendMessageA(GetDlgItem(m_hook, OpenDialogEx::BrowserButtonId), BM_CLICK, 0, 0);
        },
    });
    bool browser = false;
    EXPECT_FALSE(dialog.Execute(browser));
    EXPECT_TRUE(browser);
    EXPECT_EQ(std::string(dialog.GetBrowserFolder().c_str()), m_folder);
    ASSERT_EQ(cancels.size(), 2u);
    // Proves that Cancel moved with the resize; otherwise the second round would only repeat the
    // first.
    EXPECT_NE(cancels[0].left, cancels[1].left);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(std::to_string(cancels[i].left) + "," + std::to_string(cancels[i].top) + "," + std::to_string(cancels[i].bottom) + " " + std::to_string(buttons[i].left) + "," + std::to_string(buttons[i].top));
        // The right edges coincide, so this bound on the left edge makes the button at least 10
        // pixels wider than Cancel.
        EXPECT_LE(buttons[i].left, cancels[i].left - 10) << "at least 10 wider than Cancel, wider for its text";
        EXPECT_EQ(buttons[i].top, cancels[i].bottom + 8);
        EXPECT_EQ(buttons[i].right, cancels[i].right);
        EXPECT_EQ(buttons[i].bottom - buttons[i].top, cancels[i].bottom - cancels[i].top);
    }
}

TEST_F(OpenDialogExTest, ChosenNamesAndFirstFolder)
{
    const struct {
        bool multiple;
        std::vector<std::string> names;
    } cases[] = {
        {true, {"photo.jpg"}},
        {true, {"flat.bmp", "flat.tga", "photo.jpg"}},
        {false, {"flat.tga"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.size());
        OpenDialogEx dialog(c.multiple);
        // This hook answers at once with the names, without driven steps, so m_dialog and m_hook
        // are not set here. It refers to the current case and is replaced on each round.
        SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver&) {
            FileDialogAnswer answer;
            answer.names = c.names;
            return answer;
        });
        bool browser = true;
        ASSERT_TRUE(dialog.Execute(browser));
        EXPECT_FALSE(browser);
        const GFileNameVector names = dialog.GetFileNames();
        ASSERT_EQ(names.size(), c.names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(std::string(names[i].c_str()), m_folder + "\\" + c.names[i]);
        // The first folder ends with a backslash, unlike the folder reported for the browser
        // button.
        EXPECT_EQ(std::string(dialog.GetFirstFolder().c_str()), m_folder + "\\");
    }
}

// The depth texts the information line shows come from the string table as they stand, the blank
// at the end of the 15-bit text included.
TEST_F(OpenDialogExTest, DepthTextsKeepTheirTrailingBlank)
{
    // The texts are found because the fixture has made the program's resources the resource
    // module. An exact comparison catches a blank lost in loading.
    EXPECT_EQ(std::string(LoadGStr(49167).c_str()), "32768 kleuren (15bits) ");
    EXPECT_EQ(std::string(LoadGStr(49165).c_str()), "16,7 miljoen kleuren (24bit)");
}
