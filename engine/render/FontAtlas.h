#pragma once
// A signed-distance glyph atlas baked from a TrueType font (each glyph the first time it
// is drawn), and the text layout that turns a UTF-8 string into glyph quads. The distance field keeps text sharp and
// anti-aliased at any size, on screen and in the world.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/RenderTypes.h"

namespace sw {

// One glyph quad in pixels relative to the layout origin (y down), with atlas UVs.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

class FontAtlas {
public:
    static constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Bakes the atlas; false (and a warning) if the font cannot be read.
    bool Load(const std::string& path);
    bool IsLoaded() const { return loaded_; }

    // Size of a block of text drawn with an em of sizePx pixels (lines split at '\n').
    glm::vec2 Measure(std::string_view text, float sizePx) const;
    // Appends the glyph quads of text laid out inside rect with the given alignment. A
    // glyph's distance field is drawn into the atlas the first time it is laid out.
    void Layout(std::string_view text, float sizePx, const UiRect& rect, TextAlign align,
                std::vector<GlyphQuad>& out);

    int AtlasWidth() const { return atlasWidth_; }
    int AtlasHeight() const { return atlasHeight_; }
    const std::vector<uint8_t>& AtlasPixels() const { return atlas_; }  // one channel
    // Atlas revision; bumped when the pixels change so a GPU copy knows to refresh.
    int Revision() const { return revision_; }
    float LineHeight(float sizePx) const { return lineHeight_ * sizePx; }

private:
    struct Glyph {
        uint32_t codepoint = 0;
        float advance = 0;            // in ems
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box relative to the pen on the baseline, ems
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        int fontGlyph = 0;
        int atlasX = 0, atlasY = 0, width = 0, height = 0;  // its place in the atlas, pixels
        bool baked = false;                                  // its distance field is drawn
    };
    const Glyph* Find(uint32_t cp) const;
    // Find, with the glyph's distance field drawn if it was not yet.
    Glyph* FindToDraw(uint32_t cp);
    void Bake(Glyph& g);
    float LineWidth(std::string_view line, float sizePx) const;
    // Kerning between two glyphs in ems, asked of the font once per pair and kept: text is
    // laid out every frame it is drawn, and the font's own lookup is a search per pair.
    float Kern(const Glyph& a, const Glyph& b) const;

    bool loaded_ = false;
    std::vector<uint8_t> fontFile_;
    std::vector<uint8_t> fontInfo_;  // stbtt_fontinfo, kept opaque so the header stays light
    std::vector<Glyph> glyphs_;      // sorted by codepoint
    std::vector<uint8_t> atlas_;
    int atlasWidth_ = 0, atlasHeight_ = 0;
    int revision_ = 0;
    float ascent_ = 0, lineHeight_ = 0;  // ems
    float bakeScale_ = 0;                // font units to bake pixels
    mutable std::vector<float> kerning_;  // glyph pair (first * count + second); NaN: not asked yet
};

// Decodes one UTF-8 code point at text[i] and advances i; malformed bytes read as U+FFFD.
uint32_t DecodeUtf8(std::string_view text, size_t& i);

}  // namespace sw
