/*
 * Draws RGBA images on the CPU, pixel by pixel, with no state kept between calls, so equal
 * arguments give equal images. Sprites and glyphs are signed distance functions that FromDistance
 * samples and turns into alpha; they are combined with min for a union, max for an intersection
 * and a minus sign for the outside of a shape. Noise, floor tiles and the soft disc write their
 * pixels directly. Glyph measurements are fractions of the image size, with y growing downwards.
 */
#include "engine/render/ProceduralTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sw {
namespace {

// Sizes below 1 become 1, so callers must loop over the image's own width and height, not their
// arguments. The pixels start fully transparent.
Image Blank(int w, int h) {
    Image img;
    img.width = std::max(w, 1);
    img.height = std::max(h, 1);
    img.rgba.assign(size_t(img.width) * img.height * 4, 0);
    return img;
}

// Hash-based lattice noise, periodic over `period` cells so the texture tiles.
float Lattice(int x, int y, int period, uint32_t seed) {
    // The second modulo brings negative cells into range: with a period of 8, -1 becomes 7. The
    // period must be above 0.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float ValueNoise(float x, float y, int period, uint32_t seed) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - ix, fy = y - iy;
    // Smoothstep weights have zero slope at both ends, which hides creases where cells meet. A
    // fraction of 0.25 becomes about 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Lattice(ix, iy, period, seed), b = Lattice(ix + 1, iy, period, seed);
    float c = Lattice(ix, iy + 1, period, seed), d = Lattice(ix + 1, iy + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

}  // namespace

// Fills a white sprite whose coverage at a pixel centre comes from a signed distance
// (in pixels, negative inside); one pixel of smoothing anti-aliases the edge.
Image FromDistance(int w, int h, const std::function<float(float, float)>& distance) {
    Image img = Blank(w, h);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float d = distance(x + 0.5f, y + 0.5f);
            // An edge running through the pixel centre (d = 0) gives half coverage, stored as 128;
            // half a pixel further in is fully opaque and half a pixel further out fully clear.
            float a = std::clamp(0.5f - d, 0.0f, 1.0f);
            uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(a * 255.0f));
        }
    return img;
}

// Measures to a box shrunk by r on each side, then takes r off again, which rounds the corners.
// (cx, cy) is the centre and (hx, hy) the half size; r must not exceed either half. With both
// halves 10, r = 2 and a point 12 to the right of the centre, qx is 4 and the result 2.
float RoundedBoxDistance(float px, float py, float cx, float cy, float hx, float hy, float r) {
    float qx = std::fabs(px - cx) - (hx - r);
    float qy = std::fabs(py - cy) - (hy - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Projects the point onto the segment and clamps to its ends. The result is never negative, so
// callers subtract a half width to get a stroke with round caps. The two ends must differ, because
// the squared length is the divisor.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    float dx = wx - vx * t, dy = wy - vy * t;
    return std::sqrt(dx * dx + dy * dy);
}


Image MakeNoise(int size, const NoiseLook& look) {
    Image img = Blank(size, size);
    const float s = float(img.width);
    const uint32_t seed = look.seed;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float u = x / s, v = y / s;
            // Each octave's frequency equals its period, so the right and bottom edges continue
            // into the left and top ones. The weights add up to 1, which keeps n between 0 and 1.
            float n = 0.6f * ValueNoise(u * 8, v * 8, 8, seed) + 0.3f * ValueNoise(u * 24, v * 24, 24, seed + 1) +
                      0.1f * ValueNoise(u * 64, v * 64, 64, seed + 2);
            float groove = 0.0f;
            if (look.tiles > 0) {
                // Distance to the nearest tile seam, in texels, for a soft groove.
                float tu = u * look.tiles, tv = v * look.tiles;
                // The seam distance is a fraction of a tile, and s / tiles turns it into texels;
                // the groove fades out over 2.5 of them. At size 256 with 4 tiles, 0.01 of a tile
                // is 0.64 texels and gives a groove of about 0.74.
                float seam = std::min({tu - std::floor(tu), std::ceil(tu) - tu, tv - std::floor(tv), std::ceil(tv) - tv});
                groove = 1.0f - std::clamp(seam * s / look.tiles / 2.5f, 0.0f, 1.0f);
            }
            float shade = 1.0f - look.variation + look.variation * n - look.groove * groove;
            uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
            // Clamped before the cast because the groove and tint can push a channel below 0, and
            // a bright colour can push it above 255.
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::clamp(shade * look.colour[c] * 255.0f - (1 - n) * look.tint[c] * 255.0f, 0.0f, 255.0f));
            p[3] = 255;
        }
    return img;
}

Image MakeRoundedBox(int width, int height, float radius, float border) {
    float hx = width * 0.5f, hy = height * 0.5f;
    float r = std::clamp(radius, 0.0f, std::min(hx, hy));
    return FromDistance(width, height, [=](float x, float y) {
        float d = RoundedBoxDistance(x, y, hx, hy, hx, hy, r);
        // Keeps what is inside the box but no deeper than the border. With a border of 2, d = -1
        // stays at -1 and is filled, while d = -5 becomes 3 and is empty.
        return border > 0.0f ? std::max(d, -d - border) : d;
    });
}

Image MakeCircle(int size) {
    float c = size * 0.5f;
    return FromDistance(size, size, [=](float x, float y) { return std::hypot(x - c, y - c) - c; });
}

Image MakeRing(int size, float thickness) {
    float c = size * 0.5f;
    return FromDistance(size, size, [=](float x, float y) {
        float d = std::hypot(x - c, y - c) - c;
        return std::max(d, -d - thickness);
    });
}

Image MakeSoftDisc(int size) {
    Image img = Blank(size, size);
    float c = img.width * 0.5f;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Scaled so that 1 is the middle of each side; the corners lie beyond that and clamp
            // to clear.
            float r = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
            // Flat-ish core, smooth falloff over the outer two thirds.
            float t = std::clamp((1.0f - r) / 0.65f, 0.0f, 1.0f);
            float a = t * t * (3.0f - 2.0f * t);
            uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(a * 255.0f));
        }
    return img;
}

Image MakeFloorTiles(int size, int tiles, float grout) {
    Image img;
    img.width = img.height = std::max(size, 1);
    img.rgba.resize(size_t(img.width) * img.height * 4);
    // A cell need not be a whole number of pixels; a whole number of cells still spans the image,
    // so it tiles.
    const float cell = float(img.width) / float(std::max(tiles, 1));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Distance to the nearest tile edge, in fractions of a tile.
            float fx = std::fmod(float(x) + 0.5f, cell) / cell, fy = std::fmod(float(y) + 0.5f, cell) / cell;
            float edge = std::min(std::min(fx, 1.0f - fx), std::min(fy, 1.0f - fy));
            // Neighbouring tiles share a grout line, so each owns half. For grout = 0.1, g is
            // 0.05: the face is 0 up to 0.05 from the edge, 0.5 at 0.075 and 1 from 0.1 on.
            float g = grout * 0.5f;
            float face = std::clamp((edge - g) / std::max(g, 1e-3f), 0.0f, 1.0f);  // soft shoulder
            // A faint light bevel on each face keeps a large floor from looking flat.
            float bevel = 0.97f + 0.03f * (1.0f - std::fabs(fx - 0.5f) - std::fabs(fy - 0.5f));
            float v = 0.80f + (bevel - 0.80f) * face;
            uint8_t b = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
            p[0] = p[1] = p[2] = b;
            p[3] = 255;
        }
    return img;
}

Image MakeGlyph(Glyph glyph, int size) {
    const float s = float(size);
    const float c = s * 0.5f;
    switch (glyph) {
        case Glyph::Star:
            return FromDistance(size, size, [=](float x, float y) {
                // Five-pointed star by folding the plane into one sector.
                const float pi = 3.14159265f;
                float px = x - c, py = c - y;
                // The swapped arguments measure the angle from straight up, so that one point of
                // the star faces upwards.
                float a = std::atan2(px, py);
                float sector = 2 * pi / 5;
                // Leaves the angle from the nearest point, within 36 degrees either way. The added
                // full turn keeps fmod's input positive. For example, 80 degrees becomes 476, then
                // 44 after the modulo, and finally 8.
                a = std::fmod(a + pi * 2 + sector * 0.5f, sector) - sector * 0.5f;
                float r = std::hypot(px, py);
                float qx = std::fabs(r * std::sin(a)), qy = r * std::cos(a);
                float outer = s * 0.47f, inner = s * 0.2f;
                float ax = 0, ay = outer, bx = inner * std::sin(sector * 0.5f), by = inner * std::cos(sector * 0.5f);
                float edge = SegmentDistance(qx, qy, ax, ay, bx, by);
                // The cross product tells which side of the edge the point is on. It is negative
                // at the star's centre, so negative means inside.
                float side = (bx - ax) * (qy - ay) - (by - ay) * (qx - ax);
                return side < 0 ? -edge : edge;
            });
        case Glyph::Arrow:
            return FromDistance(size, size, [=](float x, float y) {
                float shaft = SegmentDistance(x, y, s * 0.18f, c, s * 0.7f, c) - s * 0.08f;
                float head1 = SegmentDistance(x, y, s * 0.5f, s * 0.25f, s * 0.8f, c) - s * 0.08f;
                float head2 = SegmentDistance(x, y, s * 0.5f, s * 0.75f, s * 0.8f, c) - s * 0.08f;
                return std::min(shaft, std::min(head1, head2));
            });
        case Glyph::Check:
            return FromDistance(size, size, [=](float x, float y) {
                float a = SegmentDistance(x, y, s * 0.18f, s * 0.52f, s * 0.4f, s * 0.74f);
                float b = SegmentDistance(x, y, s * 0.4f, s * 0.74f, s * 0.82f, s * 0.28f);
                return std::min(a, b) - s * 0.08f;
            });
        case Glyph::Plus:
            return FromDistance(size, size, [=](float x, float y) {
                float h = RoundedBoxDistance(x, y, c, c, s * 0.4f, s * 0.1f, s * 0.05f);
                float v = RoundedBoxDistance(x, y, c, c, s * 0.1f, s * 0.4f, s * 0.05f);
                return std::min(h, v);
            });
        case Glyph::Gear:
            return FromDistance(size, size, [=](float x, float y) {
                const float pi = 3.14159265f;
                float px = x - c, py = y - c;
                float r = std::hypot(px, py);
                // Eight teeth: a ring whose outer radius steps up in every other sector.
                float a = std::atan2(py, px) + pi;
                // Each 45 degree sector is half tooth and half gap, which makes eight teeth around
                // the circle.
                float tooth = std::fmod(a, pi / 4) < pi / 8 ? s * 0.46f : s * 0.36f;
                float outer = r - tooth;
                float hole = s * 0.13f - r;
                return std::max(outer, hole);
            });
        case Glyph::Speaker:
        case Glyph::SpeakerOff:
            return FromDistance(size, size, [=](float x, float y) {
                float box = RoundedBoxDistance(x, y, s * 0.24f, c, s * 0.16f, s * 0.26f, s * 0.03f);
                // The cone: a wedge widening to the right of the box.
                float t = std::clamp((x - s * 0.3f) / (s * 0.22f), 0.0f, 1.0f);
                float half = s * (0.13f + 0.2f * t);
                // The wedge's half height grows from 0.13 to 0.33 of the size between its left and
                // right ends; the inner max cuts it off at both.
                float cone = std::max(std::fabs(y - c) - half, std::max(s * 0.3f - x, x - s * 0.52f));
                float body = std::min(box, cone);
                if (glyph == Glyph::SpeakerOff) {
                    float cross1 = SegmentDistance(x, y, s * 0.62f, s * 0.36f, s * 0.86f, s * 0.64f) - s * 0.05f;
                    float cross2 = SegmentDistance(x, y, s * 0.62f, s * 0.64f, s * 0.86f, s * 0.36f) - s * 0.05f;
                    return std::min(body, std::min(cross1, cross2));
                }
                float d = std::hypot(x - s * 0.5f, y - c);
                // An arc is a band around a circle centred at (0.5 s, c), cut to the part right of
                // a vertical line. The inAngle term then trims both arcs to about 42 degrees above
                // and below the horizontal.
                float wave1 = std::max(std::fabs(d - s * 0.18f) - s * 0.04f, s * 0.56f - x);
                float wave2 = std::max(std::fabs(d - s * 0.32f) - s * 0.04f, s * 0.6f - x);
                float inAngle = std::fabs(y - c) - (x - s * 0.5f) * 0.9f;
                return std::min(body, std::max(std::min(wave1, wave2), inAngle));
            });
        case Glyph::Vibrate:
        case Glyph::VibrateOff:
            return FromDistance(size, size, [=](float x, float y) {
                float frame = RoundedBoxDistance(x, y, c, c, s * 0.34f, s * 0.6f, s * 0.07f);
                float screen = RoundedBoxDistance(x, y, c, c, s * 0.22f, s * 0.44f, s * 0.03f);
                // Subtracting the screen from the body leaves only the phone's rim.
                float phone = std::max(frame, -screen);
                if (glyph == Glyph::VibrateOff) {
                    float slash = SegmentDistance(x, y, s * 0.2f, s * 0.2f, s * 0.8f, s * 0.8f) - s * 0.05f;
                    return std::min(phone, slash);
                }
                float waveL = std::max(std::fabs(x - s * 0.18f) - s * 0.035f, std::fabs(y - c) - s * 0.18f);
                float waveR = std::max(std::fabs(x - s * 0.82f) - s * 0.035f, std::fabs(y - c) - s * 0.18f);
                float waveL2 = std::max(std::fabs(x - s * 0.07f) - s * 0.03f, std::fabs(y - c) - s * 0.1f);
                float waveR2 = std::max(std::fabs(x - s * 0.93f) - s * 0.03f, std::fabs(y - c) - s * 0.1f);
                return std::min({phone, waveL, waveR, waveL2, waveR2});
            });
    }
    // Reached only for a value that matches none of the cases; it gives a fully transparent image.
    return Blank(size, size);
}

}  // namespace sw
