// Faces that exist only in a heavy cut stand on the sans family at its heaviest installed weight,
// and the machine's memory figures can be set for tests.
#include "tests/platform/GdiTestSupport.h"

#include "platform/win32/WinMemory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks through Win32 calls which installed font a heavy face name resolves to, and how
// substituted memory figures show up in GlobalMemoryStatusEx. Each canvas keeps its own font
// selected for its whole life, so the font test can compare text widths across faces and weights.
struct FaceCanvas : GdiCanvas {
    FaceCanvas(const char* face, int weight) : GdiCanvas(4, 4, 0xFFFFFFFFu)
    {
        // The negative height asks for a 20-pixel em height, not a cell height.
        font = CreateFontA(-20, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, face);
        oldFont = SelectObject(dc, font);
    }
    ~FaceCanvas()
    {
        // The old font goes back first, because a font must not be deleted while a DC has it
        // selected; the base class is destroyed only after this body.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    int Width(const std::string& s)
    {
        SIZE sz{};
        GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &sz);
        return sz.cx;
    }
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
};

TEST(HeavyFace, ArialBlackIsTheSansFamilyAtItsHeaviest)
{
    FaceCanvas heavy("Arial Black", FW_NORMAL);
    FaceCanvas bold("Arial", FW_BOLD);
    FaceCanvas regular("Arial", FW_NORMAL);
    char face[64] = {};
    ASSERT_GT(GetTextFaceA(heavy.dc, sizeof face, face), 0);
    EXPECT_EQ(std::string(face), "DejaVu Sans");
    const std::string text = "Lumidarwell";
    EXPECT_EQ(heavy.Width(text), bold.Width(text)) << "the bold cut, whatever weight was asked";
    EXPECT_GT(heavy.Width(text), regular.Width(text));
}

TEST(MemoryFigures, SetFiguresReplaceTheMachinesUntilCleared)
{
    const lwplatform::test::MemoryFigures figures{512ull << 20, 200ull << 20, 256ull << 20, 100ull << 20};
    lwplatform::test::SetMemoryFigures(&figures);
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx needs the structure's size filled in before the call.
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    lwplatform::test::SetMemoryFigures(nullptr);
    EXPECT_EQ(status.ullTotalPhys, 512ull << 20);
    EXPECT_EQ(status.ullAvailPhys, 200ull << 20);
    // Page file totals include physical memory: 512 + 256 = 768 MiB, and 200 + 100 = 300 MiB
    // available.
    EXPECT_EQ(status.ullTotalPageFile, 768ull << 20);
    EXPECT_EQ(status.ullAvailPageFile, 300ull << 20);
    // (512 - 200) / 512 is 60.9 percent in use, with the fraction dropped.
    EXPECT_EQ(status.dwMemoryLoad, 60u);
    MEMORYSTATUSEX machine{};
    machine.dwLength = sizeof machine;
    ASSERT_TRUE(GlobalMemoryStatusEx(&machine));
    EXPECT_NE(machine.ullTotalPhys, 512ull << 20);
}

} // namespace
