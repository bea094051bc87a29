// The single timer registry, the text exception and the library loader, and the shared library
// itself as the program folder holds it.
#include "kvgui/Skin/KVDLL.h"
#include "kvgui/Skin/KVTextException.h"
#include "kvgui/Skin/KVTimerObject.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Tests three small classes by what they leave behind: the timer registry that may exist only
// once, an exception with a formatted message, and a loader that owns a library handle. The timer
// throws the exception when a second instance is asked for, and the first instance and its
// registry stay as they were. The loader tests read module handles, entry points and the thread's
// last error, so the order of calls matters wherever an error code is checked.
TEST(TimerObject, ASecondInstanceThrowsAndLeavesTheFirst)
{
    ASSERT_EQ(CKVTimerObject::GetInstanceCount(), 0);
    EXPECT_EQ(CKVTimerObject::GetRegistry(), nullptr);
    auto first = std::make_unique<CKVTimerObject>();
    EXPECT_EQ(CKVTimerObject::GetInstanceCount(), 1);
    ASSERT_NE(CKVTimerObject::GetRegistry(), nullptr);
    EXPECT_TRUE(CKVTimerObject::GetRegistry()->empty());
    try {
        CKVTimerObject second;
        ADD_FAILURE() << "a second instance was made";
    } catch (const CKVTextException& e) {
        EXPECT_STREQ(e.GetMessageText(), "CKVTimerObject::CKVTimerObject (): More than one instance requested. \n");
    }
    EXPECT_EQ(CKVTimerObject::GetInstanceCount(), 1);
    EXPECT_NE(CKVTimerObject::GetRegistry(), nullptr);
    first.reset();
    EXPECT_EQ(CKVTimerObject::GetInstanceCount(), 0);
    EXPECT_EQ(CKVTimerObject::GetRegistry(), nullptr);
    // After the first is gone, a new one can be made.
    CKVTimerObject again;
    EXPECT_EQ(CKVTimerObject::GetInstanceCount(), 1);
}

TEST(TextException, FormatsLikePrintfWithinItsBound)
{
    const CKVTextException formatted("%s %d %05.1f|%x", "value", -7, 3.25, 255u);
    // The value 3.25 lies exactly between 3.2 and 3.3 and comes out as 3.2, then is padded with a
    // zero to five characters.
    EXPECT_STREQ(formatted.GetMessageText(), "value -7 003.2|ff");
    const CKVTextException copy(formatted);
    EXPECT_STREQ(copy.GetMessageText(), formatted.GetMessageText());

    // A longer text keeps its first 511 characters.
    const std::string longText(2000, 'x');
    const CKVTextException cut("%s!", longText.c_str());
    // The format gives 2001 characters. The first 511 are kept, and the closing "!" is lost with
    // the rest.
    EXPECT_EQ(std::string(cut.GetMessageText()), std::string(511, 'x'));
}

TEST(LibraryLoader, AMissingLibraryGivesNullEntryPoints)
{
    {
        CKVDLL missing("NoSuchLibrary.dll");
        EXPECT_EQ(missing.GetModule(), nullptr);
        EXPECT_EQ(missing.GetProcAddress("AlphaBlend"), nullptr);
        EXPECT_EQ(missing.GetProcAddress(nullptr), nullptr);
        CKVDLL none(nullptr);
        EXPECT_EQ(none.GetModule(), nullptr);
        EXPECT_EQ(none.GetProcAddress("x"), nullptr);
        // Plants a recognisable error code just before both loaders are destroyed, so any change
        // comes from their destructors.
        SetLastError(0x1234);
    }
    // The destructors freed nothing (freeing a null handle would have set an error).
    EXPECT_EQ(GetLastError(), 0x1234u);
}

TEST(LibraryLoader, SystemModulesAnswerThePlatformsFunctions)
{
    CKVDLL msimg("Msimg32.dll");
    ASSERT_NE(msimg.GetModule(), nullptr);
    EXPECT_EQ(msimg.GetProcAddress("AlphaBlend"), reinterpret_cast<FARPROC>(&AlphaBlend));
    EXPECT_EQ(msimg.GetProcAddress("TransparentBlt"), reinterpret_cast<FARPROC>(&TransparentBlt));
    // The switch takes effect at the next lookup, even for a module that is already loaded. It is
    // set back below because it outlives this loader.
    lwplatform::SetOptionalFunctionAvailable("AlphaBlend", false);
    EXPECT_EQ(msimg.GetProcAddress("AlphaBlend"), nullptr);
    EXPECT_NE(msimg.GetProcAddress("TransparentBlt"), nullptr);
    lwplatform::SetOptionalFunctionAvailable("AlphaBlend", true);
    EXPECT_NE(msimg.GetProcAddress("AlphaBlend"), nullptr);

    CKVDLL user32("USER32.DLL");
    ASSERT_NE(user32.GetModule(), nullptr);
    EXPECT_EQ(user32.GetProcAddress("NoSuchFunction"), nullptr);
    // The function is known to the platform but belongs to Msimg32, so looking it up in another
    // module gives null.
    EXPECT_EQ(user32.GetProcAddress("AlphaBlend"), nullptr);
}

TEST(LibraryLoader, EachOwnerHoldsAndFreesItsOwnLoad)
{
    HMODULE module = nullptr;
    {
        auto first = std::make_unique<CKVDLL>("USER32.DLL");
        {
            CKVDLL second("user32.dll");
            // Keeps only the handle's value, which does not hold the library loaded.
            module = second.GetModule();
            ASSERT_NE(module, nullptr);
            // Names differing only in case give the same module, though each loader holds a load
            // of its own.
            EXPECT_EQ(first->GetModule(), module);
        }
        // The first still holds its load: one more load and free leave it loaded.
        ASSERT_EQ(LoadLibraryA("USER32.DLL"), module);
        EXPECT_TRUE(FreeLibrary(module));
        // The lookup must fail with "procedure not found" and not "invalid handle", which shows
        // that the module is still loaded after the second loader has gone.
        EXPECT_EQ(first->GetProcAddress("NoSuchFunction"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    }
    // Both loads are freed.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(LibraryLoader, TheSharedLibraryIsInTheProgramFolder)
{
    CKVDLL host("KVNFCHost.dll");
    ASSERT_NE(host.GetModule(), nullptr) << GetLastError();
    // The Windows name "KVNFCHost.dll" resolves to the host file "libKVNFCHost.so" in the program
    // folder.
    EXPECT_EQ(lwplatform::LibraryHostPath(host.GetModule()), lwplatform::ProgramFolderHost() + "/libKVNFCHost.so");
}

} // namespace
