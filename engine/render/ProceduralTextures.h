#pragma once
// Images made in code: shapes for UI sprites, floor tiles and soft noise for grounds.
// Sprites are white with the shape in alpha, so a draw's colour tints them. Content asks
// for them through image recipes (ImageRecipe.h).
#include <cstdint>
#include <functional>

#include <glm/glm.hpp>

#include "engine/render/RenderTypes.h"

namespace sw {

// Rounded rectangle; with border > 0 only a frame of that many pixels is filled.
Image MakeRoundedBox(int width, int height, float radius, float border = 0.0f);
Image MakeCircle(int size);
Image MakeRing(int size, float thickness);
// Opaque at the centre, fading smoothly to nothing at the edge (blob shadows, particles).
Image MakeSoftDisc(int size);
// Seamless square floor tiles: light faces with soft grout lines, `tiles` per side,
// grout as a fraction of a tile. White, so a material colour tints it.
Image MakeFloorTiles(int size, int tiles, float grout);

// Seamless soft value noise in `colour`, darker by up to `variation`, with a faint groove
// along a grid of `tiles` per side (none for 0); `tint` is taken away where the noise is
// low, so shadowed parts shift hue.
struct NoiseLook {
    uint32_t seed = 1;
    int tiles = 4;
    glm::vec3 colour{1.0f};
    float variation = 0.045f;
    float groove = 0.035f;
    glm::vec3 tint{0.0f};
};
Image MakeNoise(int size, const NoiseLook& look);

// Generic UI glyphs; the settings use the gear, speaker and vibrate ones.
enum class Glyph { Star, Arrow, Check, Plus, Gear, Speaker, SpeakerOff, Vibrate, VibrateOff };
Image MakeGlyph(Glyph glyph, int size);

// Drawing by signed distance (in pixels, negative inside), for shapes of one's own: a
// white sprite whose edge is anti-aliased over one pixel.
Image FromDistance(int width, int height, const std::function<float(float x, float y)>& distance);
float RoundedBoxDistance(float px, float py, float cx, float cy, float hx, float hy, float r);
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by);

}  // namespace sw
