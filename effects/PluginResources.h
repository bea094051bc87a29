// Reading a filter plug-in's description from its library's resources: the property list of a
// "PIPL" resource, or the older "PIMI" resource. Both are outside data: every read is bounded by
// the resource, and a description that does not hold together is discarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/PSPluginInfo.h"
#include "platform/win32/WinTypes.h"

// A four-character code as the resources store it: a little-endian 32-bit value whose most
// significant byte is the first character ("8BFM" is stored as the bytes "MFB8").
constexpr std::uint32_t PluginCode(const char (&code)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// What a PiPL resource says, before the entry point is looked up.
struct PiPLContents {
    PSPluginInfo info;       // entry and library stay null
    std::string entryName;   // the "wx86" property's name; empty without one
};

// Reads a PiPL resource's bytes: the property count at byte 6, the properties from byte 10, each
// vendor, key, id, data length (32-bit, little-endian) and data. False when the resource is to be
// discarded: a kind other than "8BFM", a property that does not fit whole in the resource (a
// count larger than the properties present ends the list without discarding), a length-prefixed
// string longer than its data, a "fici" shorter than 28 bytes or a "wx86" name without a zero
// inside its data.
bool ParsePiPL(const std::uint8_t* data, std::size_t size, PiPLContents& out);

// The name of a PIMI resource: the zero-terminated text that starts 2 bytes after the end of the
// resource's data, that end moved up to the next multiple of 4 (counted from the start of the
// block). block/blockSize is the module's resource data that holds the resource at
// resourceOffset; false when the text does not lie whole inside the block.
bool ReadPIMIName(const std::uint8_t* block, std::size_t blockSize, std::size_t resourceOffset,
                  std::size_t resourceSize, GString& name);

// Collects the descriptions a library's resources give, for the scan.
struct PluginScanSink {
    std::vector<std::unique_ptr<PSPluginInfo>> found;
};

// Resource-enumeration callbacks (param: the PluginScanSink). Each adds the resource's
// description with its entry point and library handle when it survives; both return TRUE so
// that the enumeration goes on.
BOOL ReadPiPLResource(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param);
BOOL ReadPIMIResource(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param);
