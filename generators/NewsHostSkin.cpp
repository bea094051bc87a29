// Draws the news host library's installation data at build time:
//  - the link cursor (resource 103 of the library): a pointing hand, 32 x 32, black with a white
//    rim, written as a .cur file into a C++ source (NewsHostLinkCursor, NewsHostLinkCursorSize);
//  - the skin of the news dialogs in a folder ("Bitmaps\kvgui.4.0\" of the program folder): the
//    dialog INI files "NFCHostDlg_DLL.ini" and "NewsFeedControlDlg.ini", the control-template file
//    they name and the skin pictures. The LED button's icon strip has six 12 x 12 frames, two per
//    category colour (dim, then lit, so that a blink ends lit): orange for offers (frames 0, 1),
//    blue for support (2, 3), green for tips (4, 5).
// Usage: NewsHostSkin <cursor.cpp> <skin folder>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct SkinRgb {
    uint8_t r, g, b;
};

// A 24-bit bottom-up BMP of width x height, each pixel from pixel(x, y) (top-down coordinates).
bool WriteSkinBmp(const std::string& path, int width, int height, const std::function<SkinRgb(int, int)>& pixel)
{
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(rowBytes * height);
    std::vector<uint8_t> file(54 + dataSize, 0);
    auto le32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    le32(2, static_cast<uint32_t>(file.size()));
    le32(10, 54);
    le32(14, 40);
    le32(18, static_cast<uint32_t>(width));
    le32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    le32(34, dataSize);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const SkinRgb c = pixel(x, y);
            uint8_t* p = &file[54 + static_cast<std::size_t>(height - 1 - y) * rowBytes + x * 3];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out.good();
}

bool WriteSkinText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return out.good();
}

// A vertical gradient between two colours with a one-pixel darker frame.
std::function<SkinRgb(int, int)> SkinFace(int width, int height, SkinRgb top, SkinRgb bottom, SkinRgb frame)
{
    return [=](int x, int y) {
        if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
            return frame;
        const int t = height > 1 ? y * 255 / (height - 1) : 0;
        return SkinRgb{static_cast<uint8_t>((top.r * (255 - t) + bottom.r * t) / 255),
                       static_cast<uint8_t>((top.g * (255 - t) + bottom.g * t) / 255),
                       static_cast<uint8_t>((top.b * (255 - t) + bottom.b * t) / 255)};
    };
}

// The category colours of the LED, dim and lit, in frame order.
constexpr SkinRgb kLedFrames[6] = {
    {120, 66, 0}, {255, 140, 0}, {14, 52, 120}, {30, 110, 255}, {18, 90, 28}, {40, 200, 60},
};
constexpr int kLedSide = 12;

SkinRgb LedIconPixel(int x, int y)
{
    const int frame = x / kLedSide;
    const int cx = x % kLedSide, cy = y;
    const int dx = 2 * cx - (kLedSide - 1), dy = 2 * cy - (kLedSide - 1);
    const int r2 = dx * dx + dy * dy;
    if (r2 > (kLedSide - 2) * (kLedSide - 2))
        return SkinRgb{255, 0, 255}; // keyed out
    if (r2 > (kLedSide - 5) * (kLedSide - 5))
        return SkinRgb{40, 40, 40};
    return kLedFrames[frame];
}

// The link cursor: a pointing hand, as rows of '#' (black), '.' (white) and ' ' (clear).
const char* const kLinkHand[] = {
    "     ..         ",
    "    .##.        ",
    "    .##.        ",
    "    .##.        ",
    "    .##...      ",
    "    .##.##...   ",
    "    .##.##.##.. ",
    " .. .##.##.##.#.",
    ".##..##########.",
    ".###.#########.",
    " .############.",
    "  .###########.",
    "  .##########.  ",
    "   .#########.  ",
    "   .########.   ",
    "    .#######.   ",
    "    .#######.   ",
    "    .........   ",
};

std::vector<uint8_t> LinkCursorFile()
{
    constexpr int side = 32;
    std::vector<uint8_t> out;
    auto put16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const uint32_t xorBytes = side * side * 4;
    const uint32_t andBytes = side * 4;
    const uint32_t imageBytes = 40 + xorBytes + andBytes;
    put16(0);
    put16(2);
    put16(1);
    out.push_back(side);
    out.push_back(side);
    out.push_back(0);
    out.push_back(0);
    put16(5); // hot spot: the finger's tip
    put16(0);
    put32(imageBytes);
    put32(22);
    put32(40);
    put32(side);
    put32(side * 2);
    put16(1);
    put16(32);
    put32(0);
    put32(xorBytes + andBytes);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    const int rows = static_cast<int>(sizeof kLinkHand / sizeof kLinkHand[0]);
    for (int y = side - 1; y >= 0; --y)
        for (int x = 0; x < side; ++x) {
            char c = ' ';
            if (y < rows && x < static_cast<int>(std::string(kLinkHand[y]).size()))
                c = kLinkHand[y][x];
            const uint8_t v = c == '#' ? 0 : 255;
            out.push_back(v);
            out.push_back(v);
            out.push_back(v);
            out.push_back(c == ' ' ? 0 : 255);
        }
    for (uint32_t i = 0; i < andBytes; ++i)
        out.push_back(0);
    return out;
}

constexpr const char* kNewsHostTemplates =
    "[General]\n"
    "dibStandard=nfc_face.bmp\n"
    "dibPressed=nfc_face_pressed.bmp\n"
    "dibHilite=nfc_face_hilite.bmp\n"
    "dibDisabled=nfc_face_disabled.bmp\n"
    "dib5=nfc_led.bmp\n"
    "dib6=nfc_led_icons.bmp\n"
    "\n"
    "[ledButton]\n"
    "controlClass=CKV_UniButton\n"
    "options=KVB_OPT_INIT|KVB_OPT_SETICONDIB|KVB_OPT_SETICONOFFSET|KVB_OPT_TEXTCOLOR|KVB_OPT_PREGENERICSTRUCT\n"
    "extendedFlags=KVB_XFLG_GENERICDRAWING\n"
    "genericDrawing.source=0,0,135,24\n"
    "genericDrawing.borders=3,3,3,3\n"
    "genericDrawing.center=KVDIB_IMG_STRETCH\n"
    "standardButtonDib=dib5\n"
    "pressedButtonDib=dib5\n"
    "hiliteButtonDib=dib5\n"
    "placement=0,0,135,24\n"
    "iconStaticDib=dib6\n"
    "iconPlacement=0,0,72,12\n"
    "iconCount=6\n"
    "iconOffset=3,2,0,0\n"
    "textColor=255,255,255\n"
    "pressedColor=255,255,255\n"
    "mouseOverColor=255,255,200\n"
    "hiliteColor=255,255,255\n"
    "disabledColor=160,160,160\n"
    "\n"
    "[nfcButton]\n"
    "controlClass=CKV_UniButton\n"
    "options=KVB_OPT_INIT|KVB_OPT_TEXTCOLOR|KVB_OPT_PREGENERICSTRUCT\n"
    "extendedFlags=KVB_XFLG_GENERICDRAWING\n"
    "genericDrawing.source=0,0,60,20\n"
    "genericDrawing.borders=3,3,3,3\n"
    "genericDrawing.center=KVDIB_IMG_STRETCH\n"
    "standardButtonDib=dibStandard\n"
    "pressedButtonDib=dibPressed\n"
    "hiliteButtonDib=dibHilite\n"
    "disabledButtonDib=dibDisabled\n"
    "placement=0,0,60,20\n"
    "textColor=255,255,255\n"
    "pressedColor=255,255,255\n"
    "mouseOverColor=255,255,200\n"
    "hiliteColor=255,255,255\n"
    "disabledColor=150,160,175\n"
    "\n"
    "[nfcDialog]\n"
    "controlClass=CKV_BeautyDialog\n"
    "options=KVBDLG_OPT_INIT|KVBDLG_OPT_REGIONCORNERS\n"
    "flags=KVBDLG_FLG_SOLIDERASEBKGND|KVBDLG_FLG_CUSTOMBKGND\n"
    "backgroundColor=226,231,240\n"
    "regionCorners=14,14\n"
    "\n"
    "[nfcStatic]\n"
    "controlClass=CKV_Static\n"
    "\n"
    "[nfcList]\n"
    "controlClass=unknown\n"
    "textColor=20,24,32\n"
    "backgroundColor=250,250,246\n"
    "selectedBkgColor=250,250,246\n"
    "selectedTextColor=20,24,32\n";

constexpr const char* kNewsHostLedDialog =
    "[dialog]\n"
    "controlTemplateFile=NewsHostControls.ini\n"
    "\n"
    "[IDC_BTN_LED]\n"
    "create=subclass\n"
    "type=CKV_UniButton\n"
    "template=ledButton\n";

std::string NewsCentreDialogIni()
{
    std::ostringstream s;
    s << "[dialog]\ncontrolTemplateFile=NewsHostControls.ini\ntemplate=nfcDialog\n";
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {{"IDC_NFC_BUTTON_UPDATE", "News Actualiseren"},
                   {"IDC_NFC_BUTTON_HELP", "Hulp"},
                   {"IDC_NFC_BUTTON_ITEM_DELETE", "Wissen"},
                   {"IDC_NFC_BUTTON_PREV", "<"},
                   {"IDC_NFC_BUTTON_NEXT", ">"}};
    for (const auto& button : buttons)
        s << "\n[" << button.name << "]\ncreate=subclass\ntype=CKV_UniButton\ntemplate=nfcButton\ntext=" << button.text
          << "\n";
    s << "\n[IDC_NFC_CAPTION_TITLE]\ncreate=subclass\ntype=CKV_Static\ntemplate=nfcStatic\ntext=News Center\n"
         "position=30,7,190,22\n";
    s << "\n[IDC_NFC_CAPTION_DESCRIPTION]\ncreate=subclass\ntype=CKV_Static\ntemplate=nfcStatic\n";
    s << "\n[IDC_NFC_KVTLC_ITEMLIST]\ncreate=subclass\ntype=unknown\ntemplate=nfcList\n";
    return s.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <cursor.cpp> <skin folder>\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> cursor = LinkCursorFile();
    std::ostringstream source;
    source << "// Generated by generators/NewsHostSkin.cpp; do not edit.\n"
              "#include <cstddef>\n\n"
              "extern const unsigned char NewsHostLinkCursor[];\n"
              "extern const std::size_t NewsHostLinkCursorSize;\n"
              "const unsigned char NewsHostLinkCursor[] = {";
    for (std::size_t i = 0; i < cursor.size(); ++i)
        source << (i % 16 ? " " : "\n    ") << static_cast<unsigned>(cursor[i]) << ",";
    source << "\n};\nconst std::size_t NewsHostLinkCursorSize = sizeof NewsHostLinkCursor;\n";
    bool ok = WriteSkinText(argv[1], source.str());

    const std::string folder = argv[2];
    mkdir(folder.c_str(), 0755);
    ok &= WriteSkinText(folder + "/NewsHostControls.ini", kNewsHostTemplates);
    ok &= WriteSkinText(folder + "/NFCHostDlg_DLL.ini", kNewsHostLedDialog);
    ok &= WriteSkinText(folder + "/NewsFeedControlDlg.ini", NewsCentreDialogIni());
    ok &= WriteSkinBmp(folder + "/nfc_led.bmp", 135, 24, SkinFace(135, 24, {70, 78, 92}, {28, 32, 40}, {12, 12, 16}));
    ok &= WriteSkinBmp(folder + "/nfc_led_icons.bmp", 6 * kLedSide, kLedSide, LedIconPixel);
    ok &= WriteSkinBmp(folder + "/nfc_face.bmp", 60, 20, SkinFace(60, 20, {70, 110, 170}, {40, 70, 120}, {20, 40, 80}));
    ok &= WriteSkinBmp(folder + "/nfc_face_pressed.bmp", 60, 20,
                       SkinFace(60, 20, {30, 60, 110}, {50, 90, 150}, {20, 40, 80}));
    ok &= WriteSkinBmp(folder + "/nfc_face_hilite.bmp", 60, 20,
                       SkinFace(60, 20, {90, 140, 210}, {50, 90, 150}, {20, 40, 80}));
    ok &= WriteSkinBmp(folder + "/nfc_face_disabled.bmp", 60, 20,
                       SkinFace(60, 20, {120, 128, 140}, {100, 106, 116}, {80, 84, 90}));
    return ok ? 0 : 1;
}
