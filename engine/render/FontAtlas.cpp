/*
 * Loads a TrueType font into one atlas of signed distance fields and lays text out as textured
 * quads. Loading reserves a place for each glyph; the pixels are drawn when layout first meets the
 * glyph, while measuring leaves the atlas alone. Metrics are kept in ems, so one atlas serves any
 * text size. Glyphs stay sorted by codepoint after a load, since both the lookup and the kerning
 * table depend on their positions.
 */
#include "engine/render/FontAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "engine/core/Log.h"

namespace sw {
namespace {
constexpr float kBakeEm = 40.0f;   // glyph em size in atlas pixels
constexpr int kPadding = 5;        // distance field reach in atlas pixels
constexpr int kAtlasSize = 1024;
constexpr unsigned char kOnEdge = 128;

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // Covers an empty file as well as a failed ftell, which gives -1.
    if (n <= 0) {
        std::fclose(f);
        return false;
    }
    out.resize(static_cast<size_t>(n));
    bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
}

// The characters a game UI needs: ASCII, Latin-1 and a few symbols.
std::vector<uint32_t> Charset() {
    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu,
                       0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2713u, 0x2764u, 0xFFFDu})
        cps.push_back(c);
    return cps;
}
}  // namespace

// Decodes the character at s[i] and moves i past it; i must be below s.size(). Bad input gives
// U+FFFD, and i still advances by at least one byte, so loops over a string end. The euro sign, E2
// 82 AC, has extra = 2: the first byte leaves 2, then (2 << 6) | 2 = 130 and (130 << 6) | 0x2C =
// 0x20AC.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra == 0) {
        ++i;
        return c;
    }
    if (extra < 0 || i + extra >= s.size()) {  // stray or truncated sequence
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 following bytes.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) {
            // Stops at the offending byte rather than after it, as it may begin a character of its
            // own.
            i += k;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

bool FontAtlas::Load(const std::string& path) {
    // Cleared first, so after a failed load Measure and Layout treat the font as absent.
    loaded_ = false;
    if (!ReadFile(path, fontFile_)) {
        Log::Warning("font: cannot read " + path + "; text will not be drawn");
        return false;
    }
    fontInfo_.assign(sizeof(stbtt_fontinfo), 0);
    auto* info = reinterpret_cast<stbtt_fontinfo*>(fontInfo_.data());
    // The font info keeps a pointer into fontFile_, so those bytes must stay in place for later
    // baking and kerning.
    if (!stbtt_InitFont(info, fontFile_.data(), stbtt_GetFontOffsetForIndex(fontFile_.data(), 0))) {
        Log::Warning("font: " + path + " is not a TrueType font; text will not be drawn");
        return false;
    }
    bakeScale_ = stbtt_ScaleForMappingEmToPixels(info, kBakeEm);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
    // Takes font units to ems. With 2048 units per em, bakeScale_ is 40 / 2048 and toEm is 1 /
    // 2048, so an advance of 1024 becomes 0.5.
    const float toEm = bakeScale_ / kBakeEm;
    ascent_ = ascent * toEm;
    // The descent is negative below the baseline, so subtracting it adds to the height.
    lineHeight_ = (ascent - descent + gap) * toEm;

    // Every glyph gets its metrics and its place in the atlas now; its distance field,
    // the slow part, is drawn the first time text uses it (a UI shows a few dozen of these
    // characters, and baking them all would hold up the first frame).
    glyphs_.clear();
    std::vector<stbrp_rect> rects;
    for (uint32_t cp : Charset()) {
        const int glyph = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
        // Index 0 is the font's missing-glyph shape. It is accepted for U+FFFD alone, which Find
        // falls back to.
        if (glyph == 0 && cp != 0xFFFD) continue;
        Glyph g;
        g.codepoint = cp;
        g.fontGlyph = glyph;
        int adv, lsb;
        stbtt_GetGlyphHMetrics(info, glyph, &adv, &lsb);
        g.advance = adv * toEm;
        // The box the distance field will have: the glyph's pixel box widened by the reach.
        int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(info, glyph, bakeScale_, bakeScale_, 0.0f, 0.0f, &ix0, &iy0, &ix1, &iy1);
        const bool blank = ix0 == ix1 || iy0 == iy1;  // the space, for one
        if (!blank) {
            // A 20x30 pixel box becomes 30x40 with the reach of 5 on both sides, or 0.75 by 1 em.
            g.width = ix1 - ix0 + 2 * kPadding;
            g.height = iy1 - iy0 + 2 * kPadding;
            g.x0 = float(ix0 - kPadding) / kBakeEm;
            g.y0 = float(iy0 - kPadding) / kBakeEm;
            g.x1 = g.x0 + float(g.width) / kBakeEm;
            g.y1 = g.y0 + float(g.height) / kBakeEm;
        }
        // A blank glyph has nothing to draw, so it counts as baked from the start.
        g.baked = blank;
        stbrp_rect r{};
        r.id = static_cast<int>(glyphs_.size());
        // The extra pixel keeps neighbours apart, so sampling at a glyph's edge does not pick up
        // the next one.
        r.w = g.width + 1;
        r.h = g.height + 1;
        rects.push_back(r);
        glyphs_.push_back(g);
    }
    // One node per pixel of atlas width lets the packer work without rounding widths up.
    std::vector<stbrp_node> nodes(kAtlasSize);
    stbrp_context ctx;
    stbrp_init_target(&ctx, kAtlasSize, kAtlasSize, nodes.data(), static_cast<int>(nodes.size()));
    stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size()));

    atlasWidth_ = atlasHeight_ = kAtlasSize;
    atlas_.assign(size_t(kAtlasSize) * kAtlasSize, 0);
    std::vector<Glyph> placed;
    placed.reserve(glyphs_.size());
    for (const stbrp_rect& r : rects) {
        // A glyph that found no room is dropped, and its character then falls back to U+FFFD.
        if (!r.was_packed) continue;
        Glyph g = glyphs_[size_t(r.id)];
        g.atlasX = r.x;
        g.atlasY = r.y;
        g.u0 = float(r.x) / kAtlasSize;
        g.v0 = float(r.y) / kAtlasSize;
        g.u1 = float(r.x + g.width) / kAtlasSize;
        g.v1 = float(r.y + g.height) / kAtlasSize;
        placed.push_back(g);
    }
    glyphs_ = std::move(placed);
    std::sort(glyphs_.begin(), glyphs_.end(), [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
    // NaN marks a pair whose kerning has not been asked for yet. The table is indexed by glyph
    // position, so glyphs_ must not be reordered after this.
    kerning_.assign(glyphs_.size() * glyphs_.size(), std::numeric_limits<float>::quiet_NaN());
    ++revision_;
    loaded_ = true;
    return true;
}

void FontAtlas::Bake(Glyph& g) {
    // Set before the work, so a glyph that yields no field is not tried again at each use.
    g.baked = true;
    auto* info = reinterpret_cast<const stbtt_fontinfo*>(fontInfo_.data());
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The edge is stored as 128 and a pixel of distance changes it by 128 / 5 = 25.6, so values
    // reach 0 five pixels outside the outline.
    unsigned char* sdf = stbtt_GetGlyphSDF(info, bakeScale_, g.fontGlyph, kPadding, kOnEdge, float(kOnEdge) / kPadding,
                                           &w, &h, &xoff, &yoff);
    if (!sdf) return;
    // The field has the box worked out at load; clip to it all the same.
    const int cw = std::min(w, g.width), ch = std::min(h, g.height);
    for (int y = 0; y < ch; ++y)
        std::memcpy(&atlas_[size_t(g.atlasY + y) * size_t(atlasWidth_) + size_t(g.atlasX)], sdf + size_t(y) * size_t(w),
                    size_t(cw));
    stbtt_FreeSDF(sdf, nullptr);
    // The atlas pixels changed, so the revision moves on as it does after a load.
    ++revision_;
}

FontAtlas::Glyph* FontAtlas::FindToDraw(uint32_t cp) {
    Glyph* g = const_cast<Glyph*>(Find(cp));
    if (g && !g->baked) Bake(*g);
    return g;
}

const FontAtlas::Glyph* FontAtlas::Find(uint32_t cp) const {
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), cp,
                               [](const Glyph& g, uint32_t c) { return g.codepoint < c; });
    if (it != glyphs_.end() && it->codepoint == cp) return &*it;
    // Recurses once at most: the second call already looks for U+FFFD and gives null if that is
    // absent.
    if (cp != 0xFFFD) return Find(0xFFFD);
    return nullptr;
}

// Both glyphs must be references into glyphs_, not copies, because their addresses give the table
// index. The result is in ems.
float FontAtlas::Kern(const Glyph& a, const Glyph& b) const {
    const size_t count = glyphs_.size();
    float& kept = kerning_[size_t(&a - glyphs_.data()) * count + size_t(&b - glyphs_.data())];
    if (std::isnan(kept)) {
        auto* info = reinterpret_cast<const stbtt_fontinfo*>(fontInfo_.data());
        kept = float(stbtt_GetGlyphKernAdvance(info, a.fontGlyph, b.fontGlyph)) * bakeScale_ / kBakeEm;
    }
    return kept;
}

float FontAtlas::LineWidth(std::string_view line, float sizePx) const {
    float w = 0;
    const Glyph* prev = nullptr;
    // DecodeUtf8 advances i, so the loop has no step of its own.
    for (size_t i = 0; i < line.size();) {
        const Glyph* g = Find(DecodeUtf8(line, i));
        if (!g) continue;
        if (prev) w += Kern(*prev, *g);
        w += g->advance;
        prev = g;
    }
    return w * sizePx;
}

glm::vec2 FontAtlas::Measure(std::string_view text, float sizePx) const {
    if (!loaded_ || text.empty()) return {0.0f, 0.0f};
    float width = 0;
    int lines = 0;
    size_t start = 0;
    // The <= counts the empty line after a final newline: "a\n" measures two lines. The last line
    // sets start to size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        width = std::max(width, LineWidth(text.substr(start, end - start), sizePx));
        ++lines;
        start = end + 1;
    }
    return {width, lines * LineHeight(sizePx)};
}

// Appends to `out` without clearing it. Lines are split just as in Measure, so the block height
// used for alignment matches the lines placed.
void FontAtlas::Layout(std::string_view text, float sizePx, const UiRect& rect, TextAlign align,
                       std::vector<GlyphQuad>& out) {
    if (!loaded_ || text.empty()) return;
    const int a = static_cast<int>(align);
    // The alignment value counts row by row: 5 gives column 2 and row 1, the right of the middle
    // row.
    const int column = a % 3;  // 0 left, 1 centre, 2 right
    const int row = a / 3;     // 0 top, 1 middle, 2 bottom
    const float blockHeight = Measure(text, sizePx).y;
    float top = rect.y;
    if (row == 1) top += (rect.height - blockHeight) * 0.5f;
    if (row == 2) top += rect.height - blockHeight;

    size_t start = 0;
    float baseline = top + ascent_ * sizePx;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        float pen = rect.x;
        if (column != 0) {
            // Negative when the line is wider than the rect: centred text then sticks out on both
            // sides, right-aligned text on the left.
            float slack = rect.width - LineWidth(line, sizePx);
            pen += column == 1 ? slack * 0.5f : slack;
        }
        const Glyph* prev = nullptr;
        for (size_t i = 0; i < line.size();) {
            const Glyph* g = FindToDraw(DecodeUtf8(line, i));
            if (!g) continue;
            if (prev) pen += Kern(*prev, *g) * sizePx;
            // Blank glyphs add no quad but still move the pen.
            if (g->x1 > g->x0)
                out.push_back({pen + g->x0 * sizePx, baseline + g->y0 * sizePx, pen + g->x1 * sizePx,
                               baseline + g->y1 * sizePx, g->u0, g->v0, g->u1, g->v1});
            pen += g->advance * sizePx;
            prev = g;
        }
        baseline += LineHeight(sizePx);
        start = end + 1;
    }
}

}  // namespace sw
