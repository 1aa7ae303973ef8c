// Full-screen screens (options, joystick calibration) run loops of their own
// that redraw the whole picture every pass. Only a pass that changed the
// picture counts as a shown frame; an unchanged screen is the program waiting
// for the player, which is what headless input scripts key their waits on.
#pragma once

#include <cstdint>
#include <vector>

class ChangedScreen {
public:
    // Waits for one retrace, then shows the screen window's page when its
    // pixels differ from the last picture shown through this object.
    void Show();
    // Forgets the last picture (the next Show counts as a new frame).
    void Forget();

private:
    std::vector<uint8_t> last_;
};
