// The flight recorder: writes a mission's inputs to a recording (.rcd, see
// god/recfile.h) and plays one back through the normal simulation, with the
// recorder pane (mission clock and buttons) and the live playback keys:
// 89 take control, 90 pause, 91 fast-forward (one frame while paused), 92
// hide the pane, 93 end the mission.
//
// Recording and playback take the frame loop's order: the mission step takes
// the recorded frame's time, the input step then dispatches its commands;
// the map's waypoint records are applied where the map screen would run and
// the landing-zone answers where the landing-zone dialog asks.
#pragma once

#include <cstdint>

#include "god/recfile.h"
#include "input/keytable.h"
#include "platform/fixmath.h"

struct RecorderRect {
    int32_t left, top, right, bottom;
};
constexpr int kRecorderRects = 8;   // pane, end, take control, hide, pause, play, forward, clock

struct RecorderState {
    int32_t paneShown;
    int32_t paused;
    Fixed commitAccumulator;
    Fixed recordedFrameTime;
    int32_t dialogAnswer;
    RecorderMouse frameMouse, previousMouse, playbackMouse;
    JoystickState keptJoystick;
    InputRecord readerRecord;
    RecorderRect layout[kRecorderRects];
    // Read from a recording and written back into the next one; nothing
    // else in the program uses them.
    int32_t rwrDistance, rwrSymbol, realRates;
};
extern RecorderState Recorder;

// The build texts the version box shows; a played recording brings its own.
extern char ProgramVersion[kRecTextBytes];
extern char ProgramBuildDate[kRecTextBytes];
extern char ProgramBuildTime[kRecTextBytes];

// Mission set-up, after the recorder settings were read: playback loads the
// pane layout (record.iff, chunk RCDR); recording checks the disk and
// creates the file.
void InitRecorder();
// Before any mission object is built: playback reads the header into the
// program's state (a missing or malformed file is fatal 50 with its path);
// recording writes the header.
void RecorderOpenFile(const char* cacheName);
// Start-up after the mission objects: the pane (playback only).
void CreateRecorderPane();

// One record: a frame, or with count -666 the control block's waypoints, or
// with count -777 the dialog answer. Nothing unless recording.
void RecorderWriteFrame(const InputRecord& record);
// The landing-zone dialogs: the answer while recording (1, or 0 for any
// other), the recorded answer while playing back. Where no answer was
// recorded, `absent` is the answer; with -1 the recording is taken as
// broken and ends (the answer is then 0).
void RecorderWriteDialog(int32_t answer);
int32_t RecorderReadDialog(int32_t absent);

// The mission step of a played pass: the next frame is read and its game
// time and frame rate are taken. The end of the recording or a bad record
// ends playback (with the question whether to fly on).
void RecorderFetchFrame();
Fixed RecorderFrameGameTime();
// The map screen's place in a played pass: waypoint records are applied.
void RecorderApplyMapRecords();
// The fetched frame's commands, modifier flags and stick made current.
InputRecord RecorderReadFrame();
// The axes (bit i: axis i) that answered when the frame read last was
// recorded; the playback flies only those.
int32_t RecorderPlayedAxes();
// The input step of a played pass: the recorded commands dispatched, the
// live playback keys (when asked) and the end-of-recording check.
InputRecord RecorderPlayedInputStep(bool withKeys);
void RecorderPlaybackKeys(InputRecord record);
void RecorderPaneInput();
// Runs the recording up to a game time, or one frame for -1.0.
void RecorderPlayTo(Fixed target);

// The live input step's mouse for this frame.
void RecorderSetFrameMouse(int32_t x, int32_t y, int32_t buttons);
int32_t RecorderInputChanged();
int32_t RecorderButtonHit(const RecorderRect& r, int32_t x, int32_t y);

void DrawRecorderPane();
// Shows the current picture again (cockpit, helmet display, pane) without
// rendering the world; RecorderRedrawFlag is set for its duration, and the
// cockpit neither shakes nor renders the sight's picture then.
void RecorderRedraw();
extern int32_t RecorderRedrawFlag;
void RecorderFillPages();

// The options screen's and the calibration's question while recording:
// 1 when nothing is being recorded or the player stopped the recording.
int32_t RecorderConfirmStop();
// Stops a recording and closes its file (the options screen's and the
// calibration's confirmation, the end of the mission).
void RecorderStopRecording();
// After the input step: the file closes when the mission ends or quits.
void RecorderEndOfInputStep();

// Back to the state of a fresh program (tests); closes any file.
void RecorderReset();
