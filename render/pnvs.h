// Night vision (PNVS) of the cockpit views: the green night-vision palette
// with the sky image, haze and colour overridden, the panel drawn through the
// remap that keeps its daylight colours, the switch that follows view
// changes, and the MFD colour tables rebuilt from the palette.
#pragma once

#include <cstdint>

// 1 while night vision shows (the cockpit renderer draws remapped then).
extern int32_t NightVisionOn;

// 0 off; 1 on (off and on again when already on); 2 on outside the cockpit
// views too; 3 after a palette change: the night palette applied afresh.
void PNVS_Set(int32_t mode);
// Before every view change: leaving the cockpit switches night vision off and
// remembers it; coming back switches it on again.
void PNVS_FollowView(int view);
// The mission's night-vision palette (fatal 50 when it is missing or is not
// 256 colours).
void LoadNightVisionPalette();
// Tables B and C of the MFD pictures: every colour to the display green shade
// of its brightness.
void MFD_BuildColourLUT();
// The grey palette of a modal box: night vision counts as off, so that the
// palette's restore applies it afresh.
void PNVS_ClearOn();
// Forgets the state and the remembered state (the cockpit renderer's start).
void PNVS_Reset();
// The night-vision palette as loaded (6-bit components, 768 bytes).
const uint8_t* NightVisionPalette();
