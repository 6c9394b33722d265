#include "engine/render/FontAtlas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) {
            i += k;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

bool FontAtlas::Load(const std::string& path) {
    loaded_ = false;
    if (!ReadFile(path, fontFile_)) {
        Log::Warning("font: cannot read " + path + "; text will not be drawn");
        return false;
    }
    fontInfo_.assign(sizeof(stbtt_fontinfo), 0);
    auto* info = reinterpret_cast<stbtt_fontinfo*>(fontInfo_.data());
    if (!stbtt_InitFont(info, fontFile_.data(), stbtt_GetFontOffsetForIndex(fontFile_.data(), 0))) {
        Log::Warning("font: " + path + " is not a TrueType font; text will not be drawn");
        return false;
    }
    bakeScale_ = stbtt_ScaleForMappingEmToPixels(info, kBakeEm);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
    const float toEm = bakeScale_ / kBakeEm;
    ascent_ = ascent * toEm;
    lineHeight_ = (ascent - descent + gap) * toEm;

    // Render every glyph's distance field, then pack them into one atlas.
    struct Baked {
        Glyph g;
        unsigned char* sdf = nullptr;
        int w = 0, h = 0;
    };
    std::vector<Baked> baked;
    for (uint32_t cp : Charset()) {
        int glyph = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
        if (glyph == 0 && cp != 0xFFFD) continue;
        Baked b;
        b.g.codepoint = cp;
        b.g.fontGlyph = glyph;
        int adv, lsb;
        stbtt_GetGlyphHMetrics(info, glyph, &adv, &lsb);
        b.g.advance = adv * toEm;
        int xoff = 0, yoff = 0;
        b.sdf = stbtt_GetGlyphSDF(info, bakeScale_, glyph, kPadding, kOnEdge, float(kOnEdge) / kPadding, &b.w, &b.h,
                                  &xoff, &yoff);
        b.g.x0 = xoff / kBakeEm;
        b.g.y0 = yoff / kBakeEm;
        b.g.x1 = (xoff + b.w) / kBakeEm;
        b.g.y1 = (yoff + b.h) / kBakeEm;
        baked.push_back(b);
    }
    std::vector<stbrp_rect> rects(baked.size());
    for (size_t i = 0; i < baked.size(); ++i) {
        rects[i] = {};
        rects[i].id = static_cast<int>(i);
        rects[i].w = baked[i].w + 1;
        rects[i].h = baked[i].h + 1;
    }
    std::vector<stbrp_node> nodes(kAtlasSize);
    stbrp_context ctx;
    stbrp_init_target(&ctx, kAtlasSize, kAtlasSize, nodes.data(), static_cast<int>(nodes.size()));
    stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size()));

    atlasWidth_ = atlasHeight_ = kAtlasSize;
    atlas_.assign(size_t(kAtlasSize) * kAtlasSize, 0);
    glyphs_.clear();
    for (size_t i = 0; i < baked.size(); ++i) {
        Baked& b = baked[i];
        if (rects[i].was_packed) {
            for (int y = 0; y < b.h; ++y)
                std::memcpy(&atlas_[size_t(rects[i].y + y) * kAtlasSize + rects[i].x], b.sdf + size_t(y) * b.w,
                            size_t(b.w));
            b.g.u0 = float(rects[i].x) / kAtlasSize;
            b.g.v0 = float(rects[i].y) / kAtlasSize;
            b.g.u1 = float(rects[i].x + b.w) / kAtlasSize;
            b.g.v1 = float(rects[i].y + b.h) / kAtlasSize;
            if (!b.sdf) b.g.x1 = b.g.x0, b.g.y1 = b.g.y0;  // blank glyph such as the space
            glyphs_.push_back(b.g);
        }
        if (b.sdf) stbtt_FreeSDF(b.sdf, nullptr);
    }
    std::sort(glyphs_.begin(), glyphs_.end(), [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
    ++revision_;
    loaded_ = true;
    return true;
}

const FontAtlas::Glyph* FontAtlas::Find(uint32_t cp) const {
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), cp,
                               [](const Glyph& g, uint32_t c) { return g.codepoint < c; });
    if (it != glyphs_.end() && it->codepoint == cp) return &*it;
    if (cp != 0xFFFD) return Find(0xFFFD);
    return nullptr;
}

float FontAtlas::Kern(const Glyph& a, const Glyph& b) const {
    auto* info = reinterpret_cast<const stbtt_fontinfo*>(fontInfo_.data());
    return stbtt_GetGlyphKernAdvance(info, a.fontGlyph, b.fontGlyph) * bakeScale_ / kBakeEm;
}

float FontAtlas::LineWidth(std::string_view line, float sizePx) const {
    float w = 0;
    const Glyph* prev = nullptr;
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
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        width = std::max(width, LineWidth(text.substr(start, end - start), sizePx));
        ++lines;
        start = end + 1;
    }
    return {width, lines * LineHeight(sizePx)};
}

void FontAtlas::Layout(std::string_view text, float sizePx, const UiRect& rect, TextAlign align,
                       std::vector<GlyphQuad>& out) const {
    if (!loaded_ || text.empty()) return;
    const int a = static_cast<int>(align);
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
            float slack = rect.width - LineWidth(line, sizePx);
            pen += column == 1 ? slack * 0.5f : slack;
        }
        const Glyph* prev = nullptr;
        for (size_t i = 0; i < line.size();) {
            const Glyph* g = Find(DecodeUtf8(line, i));
            if (!g) continue;
            if (prev) pen += Kern(*prev, *g) * sizePx;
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
