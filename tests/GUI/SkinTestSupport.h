// Shared helpers of the skin tests: a JPEG picture whose every pixel tells where it lies (red = 4 x
// column, green = 5 x row, blue 128), skins built from a descriptor text over such a picture, a
// check that a cut bitmap came from a given origin, the program's skin service made once for the
// process, and a recorder of the debug messages shown meanwhile.
//
// The pictures go through JPEG, so a colour is compared within a tolerance; the gradient is smooth,
// so the tolerance still tells origins a pixel or two apart.
#pragma once

#include "libs/GCL/GMemStream.h"
#include "libs/GUI/GBitmap.h"
#include "libs/GUI/GFormSkin.h"
#include "libs/GUI/GSkin.h"
#include "libs/GUI/GSkinDescriptor.h"
#include "libs/GUI/SkinSrv.h"
#include "platform/win32/WinMessageBox.h"
#include "resources/ProgramResources.h"
#include "tests/support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// JPEG bytes of the picture (best quality).
[[maybe_unused]] std::vector<unsigned char> JpegOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 100);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// The position picture: red 4 x column, green 5 x row, blue 128 (at most 64 x 48).
[[maybe_unused]] QImage PositionPicture(int width = 64, int height = 48)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    return image;
}

[[maybe_unused]] const std::vector<unsigned char>& PositionJpeg()
{
    static const std::vector<unsigned char> jpeg = JpegOf(PositionPicture());
    return jpeg;
}

// A skin of the descriptor text over the picture bytes (the position picture by default).
template <class Skin = GSkin>
std::unique_ptr<Skin> MakeSkin(const std::string& descriptor, const std::vector<unsigned char>& picture = PositionJpeg())
{
    GSkinDescriptor d(descriptor.c_str());
    GMemStream stream(picture.data(), static_cast<std::int32_t>(picture.size()));
    return std::make_unique<Skin>(d, stream);
}

// True when the bitmap's top-left pixel is the position picture's pixel at (x, y).
[[maybe_unused]] ::testing::AssertionResult CutAt(const GBitmap* bitmap, int x, int y)
{
    if (!bitmap || bitmap->IsNull())
        return ::testing::AssertionFailure() << "no bitmap";
    const std::uint32_t p = bitmap->GetPixels()[0];
    const int red = (p >> 16) & 255;
    const int green = (p >> 8) & 255;
    if (std::abs(red - x * 4) > 3 || std::abs(green - y * 5) > 3)
        return ::testing::AssertionFailure() << "top-left pixel red " << red << " green " << green
                                             << ", expected " << x * 4 << ", " << y * 5;
    return ::testing::AssertionSuccess();
}

[[maybe_unused]] GSize SizeOf(const GBitmap* bitmap)
{
    return bitmap ? bitmap->GetSize() : GSize(-1, -1);
}

// Records the message boxes shown while it lives and answers them with OK.
class MessageRecorder {
public:
    MessageRecorder()
    {
        m_previous = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            texts.push_back(request.text);
            return IDOK;
        });
    }
    ~MessageRecorder() { lwplatform::SetMessageBoxHook(m_previous); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<std::string> texts;

private:
    lwplatform::MessageBoxHandler m_previous;
};

// The program's skin service, made once for the process from the compiled-in resources and the
// skin files beside the test executable, and installed for the kit.
[[maybe_unused]] SkinSrv& ProgramSkins()
{
    static SkinSrv* service = [] {
        lwres::RegisterProgramResources();
        // The skin files as the build wrote them into the program folder.
        auto* made = new SkinSrv(GFileName(lwtest::BuiltProgramFolder().c_str()));
        SetSkinSrv(made);
        return made;
    }();
    return *service;
}

} // namespace
