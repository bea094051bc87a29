// The data files of the effects below the program folder ("fx\..."): reading a small file whole,
// creating missing folders, and replacing a file through a temporary one beside it, so a failed
// write never loses the old file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "libs/GCL/GFileName.h"

namespace fxdata {

// The whole file when it is a readable regular file of at most maxBytes bytes; false otherwise
// (a longer file is not read at all).
bool ReadWholeFile(const GFileName& fileName, std::size_t maxBytes, std::vector<std::uint8_t>& bytes);

// Creates every missing folder of the path (a trailing backslash is allowed); true when the folder
// exists afterwards.
bool EnsureFolder(const GFileName& folder);

// Writes the bytes to a new temporary file in the target's folder (created when missing) and
// renames it over the target. False, the old file unchanged, when any step fails.
bool ReplaceFile(const GFileName& target, const std::vector<std::uint8_t>& bytes);

// The text of a fixed field up to its first zero byte, never beyond the field.
GString FieldText(const std::uint8_t* field, std::size_t size);

// The text into a fixed field: the bytes, then zeros to the end. False when the text and its zero
// byte do not fit.
bool PutFieldText(std::vector<std::uint8_t>& out, const GString& text, std::size_t size);

} // namespace fxdata
