// The recording file's bytes, field by field.
#include "god/recfile.h"

#include <cstdio>
#include <cstring>

#include "platform/bytes.h"

namespace {

// ---------------------------------------------------------------- writing
void U8(std::vector<uint8_t>* out, uint8_t v) { out->push_back(v); }
// The low byte goes first. Going through uint16_t keeps the bit pattern of a negative value: -2 is
// written as FE FF.
void I16(std::vector<uint8_t>* out, int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    out->push_back(static_cast<uint8_t>(u));
    out->push_back(static_cast<uint8_t>(u >> 8));
}
void I32(std::vector<uint8_t>* out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(u >> (8 * i)));
}
// Copies memory as it lies, so it suits byte arrays only; wider integers go through I16 and I32 to
// fix their byte order.
void Bytes(std::vector<uint8_t>* out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out->insert(out->end(), b, b + n);
}
// A text NUL-padded to its field; a longer one is cut and still ends in NUL.
void Text(std::vector<uint8_t>* out, const char* text, size_t width) {
    // strnlen stops at the field's width, so an unterminated array is not read past it, and a null
    // text gives an empty field. Width must be at least 1. With a width of 8, an eight-character
    // text is cut to seven and one zero.
    size_t n = text ? strnlen(text, width) : 0;
    if (n > width - 1) n = width - 1;
    Bytes(out, text, n);
    out->insert(out->end(), width - n, 0);
}

// The joystick, mouse and commands of a full frame (and of the header).
void FullPart(const RecFrame& f, std::vector<uint8_t>* out) {
    // TakeFullPart reads these values in the same order; the two must change together.
    I32(out, f.joystick.x);
    I32(out, f.joystick.y);
    I32(out, f.joystick.throttle);
    I32(out, f.joystick.rudder);
    I32(out, f.joystick.buttons);
    I32(out, f.mouse.x);
    I32(out, f.mouse.y);
    I32(out, f.mouse.buttons);
    // The count is brought into 0..kKeyCommandCount so that it matches the number of command bytes
    // that follow and passes the test in TakeFullPart.
    const int32_t n = f.record.count < 0 ? 0 : (f.record.count > kKeyCommandCount ? kKeyCommandCount : f.record.count);
    I32(out, n);
    Bytes(out, f.record.command, static_cast<size_t>(n));
}

// ---------------------------------------------------------------- reading
bool Take(RecReader* r, void* out, size_t n) {
    // Compares with the bytes left instead of adding n to pos, which could overflow; this relies
    // on pos never exceeding size. On failure nothing is copied and pos stays put.
    if (r->size - r->pos < n) return false;
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
    return true;
}
bool Take32(RecReader* r, int32_t* v) {
    uint8_t b[4];
    if (!Take(r, b, 4)) return false;
    *v = static_cast<int32_t>(Le32(b));
    return true;
}
bool Take16(RecReader* r, int16_t* v) {
    uint8_t b[2];
    if (!Take(r, b, 2)) return false;
    *v = static_cast<int16_t>(Le16(b));
    return true;
}
bool TakeText(RecReader* r, char* out, size_t width) {
    if (!Take(r, out, width)) return false;
    // Overwrites the last byte, so the text is terminated whatever the file holds.
    out[width - 1] = '\0';
    return true;
}

// The version text and the flight model's mark in its padding.
bool TakeVersion(RecReader* r, RecHeader* h) {
    // Taken before TakeText moves the position. The bytes behind it are read only after TakeText
    // has found the whole field present.
    const uint8_t* field = r->data + r->pos;
    if (!TakeText(r, h->version, kRecTextBytes)) return false;
    const uint8_t* mark = field + kRecModelMarkAt;
    // The mark counts only when the version text ends before it; otherwise those bytes belong to
    // the text. "model 3" gives 3, and anything but a digit 1 to 9 gives 0.
    h->flightModel = strnlen(h->version, kRecTextBytes) < kRecModelMarkAt &&
                             std::memcmp(mark, "model ", 6) == 0 && mark[6] >= '1' && mark[6] <= '9'
                         ? mark[6] - '0'
                         : 0;
    return true;
}

// The rate and modifier flags that follow a frame's first word.
bool TakeFrameHead(RecReader* r, RecFrame* f) {
    // The first word is left to the caller, because in a record it also tells which kind follows.
    uint8_t flags[3];
    if (!Take32(r, &f->rate) || !Take(r, flags, 3)) return false;
    f->alt = flags[0];
    f->ctrl = flags[1];
    f->shift = flags[2];
    return true;
}

// A full frame's joystick, mouse and commands. Every command is an index of
// the key table, and no record holds more than the table.
bool TakeFullPart(RecReader* r, RecFrame* f) {
    JoystickState& j = f->joystick;
    RecorderMouse& m = f->mouse;
    int32_t n = 0;
    if (!Take32(r, &j.x) || !Take32(r, &j.y) || !Take32(r, &j.throttle) || !Take32(r, &j.rudder) ||
        !Take32(r, &j.buttons) || !Take32(r, &m.x) || !Take32(r, &m.y) || !Take32(r, &m.buttons) || !Take32(r, &n))
        return false;
    // Must precede the copy: n bounds the write into the command array, and a negative n would
    // turn into a huge size.
    if (n < 0 || n > kKeyCommandCount) return false;
    f->record = InputRecord{};
    if (!Take(r, f->record.command, static_cast<size_t>(n))) return false;
    for (int32_t i = 0; i < n; ++i)
        if (f->record.command[i] >= kKeyCommandCount) return false;
    // Set only once every command has passed, so a refused record keeps its cleared count.
    f->record.count = n;
    f->full = true;
    return true;
}

}  // namespace

// The fields carry no tags or lengths of their own, so RecDecodeHeader has to read them in exactly
// this order and width.
void RecEncodeHeader(const RecHeader& h, std::vector<uint8_t>* out) {
    Text(out, h.cacheName, kRecCacheNameBytes);
    Bytes(out, h.control, kCntrlSize);
    I32(out, static_cast<int32_t>(h.seed));
    const RecGameplay& g = h.gameplay;
    I16(out, g.EnemyQuality);
    I16(out, g.CPGInvolvement);
    I32(out, g.Wind);
    I32(out, g.Turbulence);
    I32(out, g.InfiniteAmmo);
    I32(out, g.Invulnerability);
    I16(out, g.Landings);
    I32(out, g.RWRDistance);
    I32(out, g.RWRSymbol);
    I32(out, g.RealisticRWR);
    I32(out, g.TADS_FOVRealistic);
    I32(out, g.ObjectDamageRealistic);
    I16(out, g.TutorialDelay);
    for (int32_t v : h.dynamics.value) I32(out, v);
    I32(out, h.farClip);
    I32(out, h.meshDetail);
    I32(out, h.maxBitmaps);
    Bytes(out, h.joystickConfig, kJoystickConfigFileSize);
    const size_t versionAt = out->size();
    Text(out, h.version, kRecTextBytes);
    // The mark goes into the zero padding behind the version text, so code that stops at the first
    // NUL sees the text alone. It is left out when the text reaches that far or the model is not a
    // single digit 1 to 9.
    if (h.flightModel > 0 && h.flightModel < 10 && strnlen(h.version, kRecTextBytes) < kRecModelMarkAt) {
        char mark[8];
        std::snprintf(mark, sizeof mark, "model %d", static_cast<int>(h.flightModel));
        // Seven bytes are "model " and the digit; the terminating zero is not copied.
        std::memcpy(out->data() + versionAt + kRecModelMarkAt, mark, 7);
    }
    Text(out, h.buildDate, kRecTextBytes);
    Text(out, h.buildTime, kRecTextBytes);
    // The time is stored without kRecFullFrameOffset, since the header's frame always has its full
    // part.
    I32(out, h.first.time);
    I32(out, h.first.rate);
    U8(out, h.first.alt);
    U8(out, h.first.ctrl);
    U8(out, h.first.shift);
    FullPart(h.first, out);
}

void RecEncodeFrame(const RecFrame& f, std::vector<uint8_t>* out) {
    // The offset added to the time is what marks a full frame. A time must therefore lie in
    // 0..kRecFullFrameOffset - 1: a short frame at or above the offset would be read as full, and
    // a negative word is refused.
    I32(out, f.full ? f.time + kRecFullFrameOffset : f.time);
    I32(out, f.rate);
    U8(out, f.alt);
    U8(out, f.ctrl);
    U8(out, f.shift);
    if (f.full) FullPart(f, out);
}

// The marker stands where a frame has its time word. The waypoints must hold
// kRecWaypointBlockBytes bytes.
void RecEncodeMap(const uint8_t* waypoints, std::vector<uint8_t>* out) {
    I32(out, kRecMapMarker);
    Bytes(out, waypoints, kRecWaypointBlockBytes);
}

void RecEncodeDialog(int32_t answer, std::vector<uint8_t>* out) {
    I32(out, kRecDialogMarker);
    I32(out, answer);
}

bool RecDecodeHeader(RecReader* r, RecHeader* h, const char** reason) {
    *h = RecHeader{};
    auto fail = [&](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    RecGameplay& g = h->gameplay;
    int32_t seed = 0;
    // The || chain fixes the reading order and stops at the first field that is cut short. On
    // failure the reader stays where it stopped and the header is partly filled.
    if (!TakeText(r, h->cacheName, kRecCacheNameBytes) || !Take(r, h->control, kCntrlSize) || !Take32(r, &seed) ||
        !Take16(r, &g.EnemyQuality) || !Take16(r, &g.CPGInvolvement) || !Take32(r, &g.Wind) ||
        !Take32(r, &g.Turbulence) || !Take32(r, &g.InfiniteAmmo) || !Take32(r, &g.Invulnerability) ||
        !Take16(r, &g.Landings) || !Take32(r, &g.RWRDistance) || !Take32(r, &g.RWRSymbol) ||
        !Take32(r, &g.RealisticRWR) || !Take32(r, &g.TADS_FOVRealistic) || !Take32(r, &g.ObjectDamageRealistic) ||
        !Take16(r, &g.TutorialDelay))
        return fail("the header ends early");
    h->seed = static_cast<uint32_t>(seed);
    for (int32_t& v : h->dynamics.value)
        if (!Take32(r, &v)) return fail("the header ends early");
    if (!Take32(r, &h->farClip) || !Take32(r, &h->meshDetail) || !Take32(r, &h->maxBitmaps) ||
        !Take(r, h->joystickConfig, kJoystickConfigFileSize) || !TakeVersion(r, h) ||
        !TakeText(r, h->buildDate, kRecTextBytes) || !TakeText(r, h->buildTime, kRecTextBytes) ||
        !Take32(r, &h->first.time) || !TakeFrameHead(r, &h->first))
        return fail("the header ends early");
    if (!TakeFullPart(r, &h->first)) return fail("the header's first frame is cut short or out of range");
    if (h->first.time < 0) return fail("the header's game time is negative");
    return true;
}

// Decodes a copy, so the caller's position does not move. The whole record is read, so one that is
// cut short is reported as kRecBad and not by its marker.
RecRecordKind RecPeekKind(const RecReader& reader) {
    RecReader copy = reader;
    return RecDecodeRecord(&copy).kind;
}

RecRecord RecDecodeRecord(RecReader* r) {
    RecRecord rec{};
    const size_t start = r->pos;
    // Puts the reader back at the start of the record, so a failed read consumes nothing. Other
    // fields may be partly filled; only the kind counts then.
    auto bad = [&]() {
        r->pos = start;
        rec.kind = kRecBad;
        return rec;
    };
    int32_t word = 0;
    // Only a reader exactly at the end gives kRecEnd; one to three leftover bytes fail the read of
    // the first word and give kRecBad.
    if (!r->Remaining()) {
        rec.kind = kRecEnd;
        return rec;
    }
    if (!Take32(r, &word)) return bad();
    // Both markers are tested before the sign and the offset, so neither can be mistaken for a
    // frame time.
    if (word == kRecMapMarker) {
        if (!Take(r, rec.waypoints, kRecWaypointBlockBytes)) return bad();
        rec.kind = kRecMap;
        return rec;
    }
    if (word == kRecDialogMarker) {
        if (!Take32(r, &rec.answer)) return bad();
        // Any stored answer other than 1 becomes 0.
        rec.answer = rec.answer == 1 ? 1 : 0;
        rec.kind = kRecDialog;
        return rec;
    }
    if (word < 0) return bad();
    RecFrame& f = rec.frame;
    if (!TakeFrameHead(r, &f)) return bad();
    if (word >= kRecFullFrameOffset) {
        f.time = word - kRecFullFrameOffset;
        if (!TakeFullPart(r, &f)) return bad();
    } else {
        f.time = word;
    }
    rec.kind = kRecFrame;
    return rec;
}
