// A test's own skin folder on the C: drive of the test profile, with the library started for the
// test (CKVGUIUtils) and shut down after it.
#pragma once

#include "kvgui/Skin/KVGUIUtils.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

// Gives each test a folder named after its suite and test, and runs the library from the end of
// SetUp to TearDown. Put and PutBmp fill the folder through its host path, while Path yields the
// Windows spelling of the same file for passing to the library. The window system, input and clock
// are left as they are.
class SkinFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        folderHost = lwplatform::ToHostPath("C:\\") + "/skin-" + name;
        mkdir(folderHost.c_str(), 0700);
        // Ends in a backslash because Path appends the name directly.
        folder = "C:\\skin-" + name + "\\";
        library = std::make_unique<CKVGUIUtils>();
    }
    void TearDown() override { library.reset(); }

    void Put(const std::string& name, const std::string& content) const
    {
        // Only writes the file; a reader the library already holds for it is not refreshed here.
        std::ofstream(folderHost + "/" + name, std::ios::binary) << content;
    }
    std::string Path(const std::string& name) const { return folder + name; }
    std::string HostPath(const std::string& name) const { return folderHost + "/" + name; }

    // A 24-bit bottom-up BMP of the given size, every pixel (b, g, r).
    void PutBmp(const std::string& name, int width, int height, std::uint8_t b = 0, std::uint8_t g = 0,
                std::uint8_t r = 255) const
    {
        // Rows are padded to a multiple of four bytes: a width of 3 needs 9 and takes 12.
        const int rowBytes = (width * 3 + 3) & ~3;
        const std::uint32_t pixels = static_cast<std::uint32_t>(rowBytes * height);
        // 54 bytes of headers come before the pixels; the zero fill covers the padding and the
        // header fields not set below.
        std::vector<std::uint8_t> file(54 + pixels, 0);
        auto le32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        le32(2, static_cast<std::uint32_t>(file.size()));
        le32(10, 54);
        le32(14, 40);
        le32(18, static_cast<std::uint32_t>(width));
        le32(22, static_cast<std::uint32_t>(height));
        file[26] = 1;
        file[28] = 24;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows need no flipping for the bottom-up order, since all pixels have the same
                // colour.
                std::uint8_t* p = &file[54 + y * rowBytes + x * 3];
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
        std::ofstream(HostPath(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    std::string folderHost;
    std::string folder;
    std::unique_ptr<CKVGUIUtils> library;
};
