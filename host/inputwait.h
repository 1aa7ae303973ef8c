// Waits for the player that keep showing frames, and how the headless
// clock's watch for a wait that can never end sees them.
#pragma once

namespace host::clock {

// A presented frame: activity, except inside an input wait.
void NoteFrameShown();
// A wait for input that keeps showing frames (a paused replay redraws its
// held picture): while one is under way, frames are no sign of progress, so
// the watch for a wait that can never end (host.h) keeps counting, and a scripted "wait" line comes due as in
// any other wait. Waits nest.
void BeginInputWait();
void EndInputWait();
bool InInputWait();
struct InputWait {
    InputWait() { BeginInputWait(); }
    ~InputWait() { EndInputWait(); }
    InputWait(const InputWait&) = delete;
    InputWait& operator=(const InputWait&) = delete;
};

}  // namespace host::clock
