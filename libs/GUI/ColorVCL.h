// Colours handed to the VCL-style controls: their colour values carry no alpha.
#pragma once

#include "libs/GCL/GColor.h"
