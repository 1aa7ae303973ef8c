/*
 * Serialises weapon loads into wdat.iff entries field by field; the order and width of the writes
 * are the file format, so the loaders must read them in the same sequence.
 */
#include "legos/wcontrol/wdatdata.h"

namespace {

// Writes no count of its own; both callers put it ahead of the list.
void Stations(LegoEntryWriter* w, const std::vector<WeaponStationFile>& stations) {
    for (const WeaponStationFile& s : stations) w->Byte(s.weaponType).Long(s.ammunition).Vector(s.mountOffset);
}

}  // namespace

LegoEntryWriter HeliWeaponsEntry(const HeliWeaponsFile& h) {
    LegoEntryWriter w;
    w.Long(h.chaff).Long(h.flares).Long(static_cast<int32_t>(h.stations.size())).Long(h.selectedStation);
    Stations(&w, h.stations);
    w.Byte(h.fireControlKind).Long(h.irJammerStrength).Long(h.radarJammerStrength).Vector(h.dispenserOffset)
        .Long(h.dispenserValue);
    return w;
}

LegoEntryWriter GroundWeaponsEntry(const GroundWeaponsFile& g) {
    LegoEntryWriter w;
    w.Long(g.chaff).Long(g.flares).Long(static_cast<int32_t>(g.stations.size())).Long(g.initialStation);
    Stations(&w, g.stations);
    return w;
}
