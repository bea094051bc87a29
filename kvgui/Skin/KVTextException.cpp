/*
 * Formats the message into a fixed 512-byte stack buffer, then copies it into the exception's
 * string, which stays empty for a null format.
 */
#include "kvgui/Skin/KVTextException.h"

#include <cstdarg>
#include <cstdio>

namespace {
constexpr int kMessageBufferSize = 512;
}

CKVTextException::CKVTextException(const char* format, ...)
{
    if (!format)
        return;
    char buffer[kMessageBufferSize] = {};
    va_list args;
    va_start(args, format);
    // Bounded: a longer text keeps its first 511 characters.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_message = buffer;
}

CKVTextException::~CKVTextException() = default;
