// The display drivers: the 13-operation vector through which the program
// draws on the screen, reads and writes the DAC and waits for the retrace.
// The drivers for the 320-wide modes ("MCGA.DLL") and for 640x480
// ("VESA480.DLL") are the program's own objects, found by those names; each
// keeps the operation vector at its start as a loaded driver image would.
#pragma once

#include <cstdint>

#include "graphics/window.h"

// What DriverModeInfo points at; only width and height are relied on.
struct DriverModeRecord {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    const char* name;
};

struct DisplayDriverOps {
    const DriverModeRecord* (*ModeInfo)();
    void (*Enter)();
    void (*Leave)();
    void (*FillScreen)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour);
    void (*Sync)();
    void (*WaitRetrace)();
    void (*WindowToScreen)(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void (*ScreenToWindow)(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void (*GetColour)(int32_t index, uint8_t* r, uint8_t* g, uint8_t* b);
    void (*SetColour)(int32_t index, uint8_t r, uint8_t g, uint8_t b);
    void (*Reserved10)();
    void (*PaneToScreen)(Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void (*Reserved12)();
};

// A driver as the program finds it: the vector first.
struct DriverImage {
    DisplayDriverOps ops;
    const char* name;
};

// The installed vector; empty (all null) until a driver is installed.
extern DisplayDriverOps DisplayDriver;

// The built-in driver of that file name (any letter case, any directory
// part), or null.
const DriverImage* FindDriverImage(const char* path);
void InstallDisplayDriver(const DriverImage* image);
// Whether the driver of that image is entered (between Enter and Leave).
bool DriverEntered(const DriverImage* image);

// Calls through the installed vector; nothing happens when none is installed.
const DriverModeRecord* DriverModeInfo();
void DriverEnter();
void DriverLeave();
void DriverFillScreen(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour);
void DriverSync();
void DriverWaitRetrace();
void DriverWindowToScreen(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void DriverScreenToWindow(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void DriverGetColour(int32_t index, uint8_t* r, uint8_t* g, uint8_t* b);
void DriverSetColour(int32_t index, uint8_t r, uint8_t g, uint8_t b);
void DriverPaneToScreen(Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
