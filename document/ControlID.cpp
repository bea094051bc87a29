/*
 * Two range tests over control numbers select which question applies; 29 to 33, 35 and 38 pass
 * both.
 */
#include "document/ControlID.h"

namespace LW {

bool IsEnableQueried(ControlID id)
{
    return id <= 4 || (id >= 7 && id <= 33) || id == 35 || id == 38 || (id >= 42 && id <= 57) ||
           (id >= 61 && id <= 121) || id == 124 || id == 125;
}

bool IsVisibilityQueried(ControlID id)
{
    return (id >= 29 && id <= 41) || id == 123;
}

}  // namespace LW
