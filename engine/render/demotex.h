// Procedural ground textures of the demo data: each ground class drawn by code
// as a 256 x 256 RGB image (3 bytes a texel, row-major) that tiles seamlessly,
// so neighbouring terrain blocks of one class meet without a seam. A variant
// number gives a different texture of the same class.
#pragma once

#include <cstdint>
#include <vector>

enum class DemoGround { Grass, Field, Rock, Sand, Water, Road, Town, Forest, Snow };

constexpr DemoGround kDemoGrounds[] = {DemoGround::Grass, DemoGround::Field, DemoGround::Rock,
                                       DemoGround::Sand,  DemoGround::Water, DemoGround::Road,
                                       DemoGround::Town,  DemoGround::Forest, DemoGround::Snow};

// Four-letter tag of a class, used in texture names ("GRAS", "FELD", ...).
const char* DemoGroundTag(DemoGround g);

// Draws the texture into `rgb` (256 * 256 * 3 bytes).
void DrawDemoTexture(DemoGround g, uint32_t variant, uint8_t* rgb);
std::vector<uint8_t> DrawDemoTexture(DemoGround g, uint32_t variant);

// A 256-colour palette that covers the demo's ground colours: ramps of the
// classes' hues plus greys (768 bytes, 8-bit components).
std::vector<uint8_t> DemoGroundPalette();
