// The builder of a skinned dialog from its dialog INI file. Section "dialog" names the
// control-template files, the dialog's own template, caption, size and flags; every other section
// (but the numbered "ALIGNMENT" sections, which hold the layout rules) describes one control: its
// class, its template, whether it is created or takes over (subclasses) a dialog item, its place,
// styles and text. The designer keeps what it read so that a designer mode can show, change and
// write it back, and a table binding control names to dialog item ids.
//
// File names inside a dialog INI file are appended to the skin folder as they stand; a name with
// a ".." element is refused as a file that cannot be read, so skin data never reaches outside its
// folder. Sizes taken from skin data are clamped to what the screen can show (SkinExtentLimit).
#pragma once

#include "kvgui/Controls/KVDesignerListener.h"
#include "kvgui/Skin/KVSkinExtent.h"
#include "platform/mfc/CString.h"
#include "platform/win32/WinTypes.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

class CWnd;
class CKVIniFileReader;
class CKVControlTemplateCacheEntry;
class CKVLayoutManager;

// One name bound to a dialog item id.
struct ControlNameEntry {
    CString name;
    int id = 0;
    CWnd* window = nullptr;
    CWnd* parent = nullptr;
    HWND handle = nullptr; // the window's handle when it was bound, to notice a window taken down
};

class CKV_BeautyDialogDesigner : public CKV_BeautyDialogDesignerListenerAccu {
    // The designer mode changes the records and the template files in place.
    friend class CKV_BeautyDialogDesignerMode;

public:
    CKV_BeautyDialogDesigner();
    CKV_BeautyDialogDesigner(const CKV_BeautyDialogDesigner&) = delete;
    CKV_BeautyDialogDesigner& operator=(const CKV_BeautyDialogDesigner&) = delete;
    ~CKV_BeautyDialogDesigner() override;

    // Name table (names compare exactly).
    virtual bool AddControlName(const char* name, int id, CWnd* window, CWnd* parent);
    virtual bool RemoveControlName(const char* name, int id);
    virtual int GetControlId(const char* name);
    // Null when no entry has the id.
    virtual const char* GetControlNameById(int id);
    virtual CWnd* GetControlWindow(const char* name);
    virtual CString GetControlNameOfWindow(CWnd* window);
    virtual CWnd* GetControlParent(const char* name);

    virtual void ReleaseLayout();
    virtual bool CreateControl(int n);
    virtual bool ApplyControlTemplate(int n);
    virtual bool DestroyControl(int n, bool unsubclass);
    virtual int GetNewControlId(CWnd* parent, const char* name);
    virtual bool ReadDialogSection(CKVIniFileReader* reader);
    // Writes the designer's records back to the dialog INI file it was loaded from, keeping the
    // old file as a time-stamped backup beside it. The new file replaces the old one only once it
    // is complete; on any failure the loaded file stays where it was and the result is false. The
    // outputs (when given) receive the written path and the backup's name.
    virtual bool WriteDialogIni(CString* pathOut = nullptr, CString* backupOut = nullptr);
    // The backup name of a dialog INI path at a local time: the path, then the time as
    // "_Www_Mmm_dd_hh_mm_ss_yyyy_", then ".ini".
    static CString DialogIniBackupName(const char* path, const std::tm& local);

    bool LoadDialogIni(const char* folder, const char* fileName, CWnd* dialog);
    void ReadAllControlSections(CKVIniFileReader* reader);
    void ReadControlSections(CKVIniFileReader* reader, bool fromGeneral);

    int AddControlInfo(const ControlInfo* info);
    int FindControlInfo(const char* name, ControlInfo* out = nullptr) const;
    bool GetControlInfo(int index, ControlInfo* out) const;
    bool GetDialogInfo(DialogInfo* out) const;
    int GetControlCount() const { return static_cast<int>(m_controls.size()); }
    bool HasControlTemplate(const char* templateName) const;
    bool CheckControlName(const char* name, bool bound);

    void CreateAllControls();
    void ApplyAllControlTemplates();
    bool ApplyDialogTemplate();
    CKVControlTemplateCacheEntry* FindTemplateFile(const char* templateName) const;

    bool LoadAlignments();
    void ReadAlignmentSections(CKVIniFileReader* reader);
    bool KeepAlignmentLines();
    bool ApplyLayoutSize(int width, int height);

    void DestroyAllControls(bool unsubclass);
    void ReloadTemplateFiles();
    int CaptureDialogControls();
    bool CaptureControlInfo(CWnd* child, ControlInfo* info);

    CKVLayoutManager* GetLayoutManager() const { return m_layout.get(); }
    CKVControlTemplateCacheEntry* GetControlTemplateFile() const { return m_templates; }
    CKVControlTemplateCacheEntry* GetDialogControlTemplateFile() const { return m_dialogTemplates; }
    const std::vector<std::string>& GetAlignmentLines() const { return m_alignmentLines; }
    DWORD GetDialogIniFlags() const { return m_dialogFlags; }
    const CString& GetFolder() const { return m_folder; }
    const CString& GetFileName() const { return m_fileName; }
    CWnd* GetDialogWindow() const { return m_dialog; }

protected:
    // The time the writer stamps its backup with.
    virtual std::time_t DialogIniWriteTime() const { return std::time(nullptr); }
    // The reader of folder + name, or null when the name is empty or refused.
    CKVIniFileReader* SkinReader(const char* name) const;
    CKVControlTemplateCacheEntry* SkinTemplateFile(const char* name) const;
    // Replaces a held template file, taking and giving back the cache's user counts.
    void HoldTemplateFile(CKVControlTemplateCacheEntry** slot, CKVControlTemplateCacheEntry* entry, bool removeOld);
    CWnd* ParentOf(const ControlInfo& info);
    bool ApplyUnknownControl(ControlInfo& info, CWnd* parent);
    void StackAtBottom(HWND window) const;
    // The window of a name for an alignment rule (null when none).
    CWnd* AlignmentWindow(const char* name);

    std::vector<ControlNameEntry> m_names;
    std::vector<ControlInfo> m_controls;
    CKVControlTemplateCacheEntry* m_templates = nullptr;
    CKVControlTemplateCacheEntry* m_dialogTemplates = nullptr;
    CString m_folder;
    CString m_fileName;
    std::unique_ptr<CKVLayoutManager> m_layout;
    CWnd* m_dialog = nullptr;
    DWORD m_dialogFlags = 0;
    DialogInfo m_dialogInfo;
    std::vector<std::string> m_alignmentLines;
};

// A name from a dialog INI file may name a file inside the skin folder: not empty and without a
// ".." path element.
bool IsSkinFileName(const char* name);
