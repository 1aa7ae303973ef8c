// The host's request to end the run: the window's close button in the
// windowed backend, a scripted "quit" in the headless one. The game treats it
// as the player's confirmed quit.
#pragma once

namespace host {

bool QuitRequested();
void RequestQuit();
// Forgets a request (tests).
void ClearQuitRequest();

}  // namespace host
