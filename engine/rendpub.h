// The render engine's public interface as the game calls it.
#pragma once

#include <cstdint>

struct VFX_OA_Ref;

void RendPub_SetObjectVisible(VFX_OA_Ref* handle, int flag);
// Terrain attribute at the world point; the game uses its two low bits.
int32_t RendPub_GetTerrainClass(int32_t x, int32_t y);
