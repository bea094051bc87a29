// Building a skinned dialog of 40 controls from its dialog INI file (load, controls made, templates
// applied, alignment rules, first paint), offscreen; and one resize step of an 800 x 600 dialog in
// back-buffer mode with its controls (layout, back buffer made anew, background painted, controls
// composed and presented). Budgets: 50 ms per build, 16 ms per resize step.
#include <benchmark/benchmark.h>

#include "kvgui/Dialogs/KVBeautyDialog.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CWinApp.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinWindowHost.h"

#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A 24-bit BMP file of a vertical gradient.
void WriteGradientBmp(const std::string& path, int width, int height)
{
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    // The widths used here, 800 and 80, give 2400 and 240 and need no padding.
    const int rowBytes = (width * 3 + 3) & ~3;
    // The pixels start after a 14-byte file header and a 40-byte info header. The zero fill
    // supplies the row padding and every header field not set below, among them the compression
    // field, where 0 means uncompressed.
    std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(rowBytes * height), 0);
    // Stores the low byte first whatever the byte order of the machine: 54 becomes 36 00 00 00 in
    // hexadecimal.
    auto le32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    le32(2, static_cast<std::uint32_t>(file.size()));
    le32(10, 54);
    le32(14, 40);
    le32(18, static_cast<std::uint32_t>(width));
    // A positive height means the rows are stored bottom-up, so y = 0 below is the lowest row of
    // the picture.
    le32(22, static_cast<std::uint32_t>(height));
    // Planes and bits per pixel are 16-bit fields. Both values fit in the low byte, and the high
    // byte stays zero.
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &file[54 + static_cast<std::size_t>(y * rowBytes + x * 3)];
            // Bytes go in blue, green, red order. Blue runs from 100 to 199 with y and green from
            // 60 to 159 with x, so neither wraps in its byte.
            p[0] = static_cast<std::uint8_t>(100 + y % 100);
            p[1] = static_cast<std::uint8_t>(60 + x % 100);
            p[2] = 40;
        }
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

class BenchDialog : public CKV_BeautyDialog {
public:
    // Creates the window from a template built in memory, then sizes it. The second step is needed
    // because template sizes are in dialog units, which depend on the font, while width and height
    // are pixels. Returns false if either step fails.
    bool Make(int width, int height)
    {
        lwplatform::DialogDescription d;
        d.style = WS_POPUP | WS_VISIBLE;
        d.cx = 100;
        d.cy = 60;
        m_bytes = lwplatform::BuildDialogTemplate(d);
        if (!CreateIndirect(m_bytes.data(), nullptr))
            return false;
        return ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
    }

private:
    std::vector<BYTE> m_bytes;
};

// Writes the pictures, the skin and the dialog INI once, for both benchmarks. The INI's template
// names (dlg, btn, stat, fad, sb) are section names in skin.ini, so the two texts must be changed
// together.
struct SkinScene {
    SkinScene()
    {
        lwplatform::test::ResetWindowSystem();
        library = std::make_unique<CKVGUIUtils>();
        // The same directory under two names: host is the native path used to write the files,
        // folder the Windows form handed to LoadDialogIni.
        host = lwplatform::ToHostPath("C:\\") + "/bench-skinned-dialog";
        // A directory left by an earlier run is used again, and the streams below overwrite its
        // files.
        mkdir(host.c_str(), 0700);
        folder = "C:\\bench-skinned-dialog\\";
        WriteGradientBmp(host + "/bg.bmp", 800, 600);
        WriteGradientBmp(host + "/face.bmp", 80, 24);
        std::ofstream(host + "/skin.ini")
            << "[General]\ndibStandard=bg.bmp\ndibPressed=face.bmp\ndibHilite=face.bmp\ndibDisabled=face.bmp\n"
               "dib5=face.bmp\n"
               "[dlg]\ncontrolClass=CKV_BeautyDialog\n"
               "options=KVBDLG_OPT_INIT|KVBDLG_OPT_BACKGROUNDDIB|KVBDLG_OPT_REGIONCORNERS|KVBDLG_OPT_PREINITGENERIC\n"
               "flags=KVBDLG_FLG_CLOSE_BUTTON|KVBDLG_FLG_SOLIDERASEBKGND|KVBDLG_FLG_GENERICDRAWING|"
               "KVBDLG_FLG_USE_CONTROL_BLITTING\n"
               "background.Type=KVDIB_IMG_STRETCH\nbackgroundplacement=0,0,800,600\nregionCorners=20,20\n"
               "[btn]\ncontrolClass=CKV_UniButton\noptions=KVB_OPT_INIT\nstandardButtonDib=dib5\nplacement=0,0,80,24\n"
               "[stat]\ncontrolClass=CKV_Static\n[fad]\ncontrolClass=CKV_Fader\n[sb]\ncontrolClass=CKV_ScrollBar\n";
        std::string ini = "[dialog]\ncontrolTemplateFile=skin.ini\ntemplate=dlg\ntext=Bench\nposition=0,0,800,600\n";
        std::string rules = "[ALIGNMENT1]\n";
        const char* types[][3] = {{"CKV_UniButton", "btn", ""},
                                  {"CKV_Static", "stat", ""},
                                  {"CKV_Fader", "fad", ""},
                                  {"CKV_ScrollBar", "sb", "|SBS_HORZ"}};
        // Lays out 8 columns by 5 rows, cycling through the four types. Control 13 is in column 5,
        // row 1, so it is a CKV_Static at x = 485, y = 100. The last column ends at 755 and the
        // last row at 304, inside 800 x 600.
        for (int i = 0; i < 40; ++i) {
            const auto& t = types[i % 4];
            const int x = 10 + (i % 8) * 95;
            const int y = 40 + (i / 8) * 60;
            const std::string name = "C" + std::to_string(i);
            ini += "[" + name + "]\ncreate=create\ntype=" + t[0] + "\ntemplate=" + t[1] + "\nposition=" +
                   std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + 80) + "," +
                   std::to_string(y + 24) + "\nstyle=WS_CHILD|WS_VISIBLE" + t[2] + "\ntext=" + name + "\n";
            // Odd controls are tied to the right and bottom edges by their distance from them:
            // control 13 gets 800 - 485 = 315 and 600 - 100 = 500. Even controls get their corners
            // as whole percentages, rounded down: control 10, at 200,100 to 280,124, gets 25, 16,
            // 35 and 20. The 800 and 600 must match the position in the [dialog] section.
            rules += "r" + std::to_string(i) + "=" + name + ",," +
                     (i % 2 ? "KVGUI_RIGHT,KVGUI_BOTTOM,0,0,0," + std::to_string(800 - x) + "," + std::to_string(600 - y) +
                                  ",0,0\n"
                            : "KVGUI_PERCENT_WIDTH,KVGUI_PERCENT_HEIGHT,KVGUI_PERCENT_WIDTH,KVGUI_PERCENT_HEIGHT,0," +
                                  std::to_string(x * 100 / 800) + "," + std::to_string(y * 100 / 600) + "," +
                                  std::to_string((x + 80) * 100 / 800) + "," + std::to_string((y + 24) * 100 / 600) +
                                  "\n");
        }
        std::ofstream(host + "/d.ini") << ini << rules;
    }
    ~SkinScene() { library.reset(); }

    CWinApp app{"bench-skinned-dialog"};
    std::unique_ptr<CKVGUIUtils> library;
    std::string host;
    std::string folder;
};

SkinScene& Scene()
{
    // Made on the first call, which both benchmarks place before their loops, so writing the files
    // is not timed.
    static SkinScene scene;
    return scene;
}

void BM_BuildDialogFromIni(benchmark::State& state)
{
    SkinScene& scene = Scene();
    for (auto _ : state) {
        BenchDialog dialog;
        if (!dialog.Make(400, 300) || !dialog.LoadDialogIni(scene.folder.c_str(), "d.ini", &dialog)) {
            state.SkipWithError("the dialog was not built");
            return;
        }
        // Painting is carried out here, inside the timing; otherwise the first paint would still
        // be pending when the clock stops.
        lwplatform::PaintPendingWindows();
        // The control count and the closing of the window are kept out of the build time.
        state.PauseTiming();
        if (dialog.GetControlCount() != 40)
            state.SkipWithError("not every control was read");
        dialog.DestroyWindow();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildDialogFromIni)->Unit(benchmark::kMillisecond);

void BM_ResizeBackBufferedDialog(benchmark::State& state)
{
    SkinScene& scene = Scene();
    BenchDialog dialog;
    if (!dialog.Make(800, 600) || !dialog.LoadDialogIni(scene.folder.c_str(), "d.ini", &dialog)) {
        state.SkipWithError("the dialog was not built");
        return;
    }
    // Gets the first full paint done before the loop, so that only resize steps are measured.
    lwplatform::PaintPendingWindows();
    int step = 0;
    for (auto _ : state) {
        // Steps alternate between 816 x 608 and 800 x 600, starting with the larger. The size thus
        // changes every time; setting the same size twice would leave nothing to lay out.
        const int grow = (step++ % 2) ? 0 : 16;
        ::SetWindowPos(dialog.GetSafeHwnd(), nullptr, 0, 0, 800 + grow, 600 + grow / 2, SWP_NOMOVE | SWP_NOZORDER);
        lwplatform::PaintPendingWindows();
    }
    dialog.DestroyWindow();
}
BENCHMARK(BM_ResizeBackBufferedDialog)->Unit(benchmark::kMillisecond);

} // namespace
