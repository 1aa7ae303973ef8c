/*
 * Keeps a private copy of the last shown pixels and shows the current display page again only when
 * the window differs from it.
 */
#include "graphics/screenshow.h"

#include <cstring>

#include "graphics/driver.h"
#include "graphics/video.h"
#include "host/video.h"

void ChangedScreen::Show() {
    DriverWaitRetrace();
    const Window* w = Graphics.window;
    if (!w || !w->pixels) return;
    const size_t size = static_cast<size_t>(w->maxX + 1) * static_cast<size_t>(w->maxY + 1);
    // The size test comes first, so memcmp stays within both buffers.
    if (last_.size() != size || std::memcmp(last_.data(), w->pixels, size) != 0) {
        last_.assign(w->pixels, w->pixels + size);
        host::video::SetDisplayPage(host::video::DisplayPage());
    }
}

void ChangedScreen::Forget() {
    last_.clear();
    last_.shrink_to_fit();
}
