#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/FontAtlas.h"

namespace sw {
namespace {

// Sum of the atlas pixels under a glyph quad's UV box.
long long Ink(const FontAtlas& font, const GlyphQuad& q) {
    long long sum = 0;
    const int w = font.AtlasWidth();
    for (int y = int(q.v0 * float(font.AtlasHeight())); y < int(q.v1 * float(font.AtlasHeight())); ++y)
        for (int x = int(q.u0 * float(w)); x < int(q.u1 * float(w)); ++x)
            sum += font.AtlasPixels()[size_t(y) * size_t(w) + size_t(x)];
    return sum;
}

// Glyphs are drawn into the atlas the first time they are laid out, once, and measuring
// needs none drawn.
TEST(FontAtlas, DrawsEachGlyphOnceWhenFirstLaidOut) {
    FontAtlas font;
    if (!font.Load(FontAtlas::kDefaultFontPath)) GTEST_SKIP() << "no font at " << FontAtlas::kDefaultFontPath;
    const int loaded = font.Revision();
    EXPECT_GT(font.Measure("Gifts", 20).x, 20.0f);
    EXPECT_EQ(font.Revision(), loaded) << "measuring draws nothing";

    std::vector<GlyphQuad> quads;
    font.Layout("A", 20, {0, 0, 100, 40}, TextAlign::Left, quads);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_GT(font.Revision(), loaded) << "the new glyph changed the atlas";
    const long long ink = Ink(font, quads[0]);
    EXPECT_GT(ink, 0) << "the glyph's distance field is in its place";

    const int drawn = font.Revision();
    quads.clear();
    font.Layout("AAA", 20, {0, 0, 100, 40}, TextAlign::Left, quads);
    EXPECT_EQ(font.Revision(), drawn) << "a glyph already drawn is not drawn again";
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(Ink(font, quads[2]), ink);

    quads.clear();
    font.Layout("B", 20, {0, 0, 100, 40}, TextAlign::Left, quads);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_GT(font.Revision(), drawn);
    EXPECT_GT(Ink(font, quads[0]), 0);
}

// Kerning is asked of the font once per pair and kept: a pair measured after many others
// (its kerning kept) is as wide as the same pair in a font that never measured anything,
// in either order, and a kerned pair is narrower than its glyphs apart.
TEST(FontAtlas, KeptKerningIsThePairsOwnInEitherOrder) {
    FontAtlas warm;
    if (!warm.Load(FontAtlas::kDefaultFontPath)) GTEST_SKIP() << "no font at " << FontAtlas::kDefaultFontPath;
    const std::vector<std::string> words = {"AV", "VA", "To", "oT", "r.", ".r", "P,", ",P",
                                            "Y.", ".Y", "L'", "'L", "F.", ".F", "WAVE", "EVAW"};
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& w : words) {
            FontAtlas cold;
            ASSERT_TRUE(cold.Load(FontAtlas::kDefaultFontPath));
            EXPECT_FLOAT_EQ(warm.Measure(w, 32).x, cold.Measure(w, 32).x) << w << " on pass " << pass;
        }
    EXPECT_LT(warm.Measure("AV", 32).x, warm.Measure("A", 32).x + warm.Measure("V", 32).x - 1.0f) << "AV is kerned";
}

}  // namespace
}  // namespace sw
