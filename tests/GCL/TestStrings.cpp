/*
 * Builds a string table and a version into a fresh resource module and makes that module current
 * through GclInitialize. The module that was current before is remembered and put back on
 * destruction, so overlapping objects must end in reverse order of creation.
 */
#include "TestStrings.h"

#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinResource.h"

#include <string>

namespace lwtest {

namespace {

const std::string& LongTextStorage()
{
    // Built once and kept until the program ends, so the pointer LongText hands out stays valid.
    static const std::string text = [] {
        std::string s;
        for (int i = 0; i < 1500; ++i)
            s += static_cast<char>('a' + i % 26);
        return s;
    }();
    return text;
}

} // namespace

const char* TestStringModule::LongText()
{
    return LongTextStorage().c_str();
}

TestStringModule::TestStringModule()
    : m_module(lwplatform::CreateResourceModule(kTestModuleFileName)), m_previous(GetResourceModule())
{
    const std::string table = std::string("# test table\n") +
                              "1\tXXX\n"
                              "2\tXX\n"
                              "3\tXXXX\n"
                              "4\tAchtergrond\n"
                              "5\ta\\nb\\tc\\\\d\n"
                              "6\t" + LongTextStorage() + "\n"
                              "7000\t%d pictures\n";
    lwplatform::RegisterStringTableText(m_module, table.data(), table.size());
    lwplatform::RegisterVersion(m_module, lwplatform::ModuleVersion{2, 1, 0, 37});
    GclInitialize(m_module);
}

TestStringModule::~TestStringModule()
{
    // The previous module goes back first, so the current module is not a destroyed handle.
    GclInitialize(m_previous);
    lwplatform::DestroyResourceModule(m_module);
}

} // namespace lwtest
