// SkinSrv: the one owner of the program's skins. It loads four skins from the program's resources
// (descriptor and JPEG picture, RT_RCDATA, German) and seven from descriptor files in the skins
// folder ("skins\wl\classic\" below the program folder), keeps them for the whole run and hands out
// pointers that callers never delete. Only the tutor skin can be asked for by name.
//
// A descriptor resource that is missing or does not parse stops the construction with
// ExPathAccessXmlDoc after the debug message (nothing is leaked). A skin file that is missing or
// does not parse stops it with ExSkinFile and no message: the code that creates the service tells
// the user which file it is and where it was looked for. The same holds for the picture a skin
// file names: missing, undecodable, or too small for the pieces its descriptor cuts from it (a
// resource skin's picture is part of the program and gives an empty skin when it cannot be read).
// The skins keep their pictures' bytes and decode a picture when a piece of it is first drawn
// (SkinPictureRead::OnFirstUse): what the start checks of a picture is its JPEG header, its size
// against the pieces.
//
// The program's service is reached through GetSkinSrv: the code that creates the service installs
// it with SetSkinSrv (the kit's buttons and edits find the controls skin there).
#pragma once

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"
#include "libs/XML/PathAccessXmlDoc.h"

#include <memory>

// A skin file of the skins folder that is missing or cannot be read as a skin.
class ExSkinFile : public ExPathAccessXmlDoc {
public:
    ExSkinFile(const GString& fileName, const GFileName& folder, bool missing)
        : m_fileName(fileName), m_folder(folder), m_missing(missing)
    {
    }
    const char* what() const noexcept override { return "ExSkinFile"; }

    const GString& GetFileName() const { return m_fileName; }
    const GFileName& GetFolder() const { return m_folder; }
    bool IsMissing() const { return m_missing; }
    // What the user is told: the file, the folder it was looked for in, and what to do.
    GString GetUserMessage() const;

private:
    GString m_fileName;
    GFileName m_folder;
    bool m_missing;
};

class GFormSkin;
class GSkin;

class SkinSrv {
public:
    // The skins folder below the program folder.
    static constexpr const char* kSkinsFolder = "skins\\wl\\classic\\";
    // The one skin known by name.
    static constexpr const char* kTutorSkinName = "SkinTutor";

    // Loads every skin, the file skins from the folder of the running program.
    SkinSrv();
    // The same with the program folder given (with or without its trailing separator).
    explicit SkinSrv(const GFileName& programFolder);
    SkinSrv(const SkinSrv&) = delete;
    SkinSrv& operator=(const SkinSrv&) = delete;
    virtual ~SkinSrv();

    GSkin* GetControlsSkin() const { return m_controls.get(); }
    GFormSkin* GetMainFormSkin() const { return m_mainForm.get(); }
    GFormSkin* GetPictureFormSkin() const { return m_pictureForm.get(); }
    // The picture-window form skin itself.
    GFormSkin* GetDialogFormSkin() const { return m_dialogForm; }
    GSkin* GetIconsSkin() const { return m_icons.get(); }
    GSkin* GetTutorSkin() const { return m_tutor.get(); }
    GSkin* GetBrowserSkin() const { return m_browser.get(); }
    GSkin* GetMainTbSkin() const { return m_mainTb.get(); }
    GSkin* GetMainTbButtonsSkin() const { return m_mainTbButtons.get(); }
    GSkin* GetToolParamsTbSkin() const { return m_toolParamsTb.get(); }
    GSkin* GetToolsTbSkin() const { return m_toolsTb.get(); }
    GSkin* GetToolsTbButtonsSkin() const { return m_toolsTbButtons.get(); }

    // The tutor skin for "SkinTutor" (exact letters); for any other name the debug message
    // "[SkinSrv] Unknown skin: " with the name, and null.
    GSkin* GetSkin(const GString& name) const;

    const GFileName& GetSkinsFolder() const { return m_skinsFolder; }

private:
    void Load();
    void Release();

    GFileName m_skinsFolder;
    std::unique_ptr<GSkin> m_controls;
    std::unique_ptr<GFormSkin> m_mainForm;
    std::unique_ptr<GFormSkin> m_pictureForm;
    GFormSkin* m_dialogForm = nullptr;
    std::unique_ptr<GSkin> m_icons;
    std::unique_ptr<GSkin> m_tutor;
    std::unique_ptr<GSkin> m_browser;
    std::unique_ptr<GSkin> m_mainTb;
    std::unique_ptr<GSkin> m_mainTbButtons;
    std::unique_ptr<GSkin> m_toolParamsTb;
    std::unique_ptr<GSkin> m_toolsTb;
    std::unique_ptr<GSkin> m_toolsTbButtons;
};

// The program's skin service (null until one is installed).
SkinSrv* GetSkinSrv();
// Installs the service (null removes it); the caller keeps owning it.
void SetSkinSrv(SkinSrv* service);
