// The library's start and end and its two exports. The application object, the one static object
// of the library, makes the library's resource module (named with the library's file name) with
// the dialog templates 101 and 102, the string-table texts 1 to 5 and the link cursor 103, starts
// the skinned-control library's shared service and the host's deferred-work window, and takes all
// of it down again when the library is unloaded.
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/News/KVNFCHost.h"
#include "kvgui/Skin/KV_DIB.h"
#include "newshost/NFCHostInterface.h"
#include "platform/mfc/CWinApp.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace lwres {
extern const EmbeddedResource kNewsHostDialogs[];
extern const std::size_t kNewsHostDialogsCount;
} // namespace lwres
extern const unsigned char NewsHostLinkCursor[];
extern const std::size_t NewsHostLinkCursorSize;

namespace {

constexpr const char* kNewsHostModuleName = "KVNFCHost.dll";
constexpr LANGID kNewsHostLanguage = 0x0413;
constexpr UINT kNewsHostLinkCursorId = 103;

const lwplatform::StringResource kNewsHostStrings[] = {
    {1, "Aanbod"},
    {2, "Support"},
    {3, "Tips"},
    {4, "Nieuws"},
    {5, "Klik op News actualiseren, om nieuwe berichten te ontvangen of gebruik de hulp voor meer informatie."},
};

class CKVNFCHostApp : public CWinApp {
public:
    CKVNFCHostApp() : CWinApp(nullptr)
    {
        // The class library's window maps are made before this object is complete, so that they
        // outlive it at the process's end (statics go in the reverse order of their making).
        CWnd::DeleteTempMap();
        CWnd::FromHandlePermanent(nullptr);
        m_module = lwplatform::CreateResourceModule(kNewsHostModuleName);
        if (m_module) {
            for (std::size_t i = 0; i < lwres::kNewsHostDialogsCount; ++i) {
                const lwres::EmbeddedResource& d = lwres::kNewsHostDialogs[i];
                lwplatform::RegisterResource(m_module, RT_DIALOG, MAKEINTRESOURCEA(std::atoi(d.name)), kNewsHostLanguage,
                                             d.data, d.size);
            }
            lwplatform::RegisterStringTable(m_module, kNewsHostStrings, std::size(kNewsHostStrings));
            lwplatform::RegisterResource(m_module, RT_GROUP_CURSOR, MAKEINTRESOURCEA(kNewsHostLinkCursorId), 0,
                                         NewsHostLinkCursor, NewsHostLinkCursorSize);
        }
        m_hInstance = m_module;
        SetKVResourceModule(m_module);
        m_library = std::make_unique<CKVGUIUtils>();
        StartNewsHostDeferral();
    }
    ~CKVNFCHostApp() override
    {
        StopNewsHostDeferral();
        m_library.reset();
        SetKVResourceModule(nullptr);
        m_hInstance = nullptr;
        if (m_module)
            lwplatform::DestroyResourceModule(m_module);
    }

private:
    HINSTANCE m_module = nullptr;
    std::unique_ptr<CKVGUIUtils> m_library;
};

CKVNFCHostApp theNewsHostApp;

} // namespace

extern "C" {

__attribute__((visibility("default"))) int InstantiateNFCHost(INFCHost** host)
{
    if (!host)
        return 2;
    *host = new (std::nothrow) NFCHost();
    return *host ? 0 : 2;
}

__attribute__((visibility("default"))) int DeleteNFCHost(INFCHost** host)
{
    if (!host)
        return 0;
    if (*host) {
        // A host ended from inside its own notification goes once the notification has returned.
        if (auto* own = dynamic_cast<NFCHost*>(*host))
            own->DeleteLater();
        else
            delete *host;
        *host = nullptr;
    }
    return 0;
}
}
