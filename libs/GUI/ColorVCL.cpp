#include "libs/GUI/ColorVCL.h"
