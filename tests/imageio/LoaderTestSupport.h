// Fakes of what the load service asks of the shell, the kit and the option dialogs, installed for
// the life of the object, and small picture helpers.
#pragma once

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSettings.h"
#include "libs/GCL/GParamSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace loadertest {

// Each fake hands itself to a setter on construction, keeps the pointer it gets back and passes
// that pointer to the setter again on destruction. Fakes of one kind may therefore be nested, but
// must be destroyed in reverse order of construction. A test sets the plain public fields before
// it runs the load code and afterwards reads the calls recorded in the containers. The two picture
// helpers fill a layer before a save and copy its pixels out for comparison.
class FakeShell : public LoaderShell {
public:
    FakeShell() { m_previous = SetLoaderShell(this); }
    ~FakeShell() { SetLoaderShell(m_previous); }

    void CountUsage(const GString& key) override { ++counts[key.c_str()]; }
    GFileName GetProgramFolder() override { return programFolder; }
    // A wrong button set or icon fails the test but doesn't stop it: the caller still gets the
    // answer.
    int ShowMessageBox(const GString& text, int buttonSet, int icon) override
    {
        questions.push_back(text.c_str());
        EXPECT_EQ(buttonSet, kButtonsYesNo);
        EXPECT_EQ(icon, kIconWarning);
        return answer;
    }
    void ShowErrorBox(const GString& text) override { errors.push_back(text.c_str()); }
    // The pointer leads into the vector's own storage, so changing the size of gamma while it is
    // in use can leave it dangling.
    const std::uint8_t* GetDisplayGammaTables() override { return gamma.empty() ? nullptr : gamma.data(); }

    std::map<std::string, int> counts;
    GFileName programFolder = "C:\\Program\\";
    int answer = kAnswerYes;
    std::vector<std::string> questions;
    std::vector<std::string> errors;
    std::vector<std::uint8_t> gamma;

private:
    LoaderShell* m_previous = nullptr;
};

class FakeSettings : public LoaderSettings {
public:
    FakeSettings() { m_previous = SetLoaderSettings(this); }
    ~FakeSettings() { SetLoaderSettings(m_previous); }
    bool JpxImportDescription() const override { return false; }
    bool ReadExif() const override { return readExif; }
    bool Jpx() const override { return jpx; }

    bool readExif = true;
    bool jpx = true;

private:
    LoaderSettings* m_previous = nullptr;
};

// Dialogs that answer as told and may change the set they are shown on.
class FakeDialogs : public LoaderDialogs {
public:
    FakeDialogs() { m_previous = SetLoaderDialogs(this); }
    ~FakeDialogs() { SetLoaderDialogs(m_previous); }
    int RunDecoderDialog(GImageFormat format, GParamSet& params) override
    {
        shown.push_back(format);
        // The edit runs whatever the answer is, so a dialog that isn't confirmed can still have
        // changed the set.
        if (edit)
            edit(params);
        return answer;
    }
    int RunEncoderDialog(GImageFormat format, GParamSet& params) override
    {
        shown.push_back(format);
        // An empty list gives every format a dialog. Otherwise an unlisted format is still
        // recorded as shown, but its set stays unedited.
        if (!encoderFormats.empty() && std::find(encoderFormats.begin(), encoderFormats.end(), format) == encoderFormats.end())
            return NoDialog;
        if (edit)
            edit(params);
        return answer;
    }

    int answer = Confirmed;
    std::function<void(GParamSet&)> edit;
    std::vector<GImageFormat> encoderFormats;
    std::vector<GImageFormat> shown;

private:
    LoaderDialogs* m_previous = nullptr;
};

// Every pixel of a layer, as 0xAARRGGBB words.
inline std::vector<std::uint32_t> LayerPixels(const LW::Layer& layer)
{
    const PixMapARGB32* map = layer.GetPixMap();
    const std::uint32_t* bits = map->GetBits();
    // Widening before the multiplication keeps the count out of int range limits; rows are taken
    // to follow each other without padding.
    return std::vector<std::uint32_t>(bits, bits + static_cast<std::size_t>(layer.GetWidth()) * layer.GetHeight());
}

// Opaque pixels of a smooth pattern, so lossless formats can be compared exactly.
inline void FillPattern(LW::Layer& layer, unsigned seed = 1)
{
    std::uint32_t* bits = layer.GetPixMap()->GetBits();
    const int w = layer.GetWidth();
    // With seed 1 the pixel at x 1, y 2 gets red 8, green 13 and blue 9, so 0xFF080D09. The seed
    // shifts red and green only, and each channel wraps at 256.
    for (int y = 0; y < layer.GetHeight(); ++y)
        for (int x = 0; x < w; ++x)
            bits[static_cast<std::size_t>(y) * w + x] =
                0xFF000000u | ((x * 7 + seed) & 255) << 16 | ((y * 5 + seed * 3) & 255) << 8 | ((x + y) * 3 & 255);
}

} // namespace loadertest
