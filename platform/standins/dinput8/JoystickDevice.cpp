/*
 * Hands out the device pointer last installed, kept in one atomic global.
 */
#include "platform/standins/dinput8/JoystickDevice.h"

#include <atomic>

namespace {
std::atomic<IJoystickDevice*> g_testDevice{nullptr};
} // namespace

HRESULT JoystickCreateDevice(IJoystickDevice** device)
{
    if (!device)
        return JOYDEV_INVALIDPARAM;
    *device = g_testDevice.load();
    // Judged from the loaded copy, so a concurrent switch cannot make result and pointer disagree.
    return *device ? S_OK : JOYDEV_NOTATTACHED;
}

void JoystickSetDeviceForTesting(IJoystickDevice* device)
{
    g_testDevice = device;
}
