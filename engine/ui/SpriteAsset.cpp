#include "engine/ui/SpriteAsset.h"

#include <algorithm>

#include "engine/render/ProceduralTextures.h"

namespace sw {

SW_DEFINE_TYPE(SpriteAsset)

namespace {
constexpr int kMaxSpriteSize = 2048;

int ReadSide(const nlohmann::json& j) {
    if (!j.is_number()) throw GameError("a sprite size must be a number, found " + JsonKind(j));
    const double v = j.get<double>();
    if (!(v >= 1.0 && v <= kMaxSpriteSize))
        throw GameError("a sprite side must lie between 1 and " + std::to_string(kMaxSpriteSize) + " pixels");
    return static_cast<int>(v);
}

glm::ivec2 ReadSize(const nlohmann::json& d, int fallback) {
    auto it = d.find("size");
    if (it == d.end()) return {fallback, fallback};
    if (it->is_array()) {
        if (it->size() != 2) throw GameError("a sprite \"size\" must be [w, h] or a number");
        return {ReadSide((*it)[0]), ReadSide((*it)[1])};
    }
    const int s = ReadSide(*it);
    return {s, s};
}

float ReadNumber(const nlohmann::json& d, const char* key, float fallback) {
    auto it = d.find(key);
    if (it == d.end()) return fallback;
    if (!it->is_number()) throw GameError(std::string("sprite \"") + key + "\" must be a number, found " + JsonKind(*it));
    return it->get<float>();
}

struct IconName {
    const char* name;
    Icon icon;
};
constexpr IconName kIcons[] = {{"gift", Icon::Gift},   {"coin", Icon::Coin}, {"star", Icon::Star},
                               {"arrow", Icon::Arrow}, {"check", Icon::Check}, {"plus", Icon::Plus},
                               {"lock", Icon::Lock}, {"gear", Icon::Gear}, {"speaker", Icon::Speaker},
                               {"speaker_off", Icon::SpeakerOff}, {"vibrate", Icon::Vibrate},
                               {"vibrate_off", Icon::VibrateOff}};

// "color": [r, g, b] or [r, g, b, a] in 0..1 multiplies the drawn shape, so a white
// icon can come in the colour of what it stands for.
void Tint(Image& image, const nlohmann::json& d) {
    auto it = d.find("color");
    if (it == d.end()) return;
    if (!it->is_array() || (it->size() != 3 && it->size() != 4))
        throw GameError("sprite \"color\" must be [r, g, b] or [r, g, b, a], found " + JsonKind(*it));
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < it->size(); ++i) {
        if (!(*it)[i].is_number()) throw GameError("sprite \"color\" must hold numbers, found " + JsonKind((*it)[i]));
        c[i] = std::clamp((*it)[i].get<float>(), 0.0f, 1.0f);
    }
    for (size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = static_cast<uint8_t>(static_cast<float>(image.rgba[i]) * c[i % 4] + 0.5f);
}

Image MakeShape(const nlohmann::json& d) {
    if (!d.is_object()) throw GameError("\"procedural\" must be an object, found " + JsonKind(d));
    auto kindIt = d.find("kind");
    if (kindIt == d.end() || !kindIt->is_string()) throw GameError("a procedural sprite needs a \"kind\" string");
    const std::string kind = kindIt->get<std::string>();
    if (kind == "rounded_box") {
        const glm::ivec2 s = ReadSize(d, 64);
        return MakeRoundedBox(s.x, s.y, ReadNumber(d, "radius", 16.0f), ReadNumber(d, "border", 0.0f));
    }
    if (kind == "circle") return MakeCircle(ReadSize(d, 64).x);
    if (kind == "ring") return MakeRing(ReadSize(d, 64).x, ReadNumber(d, "thickness", 8.0f));
    if (kind == "soft_disc") return MakeSoftDisc(ReadSize(d, 64).x);
    for (const IconName& i : kIcons)
        if (kind == i.name) return MakeIcon(i.icon, ReadSize(d, 128).x);
    std::string kinds = "rounded_box, circle, ring, soft_disc";
    for (const IconName& i : kIcons) kinds += std::string(", ") + i.name;
    throw GameError("unknown procedural sprite kind \"" + kind + "\" (expected one of " + kinds + ")");
}
}  // namespace

Image MakeProceduralSprite(const nlohmann::json& d) {
    Image image = MakeShape(d);
    Tint(image, d);
    return image;
}

void SpriteAsset::Loaded() {
    const bool hasFile = !file.empty();
    const bool hasProcedural = !procedural.is_null();
    if (hasFile == hasProcedural) throw GameError(path() + ": a sprite needs exactly one of \"file\" and \"procedural\"");
    if (glm::any(glm::lessThan(sliceBorder, glm::vec4(0.0f))))
        throw GameError(path() + ": \"sliceBorder\" must not be negative");
    if (hasFile) {
        // Sprite files are read from inside the content folder only.
        if (file.front() == '/' || file.find('\\') != std::string::npos || file.find(':') != std::string::npos ||
            ("/" + file + "/").find("/../") != std::string::npos)
            throw GameError(path() + ": sprite file \"" + file + "\" must be a relative path inside the content folder");
        return;
    }
    try {
        pixels_ = MakeProceduralSprite(procedural);
    } catch (const GameError& e) {
        throw GameError(path() + ": " + e.what());
    }
    size_ = {pixels_.width, pixels_.height};
}

}  // namespace sw
