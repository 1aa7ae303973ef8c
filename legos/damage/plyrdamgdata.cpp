/*
 * Builds the player's damage entry in the order plyrdamg_Load reads it back, so a change to a
 * field's place or width must be made in both.
 */
#include "legos/damage/plyrdamgdata.h"

LegoEntryWriter PlayerDamageEntry(const PlayerDamageFile& d) {
    LegoEntryWriter w;
    w.Long(d.radius).Long(d.halfExtents[0]).Long(d.halfExtents[1]).Long(d.halfExtents[2]).Long(d.originHeight);
    for (const PlayerSystemFile& s : d.systems)
        w.Byte(s.type).Long(s.maximum).Long(s.damage).Long(s.hitChance).Byte(s.category);
    for (const PlayerDamageExtraFile& x : d.extras) w.Byte(x.byte).Long(x.values[0]).Long(x.values[1]).Long(x.values[2]);
    return w;
}
