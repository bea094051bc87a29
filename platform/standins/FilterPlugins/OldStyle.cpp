// An older-style filter without PiPL: a PIMI resource numbered 1 and the export "ENTRYPOINT1";
// its name follows the resource's data in the library's resource block. It inverts.
#include "StandinPlugin.h"

namespace {
void StandinBuildResources()
{
    lwplatform::LibraryResourceSource pimi;
    pimi.type.isNumber = false;
    pimi.type.text = "PIMI";
    pimi.name.number = 1;
    pimi.data = {1, 0, 0, 0, 0};
    lwplatform::LibraryResourceSource nameHolder;
    nameHolder.type.isNumber = false;
    nameHolder.type.text = "PINM";
    nameHolder.name.number = 1;
    // Where the PIMI data lands, to put the name 2 bytes after its end moved up to a multiple of 4.
    std::vector<lwplatform::LibraryResourceEntry> entries;
    const std::vector<unsigned char> probe = lwplatform::BuildLibraryResources({pimi, nameHolder});
    lwplatform::ParseLibraryResources(probe.data(), probe.size(), entries);
    const std::size_t end = entries[0].offset + entries[0].size;
    const std::size_t padding = (end + 3) / 4 * 4 - end;
    nameHolder.data.assign(padding + 2, 0);
    for (char c : std::string("Old style"))
        nameHolder.data.push_back(static_cast<unsigned char>(c));
    nameHolder.data.push_back(0);
    g_standinDirectory = lwplatform::BuildLibraryResources({pimi, nameHolder});
}
} // namespace

STANDIN_EXPORT void ENTRYPOINT1(std::int16_t selector, fplug::FilterRecord* r, std::intptr_t* data, std::int16_t* result)
{
    StandinInverter::Entry(selector, r, data, result);
}
