// Screenshot for review of a skinned dialog built from a dialog INI file and its template file
// (written by the test): a gradient background, a window region from a bitmap with magenta
// corners, a caption drawn with a bitmap font, system buttons, skinned buttons, statics, a fader
// and a scroll bar. The presented image is written into the build folder's "screenshots"; the
// background, the cut corners (transparent), the caption and a button face are checked.
#include "KVDesignerTest.h"

#include "tests/support/Screenshots.h"

#include <QImage>

namespace {

using kvdlgtest::DesignerTest;
using kvdlgtest::SkinnedTestDialog;

// A picture with a gradient from top to bottom between two colours.
std::unique_ptr<CKV_DIB> DialogGradient(int width, int height, COLORREF from, COLORREF to)
{
    auto dib = kvtest::Solid(width, height, 0);
    for (int y = 0; y < height; ++y) {
        const int t = y * 255 / std::max(height - 1, 1);
        auto mix = [&](int a, int b) { return static_cast<BYTE>(a + (b - a) * t / 255); };
        BYTE* row = dib->RowPointer(y);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = mix(GetBValue(from), GetBValue(to));
            row[x * 3 + 1] = mix(GetGValue(from), GetGValue(to));
            row[x * 3 + 2] = mix(GetRValue(from), GetRValue(to));
        }
    }
    return dib;
}

// A region picture: grey, with magenta quarter circles of radius r cut from the corners.
std::unique_ptr<CKV_DIB> RegionPicture(int width, int height, int r)
{
    auto dib = kvtest::Solid(width, height, RGB(128, 128, 128));
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->RowPointer(y);
        for (int x = 0; x < width; ++x) {
            const int dx = x < r ? r - x : (x >= width - r ? x - (width - r - 1) : 0);
            const int dy = y < r ? r - y : (y >= height - r ? y - (height - r - 1) : 0);
            if (dx * dx + dy * dy > r * r) {
                row[x * 3] = 255;
                row[x * 3 + 1] = 0;
                row[x * 3 + 2] = 255;
            }
        }
    }
    return dib;
}

TEST_F(DesignerTest, SkinnedDialogFromItsIniFileScreenshot)
{
    SaveBmp("bg.bmp", *DialogGradient(360, 240, RGB(40, 60, 110), RGB(150, 170, 210)));
    SaveBmp("shape.bmp", *RegionPicture(360, 240, 9));
    // A bitmap font of the letters A to F, all dark.
    PutBmp("cap.bmp", 47, 10, 0, 0, 0);
    Put("cap.bmp.description.txt", "caption font\n10\n0x10\n010\n10\n"
                                   "c. 65 : 8\nc. 66 : 9\nc. 67 : 8\nc. 68 : 8\nc. 69 : 7\nc. 70 : 7\n");
    PutBmp("face.bmp", 70, 24, 40, 160, 60);
    PutBmp("sys.bmp", 10, 10, 30, 30, 200);
    Put("skin.ini", "[General]\ndibStandard=bg.bmp\ndibPressed=face.bmp\ndibHilite=face.bmp\ndibDisabled=face.bmp\n"
                    "dib5=face.bmp\ndib6=sys.bmp\ndib7=shape.bmp\n"
                    "[dlg]\ncontrolClass=CKV_BeautyDialog\n"
                    "options=KVBDLG_OPT_INIT|KVBDLG_OPT_BACKGROUNDDIB|KVBDLG_OPT_REGIONDIB|KVBDLG_OPT_REGIONCORNERS|"
                    "KVBDLG_OPT_CAPTIONBARHEIGHT|KVBDLG_OPT_CAPTIONFONT\n"
                    "regionDialogDib=dib7\nregionDIB.source=0,0,360,240\n"
                    "caption.path=cap\ncaption.flags=KVBDLG_CFM_USEDIALOGTEXT\ncaption.fontcolor=255,255,255\n"
                    "caption.inactivecolor=255,255,0\ncaption.background=40,60,110\ncaption.height=12\n"
                    "caption.position=120,6,0,0\n"
                    "flags=KVBDLG_FLG_CLOSE_BUTTON|KVBDLG_FLG_MAXIMIZE_BUTTON|KVBDLG_FLG_RESTORE_BUTTON|"
                    "KVBDLG_FLG_MINIMIZE_BUTTON|KVBDLG_FLG_SOLIDERASEBKGND|KVBDLG_FLG_DRAGNDROP\n"
                    "backgroundplacement=0,0,360,240\nregionCorners=40,40\ncaptionbar=24\ncloseButtonTemplate=sysbtn\n"
                    "[sysbtn]\ncontrolClass=CKV_UniButton\noptions=KVB_OPT_INIT\nstandardButtonDib=dib6\n"
                    "pressedButtonDib=dib6\nhiliteButtonDib=dib6\nplacement=0,0,10,10\n"
                    "[btn]\ncontrolClass=CKV_UniButton\noptions=KVB_OPT_INIT\nstandardButtonDib=dib5\n"
                    "pressedButtonDib=dib5\nhiliteButtonDib=dib5\nplacement=0,0,70,24\n"
                    "[stat]\ncontrolClass=CKV_Static\n"
                    "[fad]\ncontrolClass=CKV_Fader\n"
                    "[sb]\ncontrolClass=CKV_ScrollBar\n");
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(40, 30, 200, 100));
    ASSERT_TRUE(dialog.AddControlName("IDC_BTN_LED", kvdlgtest::kLedId, nullptr, nullptr));
    ASSERT_TRUE(Load(dialog, "[dialog]\ncontrolTemplateFile=skin.ini\ntemplate=dlg\ntext=FACADE\n"
                             "position=0,0,360,240\n"
                             "[IDC_BTN_LED]\ncreate=subclass\ntype=CKV_UniButton\ntemplate=btn\nposition=20,40,90,64\n"
                             "text=LED\n"
                             "[OK]\ncreate=create\ntype=CKV_UniButton\ntemplate=btn\nposition=270,200,340,224\n"
                             "style=WS_CHILD|WS_VISIBLE\ntext=OK\n"
                             "[TITLE]\ncreate=create\ntype=CKV_Static\ntemplate=stat\nposition=20,80,200,100\n"
                             "style=WS_CHILD|WS_VISIBLE\ntext=A static from the INI file\n"
                             "[LEVEL]\ncreate=create\ntype=CKV_Fader\ntemplate=fad\nposition=20,120,200,140\n"
                             "style=WS_CHILD|WS_VISIBLE\n"
                             "[SCROLL]\ncreate=create\ntype=CKV_ScrollBar\ntemplate=sb\nposition=20,160,200,176\n"
                             "style=WS_CHILD|WS_VISIBLE|SBS_HORZ\n"
                             "[ALIGNMENT1]\nok=OK,,KVGUI_RIGHT,KVGUI_BOTTOM,0,0,0,90,40,0,0\n"));
    RECT window{};
    dialog.GetWindowRect(&window);
    ASSERT_EQ(window.right - window.left, 360);
    ASSERT_EQ(window.bottom - window.top, 240);
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    lwplatform::PaintPendingWindows();
    const QImage shot = lwplatform::PresentedTopLevelImage(dialog.GetSafeHwnd());
    ASSERT_EQ(shot.width(), 360);
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "kvgui_skinned_dialog.png"));

    // The cut corners are transparent (the region bitmap wins over the corner sizes, whose
    // 40-pixel ellipse would also cut (3, 3)); the background shows its gradient inside.
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(shot.pixel(359, 239)), 0);
    EXPECT_EQ(qAlpha(shot.pixel(4, 4)), 255);
    EXPECT_EQ(qAlpha(shot.pixel(180, 0)), 255);
    // The caption's letters in white (active) or yellow (inactive) on the caption background.
    int letters = 0;
    for (int y = 6; y < 18; ++y)
        for (int x = 120; x < 180; ++x) {
            const QRgb p = shot.pixel(x, y);
            letters += qRed(p) == 255 && qGreen(p) == 255;
        }
    EXPECT_GT(letters, 20);
    const QRgb top = shot.pixel(180, 30);
    const QRgb bottom = shot.pixel(180, 190);
    EXPECT_EQ(qAlpha(top), 255);
    EXPECT_LT(qBlue(top), qBlue(bottom));
    // The subclassed item shows the button face.
    const QRgb face = shot.pixel(80, 58);
    EXPECT_EQ(qGreen(face), 160);
    EXPECT_EQ(qRed(face), 60);
    // The close button sits 3 pixels from the right edge and 4 below the top.
    CWnd* close = nullptr;
    ASSERT_TRUE(dialog.GetSystemButton(KVBDLG_FLG_CLOSE_BUTTON, &close, nullptr));
    ASSERT_NE(close, nullptr);
    const RECT closeRect = dialog.ChildRect(close->GetSafeHwnd());
    EXPECT_EQ(closeRect.right, 357);
    EXPECT_EQ(closeRect.top, 4);
}

} // namespace
