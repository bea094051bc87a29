#include "kit/SkinSrv.h"

#include "libs/GCL/GDebug.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GResource.h"
#include "kit/GFormSkin.h"
#include "kit/GSkin.h"
#include "kit/GSkinDescriptor.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

const char* const kSourceFileSkinSrv = "..\\..\\..\\libs\\GUI\\SkinSrv";
// What the user is told of a skin file or picture: its name and its folder.
constexpr int kStrSkinFileMissing = 50775;
constexpr int kStrSkinFileDamaged = 50776;

SkinSrv* g_service = nullptr;

// The bytes of an RT_RCDATA resource of the program; empty (null data) when there is none.
struct ResourceBytes {
    const void* data = nullptr;
    DWORD size = 0;
};

ResourceBytes FindProgramResource(const char* name)
{
    HMODULE program = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(program, name, RT_RCDATA);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(program, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return {};
    return {data, SizeofResource(program, found)};
}

// A descriptor from the resource's text, which is not NUL-terminated: it is copied into a buffer
// one byte longer. No resource, or one of size 0, gives no text (which fails to parse).
std::unique_ptr<GSkinDescriptor> DescriptorFromResource(const char* name)
{
    const ResourceBytes text = FindProgramResource(name);
    if (!text.data || text.size == 0)
        return std::make_unique<GSkinDescriptor>(static_cast<const char*>(nullptr));
    std::vector<char> buffer(static_cast<std::size_t>(text.size) + 1, '\0');
    std::copy_n(static_cast<const char*>(text.data), text.size, buffer.begin());
    return std::make_unique<GSkinDescriptor>(buffer.data());
}

// The skin from the descriptor resource and the picture resource, whose bytes a memory stream reads
// where they lie (a missing picture gives an empty stream).
template <class Skin>
std::unique_ptr<Skin> LoadResourceSkin(const char* descriptorName, const char* pictureName)
{
    const std::unique_ptr<GSkinDescriptor> descriptor = DescriptorFromResource(descriptorName);
    const ResourceBytes bytes = FindProgramResource(pictureName);
    const bool usable = bytes.data && bytes.size <= static_cast<DWORD>(INT_MAX);
    GMemStream picture(usable ? bytes.data : nullptr, usable ? static_cast<std::int32_t>(bytes.size) : 0);
    return std::make_unique<Skin>(*descriptor, picture, SkinPictureRead::OnFirstUse);
}

// A file skin: the descriptor file, and the picture its "General:SkinImage" names in the same
// folder. A picture that is missing stops the load like a missing skin file, one that cannot be
// read whole (damaged, or too small for the pieces the descriptor names) like a damaged one: the
// skin would draw its bars cut short or not at all.
std::unique_ptr<GSkin> LoadFileSkin(const GFileName& folder, const char* fileName)
{
    const GFileName descriptorFile(folder + fileName);
    const DWORD attributes = GetFileAttributesA(descriptorFile.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw ExSkinFile(fileName, folder, true);
    std::unique_ptr<GSkinDescriptor> parsed;
    try {
        const PathAccessXmlDoc::QuietFailures quiet;
        parsed = std::make_unique<GSkinDescriptor>(descriptorFile);
    } catch (const ExPathAccessXmlDoc&) {
        throw ExSkinFile(fileName, folder, false);
    }
    const GSkinDescriptor& descriptor = *parsed;
    const GString pictureName = descriptor.GetString("General:SkinImage", GString());
    if (!pictureName.IsEmpty()) {
        std::unique_ptr<GSkin> skin;
        try {
            GFileStream picture(GFileName(descriptorFile.GetPath() + pictureName), 0, 0);
            skin = std::make_unique<GSkin>(descriptor, picture, SkinPictureRead::OnFirstUse);
        } catch (const GExFileStreamError&) {
            const DWORD found = GetFileAttributesA(GFileName(descriptorFile.GetPath() + pictureName).c_str());
            throw ExSkinFile(pictureName, folder, found == INVALID_FILE_ATTRIBUTES);
        }
        if (!skin->HasWholePicture())
            throw ExSkinFile(pictureName, folder, false);
        return skin;
    }
    GMemStream none(static_cast<const void*>(nullptr), 0);
    return std::make_unique<GSkin>(descriptor, none);
}

GFileName RunningProgramFolder()
{
    std::vector<char> name(4096, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
    return GFileName(GString(std::string(name.data(), length).c_str())).GetPath();
}

} // namespace

GString ExSkinFile::GetUserMessage() const
{
    // The file's name, then its folder as the user's own system names it.
    std::string folder = lwplatform::DisplayPath(m_folder.c_str());
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    GString text;
    text.Format(LoadGStr(m_missing ? kStrSkinFileMissing : kStrSkinFileDamaged).c_str(), m_fileName.c_str(),
                folder.c_str());
    return text;
}

SkinSrv::SkinSrv() : SkinSrv(RunningProgramFolder()) {}

SkinSrv::SkinSrv(const GFileName& programFolder)
{
    m_skinsFolder = programFolder.WithSeparator() + kSkinsFolder;
    Load();
}

SkinSrv::~SkinSrv()
{
    Release();
}

void SkinSrv::Load()
{
    m_controls = LoadResourceSkin<GSkin>("SKIN_CONTROLS", "JPG_CONTROLS");
    m_pictureForm = LoadResourceSkin<GFormSkin>("SKIN_PICWIN", "JPG_PICWIN");
    m_mainForm = LoadResourceSkin<GFormSkin>("SKIN_MAIN", "JPG_MAIN");
    m_icons = LoadFileSkin(m_skinsFolder, "Icons.skin");
    m_mainTb = LoadFileSkin(m_skinsFolder, "MainTb.skin");
    m_mainTbButtons = LoadFileSkin(m_skinsFolder, "MainTbButtons.skin");
    m_toolParamsTb = LoadFileSkin(m_skinsFolder, "ToolParamsTb.skin");
    m_toolsTb = LoadFileSkin(m_skinsFolder, "ToolsTb.skin");
    m_toolsTbButtons = LoadFileSkin(m_skinsFolder, "ToolsTbButtons.skin");
    m_browser = LoadFileSkin(m_skinsFolder, "Browser.skin");
    m_tutor = LoadResourceSkin<GSkin>("SKIN_TUTOR", "JPG_TUTOR");
    m_dialogForm = m_pictureForm.get();
}

void SkinSrv::Release()
{
    m_dialogForm = nullptr;
    m_controls.reset();
    m_mainForm.reset();
    m_pictureForm.reset();
    m_browser.reset();
    m_icons.reset();
    m_tutor.reset();
    m_mainTb.reset();
    m_mainTbButtons.reset();
    m_toolsTb.reset();
    m_toolParamsTb.reset();
    m_toolsTbButtons.reset();
}

GSkin* SkinSrv::GetSkin(const GString& name) const
{
    if (name == kTutorSkinName)
        return m_tutor.get();
    ShowDebugMessage(GString("[SkinSrv] Unknown skin: ") + name, kSourceFileSkinSrv, __LINE__);
    return nullptr;
}

SkinSrv* GetSkinSrv()
{
    return g_service;
}

void SetSkinSrv(SkinSrv* service)
{
    g_service = service;
}
