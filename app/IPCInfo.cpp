/*
 * Keeps a window handle in the shared block as a 32-bit number, locking the block around each
 * access.
 */
#include "app/IPCInfo.h"

#include "app/Core.h"
#include "document/CommandProtocol.h"
#include "platform/win32/WinUser.h"

namespace {

constexpr int kBlockSize = 4;

} // namespace

IPCInfo::IPCInfo() : IPCInfo(Core::GetInstanceName())
{
}

IPCInfo::IPCInfo(const GString& name) : m_block(name, kBlockSize)
{
    // Only the creator clears the handle; an instance that opened an existing block must leave the
    // stored one intact.
    if (IsCreated())
        SetHwnd(nullptr);
}

void IPCInfo::SetHwnd(HWND window)
{
    auto* bytes = static_cast<unsigned char*>(m_block.Lock());
    LW::Protocol::PutInt32(bytes, lwplatform::WindowHandleValue(window));
    m_block.Unlock();
}

HWND IPCInfo::GetHwnd()
{
    const auto* bytes = static_cast<const unsigned char*>(m_block.Lock());
    const std::uint32_t value = LW::Protocol::GetInt32(bytes);
    m_block.Unlock();
    return lwplatform::WindowFromHandleValue(value);
}
