/*
 * Derives from the channel tables the pre-shifted words for the gathers and the flag for a single
 * lookup.
 */
#include "effects/TableLookup.h"

#include <cstring>

TableLookupOp::TableLookupOp(const ChannelTables& tables) : t(tables)
{
    oneTable = std::memcmp(t.blue, t.green, 256) == 0 && std::memcmp(t.blue, t.red, 256) == 0;
    for (int i = 0; i < 256; ++i) {
        wideBlue[i] = t.blue[i];
        wideGreen[i] = t.green[i] << 8;
        wideRed[i] = t.red[i] << 16;
    }
}
