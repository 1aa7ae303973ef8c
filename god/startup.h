// Program start-up and shutdown: the state the start-up leaves for the rest of
// the run, the system start-up blocks, the progress report, the exit handler,
// the engine error callback, the CD-swap prompt and the debug memory reports.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct CatalogRecord;

// 1 when the free memory found at start was below 7864320 bytes.
extern int32_t SmallMachine;
extern int32_t MemtestFlag;
// Bytes handed to the render engine for appearances.
extern int32_t AppearanceHeapSize;
extern int16_t GraphicsUp;
// The free figure of the start-up (after the probe); the budgets use it.
extern uint32_t StartupFreeMemory;
// The system block's mode word, saved around modal boxes.
extern int32_t SystemModeWord;
// Data paths: zq.ini [Path] Campaign, Script, Wart, Font, Movies, Flyart.
constexpr int kDataPathSize = 129;
extern char PathCampaign[kDataPathSize];
extern char PathScript[kDataPathSize];
extern char PathWart[kDataPathSize];
extern char PathFont[kDataPathSize];
extern char PathMovies[kDataPathSize];
extern char PathFlyart[kDataPathSize];
// In debug mode, the block marking the end of the start-up's allocations.
extern const void* EndOfInitMarker;

constexpr uint32_t kSmallMachineBytes = 7864320;
constexpr int32_t kProbeStep = 102400;

// Start-up steps as main runs them.
void ProbeMemory();
void ReadBuildSettings();
void InitSubsystems();
void LateInit();
void ShutdownHandler();
void ReadDataPaths(const char* iniFile);
// What the screen layer asks of the start-up: the font directory, the palette
// fade, the symbology colour, night vision, and the progress report.
void InstallScreenHooks();
// What the input layer asks of it: the modal key box and the progress report.
void InstallInputHooks();
// The end of the start-up, in every build: the first hook that the mission's
// frames call and that nothing installed, null when all are. The layers below
// skip an empty hook silently, so a hook that only a test fills would leave a
// part of the game dead; AssertFrameHooks stops the run on one instead.
const char* FirstEmptyFrameHook();
void AssertFrameHooks();
void LogInitStep(const char* text);
void RenderErrorCallback(int32_t level, const char* format, va_list args);
void InstallCDRequestor();
int CDRequestorPrompt(const CatalogRecord* record);
// The prompt's text: the pop-up message with its first %s taken by the CD's
// name and its first %d (or %i, %u) by its number, "%%" a percent sign. The
// message comes from a data file, so every other conversion is copied as it
// stands instead of reaching printf. Cut to size - 1 characters.
void FormatCdPrompt(const char* message, const char* name, int32_t disc, char* out, size_t size);
void ReportLargestFreeMemory(int32_t flag, int32_t walk);
void* ReturnArgument(void* argument);

// The status log (status.err), open in debug mode: lines appended to it.
void OpenStatusLog();
void StatusLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));


// Back to the state before start-up (tests).
void StartupReset();
