// Writing a file so that a failure never loses the old one: the new content goes to a temporary
// file in the target's folder, which replaces the target only once it was written whole.
#pragma once

#include <memory>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GFileStream.h"

// Opens a stream, or null when the file cannot be opened (never an exception).
std::unique_ptr<GFileStream> OpenFileStream(const GFileName& fileName, int openMode, int access);

// Creates a new temporary file beside the target exclusively (a name that exists is never reused
// or truncated) and returns the open stream and its name; null (and an empty name) on failure.
std::unique_ptr<GFileStream> CreateTempBeside(const GFileName& target, GFileName& tempName);

// Closes the temporary stream and renames it over the target when ok; otherwise, or when closing
// or renaming fails, deletes the temporary file. True when the target now holds the new content.
bool CommitTempFile(std::unique_ptr<GFileStream> stream, const GFileName& tempName, const GFileName& target, bool ok);
