#include "app/IPCInfo.h"

#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <memory>

TEST(IPCInfo, TheFirstCreatesTheBlockWithNoHandleAndLaterOpensSeeItsHandle)
{
    const GString name = "IPCInfoTest single instance";
    const HWND window = lwplatform::WindowFromHandleValue(0x00120034u);
    {
        IPCInfo first(name);
        EXPECT_TRUE(first.IsCreated());
        EXPECT_EQ(first.GetHwnd(), nullptr);
        {
            IPCInfo second(name);
            EXPECT_FALSE(second.IsCreated());
            EXPECT_EQ(second.GetHwnd(), nullptr);
            first.SetHwnd(window);
            EXPECT_EQ(second.GetHwnd(), window);
        }
        // A later open does not clear what the first stored.
        IPCInfo third(name);
        EXPECT_FALSE(third.IsCreated());
        EXPECT_EQ(third.GetHwnd(), window);
    }
    // Everybody closed it: the next start is the first again and starts without a handle.
    IPCInfo again(name);
    EXPECT_TRUE(again.IsCreated());
    EXPECT_EQ(again.GetHwnd(), nullptr);
}
