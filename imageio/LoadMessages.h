// The texts that tell the user why a picture file did not open, or opened only in part. Each
// names the file (in quotes, as the program's other file messages do) and says what was found:
// an empty file, a text file, a format no codec knows, a file of a known format that is damaged
// or uses a variant the codec cannot read, a picture too large for the memory.
#pragma once

#include <cstdint>

#include "imageio/LoaderSrv.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

// String-table entries of the texts.
constexpr int EmptyFileStringId = 50700;
constexpr int TextFileStringId = 50701;
constexpr int UnknownFormatStringId = 50702;
constexpr int UnsupportedVariantStringId = 50703;
constexpr int TooLargeStringId = 50704;
constexpr int NotOfFormatStringId = 50705;
constexpr int DamagedFileStringId = 50706;
constexpr int KeepRowsReadStringId = 50707;
constexpr int KeepWhatWasReadStringId = 50708;
constexpr int InvalidNameStringId = 50709;

// What a file holds, from its first bytes: nothing, text (printable characters, tabs and line
// ends only, UTF-8 allowed) or anything else, which includes a file that cannot be read.
enum class FileContentKind { Empty, Text, Other };
FileContentKind ProbeFileContent(const GFileName& fileName);

// The message for a load that ended with result (LoaderSrv::Unsupported or Failed) and the
// service's report of it.
GString LoadFailureText(const LoaderSrv& loader, const GFileName& fileName, std::uint8_t result,
                        const LoaderSrv::LoadReport& report);

// The question whether to keep the part of a damaged file that was read (answer Yes keeps it);
// empty when the report shows no damage.
GString DamagedFileQuestion(const GFileName& fileName, const LoaderSrv::LoadReport& report);

// The message for a name that no file can have here (characters such as ':' or '*').
GString InvalidFileNameText(const GString& name);
