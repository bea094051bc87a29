// What the image browser and the batch converter need of the program's main window and shell:
// its Effects menu, bringing it to the top, texts with the program title, the settings file, the
// program folder and the user's folder, the usage counts and the folder of the picture in front. The program implements it from its main window; tests use
// a fake.
#pragma once

#include <memory>
#include <vector>

#include "libs/GCL/GColor.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GString.h"

class TMenuItem;

class BrowserHost {
public:
    // The main window's Effects menu (its items: captions, Tag with the effect id in the low
    // byte, sub-menus, "-" separators); null when there is none.
    virtual TMenuItem* GetEffectsMenu() = 0;
    virtual void BringMainWindowToTop() = 0;
    // The string-table text with "%s" replaced by the program title.
    virtual GString FormatWithTitle(int stringId) = 0;
    // The settings file (a new object for the caller); null when it cannot be reached.
    virtual std::unique_ptr<GIniFile> OpenIniFile() = 0;
    // The program folder with its trailing backslash. The program only reads it: what it ships
    // there (albums, scripts) are defaults.
    virtual GFileName GetProgramFolder() = 0;
    // The user's own folder of the program, beside the settings, with its trailing backslash: the
    // albums and scripts the user makes live there. Empty when it cannot be reached.
    virtual GFileName GetUserFolder() = 0;
    // Adds one to the named usage counter.
    virtual void CountUsage(const GString& counter) = 0;
    // Records in the main window's default session whether the image browser is shown.
    virtual void SetBrowserShown(bool /*shown*/) {}
    // Opens the picture in the editor (an open picture's window is brought forward instead).
    virtual void OpenPictureFile(const GFileName& /*path*/) {}
    // The print layout window with these pictures, not taking the editor's open pictures; shown
    // modally. Nothing when the program has no print layout.
    virtual void PrintFiles(const std::vector<GString>& /*paths*/) {}
    // The slideshow of these pictures with the display mode, milliseconds between pictures and
    // loop flag; shown modally.
    virtual void RunSlideshow(const std::vector<GString>& /*paths*/, int /*display*/, int /*intervalMs*/,
                              bool /*loop*/)
    {
    }
    // The folder of the picture in front of the editor (Windows form, with its trailing
    // backslash); empty when no picture with a file is open.
    virtual GFileName GetFrontPictureFolder() { return GFileName(); }
    // The settings' panel colour, which the image browser's bars take.
    virtual GColor PanelColor() { return GColor(0xD4, 0xD0, 0xC8, 0xFF); }

protected:
    ~BrowserHost() = default;
};
