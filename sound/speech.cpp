/*
 * Plays spoken messages one at a time on channel 0, streaming raw files through two buffers that
 * alternate. A play call copies the name into a speech slot and queues that slot; SpeechStart
 * later moves it from the queue to the channel and reads the first block. From then on
 * SpeechFillBuffer reads ahead while the end-of-buffer callback hands over the next full block,
 * and SpeechStop returns the slot and resets the stream. The buffers must be allocated before a
 * message can start. The frame and speedy tick counters, driven by host timers, are kept here too.
 */
#include "sound/speech.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "host/audio.h"
#include "host/host.h"
#include "platform/alloc.h"
#include "platform/ferror.h"

namespace {

constexpr SoundEffect kFreeSlot = {"", nullptr, 0, 0, kSpeechSlotFree, 1, 1, 0, 64, 0, 0, 1, 0, 0};
constexpr uint32_t kSpeechRate = 11025;
constexpr int32_t kFrameTimerHz = 240;
constexpr int32_t kSpeedyTimerHz = 2000;

int g_frameTimer = -1;
int g_speedyTimer = -1;

// Only the name is lowered, so the prefix must be given in lower case. A name shorter than the
// prefix fails at its terminator and is not read past it.
bool PrefixIs(const char* name, const char* prefix) {
    for (; *prefix; ++prefix, ++name)
        if (std::tolower(static_cast<unsigned char>(*name)) != *prefix) return false;
    return true;
}

// Compares at most n characters without regard to case; names that both end earlier are equal.
// With n = 4, "cpg2prim" and "cpg2scnd" match; with n = 8 they do not.
bool SameName(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return false;
        if (!ca) return true;
    }
    return true;
}

// The name becomes part of a path, so separators, drive colons, dots and control characters are
// refused, which keeps the file inside the chosen directory.
bool PlainName(const char* name) {
    if (!name[0]) return false;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':' || *p == '.' || static_cast<unsigned char>(*p) < 0x20) return false;
    return true;
}

bool IsSlot(const SoundEffect* r) { return r >= SpeechSlots && r < SpeechSlots + kSpeechSlots; }

int FreeSlot() {
    for (int s = 0; s < kSpeechSlots; ++s)
        if (SpeechSlots[s].index == kSpeechSlotFree) return s;
    return -1;
}

void FillSlot(int s, const char* name, uint8_t priority, int32_t seconds) {
    SoundEffect& slot = SpeechSlots[s];
    slot = kFreeSlot;
    // Longer names are cut to 8 characters. strncpy writes no terminator then, hence the next
    // line.
    std::strncpy(slot.name, name, 8);
    slot.name[8] = '\0';
    slot.index = static_cast<uint8_t>(s);
    slot.priority = priority;
    // Lifetime is in 1/65536 seconds: 60 becomes 3932160. The product is formed in 64 bits because
    // 32768 seconds would already overflow; it is held at INT32_MAX, and negative times become 0.
    slot.lifetime = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(seconds) * 65536, 0, INT32_MAX));
}

// The queue keeps a pointer to the slot, not a copy of the name. When the insert is refused
// nothing else would release the slot, so it is freed at once.
void Queue(int s, uint8_t priority) {
    if (!SoundQueueInsert(&SpeechSlots[s], priority, true, nullptr, 0, 0, 0)) SpeechFreeSlot(s);
}

// SpeechStart appends the file name directly, so each directory must end with its separator.
std::string SpeechDirectory(const char* name) {
    if (PrefixIs(name, "tut")) return SoundTutorialPath;
    if (PrefixIs(name, "key")) return "..\\data\\tutorial\\other\\";
    if (PrefixIs(name, "msn")) return "..\\data\\speechms\\";
    return SoundSpeechPath;
}

// Reads the next block into the buffer at the fill index.
void FillNext() {
    SpeechBuffer& b = SpeechStream.buffers[SpeechStream.fillIndex];
    int32_t status = StreamRead(&SpeechStream.stream, kSpeechBufferSize, b.address);
    // A failed read counts as zero bytes and so ends the message like the end of the file.
    uint32_t got = status == kStreamOk ? SpeechStream.stream.transferred : 0;
    b.count = static_cast<int32_t>(std::min<uint32_t>(got, kSpeechBufferSize));
    b.full = 1;
    SpeechStream.fillIndex ^= 1;
    // A short block marks the end. A file that is an exact multiple of the block size takes one
    // more read, which yields an empty last block.
    if (b.count != kSpeechBufferSize) {
        SpeechStream.end = 1;
        StreamClose(&SpeechStream.stream);
    }
}

void Callback(int handle) { SpeechBufferCallback(handle); }

void FrameTimerTick(void*) { FrameTickCount = FrameTickCount + 1; }
void SpeedyTimerTick(void*) { SpeedyTickCount = SpeedyTickCount + 1; }

}  // namespace

SoundEffect SpeechSlots[kSpeechSlots] = {kFreeSlot, kFreeSlot, kFreeSlot, kFreeSlot,
                                         kFreeSlot, kFreeSlot, kFreeSlot, kFreeSlot};
SpeechStreamState SpeechStream = {CatStream{}, 1, 0, 0, 0, {{0, 0, nullptr}, {0, 0, nullptr}}};
volatile int32_t FrameTickCount = 0;
volatile int32_t SpeedyTickCount = 0;

// The prefix picks the switch that governs a message; "rwr" shares the one for "btc", but "btc" is
// also silent in the tutor build. Names with no listed prefix are always allowed.
bool SpeechCategoryAllows(const char* name) {
    if (PrefixIs(name, "cpg")) return CPGSpeechOn != 0;
    if (PrefixIs(name, "btc")) return !SoundTutorBuild && BettySpeechOn != 0;
    if (PrefixIs(name, "rwr")) return BettySpeechOn != 0;
    for (const char* radio : {"wmn", "air", "art", "frp", "msn"})
        if (PrefixIs(name, radio)) return RadioSpeechOn != 0;
    return true;
}

// Resets the record only. A queue entry or channel that still points at the slot must be dropped
// by the caller.
void SpeechFreeSlot(int slot) {
    if (slot < 0 || slot >= kSpeechSlots) return;
    SpeechSlots[slot] = kFreeSlot;
}

void SpeechResetSlots() {
    for (int s = 0; s < kSpeechSlots; ++s) SpeechFreeSlot(s);
}

// Both indices return to 0 so that filling and playing start on the same buffer. The buffers'
// memory is kept.
void SpeechResetStream() {
    for (SpeechBuffer& b : SpeechStream.buffers) {
        b.full = 0;
        b.count = 0;
    }
    SpeechStream.end = 1;
    SpeechStream.active = 0;
    SpeechStream.playIndex = 0;
    SpeechStream.fillIndex = 0;
    if (SpeechStream.stream.open) StreamClose(&SpeechStream.stream);
}

// Can be called again: buffers already held are kept, and after a failure only the missing ones
// are tried.
bool SpeechAllocBuffers() {
    for (SpeechBuffer& b : SpeechStream.buffers) {
        if (!b.address) b.address = static_cast<uint8_t*>(MallocNamed(kSpeechBufferSize, "Speech Buffer"));
        if (!b.address) return false;
    }
    return true;
}

void SpeechFreeBuffers() {
    // Nothing may play from them afterwards.
    if (SpeechStream.active || SoundChannels[0].effect) SpeechStop();
    for (SpeechBuffer& b : SpeechStream.buffers) {
        if (b.address) FreeNamed(b.address, "Speech Buffer");
        b.address = nullptr;
        b.full = 0;
        b.count = 0;
    }
}

// With all eight slots taken the message is dropped silently, unlike in SpeechPlayDefault.
void SpeechPlay(const char* name, int32_t seconds) {
    if (NumberChannels == -1 || !SpeechOn || !name) return;
    int s = FreeSlot();
    if (s < 0) return;
    FillSlot(s, name, 1, seconds);
    Queue(s, 1);
}

void SpeechPlayDefault(const char* name) {
    if (NumberChannels == -1 || !SpeechOn || !name) return;
    int s = FreeSlot();
    if (s < 0) {
        // All eight are taken: the priority-1 request queued last gives its
        // slot up; one that plays already is never taken.
        for (int i = kSoundRequests - 1; i >= 0 && s < 0; --i) {
            SoundEffect* r = RequestQueue[i].effect;
            if (IsSlot(r) && r->priority == 1) {
                SoundClearRequest(i);
                // The slot needs no freeing first, as FillSlot overwrites the whole record.
                s = static_cast<int>(r - SpeechSlots);
            }
        }
        if (s < 0) return;
    }
    FillSlot(s, name, 0, 60);
    Queue(s, 0);
}

// A match on channel 0 stops that message alone. When a different message is playing, the waiting
// ones of this name are dropped.
void SpeechCancel(const char* name) {
    if (NumberChannels == -1 || !SpeechOn || !name) return;
    SoundEffect* current = SoundChannels[0].effect;
    if (!IsSlot(current)) return;
    if (SameName(current->name, name, 8)) {
        SpeechStop();
        return;
    }
    for (int s = 0; s < kSpeechSlots; ++s) {
        SoundEffect& slot = SpeechSlots[s];
        if (slot.index == kSpeechSlotFree || !SameName(slot.name, name, 8)) continue;
        // Its queue entry goes too, so the slot can never be queued twice.
        for (int i = 0; i < kSoundRequests; ++i)
            if (RequestQueue[i].effect == &slot) SoundClearRequest(i);
        SpeechFreeSlot(s);
    }
}

// Compares the first n characters, n being held to 1..8, so "rwr3" with 4 finds "rwr3atr". The
// message now playing counts too, since its slot is freed only when it stops.
int SpeechQueueHolds(const char* name, int n) {
    if (NumberChannels == -1 || !SpeechOn || !name) return 0;
    size_t len = static_cast<size_t>(std::clamp(n, 1, 8));
    for (const SoundEffect& slot : SpeechSlots)
        if (slot.index != kSpeechSlotFree && SameName(slot.name, name, len)) return 1;
    return 0;
}

// Only the volume changes: the stream runs on, and the next SpeechUpdateChannel sets SpeechVolume
// again.
void SpeechMute() {
    if (NumberChannels == -1) return;
    if (SoundChannels[0].effect) host::audio::SetVolume(SoundChannels[0].handle, 0);
}

void SpeechStop() {
    SoundChannel& c0 = SoundChannels[0];
    if (c0.effect) {
        // The slot number comes from the effect pointer, so this must precede clearing it.
        if (IsSlot(c0.effect)) SpeechFreeSlot(static_cast<int>(c0.effect - SpeechSlots));
        c0.effect = nullptr;
        c0.data = nullptr;
        c0.length = 0;
        c0.object = nullptr;
        c0.x = c0.y = c0.z = 0;
    }
    host::audio::End(c0.handle);
    SpeechResetStream();
}

void SpeechStart(int qi) {
    if (qi < 0 || qi >= kSoundRequests || !RequestQueue[qi].effect) return;
    if (!SpeechOn) return;
    SoundRequest& rq = RequestQueue[qi];
    SoundEffect* r = rq.effect;
    // This return, like those for a busy channel or absent buffers, leaves the request in the
    // queue for a later call.
    if (!SpeechCategoryAllows(r->name)) return;
    SoundChannel& c0 = SoundChannels[0];
    if (c0.effect || SpeechStream.active) return;
    // While the map screen holds the buffers' memory the request waits.
    if (!SpeechStream.buffers[0].address || !SpeechStream.buffers[1].address) return;
    // The channel is claimed before the file is opened. If opening fails, the effect stays here
    // with no active stream, and SpeechUpdateChannel then calls SpeechStop, which frees the slot.
    c0.effect = r;
    c0.object = rq.object;
    c0.x = rq.x;
    c0.y = rq.y;
    c0.z = rq.z;
    std::string path = SpeechDirectory(r->name) + r->name + ".raw";
    // A message lasts seconds: a file of minutes (a huge or sparse file)
    // would hold the speech channel for hours, and is named instead.
    constexpr uint64_t kLongestMessageBytes = uint64_t{8} << 20;
    const host::FileLook look = PlainName(r->name) ? host::LookAtFile(path.c_str()) : host::FileLook{};
    // 8 MiB at 22050 bytes a second is about 380 seconds of speech.
    const bool tooLong = look.kind == host::FileLook::Plain && look.size > kLongestMessageBytes;
    if (!PlainName(r->name) || tooLong || StreamOpen(&SpeechStream.stream, path.c_str(), kStreamRead) != kStreamOk) {
        // A missing file is passed over without a note.
        if (tooLong || (look.kind != host::FileLook::Missing && look.kind != host::FileLook::Plain))
            ErrorLogFileNote("Speech", path.c_str(), "", "the message is not said");
        SoundClearRequest(qi);
        return;
    }
    SpeechStream.end = 0;
    SpeechStream.playIndex = 0;
    SpeechStream.fillIndex = 0;
    for (SpeechBuffer& b : SpeechStream.buffers) {
        b.full = 0;
        b.count = 0;
    }
    // The first block is read before the stream counts as active.
    FillNext();
    host::audio::InitVoice(c0.handle);
    int ready = host::audio::BufferReady(c0.handle);
    if (ready < 0) ready = 0;
    // Set before the voice starts, because the callback ignores buffers that end while the stream
    // is inactive.
    SpeechStream.active = 1;
    host::audio::SetVoiceFormat(c0.handle, host::audio::Format{kSpeechRate, 16, 1});
    host::audio::SetRate(c0.handle, kSpeechRate);
    host::audio::SetEobCallback(c0.handle, Callback);
    SpeechBuffer& first = SpeechStream.buffers[0];
    host::audio::LoadBuffer(c0.handle, ready, first.address, static_cast<size_t>(first.count));
    host::audio::SetVolume(c0.handle, SpeechVolume);
    host::audio::Start(c0.handle);
    c0.data = first.address;
    c0.length = first.count;
    r->data = first.address;
    r->length = first.count;
    SoundClearRequest(qi);
}

// Reads at most one block a call. After the start buffer 0 plays and buffer 1 is filled; buffer 0
// is refilled only once the callback has marked it empty.
void SpeechFillBuffer() {
    if (!SpeechStream.active || !SpeechOn || !SpeechStream.stream.open) return;
    if (SpeechStream.buffers[SpeechStream.fillIndex].full) return;
    // FillNext flips fillIndex, so the buffer's number is saved first.
    int filled = SpeechStream.fillIndex;
    FillNext();
    int handle = SoundChannels[0].handle;
    if (host::audio::Status(handle) != host::audio::kStatusStopped) return;
    // Stopped for want of data: the block just read is the one the channel
    // waits for, and only the end-of-buffer callback would have handed it
    // over, so it goes over here.
    if (filled == SpeechStream.playIndex) {
        int ready = host::audio::BufferReady(handle);
        const SpeechBuffer& b = SpeechStream.buffers[filled];
        if (ready >= 0) host::audio::LoadBuffer(handle, ready, b.address, static_cast<size_t>(b.count));
    }
    host::audio::Resume(handle);
}

// Releases the finished buffer and turns to the other. If that is full it is loaded; if it is
// empty and the file has ended, the message is over.
void SpeechBufferCallback(int handle) {
    if (!SpeechStream.active) return;
    SpeechBuffer& done = SpeechStream.buffers[SpeechStream.playIndex];
    done.full = 0;
    done.count = 0;
    SpeechStream.playIndex ^= 1;
    SpeechBuffer& next = SpeechStream.buffers[SpeechStream.playIndex];
    if (next.full) {
        int ready = host::audio::BufferReady(handle);
        if (ready >= 0) host::audio::LoadBuffer(handle, ready, next.address, static_cast<size_t>(next.count));
    } else if (SpeechStream.end) {
        SpeechStop();
    } else {
        // The reader has fallen behind. The voice is stopped, not ended, so that SpeechFillBuffer
        // can load the late block and resume it.
        host::audio::Stop(handle);
    }
}

// Cleans up after a voice that is done or a message that never opened; otherwise it applies the
// current SpeechVolume.
void SpeechUpdateChannel() {
    SoundChannel& c0 = SoundChannels[0];
    if (!c0.effect && !SpeechStream.active) return;
    if (host::audio::Status(c0.handle) == host::audio::kStatusDone || !SpeechStream.active)
        SpeechStop();
    else
        host::audio::SetVolume(c0.handle, SpeechVolume);
}

// The frame counter runs at 240 Hz, so 12 ticks are 50 ms.
void AudioStartup() {
    g_frameTimer = host::audio::RegisterTimer(FrameTimerTick, nullptr);
    if (g_frameTimer == -1) FatalError(904, "", "%s", "no timer handle");
    host::audio::SetTimerFrequency(g_frameTimer, kFrameTimerHz);
    FrameTickCount = 0;
    host::audio::StartTimer(g_frameTimer);
}

void SpeedyTimerInstall() {
    g_speedyTimer = host::audio::RegisterTimer(SpeedyTimerTick, nullptr);
    if (g_speedyTimer == -1) FatalError(904, "", "%s", "no timer handle");
    SpeedyTickCount = 0;
    host::audio::SetTimerFrequency(g_speedyTimer, kSpeedyTimerHz);
    host::audio::StartTimer(g_speedyTimer);
}

void ResetFrameTicks() { FrameTickCount = 0; }

// Taking the ticks resets the shared counter, so a second caller gets only those counted since the
// first.
int32_t TakeFrameTicks() {
    int32_t ticks = FrameTickCount;
    FrameTickCount = 0;
    return ticks;
}

// The speedy timer may never have been installed, so its handle can still be -1. Setting both to
// -1 makes a repeated call harmless.
void AudioReleaseTimers() {
    if (g_frameTimer >= 0) host::audio::ReleaseTimer(g_frameTimer);
    if (g_speedyTimer >= 0) host::audio::ReleaseTimer(g_speedyTimer);
    g_frameTimer = g_speedyTimer = -1;
}
