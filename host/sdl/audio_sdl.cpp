// The sound card through SDL2. The device thread only mixes; the events it
// produces wait in the mixer until the main thread's pump delivers them.
#include <SDL.h>

#include "host/mixer.h"

namespace host::audio::detail {

namespace {

SDL_AudioDeviceID g_device = 0;

void Callback(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> hold(Lock());
    TheMixer().Mix(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4, false);
}

}  // namespace

bool SdlOpen() {
    if (g_device) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = Callback;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the card wants.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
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
