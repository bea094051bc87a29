// What the filter stand-ins share: their resource directory (a PiPL or PIMI description), the
// record of the calls they received, which the tests read through the exported StandinCalls,
// and settings the tests give through StandinSet. Each stand-in is one library of one source
// file that includes this header once.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/win32/FilterPlugin.h"
#include "platform/win32/LibraryResources.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_standinCalls;
std::map<std::string, std::intptr_t> g_standinSettings;
std::vector<unsigned char> g_standinDirectory;

[[maybe_unused]] void StandinNote(const std::string& text)
{
    if (!g_standinCalls.empty())
        g_standinCalls += ' ';
    g_standinCalls += text;
}

[[maybe_unused]] std::intptr_t StandinSetting(const char* key)
{
    const auto it = g_standinSettings.find(key);
    return it == g_standinSettings.end() ? 0 : it->second;
}

// One PiPL property: key (four characters) and data.
struct StandinProperty {
    const char* key;
    std::vector<unsigned char> data;
};

// A four-character code as a number: its first character the most significant byte.
[[maybe_unused]] std::uint32_t StandinCode(const char* code)
{
    return lw::LoadBE32(reinterpret_cast<const unsigned char*>(code));
}

[[maybe_unused]] std::vector<unsigned char> StandinCodeBytes(const char* code)
{
    std::vector<unsigned char> out;
    lw::AppendLE32(out, StandinCode(code));
    return out;
}

[[maybe_unused]] std::vector<unsigned char> StandinPascal(const std::string& text)
{
    std::vector<unsigned char> out;
    out.reserve(text.size() + 1);
    out.push_back(static_cast<unsigned char>(text.size()));
    for (char c : text)
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

[[maybe_unused]] std::vector<unsigned char> StandinText(const std::string& text)
{
    std::vector<unsigned char> out;
    out.reserve(text.size() + 1);
    for (char c : text)
        out.push_back(static_cast<unsigned char>(c));
    out.push_back(0);
    return out;
}

// The filter-case table: every case with the same four bytes, then the changes.
[[maybe_unused]] std::vector<unsigned char> StandinCases(unsigned char in, unsigned char out, unsigned char flags1 = 0)
{
    std::vector<unsigned char> table;
    for (int i = 0; i < fplug::kFilterCaseCount; ++i)
        table.insert(table.end(), {in, out, flags1, 0});
    return table;
}

[[maybe_unused]] std::vector<unsigned char> StandinPiPL(const std::vector<StandinProperty>& properties)
{
    std::vector<unsigned char> out;
    out.push_back('P');
    out.push_back('L');
    lw::AppendLE32(out, 0);
    lw::AppendLE32(out, static_cast<std::uint32_t>(properties.size()));
    for (const StandinProperty& p : properties) {
        lw::AppendLE32(out, StandinCode("8BIM"));
        lw::AppendLE32(out, StandinCode(p.key));
        lw::AppendLE32(out, 0);
        lw::AppendLE32(out, static_cast<std::uint32_t>(p.data.size()));
        out.insert(out.end(), p.data.begin(), p.data.end());
    }
    return out;
}

// The usual description of a filter: category, name, kind, RGB mode, cases, entry point.
[[maybe_unused]] std::vector<StandinProperty> StandinFilter(const std::string& category, const std::string& name, const char* entry,
                                           std::vector<unsigned char> cases = StandinCases(1, 1))
{
    return {
        {"kind", StandinCodeBytes("8BFM")},
        {"vers", {0, 0, 4, 0}},
        {"catg", StandinPascal(category)},
        {"name", StandinPascal(name)},
        {"mode", {fplug::kModeBitRGB, 0, 0, 0}},
        {"fici", std::move(cases)},
        {"wx86", StandinText(entry)},
    };
}

[[maybe_unused]] void StandinUsePiPL(const std::vector<StandinProperty>& properties)
{
    lwplatform::LibraryResourceSource pipl;
    pipl.type.isNumber = false;
    pipl.type.text = "PIPL";
    pipl.name.number = 16000;
    pipl.data = StandinPiPL(properties);
    g_standinDirectory = lwplatform::BuildLibraryResources({pipl});
}

void StandinBuildResources();

} // namespace

STANDIN_EXPORT void LWLibraryResources(const unsigned char** bytes, std::uint64_t* size)
{
    if (g_standinDirectory.empty())
        StandinBuildResources();
    *bytes = g_standinDirectory.data();
    *size = g_standinDirectory.size();
}

STANDIN_EXPORT const char* StandinCalls()
{
    return g_standinCalls.c_str();
}

STANDIN_EXPORT void StandinReset()
{
    g_standinCalls.clear();
    g_standinSettings.clear();
}

STANDIN_EXPORT void StandinSet(const char* key, std::intptr_t value)
{
    g_standinSettings[key] = value;
}

namespace {

// The inverter's work, shared with the older-style stand-in: rows of the filter rectangle in
// tiles of "tileRows" rows (default 16), each inverted from the input into the output.
struct StandinInverter {
    static void Request(fplug::FilterRecord* r, std::int32_t top)
    {
        const std::int32_t tile = StandinSetting("tileRows") > 0 ? static_cast<std::int32_t>(StandinSetting("tileRows")) : 16;
        const std::int32_t bottom = std::min(top + tile, r->filterRect.bottom);
        r->inRect = {r->filterRect.left, top, r->filterRect.right, bottom};
        r->outRect = r->inRect;
        r->maskRect = r->haveMask ? r->inRect : fplug::Rect32{0, 0, 0, 0};
    }
    static void Entry(std::int16_t selector, fplug::FilterRecord* r, std::intptr_t* data, std::int16_t* result)
    {
        StandinNote(std::to_string(selector));
        *result = 0;
        switch (selector) {
        case fplug::kSelectorParameters:
            if (r->parameters)
                StandinNote("parameters-not-null");
            break;
        case fplug::kSelectorStart:
            if (StandinSetting("clearAutoMask"))
                r->autoMask = false;
            StandinNote("case" + std::to_string(r->filterCase));
            if (StandinSetting("waitForAbort")) {
                // Runs until the abort check says so (the tests press Escape), within a bound.
                bool aborted = false;
                for (long i = 0; i < StandinSetting("waitForAbort") && !aborted; ++i)
                    aborted = r->abortProc();
                StandinNote(aborted ? "aborted" : "not-aborted");
                if (aborted) {
                    *result = fplug::kUserCanceled;
                    return;
                }
            }
            *data = r->filterRect.top;
            Request(r, r->filterRect.top);
            break;
        case fplug::kSelectorContinue: {
            const std::int32_t width = r->inRect.right - r->inRect.left;
            for (std::int32_t y = 0; y < r->inRect.bottom - r->inRect.top; ++y) {
                const auto* in = static_cast<const unsigned char*>(r->inData) + y * r->inRowBytes;
                auto* out = static_cast<unsigned char*>(r->outData) + y * r->outRowBytes;
                for (std::int32_t i = 0; i < width * 3; ++i)
                    out[i] = static_cast<unsigned char>(255 - in[i]);
            }
            *data = r->inRect.bottom;
            if (*data >= r->filterRect.bottom) {
                r->inRect = r->outRect = r->maskRect = fplug::Rect32{0, 0, 0, 0};
            } else {
                Request(r, static_cast<std::int32_t>(*data));
            }
            break;
        }
        default:
            break;
        }
    }
};

} // namespace
