// The sound card through SDL2. The device thread only mixes; the events it
// produces wait in the mixer until the main thread's pump delivers them.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "host/host.h"
#include "host/mixer.h"
#include "host/sdl/quiet.h"

namespace host::audio::detail {

namespace {

using sdl::QuietStderr;

SDL_AudioDeviceID g_device = 0;
bool g_toldNoSound = false;

bool NoSound(const char* why) {
    if (!g_toldNoSound) {
        TextLineBreak();
        std::fprintf(stderr, "host: no sound device can be opened (%s); the run goes on without sound\n", why);
        g_toldNoSound = true;
    }
    return false;
}

void Callback(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> hold(Lock());
    TheMixer().Mix(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4, false);
}

}  // namespace

bool SdlOpen() {
    if (g_device) return true;
    bool ready;
    {
        QuietStderr quiet;
        ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!ready) return NoSound(SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = Callback;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the card wants.
    {
        QuietStderr quiet;
        g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (!g_device) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return NoSound(why.c_str());
    }
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void SdlClose() {
    if (!g_device) return;
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace host::audio::detail
