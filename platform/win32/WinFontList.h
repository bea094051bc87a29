// The platform's face list: the installed font families and the Windows face names that the font
// table maps, one entry per name without regard to case, sorted without regard to case. The font
// dialog and the class library's Screen->Fonts read this one list.
#pragma once

#include <string>
#include <vector>

namespace lwplatform {

std::vector<std::string> FaceNames();

namespace gdi {
// The Windows face names of the font table (WinFont.cpp).
std::vector<std::string> TableFaceNames();
} // namespace gdi

} // namespace lwplatform
