#include "kvgui/Controls/KVTreeListResources.h"

#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"

#include <cstddef>

extern const unsigned char kTreeStateImagesDib[];
extern const std::size_t kTreeStateImagesDibSize;

bool RegisterTreeListResources(HINSTANCE module)
{
    return lwplatform::RegisterResource(module, RT_BITMAP, MAKEINTRESOURCEA(kTreeListStateBitmapId), 0,
                                        kTreeStateImagesDib, kTreeStateImagesDibSize);
}
