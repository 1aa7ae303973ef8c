/*
 * Reads a cockpit layout into the single CockpitHelicopterPlayer slot and refreshes that slot's
 * live values on each update. Cockpit_Create claims the slot and calls Cockpit_Load, which reads
 * the whole entry into a CockpitFile and then passes it to the loaders that fill the slot and the
 * shared CockpitRender state. A damaged entry ends in FatalError, so the loaders have no error
 * path back to the caller. CockpitVariant must be set before the loaders run, because it decides
 * which parts are filled, and Cockpit_Update later takes its branches from the same value.
 */
#include "legos/cockpit/plyrcpit.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/rendpub.h"
#include "god/startup.h"
#include "graphics/font.h"
#include "legos/detect/plyrdtct.h"
#include "objects/objects.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/utils.h"
#include "render/rndrcpit.h"
#include "render/rndrihad.h"
#include "render/rndrinst.h"
#include "render/rndrmfd.h"
#include "render/rndrtads.h"
#include "render/rndrtsd.h"

// The slot starts zeroed but with slotIndex -1, which Cockpit_Create takes as free; a plain zero
// would read as occupied.
PlayerCockpit CockpitHelicopterPlayer = [] {
    PlayerCockpit c{};
    c.link.slotIndex = -1;
    return c;
}();

namespace {

// The cockpit file being read, so that a stop names it (its read ends
// before the files it names are loaded).
char g_cockpitFile[160] = "";

[[noreturn]] void SectionFault(const char* section) {
    const char* file = g_cockpitFile[0] ? g_cockpitFile : SourcePlace(__FILE__);
    FatalError(601, file, "%s: the cockpit's %s are damaged", file, section);
}

// Reads every field through the entry's cursor; a count or index beyond its
// table stops the load naming the section (the file's own convention).
class EntryIn {
public:
    explicit EntryIn(IffChunk* c) : c_(c) {}
    void String(std::string& s) { s = iffReadString(c_); }
    void Byte(uint8_t& v) { v = iffReadByte(c_); }
    void SignedByte(int8_t& v) { v = static_cast<int8_t>(iffReadByte(c_)); }
    void Long(int32_t& v) { v = iffReadLong(c_); }
    void Marker(const char* section) { CheckSectionMarker(c_, section); }
    template <class T>
    void Count(std::vector<T>& v, CockpitCount kind, int most, const char* section) {
        // A one-byte count is signed, so 0xFF is read as -1 and gives an empty table, as does a
        // negative long.
        const int32_t n = kind == CockpitCount::Byte ? static_cast<int8_t>(iffReadByte(c_)) : iffReadLong(c_);
        if (n > most) SectionFault(section);
        v.clear();
        v.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    // The value is unsigned, so the upper bound is the only test needed; limit itself is out of
    // range. LoadDials and LoadPanel subscript the slot's tables without testing an index again,
    // so its range has to be enforced while the entry is read.
    void Index(uint8_t& v, int limit, const char* section) {
        v = iffReadByte(c_);
        if (v >= limit) SectionFault(section);
    }
    void Check(bool ok, const char* section) {
        if (!ok) SectionFault(section);
    }

private:
    IffChunk* c_;
};

// A name from the file joined to its directory: only a plain file name is
// taken, so the data cannot point the program at another directory, and one
// that would not fit is refused instead of cut.
void JoinName(char (&out)[kCockpitNameMax], const char* directory, const std::string& name, const char* ext) {
    const bool plain = !name.empty() && name.find_first_of("\\/:") == std::string::npos && name != "." &&
                       name != "..";
    if (!plain) SectionFault("file names");
    const char* path = CockpitPath(directory, name.c_str(), ext);
    // A length equal to the array size is refused too, since the terminator needs the last byte.
    if (std::strlen(path) >= kCockpitNameMax) SectionFault("file names");
    std::snprintf(out, sizeof out, "%s", path);
}

// Releases what LoadLineList allocated, the array before the struct that points to it, and nulls
// the caller's pointer so that a second call does nothing.
void FreeLines(SymbolLines*& lines) {
    if (!lines) return;
    delete[] lines->list;
    delete lines;
    lines = nullptr;
}

void LoadRendererData(const CockpitFile& f) {
    CockpitRenderState& r = CockpitRender;
    JoinName(r.vgaName, PathFlyart, f.vgaShapes, ".shp");
    JoinName(r.svgaName, PathFlyart, f.svgaShapes, ".shp");
    for (int i = 0; i < 4; ++i) JoinName(r.sideViewNames[i], PathFlyart, f.sideViews[i], ".shp");
    // The earlier load's buffer goes first, and the pointer and size are cleared so that a file
    // with no side view buffer leaves neither stale.
    if (r.sideViewBuffer) FreeNamed(r.sideViewBuffer, "SideView Buffer");
    r.sideViewBuffer = nullptr;
    r.sideViewBytes = 0;
    r.sideView = ShapeTable{};
    if (f.sideViewBufferBytes > 0) {
        r.sideViewBuffer = static_cast<uint8_t*>(MallocNamed(static_cast<size_t>(f.sideViewBufferBytes), "SideView Buffer"));
        if (!r.sideViewBuffer) FatalError(1, SourcePlace(__FILE__), "SideView Buffer");
        r.sideViewBytes = static_cast<uint32_t>(f.sideViewBufferBytes);
    }
    for (int i = 0; i < kCockpitFonts; ++i) {
        char path[kCockpitNameMax];
        JoinName(path, PathFont, f.fonts[i], ".fnt");
        if (r.fonts[i]) FontFree(r.fonts[i]);
        r.fonts[i] = FontLoad(path);
        if (!r.fonts[i]) FatalError(50, path, nullptr);
    }
    r.flightPathLimit = f.flightPathLimit;
    r.fullViewCentre = f.fullViewCentre;
    r.panelViewCentre = f.panelViewCentre;
    // Entries past regionCount keep -1, so regions of an earlier, longer list do not linger.
    for (CockpitRegion& g : r.regions) g = {-1, -1, -1};
    r.regionCount = static_cast<int32_t>(f.regions.size());
    for (size_t i = 0; i < f.regions.size(); ++i) r.regions[i] = f.regions[i];
    std::memcpy(r.ihadssColours, f.colours, sizeof r.ihadssColours);
    r.needleSteps = f.needleSteps;
}

void LoadDials(PlayerCockpit* c, const CockpitFile& f) {
    const int32_t steps = f.needleSteps;
    const Fixed step = steps > 0 ? FixDiv(360 << 16, steps << 16) : 0;
    for (const CockpitDial& d : f.dials) {
        DialGauge& g = c->dials[d.index];
        g.x = d.x;
        g.y = d.y;
        g.radius = d.radius;
        g.colour = PaletteNearest(static_cast<uint32_t>(d.colour));
        g.fullScale = d.fullScale;
        g.step = 0;
        for (int32_t k = 0; k < steps; ++k) {
            // Steps are turned into whole degrees: with 64 steps each is 5.625, so a startStep of
            // 48 begins at 270 and k = 16 reaches 360, which becomes 0. The single subtraction is
            // enough while startStep + k stays under two turns.
            int32_t deg = FixRound(static_cast<Fixed>(static_cast<int64_t>(d.startStep + k) * step));
            if (deg >= 360) deg -= 360;
            // Degrees become a 16-bit angle in which 65536 is a full turn: 270 gives 49152. Its
            // sine is -1, so that end point lies at d.y - radius.
            const uint32_t a16 = static_cast<uint32_t>(static_cast<int64_t>(deg) * 65536 / 360);
            g.points[k] = {d.x + FixRound(FixMul(FixCos(a16), d.radius << 16)),
                           d.y + FixRound(FixMul(FixSin(a16), d.radius << 16))};
        }
    }
}

void LoadPanel(PlayerCockpit* c, const CockpitFile& f) {
    for (const CockpitText& t : f.texts)
        c->texts[t.index] = {t.x, t.y, PaletteNearest(static_cast<uint32_t>(t.colour)), 0, t.kept};
    for (const CockpitBar& b : f.bars)
        c->bars[b.index] = {b.x, b.y, PaletteNearest(static_cast<uint32_t>(b.colour)), 0, {b.kept[0], b.kept[1]}};
    // The lights are all marked absent first; the file's entries then overwrite the ones it has,
    // so the two loops cannot be swapped.
    for (CautionLight& l : c->lights) l.x640 = -1;
    for (const CockpitLight& l : f.lights) c->lights[l.index] = {l.x, l.y, l.x640, l.y640, 0};
    if (c->CockpitVariant == 0) c->rwrScope = f.rwrScope;
    c->rwrCount = 0;
}

void LoadHelmet(PlayerCockpit* c, const CockpitFile& f, int32_t green) {
    for (const CockpitLadder& l : f.ladders) {
        IHADSSLadder& e = c->ladders[l.index];
        // The old drawing must be freed before the assignment below replaces its pointer. The
        // ladder's current value is carried over.
        FreeLines(e.lines);
        e = {l.x, l.y, green, e.value, l.aux, LoadLineList(l.lines), l.aux2, l.modeMask};
    }
    for (const CockpitSymbolText& t : f.symbolTexts) {
        IHADSSText& e = c->symbolTexts[t.index];
        e = {t.x, t.y, e.unused, e.value, green, t.modeMask};
    }
    for (const CockpitSymbol& s : f.symbols) {
        IHADSSSymbol& e = c->symbols[s.index];
        FreeLines(e.lines);
        e.x = s.x;
        e.y = s.y;
        e.cue = s.cue;
        e.lines = LoadLineList(s.lines);
        e.shape = s.shape;
        e.modeMask = s.modeMask;
        e.colour = green;
    }
    c->symbols[0].colour = green;
    c->symbols[3].colour = green;
    // The velocity vector shows in every mode that hovers or moves slowly.
    c->symbols[3].modeMask = kSymbologyHover | kSymbologyBobup | kSymbologyTrans;
}

void LoadMfds(PlayerCockpit* c, const CockpitFile& f) {
    auto mfd = [](const int32_t (&v)[6], uint8_t index, uint8_t page) {
        return CockpitMfd{v[0], v[1], v[2], v[3], v[4], v[5], index, page};
    };
    c->mfds[0] = mfd(f.mfd[0], 0, 2);
    if (c->CockpitVariant != 0) c->mfds[1] = mfd(f.mfd[1], 1, 5);
    std::memcpy(c->fcr, f.fcr, sizeof c->fcr);
    std::memcpy(c->tads, f.tads, sizeof c->tads);
    c->tadsSensor = 2;
    std::memcpy(c->weapons, f.weapons, sizeof c->weapons);
    std::memcpy(c->missileUnits, f.missileUnits, sizeof c->missileUnits);
    std::memcpy(c->pods, f.pods, sizeof c->pods);
    std::memcpy(c->damageMarks, f.damageMarks, sizeof c->damageMarks);
    c->damageMarkShape = f.damageMarkShape;
    std::memset(c->sysStates, 0, sizeof c->sysStates);
    std::memcpy(c->sys, f.sys, sizeof c->sys);
    std::memcpy(c->engineBackground, f.engineBackground, sizeof c->engineBackground);
    std::memcpy(c->engineBars, f.engineBars, sizeof c->engineBars);
    std::memcpy(c->engineTexts, f.engineTexts, sizeof c->engineTexts);
    c->engineBarDivisor = f.engineBarDivisor;
}

void SetDefaults(PlayerCockpit* c) {
    c->tadsCounter = 0;
    InitCockpitRender();
    c->SymbologyMode = kSymbologyTrans;
    c->WeaponCueMode = 0;
    c->currentWaypoint = 0;
    c->automaticAse = 1;
    const int32_t ranges[5] = {50, 100, 200, 500, 1000};
    std::memcpy(c->tsdRanges, ranges, sizeof ranges);
    std::memcpy(c->aseRanges, ranges, sizeof ranges);
    c->tsdRange = 1;
    c->aseRange = 1;
    c->tsdFilter = 1;
    for (int32_t& z : c->fireZoneStates) z = 2;
    c->pfzSelection = -1;
    c->tsd.dragging = 0;
    const int32_t rangeButton[4] = {61, 3, 71, 7}, filterButton[4] = {54, 8, 71, 12};
    std::memcpy(c->tsdRangeButton, rangeButton, sizeof rangeButton);
    std::memcpy(c->tsdFilterButton, filterButton, sizeof filterButton);
    c->missileWarning[0] = c->missileWarning[1] = 0;
}

// The sight follows the TADS page while one shows it; otherwise it takes
// the sensor's angles.
void UpdatePageData(PlayerCockpit* c, WorldObject* player, const PlayerDetection* detection) {
    const int mfds = c->CockpitVariant != 0 ? 2 : 1;
    bool tads = false;
    for (int i = 0; i < mfds; ++i) tads = tads || c->mfds[i].page == 1;
    // Without a TADS page or a detection component the sight keeps its last angles.
    if (tads)
        UpdateTADSSight(c, player);
    else if (detection)
        c->sight.angles = detection->sight;
}

}  // namespace

void CheckSectionMarker(IffChunk* reader, const char* sectionName) {
    // The name is stored before the marker is tested, so a failure names the file this reader is
    // on. A path over 159 characters is cut.
    if (reader && reader->file) std::snprintf(g_cockpitFile, sizeof g_cockpitFile, "%s", reader->file);
    if (iffReadLong(reader) != kCockpitSectionMarker) SectionFault(sectionName);
}

// The caller owns the result and gives it back through FreeLines. The segments are copied, so the
// vector may go away afterwards.
SymbolLines* LoadLineList(const std::vector<CockpitSegment>& segments) {
    if (segments.empty()) return nullptr;
    SymbolLines* lines = new SymbolLines{static_cast<int32_t>(segments.size()), new CockpitSegment[segments.size()]};
    std::memcpy(lines->list, segments.data(), segments.size() * sizeof(CockpitSegment));
    return lines;
}

// Only the link is reset; the layout and line drawings stay, and LoadHelmet frees a drawing when
// it replaces it.
void Cockpit_Init() {
    CockpitHelicopterPlayer.link.slotIndex = -1;
    CockpitHelicopterPlayer.link.update = nullptr;
}

PlayerCockpit* Cockpit_Create(IffChunk* reader, int32_t number, const char* kindTag, WorldObject* owner) {
    PlayerCockpit* slot = &CockpitHelicopterPlayer;
    // The key is read either way, so the rest of the record stays in step.
    const LegoKey key = LegoReadKey(reader);
    // Only one cockpit can hold the slot at a time; a second request gets null and the first stays
    // as it was.
    if (slot->link.slotIndex != -1) return nullptr;
    slot->link.slotIndex = 0;
    slot->link.owner = owner;
    slot->link.update = nullptr;  // the player's update calls Cockpit_Update
    Cockpit_Load(slot, key, number, kindTag);
    return slot;
}

void Cockpit_Load(PlayerCockpit* slot, LegoKey key, int32_t number, const char* kindTag) {
    LegoEntry entry{};
    IffChunk* cursor = LegoOpenEntry(&entry, nullptr, "plyrcpit", key, kindTag, number);
    // Being static, it outlives the call and would carry the earlier entry's lists over; the
    // assignment below empties it before the read.
    static CockpitFile file;
    file = CockpitFile{};
    // Kept as a copy because JoinName can still report a fault after the entry is closed.
    std::snprintf(g_cockpitFile, sizeof g_cockpitFile, "%s", cursor && cursor->file ? cursor->file : "");
    EntryIn in(cursor);
    CockpitFields(in, file);
    LegoCloseEntry(&entry);

    slot->CockpitVariant = file.variant;
    LoadRendererData(file);
    LoadDials(slot, file);
    LoadPanel(slot, file);
    LoadHelmet(slot, file, PaletteNearest(0x00FF00));
    if (slot->CockpitVariant != 0) {
        slot->upfrontCount = static_cast<int32_t>(file.upfront.size());
        for (size_t i = 0; i < file.upfront.size(); ++i) slot->upfront[i] = file.upfront[i];
        slot->upfrontState = 2;
        slot->upfrontScroll = 0;
        slot->upfrontEndFrame = static_cast<int32_t>(RendPub_GetFrameNumber()) + 4;
        for (const char*& text : slot->upfrontTexts) text = nullptr;
    }
    std::memcpy(slot->artHorizon, file.artHorizon, sizeof slot->artHorizon);
    LoadMfds(slot, file);
    SetDefaults(slot);
}

void Cockpit_Update(PlayerCockpit* c, WorldObject* player, PlayerMovement* movement, PlayerDetection* detection) {
    if (!c) return;
    // Pointer input goes first, so the steps below already work with whatever it changed.
    Cockpit_MFDInput(c);
    UpdateWeaponCue(c, player);
    for (int i = 0; i < kCockpitDials; ++i) UpdateDialGauge(c, i, player, movement);
    for (int i = 0; i < kCockpitTexts; ++i) UpdateTextReadout(c, i, movement);
    for (int i = 0; i < kCockpitBars; ++i) UpdateBarGauge(c, i, movement);
    for (int i = 0; i < kCockpitLights; ++i) UpdateCautionLight(c, i, player, movement);
    for (int i = 0; i < kCockpitLadders; ++i) UpdateIHADSSLadder(c, i, player, movement);
    for (int i = 0; i < kCockpitSymbolTexts; ++i) UpdateIHADSSText(c, i, player, movement);
    // A symbol whose mask shares no bit with the current mode is skipped and keeps its old values:
    // mask 7 in mode 8 gives 0. The ladder and text updaters above are called in every mode.
    for (int i = 0; i < kCockpitSymbols; ++i)
        if (c->symbols[i].modeMask & c->SymbologyMode) UpdateIHADSSSymbol(c, i, player, movement);
    UpdatePageData(c, player, detection);
    UpdateTSD(c, player);
    UpdateSystemStates(c, player);
    if (c->CockpitVariant != 0) {
        BuildASEContacts(c, player);
        UpdateUpFront(c);
    } else {
        BuildRWRContacts(c, player);
    }
    // Cleared only after UpdateCautionLight has read them for lights 6 and 7, so a warning must be
    // set again before the next update for its light to stay on.
    c->missileWarning[0] = c->missileWarning[1] = 0;
}

void Cockpit_Free(PlayerCockpit* c) {
    if (c) LegoReleaseSlot(c);
}

// Null also comes back for a player whose slot holds no cockpit, so one test by the caller covers
// every case.
PlayerCockpit* PlayerCockpitOf(const WorldObject* player) {
    if (!player || player->kind != KIND_PLAYER || !player->kindSlot) return nullptr;
    const PlayerSlot* slot = PlayerSlotOf(player);
    return slot ? slot->cockpit : nullptr;
}
