// The player's input step: one frame's commands gathered from the keyboard
// and joystick (or a recording), the joystick axes applied to the controls,
// and every command index dispatched to its effect on the helicopter, the
// crew, the wingman, the sound and the program.
#pragma once

#include <cstdint>

#include "input/keytable.h"

// Held in the pause box until the player resumes.
extern int32_t PauseFlag;
// The record dispatched last, for the recorder's playback driver.
extern InputRecord LastInputRecord;
// The three developer display flags (commands 96, 97 and 101).
extern int32_t DeveloperFlags[3];
// The TADS sensor selector (0 off, 1, 2) and zoom level 0..4.
extern int32_t TadsSelector;
extern int32_t TadsZoomLevel;

// The frame loop's input step.
void ProcessInput();
// Builds, records, applies and dispatches one input record.
void ReadInputFrame();
void DispatchCommands(InputRecord record);
void ApplyJoystickControls();
// Developer dump of the camera, the followed object and the target to
// position.msn, after a typed comment line.
void PositionDump(const char* pictureName);

// The version box (version, build date, mission), without a redraw after it.
void ShowVersionBox();

// Drops a held autopilot: off, and time back to normal.
void AutopilotCancel();

// Back to the state of a fresh mission (mission set-up and tests).
void CommandReset();
