// The engine's exit for format errors it cannot recover from: the error
// number and a text are kept, the program leaves through exit(1) so that the
// registered exit handlers run, and the message is shown last, on the text
// screen, by the module's own exit handler.
#pragma once

#include <cstdint>

// Ends the program with exit code 1; while one is already pending, returns
// the number and does nothing else.
int32_t FatalExit(int32_t number, const char* text);
// The exit handler registered when the program starts; prints nothing unless
// a fatal exit is pending.
void FatalExitPrinter();
// Whether a fatal exit is pending (for the other exit handlers).
bool FatalExitPending();
// Drops a pending fatal exit, for a caller that caught the exit and carries
// on (the fuzz targets).
void FatalExitForget();
