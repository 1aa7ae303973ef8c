// Small services of the map module that other screens use too: the sprite
// record that carries a shape to the ramp drawing, two rectangle operations,
// the splash picture and the classes of character codes 128..255.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/shape.h"
#include "graphics/window.h"

struct Sprite {
    const ShapeHandle* shape;
    int32_t kind;   // the map uses 2; a sprite of kind 20 is never drawn
};
constexpr int32_t kSpriteHidden = 20;

// The pane sprites are drawn into; null means the screen pane.
extern const Pane* SpritePane;

// Stores the handle and kind; 1. A null sprite or handle is a fatal assertion.
int32_t Sprite_Init(Sprite* sprite, const ShapeHandle* shape, int32_t kind);
// Ramp 2 (and below) draws the shape plainly, other ramps through their shade table.
void Sprite_DrawRamp(const Sprite* sprite, int32_t x, int32_t y, int32_t ramp);

void NMRectSet(Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Top, right, bottom and left edges with PaneLine's mode and value.
void RectOutline(const Pane* pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, intptr_t colour);

// Shows the loading picture of the phase, chosen from [Splash] of the
// settings file by the screen width and the mission; nothing when none loads.
void SplashShow(int32_t phase);
// The picture's name from [Splash] for the phase, screen width and mission
// (empty when none is set).
void SplashPictureName(int32_t phase, int32_t width, int32_t missionId, char* name, size_t capacity);

// Character classes, the program's own table (the markup layout reads words
// with it). Codes 0..127 follow ASCII; InitHighCharClasses fills 128..255.
constexpr uint8_t kCharUpper = 0x01;
constexpr uint8_t kCharLower = 0x02;
constexpr uint8_t kCharDigit = 0x04;
constexpr uint8_t kCharSpace = 0x08;
constexpr uint8_t kCharPunct = 0x10;
constexpr uint8_t kCharControl = 0x20;
constexpr uint8_t kCharPrint = 0x40;
extern uint8_t CharClasses[256];
void InitHighCharClasses();
inline bool CharIsAlpha(uint8_t c) { return CharClasses[c] & (kCharUpper | kCharLower); }
inline bool CharIsSpace(uint8_t c) { return CharClasses[c] & kCharSpace; }
inline bool CharIsPunct(uint8_t c) { return CharClasses[c] & kCharPunct; }
inline bool CharIsLower(uint8_t c) { return CharClasses[c] & kCharLower; }
inline bool CharIsUpper(uint8_t c) { return CharClasses[c] & kCharUpper; }
inline bool CharIsDigit(uint8_t c) { return CharClasses[c] & kCharDigit; }
