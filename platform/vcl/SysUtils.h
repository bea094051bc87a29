// The VCL's file-name helpers on Windows-form paths: the folder part ends at the last backslash or
// drive colon (kept), the name part is what follows it.
#pragma once

#include "platform/vcl/AnsiString.h"

AnsiString ExtractFilePath(const AnsiString& fileName);
AnsiString ExtractFileName(const AnsiString& fileName);
