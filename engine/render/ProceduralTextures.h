#pragma once
// Images made in code: the snow ground and the UI's simple sprites. Sprites are white
// with the shape in alpha, so a draw's colour tints them.
#include <cstdint>

#include "engine/render/RenderTypes.h"

namespace sw {

// Seamless snow: soft value noise with a faint grid of packed-snow tiles, `tiles` per side.
Image MakeSnowGround(int size, uint32_t seed = 1, int tiles = 4);
// Rounded rectangle; with border > 0 only a frame of that many pixels is filled.
Image MakeRoundedBox(int width, int height, float radius, float border = 0.0f);
Image MakeCircle(int size);
Image MakeRing(int size, float thickness);
// Opaque at the centre, fading smoothly to nothing at the edge (blob shadows, particles).
Image MakeSoftDisc(int size);

enum class Icon { Gift, Coin, Star, Arrow, Check, Plus, Lock, Gear, Speaker, SpeakerOff, Vibrate, VibrateOff };
Image MakeIcon(Icon icon, int size);

}  // namespace sw
