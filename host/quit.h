// The host's request to end the run: the window's close button in the
// windowed backend, a scripted "quit" in the headless one. The game treats it
// as the player's confirmed quit.
#pragma once

namespace host {

bool QuitRequested();
void RequestQuit();
// Forgets a request (tests).
void ClearQuitRequest();
// SIGINT, SIGTERM, SIGHUP and SIGQUIT raise the quit request, so Ctrl-C or
// Ctrl-\ in the terminal, a kill or a closed terminal ends the run through
// the program's own quit path; any of them the launcher held blocked until
// now is taken. A write past the file-size limit or to a closed pipe
// fails instead of ending the run.
void CatchQuitSignals();
// The handler behind it, for other owners of a signal that mean the same.
void QuitSignalHandler(int signal);

}  // namespace host
