#pragma once
// Render assets authored in content: models built from primitives, textures from PNG
// files or image recipes, and shared materials. They hold plain data only; the
// render system uploads each one to its renderer once and hands out the handles.
#include <filesystem>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/ImageRecipe.h"
#include "engine/render/ModelBuilder.h"
#include "engine/render/RenderTypes.h"

namespace sw {

// {"type": "ModelAsset", "parts": [part, ...]} (see Primitive)
class ModelAsset : public Asset {
    SW_TYPE(ModelAsset)
public:
    std::vector<Primitive> parts;

    // Builds the mesh data once; a model needs at least one part.
    void Loaded(ReadContext& ctx) override;
    // For models made in code.
    void SetModel(const ModelDesc& model);
    const MeshData& meshData() const { return mesh_; }

    static void Describe(Schema<ModelAsset>& s) { s.Field("parts", &ModelAsset::parts).Required(); }

private:
    MeshData mesh_;
};

// {"type": "TextureAsset", "file": "textures/x.png"} or
// {"type": "TextureAsset", "procedural": {"kind": "noise", "size": 256, "seed": 3}}, an
// image recipe (ImageRecipe.h).
class TextureAsset : public Asset {
    SW_TYPE(TextureAsset)
public:
    std::string file;          // a PNG under the content folder
    ImageRecipe procedural;    // or a generated image
    bool repeat = true;        // wrap (ground, floors) or clamp (sprites)
    bool linear = true;        // smooth filtering with mipmaps, or nearest

    // Normalises the file path (checked already).
    void Loaded(ReadContext& ctx) override;
    // The pixels: generated, or read from the file under `contentRoot`.
    // A file that cannot be read gives an empty image and a warning.
    Image MakeImage(const std::filesystem::path& contentRoot) const;
    // Size in pixels once known: a recipe's at once, a file's once it has been read.
    glm::ivec2 size() const;

    // Exactly one source, and a file inside the content folder.
    static void CheckSource(const TextureAsset& t, ReadContext& ctx);
    static void Describe(Schema<TextureAsset>& s) {
        s.Field("file", &TextureAsset::file)
            .Field("procedural", &TextureAsset::procedural)
            .Field("repeat", &TextureAsset::repeat)
            .Field("linear", &TextureAsset::linear)
            .Validate(&TextureAsset::CheckSource);
    }

private:
    Image image_;  // set in code
    mutable glm::ivec2 fileSize_{0};
};

// A material shared by every renderer that names it; changing it changes them all
// (scrolling belts, a level's ground). Renderers that need their own copy ask for an
// instance instead.
class MaterialAsset : public Asset {
    SW_TYPE(MaterialAsset)
public:
    glm::vec4 color{1.0f};
    Ref<TextureAsset> texture;
    glm::vec2 textureOffset{0.0f};
    glm::vec2 textureScale{1.0f};
    bool unlit = false;

    static void Describe(Schema<MaterialAsset>& s) {
        s.Field("color", &MaterialAsset::color)
            .Field("texture", &MaterialAsset::texture)
            .Field("textureOffset", &MaterialAsset::textureOffset)
            .Field("textureScale", &MaterialAsset::textureScale)
            .Field("unlit", &MaterialAsset::unlit);
    }
};

}  // namespace sw
