// Fuzz target: the control-template reader over a fuzzed template file. The input is split at the
// first form feed into the template file "t.ini" and a region-points file "r.ini"; the folder also
// holds a small bitmap "b.bmp" that the general section may name. The file is loaded through the
// template-file cache, every record is looked up again by name, every bitmap key is asked for,
// and every section is read as a tree-list view template.
#include "FuzzCodecHarness.h"

#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVTLCViewTemplate.h"
#include "kvgui/Skin/KVBitmapPlacement.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kTag[] = "templates";

CKVGUIUtils& Library()
{
    static CKVGUIUtils library;
    return library;
}

// A 2 x 2 24-bit BMP.
void WriteBitmap()
{
    static bool written = false;
    if (written)
        return;
    std::uint8_t file[70] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24};
    lwfuzz::WriteInput(kTag, "b.bmp", file, sizeof file);
    written = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    Library();
    WriteBitmap();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min(input.find('\f'), input.size());
    const std::string templates = input.substr(0, split);
    const std::string region = split < input.size() ? input.substr(split + 1) : std::string();
    const GFileName file = lwfuzz::WriteInput(kTag, "t.ini", reinterpret_cast<const std::uint8_t*>(templates.data()),
                                              templates.size());
    const GFileName regionFile = lwfuzz::WriteInput(kTag, "r.ini", reinterpret_cast<const std::uint8_t*>(region.data()),
                                                    region.size());
    // The reader cache keeps files across runs: this run's files are read afresh.
    GetIniFileReader(file.c_str(), true);
    GetIniFileReader(regionFile.c_str(), true);
    const char* folder = lwfuzz::TheFolder(kTag).windows.c_str();
    CKVControlTemplateCacheEntry* entry = GetControlTemplateCacheEntry(folder, "t.ini");
    if (!entry)
        return 0;
    for (int i = 0; i < entry->GetRecordCount(); ++i) {
        const TemplateRecord record = entry->GetRecord(i);
        const int found = entry->FindByName(record.name);
        if (found < 0 || std::strcmp(entry->GetRecord(found).name, record.name) != 0)
            std::abort();
        if (i < 64) {
            KVTLCViewTemplate view;
            BitmapPlacement frame;
            frame.Init();
            view.framePlacement = &frame;
            if (!ReadKVTLCViewTemplate(entry, record.name, &view) && record.name.GetLength() > 0)
                std::abort();
        }
    }
    for (const char* key : {"dibStandard", "dibPressed", "dibHilite", "dibDisabled", "dib0", "dib99"})
        entry->GetDib(key);
    if (!RemoveControlTemplateCacheEntry(entry))
        std::abort();
    return 0;
}
