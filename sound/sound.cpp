#include "sound/sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/audio.h"
#include "host/host.h"
#include "platform/alloc.h"
#include "platform/dos.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "platform/stream.h"
#include "sound/speech.h"

SoundEffect EffectTable[kSoundEffects];
SoundRequest RequestQueue[kSoundRequests];
SoundChannel SoundChannels[kSoundChannels] = {
    {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0}, {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0},
    {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0}, {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0},
    {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0}, {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0},
    {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0}, {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0},
    {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0}, {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0},
    {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0}, {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0},
    {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0}, {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0},
    {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0}, {-1, nullptr, 0, nullptr, nullptr, 0, 0, 0},
};
SoundChannel* const WeaponToneChannel = &SoundChannels[4];
SoundChannel* const LockWarningChannel = &SoundChannels[5];

int32_t NumberChannels = 16;
int32_t EngineVolume = 127;
int32_t SFXVolume = 127;
int32_t SpeechVolume = 127;
int32_t WeaponSFXOn = 1;
int32_t EngineSFXOn = 1;
int32_t SFXOn = 1;
int32_t SpeechOn = 1;
int32_t CPGSpeechOn = 1;
int32_t BettySpeechOn = 1;
int32_t RadioSpeechOn = 1;
int32_t TextSpeechOn = 0;
int32_t CacheInMemLimit = 3500000;

char SoundCampaignPath[80] = "..\\data\\iff\\";
char SoundSfxPath[80] = "..\\data\\sfx\\";
char SoundSpeechPath[80] = "..\\data\\speech\\";
char SoundTutorialPath[80] = "..\\data\\tutorial\\";

int32_t SoundGunFire = 0;
int32_t SoundTutorBuild = 0;
SoundWorldState SoundWorld = {{0, 0, 0}, {0, 0, 0}, 1, 0x0CCC, kFixOne, nullptr, 0, 0, 0, 0, 1, {0, 0}};
SoundObjectFn SoundObjectLocate = nullptr;

void SoundPollIdle() {}
void (*BGMusic_Updatep)() = SoundPollIdle;

namespace {

int32_t g_paused = 0;
bool g_device = false;   // handles allocated

bool SoundOff() { return NumberChannels == -1 || !g_device; }

bool IsSpeechSlot(const SoundEffect* r) { return r >= SpeechSlots && r < SpeechSlots + kSpeechSlots; }

void ClearChannel(SoundChannel& ch) {
    ch.data = nullptr;
    ch.length = 0;
    ch.effect = nullptr;
    ch.object = nullptr;
    ch.x = ch.y = ch.z = 0;
}

std::string EffectPath(const SoundEffect* e) { return std::string(SoundSfxPath) + e->name + ".wav"; }

// The source of a request or channel: the object's position when it is a live
// object, else the point given with it.
void SourcePosition(WorldObject* object, int32_t x, int32_t y, int32_t z, int32_t out[3]) {
    if (object && SoundObjectLocate) {
        int32_t p[3];
        if (SoundObjectLocate(object, p) != 0) {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            return;
        }
    }
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

int64_t ListenerDistance(const int32_t s[3]) {
    return VecDistance2D(SoundWorld.listener, FixVector{s[0], s[1], s[2]});
}

void ChannelSource(const SoundChannel* ch, int32_t out[3]) { SourcePosition(ch->object, ch->x, ch->y, ch->z, out); }

// How fast the turbines turn, as a share of full speed (16.16): with the
// engines running they follow the rotor; switched off they spool down on
// their own (this time constant), long before the rotor stops.
Fixed g_turbineSpeed = 0;
constexpr int64_t kSpoolDownSeconds = 3;
uint32_t g_turbineRate[3] = {};   // channels 2 and 3: the rate of the file at full speed

Fixed RotorShare() {
    constexpr int64_t kFullRotor = int64_t{100} << 16;
    return static_cast<Fixed>(std::clamp<int64_t>(SoundWorld.rotorSpeed, 0, kFullRotor) * 65536 / kFullRotor);
}

void TurbineStep() {
    if (SoundWorld.engineRunning) {
        g_turbineSpeed = RotorShare();
        return;
    }
    const int64_t fall = static_cast<int64_t>(g_turbineSpeed) * std::max<Fixed>(SoundWorld.frameTime, 0) /
                         (kSpoolDownSeconds << 16);
    g_turbineSpeed = static_cast<Fixed>(std::max<int64_t>(0, g_turbineSpeed - std::max<int64_t>(fall, 16)));
}

// The engine channels (1..3) are as loud as the rotor turns: silent on a cold
// pad, rising with the rotor once the engines run. The turbines (2 and 3)
// wind down when the engines stop; the rotor (1) turns on in autorotation.
// The blades' noise grows far faster than their speed: the rotor is as loud
// as the cube of its share of full speed, and below 80 % of it the slap dies
// away altogether, gone at half speed. A rotor running down on the pad after
// shutdown (it takes minutes to stop) fades out within about a minute and a
// half rather than being heard until it stops; one spinning up is heard once
// it turns in earnest; in flight, autorotation included, the rotor keeps near
// full speed and is heard as before.
int64_t EngineShare(int c, int64_t volume) {
    if (c != 1) return volume * g_turbineSpeed / 65536;
    constexpr int64_t kSilent = 65536 / 2, kFull = 65536 * 8 / 10;
    const int64_t share = RotorShare();
    const int64_t slap = std::clamp<int64_t>((share - kSilent) * 65536 / (kFull - kSilent), 0, 65536);
    return volume * share / 65536 * share / 65536 * share / 65536 * slap / 65536;
}

// While the crew, the radio or the tutor speaks, the general effects (guns,
// hits, blasts, launches) give way by this share (-6 dB), the way an
// intercom is heard over the noise: a call stays clear of a fight, and the
// fight is still heard under it. The engine and the weapon and warning tones,
// steady and already under the speech, keep their level.
constexpr int kSpeechDuck = 64;   // of 128

bool SpeechHeard() {
    const int h = SoundChannels[0].handle;
    return SoundChannels[0].effect && host::audio::Status(h) == host::audio::kStatusPlaying &&
           host::audio::Volume(h) > 0;
}

// Pan and volume of a started or playing channel; on the engine channels the
// rotor drives the volume, on channel 1 the rate too.
void ApplyPanVolume(int c, bool plain) {
    SoundChannel& ch = SoundChannels[c];
    int pan = ch.effect->positional ? SoundChannelPan(&ch) : ch.effect->pan;
    host::audio::SetPan(ch.handle, pan);
    int volume = SoundChannelVolume(&ch);
    if (c >= 6 && ch.effect->kind == -1 && SpeechHeard()) volume = volume * kSpeechDuck / 128;
    if (plain || c < 1 || c > 3) {
        host::audio::SetVolume(ch.handle, volume);
        return;
    }
    if (c != 1) {
        host::audio::SetVolume(ch.handle, static_cast<int>(EngineShare(c, volume)));
        // Their pitch falls with their speed, to half at a standstill.
        const uint32_t full = g_turbineRate[c - 1];
        if (full > 0) host::audio::SetRate(ch.handle, static_cast<uint32_t>(full / 2 + (int64_t{full} / 2) * g_turbineSpeed / 65536));
        return;
    }
    if (!EngineSFXOn || !SFXOn) return;
    int64_t rate = (static_cast<int64_t>(SoundWorld.rotorSpeed) * 91) >> 16;
    host::audio::SetRate(ch.handle, static_cast<uint32_t>(std::clamp<int64_t>(rate, 0, 1000000)));
    int64_t v = std::min<int64_t>(static_cast<int64_t>(volume) * (SoundWorld.collective + 20) / 30, 127);
    host::audio::SetVolume(ch.handle, static_cast<int>(std::clamp<int64_t>(EngineShare(1, v), 0, 127)));
}

// SoundStartChannel (fixed) and SoundStartEffect (general).
void StartOnChannel(int c, int qi, bool fixed) {
    SoundChannel& ch = SoundChannels[c];
    SoundRequest& rq = RequestQueue[qi];
    SoundEffect* r = rq.effect;
    if (fixed && ch.effect && ch.effect->loopCount <= 1) return;
    if (!r->data && !SoundLoadEffectData(r)) return;
    ch.effect = r;
    ch.object = rq.object;
    ch.x = rq.x;
    ch.y = rq.y;
    ch.z = rq.z;
    ch.data = r->data;
    ch.length = r->length;
    r->useCount++;
    std::string why;
    if (!host::audio::SetVoiceFile(ch.handle, r->data, static_cast<size_t>(r->length), &why))
        FatalError(50, EffectPath(r).c_str(), "%s: %s", EffectPath(r).c_str(), why.c_str());
    SoundClearRequest(qi);
    host::audio::SetLoopCount(ch.handle, r->loopCount);
    if (fixed && (c == 2 || c == 3)) g_turbineRate[c - 1] = host::audio::Rate(ch.handle);
    ApplyPanVolume(c, !fixed);
    host::audio::Start(ch.handle);
}

void Dispatch() {
    for (int i = 0; i < kSoundRequests; ++i) {
        SoundEffect* r = RequestQueue[i].effect;
        if (!r) break;
        if (r->priority == 0) {
            if (!SpeechOn) continue;
            const SoundEffect* current = SoundChannels[0].effect;
            if (current && current->priority == 0) continue;
            // Only a request that can start pre-empts: one that its category
            // keeps waiting would cut off whatever is said, frame after frame.
            if (!SpeechCategoryAllows(r->name)) continue;
            SpeechStop();
            SpeechStart(i);
            continue;
        }
        int kind = r->kind;
        if (kind == -1) {
            if (!SFXOn) {
                SoundClearRequest(i);
                continue;
            }
            for (int c = 6; c < NumberChannels; ++c) {
                SoundChannel& ch = SoundChannels[c];
                if (ch.effect == r && r->single) {
                    SoundClearRequest(i);
                    break;
                }
                if (!ch.effect && SFXVolume > 0) {
                    StartOnChannel(c, i, false);
                    break;
                }
            }
        } else if (kind == 0) {
            if (SpeechOn) SpeechStart(i);
        } else if (kind >= 1 && kind <= 3) {
            if (EngineSFXOn && SFXOn)
                StartOnChannel(kind, i, true);
            else
                SoundClearRequest(i);
        } else if (kind == 4 || kind == 5) {
            if (WeaponSFXOn)
                StartOnChannel(kind, i, true);
            else
                SoundClearRequest(i);
        } else if (kind < 0 || kind >= NumberChannels) {
            // A channel that does not exist in this configuration.
            SoundClearRequest(i);
        } else if (SFXVolume > 0) {
            StartOnChannel(kind, i, true);
        }
    }
}

void GunLoop() {
    bool canFire = SoundWorld.gunHoldOff == 0 && SoundWorld.weaponsFlag != 0 &&
                   !(SoundWorld.gunAmmo[0] == 0 && SoundWorld.gunAmmo[1] == 0);
    if (SoundGunFire && canFire) return;
    for (int c = 1; c < NumberChannels; ++c) {
        const SoundEffect* e = SoundChannels[c].effect;
        if (e && e->index == 7 && e->priority > 1) {
            host::audio::End(SoundChannels[c].handle);
            return;
        }
    }
}

bool PlainName(const char* name) {
    if (!name[0]) return false;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':' || *p == '.' || static_cast<unsigned char>(*p) < 0x20) return false;
    return true;
}

void LoadResident() {
    for (SoundEffect& e : EffectTable) {
        e.useCount = 0;
        if (e.resident && e.name[0] && !e.data) SoundLoadEffectData(&e);
    }
}

}  // namespace

bool SoundLoadEffectData(SoundEffect* e) {
    if (!PlainName(e->name)) return false;
    void* data = nullptr;
    std::string path = EffectPath(e);
    if (!LoadWholeFileAlloc(&data, path.c_str())) {
        // One that is there but cannot be loaded (a huge or sparse file, a
        // pipe, unreadable) is named once; the run goes on without it.
        if (FileTroubleOf(path.c_str()).present) ErrorLogFileNote("Sound", path.c_str(), "", "it is not played");
        return false;
    }
    if (LastLoadedSize > static_cast<uint32_t>(INT32_MAX)) {
        generalfree(data);
        return false;
    }
    e->data = static_cast<uint8_t*>(data);
    e->length = static_cast<int32_t>(LastLoadedSize);
    e->useCount++;
    LockRegion(e->data, static_cast<uint32_t>(e->length));
    return true;
}

void SoundFreeEffectData(SoundEffect* e) {
    if (!e->data) return;
    UnlockRegion(e->data, static_cast<uint32_t>(e->length));
    generalfree(e->data);
    e->data = nullptr;
    e->length = 0;
}

void SoundClearRequest(int i) {
    if (i < 0 || i >= kSoundRequests) return;
    RequestQueue[i] = SoundRequest{nullptr, 0, nullptr, 0, 0, 0};
}

bool SoundQueueInsert(SoundEffect* record, uint8_t priority, bool strictlyGreater, WorldObject* object, int32_t x,
                      int32_t y, int32_t z) {
    const SoundRequest fresh{record, 0, object, x, y, z};
    for (int i = 0; i < kSoundRequests; ++i) {
        SoundRequest& e = RequestQueue[i];
        if (!e.effect) {
            e = fresh;
            return true;
        }
        uint8_t p = e.effect->priority;
        if (strictlyGreater ? p > priority : p >= priority) {
            int last = i;
            while (last < kSoundRequests && RequestQueue[last].effect) ++last;
            if (last == kSoundRequests) {
                // The queue is full: the last request is lost, and with it
                // any speech slot it held.
                last = kSoundRequests - 1;
                SoundEffect* lost = RequestQueue[last].effect;
                if (IsSpeechSlot(lost)) SpeechFreeSlot(static_cast<int>(lost - SpeechSlots));
            }
            for (int k = last; k > i; --k) RequestQueue[k] = RequestQueue[k - 1];
            RequestQueue[i] = fresh;
            return true;
        }
    }
    return false;
}

void SoundInitOff() {
    BGMusic_Updatep = SoundPollIdle;
    NumberChannels = -1;
    TextSpeechOn = 1;
    g_device = false;
    g_paused = 0;
    SoundGunFire = 0;
}

void SoundInitDevice() {
    BGMusic_Updatep = SoundPollIdle;
    // The driver reads its configuration from dig.ini; one that cannot be
    // read installs no driver.
    FILE* ini = host::OpenFile("dig.ini", "rb");
    bool readable = ini && (std::fgetc(ini), !std::ferror(ini));
    uint64_t size = 0;
    // No settings file is that large (a huge or sparse file).
    if (readable && host::PlainFileSize(ini, &size) && size > host::kLargestKeptFile) {
        std::fclose(ini);
        char shown[80];
        std::snprintf(shown, sizeof shown, "dig.ini (%llu bytes, too large: damaged)", static_cast<unsigned long long>(size));
        FatalError(54, shown, "dig.ini: %llu bytes, more than the %llu bytes a settings file may hold: no digital sound driver",
                   static_cast<unsigned long long>(size), static_cast<unsigned long long>(host::kLargestKeptFile));
    }
    if (ini) std::fclose(ini);
    if (!readable) {
        // What keeps the driver from its configuration, on the screen too.
        const FileTroubleWords trouble = FileTroubleOf("dig.ini");
        const std::string shown = "dig.ini (" + (trouble.present ? trouble.shown : trouble.log) + ")";
        FatalError(54, shown.c_str(), "dig.ini: %s: no digital sound driver", trouble.log.c_str());
    }
    if (!host::audio::Startup()) FatalError(54, "dig.ini", "%s", "no digital sound driver");
    NumberChannels = std::clamp<int32_t>(NumberChannels, 6, kSoundChannels);
    g_turbineSpeed = 0;
    for (int i = 0; i < kSoundRequests; ++i) SoundClearRequest(i);
    for (SoundChannel& ch : SoundChannels) {
        ClearChannel(ch);
        ch.handle = host::audio::AllocateVoice();
        host::audio::InitVoice(ch.handle);
    }
    g_device = true;
    SpeechResetSlots();
    SpeechResetStream();
    g_paused = 0;
    SoundGunFire = 0;
}

void SoundShutdown() {
    if (SoundOff()) return;
    AudioReleaseTimers();
    for (SoundChannel& ch : SoundChannels) {
        host::audio::ReleaseVoice(ch.handle);
        ClearChannel(ch);
        ch.handle = -1;
    }
    host::audio::Shutdown();
    g_device = false;
}

void SoundPlay(int n, WorldObject* object, int32_t x, int32_t y, int32_t z) {
    if (SoundOff() || n < 0 || n >= kSoundEffects) return;
    if (!SFXOn && !(n >= 32 && EngineSFXOn)) return;
    SoundEffect* r = &EffectTable[n];
    if (!r->name[0]) return;   // not in sound.iff
    if (r->positional) {
        int32_t s[3];
        SourcePosition(object, x, y, z, s);
        if (ListenerDistance(s) > r->range) return;
    }
    SoundQueueInsert(r, r->priority, false, object, x, y, z);
}

void SoundUpdate() {
    if (SoundOff()) return;
    if (!SFXOn && !SpeechOn && !EngineSFXOn) return;
    SpeechFillBuffer();
    if (!g_paused) {
        SoundUpdateChannels();
        Dispatch();
        GunLoop();
        SoundAgeRequests();
    }
    SoundGunFire = 0;
}

void SoundUpdateChannels() {
    SpeechUpdateChannel();
    TurbineStep();
    for (int c = 1; c < NumberChannels; ++c) {
        SoundChannel& ch = SoundChannels[c];
        if (!ch.effect) continue;
        if (host::audio::Status(ch.handle) == host::audio::kStatusDone) {
            SoundEffect* r = ch.effect;
            bool elsewhere = false;
            for (int o = 1; o < NumberChannels; ++o)
                if (o != c && SoundChannels[o].effect == r) elsewhere = true;
            if (!r->resident && !elsewhere && MemoryAvailable() < static_cast<uint32_t>(std::max(CacheInMemLimit, 0)) &&
                r->useCount == 0)
                SoundFreeEffectData(r);
            ClearChannel(ch);
            r->useCount--;
        } else {
            ApplyPanVolume(c, false);
        }
    }
}

void SoundAgeRequests() {
    int to = 0;
    for (int i = 0; i < kSoundRequests; ++i) {
        SoundRequest& e = RequestQueue[i];
        if (!e.effect) continue;
        e.age += SoundWorld.frameTime;
        if (e.age > e.effect->lifetime) {
            SoundEffect* r = e.effect;
            SoundClearRequest(i);
            if (r->priority <= 1 && IsSpeechSlot(r)) SpeechFreeSlot(static_cast<int>(r - SpeechSlots));
        }
        // An entry cleared just now still takes its place; it closes up in
        // the next pass.
        if (i != to) {
            RequestQueue[to] = RequestQueue[i];
            SoundClearRequest(i);
        }
        ++to;
    }
}

int SoundChannelVolume(const SoundChannel* ch) {
    const SoundEffect* r = ch->effect;
    if (!r) return 0;
    int64_t f;
    if (r->range == kSoundUnlimitedRange) {
        f = SoundWorld.viewMode <= 5 ? 0x10000 : 0;
    } else if (r->range <= 0) {
        f = 0;   // no distance is within a range of nothing
    } else {
        int32_t s[3];
        ChannelSource(ch, s);
        f = ((static_cast<int64_t>(r->range) - ListenerDistance(s)) << 16) / r->range;
    }
    int32_t master = r->index >= 32 ? EngineVolume : SFXVolume;
    int64_t v = (f * master) >> 16;
    return static_cast<int>(std::clamp<int64_t>(v, 0, 127));
}

int SoundChannelPan(const SoundChannel* ch) {
    int32_t s[3];
    ChannelSource(ch, s);
    FixVector source{s[0], s[1], s[2]};
    if (VecEqual(source, SoundWorld.listener)) return 64;
    int d = AngleToDegrees(AngleBearingTo(SoundWorld.listenerAngles, SoundWorld.listener, source));
    int k = (d * 45875) >> 16;
    if (d <= 90) return 64 + k;
    if (d <= 180) return 190 - k;
    if (d <= 270) return 189 - k;
    return k - 189;
}

void SoundPauseAll() {
    if (SoundOff()) return;
    for (int c = 0; c < NumberChannels; ++c)
        if (SoundChannels[c].effect) host::audio::Stop(SoundChannels[c].handle);
    g_paused = 1;
}

void SoundResumeAll() {
    if (SoundOff()) return;
    for (int c = 0; c < NumberChannels; ++c)
        if (SoundChannels[c].effect) host::audio::Resume(SoundChannels[c].handle);
    g_paused = 0;
}

void SoundEndEffects() {
    if (SoundOff()) return;
    host::audio::SetVolume(SoundChannels[0].handle, 0);
    for (int c = 1; c < NumberChannels; ++c)
        if (SoundChannels[c].effect) host::audio::End(SoundChannels[c].handle);
}

void SoundEndChannel(SoundChannel* channel) {
    if (SoundOff() || !channel) return;
    host::audio::End(channel->handle);
}

int SoundIsPlaying() {
    if (SoundOff()) return 0;
    for (int c = 1; c < NumberChannels; ++c)
        if (SoundChannels[c].effect && host::audio::Status(SoundChannels[c].handle) == host::audio::kStatusPlaying)
            return 1;
    return 0;
}

void StartEngineSounds() {
    if (SoundOff()) return;
    EngineSFXOn = 1;
    SoundPlay(32, SoundWorld.player, 0, 0, 0);
    SoundPlay(35, SoundWorld.player, 0, 0, 0);
    SoundPlay(38, SoundWorld.player, 0, 0, 0);
}

void StopEngineSounds() {
    if (SoundOff()) return;
    for (int c = 1; c <= 3; ++c) host::audio::End(SoundChannels[c].handle);
    EngineSFXOn = 0;
}

void SoundStopAll() {
    if (SoundOff()) return;
    SoundEndEffects();
    // The speech buffers may be given up next (the map screen does), so the
    // stream stops here rather than playing on muted.
    SpeechStop();
    for (int c = 1; c < NumberChannels; ++c) {
        SoundChannel& ch = SoundChannels[c];
        if (!ch.effect) continue;
        host::audio::InitVoice(ch.handle);
        ch.effect->useCount = 0;
        SoundFreeEffectData(ch.effect);
        ClearChannel(ch);
    }
    for (SoundEffect& e : EffectTable) {
        SoundFreeEffectData(&e);
        e.useCount = 0;
    }
    for (int i = 0; i < kSoundRequests; ++i) SoundClearRequest(i);
    SpeechResetSlots();
}

void SoundLoadEffects() {
    if (SoundOff()) return;
    std::string path = std::string(SoundCampaignPath) + "sound.iff";
    IffForm form = iffLoadForm(path.c_str());
    SoundReadEffectForm(form);
    iffCloseForm(&form);
    LoadResident();
}

void SoundPreloadEffects() {
    if (SoundOff()) return;
    LoadResident();
    StartEngineSounds();
}

int SoundReadEffectRecords(IffChunk* chunk) {
    int stored = 0;
    for (int rec = 0; rec < kSoundEffects; ++rec) {
        auto index = static_cast<int8_t>(iffReadByte(chunk));
        char name[kIffStringMax];
        std::strncpy(name, iffReadString(chunk), sizeof name - 1);
        name[sizeof name - 1] = '\0';
        SoundEffect e{};
        e.priority = iffReadByte(chunk);
        e.single = static_cast<int8_t>(iffReadByte(chunk));
        e.positional = static_cast<int8_t>(iffReadByte(chunk));
        e.pan = static_cast<int8_t>(iffReadByte(chunk));
        e.resident = static_cast<int8_t>(iffReadByte(chunk));
        e.kind = iffReadShort(chunk);
        e.loopCount = static_cast<int8_t>(iffReadByte(chunk));
        e.range = iffReadLong(chunk);
        e.lifetime = iffReadLong(chunk);
        if (index < 0 || index >= kSoundEffects) {
            std::fprintf(stderr, "sound.iff: record %d has index %d, skipped\n", rec, index);
            continue;
        }
        size_t nameLength = std::strlen(name);
        if (nameLength == 0 || nameLength > 8 || !PlainName(name)) {
            std::fprintf(stderr, "sound.iff: effect %d: \"%.40s\" is not a plain name of 1..8 characters, skipped\n",
                         index, name);
            continue;
        }
        std::memcpy(e.name, name, nameLength + 1);
        if (e.priority <= 1) {
            // 0 and 1 mark speech slots; an effect there would be taken for one.
            std::fprintf(stderr, "sound.iff: effect %d priority %d raised to 2\n", index, e.priority);
            e.priority = 2;
        }
        e.pan = static_cast<int16_t>(std::clamp<int>(e.pan, 0, 127));
        if (e.loopCount < 0) e.loopCount = 1;
        e.index = static_cast<uint8_t>(index);
        SoundEffect& slot = EffectTable[index];
        SoundFreeEffectData(&slot);
        slot = e;
        ++stored;
    }
    return stored;
}

int SoundReadEffectForm(IffForm form) {
    int stored = 0;
    IffChunk c = iffOpenForm(form);
    for (;;) {
        c = iffFindChunk("SFX ", c, form);
        if (!c.data) break;
        stored += SoundReadEffectRecords(&c);
        c = iffFindChunk("NULL", c, form);
        if (!c.data) break;
    }
    return stored;
}

void SoundWriteEffectRecord(const SoundEffect& e, uint8_t* out, uint32_t* used, uint32_t room) {
    size_t nameLength = strnlen(e.name, 8);
    uint32_t need = static_cast<uint32_t>(1 + nameLength + 1 + 16);
    if (room < need) {
        *used = 0;
        return;
    }
    uint8_t* p = out;
    *p++ = e.index;
    std::memcpy(p, e.name, nameLength);
    p += nameLength;
    *p++ = 0;
    *p++ = e.priority;
    *p++ = static_cast<uint8_t>(e.single);
    *p++ = static_cast<uint8_t>(e.positional);
    *p++ = static_cast<uint8_t>(e.pan);
    *p++ = static_cast<uint8_t>(e.resident);
    *p++ = static_cast<uint8_t>(e.kind & 0xFF);
    *p++ = static_cast<uint8_t>((e.kind >> 8) & 0xFF);
    *p++ = static_cast<uint8_t>(e.loopCount);
    for (int32_t v : {e.range, e.lifetime})
        for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    *used = need;
}
