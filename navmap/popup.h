// Pop-up message boxes and the modal yes/no/escape boxes: a centred block of
// a title, up to eight text rows and a prompt row over the screen, on box art
// or a bevelled box; a modal box turns its prompt row into buttons and waits
// for a key or a click. Texts come from popup.iff by number.
#pragma once

#include <cstdint>

#include "graphics/window.h"

void PopupInit();
// Forgets the loaded texts; the next PopupInit reads popup.iff again.
void PopupUnload();
void PopupLoadArt();
// The id's text in the chunk ("PRMT", "TITL", "MESG") in the current
// language, copied into the buffer (256 bytes); an id of -1 empties it, an
// id that is not there leaves it as it was.
char* PopupFindText(int32_t id, const char* chunk, char* buffer);
const char* PopupPromptText(int32_t id);
const char* PopupTitleText(int32_t id);
const char* PopupMessageText(int32_t id);

// Placement y: 0..H centres the block on that row, below -1 on row -y
// (without art), -1 on the screen's centre. Colours are 0xRRGGBB.
void PopupDraw(const char* title, const char* text, const char* prompt, int32_t centre, int32_t placementY,
               uint32_t boxColour, uint32_t textColour, const void* font);
void ShowPopup(int32_t title, const char* text, int32_t prompt, int32_t centre, int32_t placementY,
               uint32_t boxColour, uint32_t textColour, const void* font);
// Fills the cells of the text rows that PopupDraw would draw for this text
// (no title, no prompt) and a pixel around them with the palette's nearest to
// the colour: a text placed without box art stays readable over anything.
void PopupBackdrop(const char* text, int32_t centre, int32_t placementY, uint32_t colour, const void* font);
// Draws the letters of those rows in the colour, shifted a unit (a pixel at
// 320x240) every way: the text drawn over them has an edge of that colour.
void PopupEdge(const char* text, int32_t centre, int32_t placementY, uint32_t colour, const void* font);

struct DialogButton {
    int32_t hotKey;
    const char* label;
    int32_t labelLength;
    int32_t labelWidth;
    int32_t x0, y0, x1, y1;
};
constexpr int32_t kDialogButtons = 16;
extern DialogButton ButtonTable[kDialogButtons];
extern int32_t DialogButtonCount;

// The button index chosen, or -1 for Esc (also when the window is closed).
int32_t YesNoEsc(const char* title, const char* text, int32_t centre, int32_t placementY, uint32_t boxColour,
                 uint32_t textColour, int32_t initial, const char* buttonLine);
int32_t Dialog_Run(int32_t title, const char* text, int32_t centre, int32_t placementY, uint32_t boxColour,
                   uint32_t textColour, int32_t initial, int32_t prompt);
int32_t Dialog_MessageById(int32_t translate, int32_t title, int32_t message, int32_t prompt);
int32_t Dialog_MessageText(int32_t translate, int32_t title, const char* text, int32_t prompt);
int32_t Dialog_Custom(int32_t translate, const char* title, const char* text, const char* buttonLine);
int32_t Dialog_TitleBox(int32_t translate, int32_t title, int32_t prompt);
int32_t Dialog_Message(int32_t message);
int32_t Dialog_ConfirmEndMission(int32_t translate);
int32_t Dialog_ConfirmQuit(int32_t translate);
int32_t Dialog_TextPrompt10(int32_t translate, int32_t title, const char* text);
int32_t Dialog_TextPrompt5(int32_t translate, int32_t title, const char* text);
int32_t Dialog_Title(int32_t translate, int32_t title);
int32_t Dialog_TitlePrompt7(int32_t translate, int32_t title);
// 0 when confirmed, -1 on Esc.
int32_t Dialog_InsertCD(int32_t cd, int32_t drive);
void Dialog_Prepare();
void Dialog_Restore();

// The pointer's limits around a box: kept, widened to the whole screen so
// that every button can be pointed at (a screen may hold the pointer in a
// corner of its own, as the cockpit does in its MFDs), and put back after.
struct PopupMouseLimits {
    int32_t rect[4];
    int32_t saved;
};
void PopupConfineMouse(PopupMouseLimits* kept);
void PopupRestoreMouse(const PopupMouseLimits& kept);
const void* Dialog_GetFont();
void ScreenToWindowPaged(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void WindowToScreenPaged(Window* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// "Insert CD %d^back into^Drive %c:" and the like: the first %d takes the
// number and the first %c the letter, "%%" is a percent sign; the text is
// never used as a printf format.
void FormatCdText(const char* format, int32_t cd, char letter, char* out, size_t size);
