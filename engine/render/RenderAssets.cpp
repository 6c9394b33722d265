/*
 * Turns authored models and textures into plain mesh and pixel data. A model's mesh is built as
 * soon as its parts have loaded, while a texture's pixels are made only when MakeImage is called.
 * An image set in code wins over a recipe, and a recipe over a file, in both MakeImage and size().
 */
#include "engine/render/RenderAssets.h"

#include <stb/stb_image.h>

#include "engine/content/ContentPath.h"
#include "engine/core/Log.h"

namespace sw {

SW_DEFINE_TYPE(ModelAsset)
SW_DEFINE_TYPE(TextureAsset)
SW_DEFINE_TYPE(MaterialAsset)

// ---------------------------------------------------------------- models

void ModelAsset::Loaded(ReadContext& ctx) {
    if (parts.empty()) {
        ScopedPath p(ctx, "parts");
        return ctx.Error("expected at least one part, found none");
    }
    SetModel({parts});
}

void ModelAsset::SetModel(const ModelDesc& model) { mesh_ = BuildModel(model); }

// ---------------------------------------------------------------- textures

void TextureAsset::CheckSource(const TextureAsset& t, ReadContext& ctx) {
    const bool hasFile = !t.file.empty(), hasRecipe = bool(t.procedural);
    // Equal flags mean both sources were given or neither, so one test catches the two mistakes.
    if (hasFile == hasRecipe)
        return ctx.Error(std::string("expected either \"file\" or \"procedural\", found ") + (hasFile ? "both" : "neither"));
    if (!hasFile) return;
    // The file name is authored text: it must stay inside the content folder.
    std::string problem;
    if (!NormalizeContentPath(t.file, problem)) {
        ScopedPath p(ctx, "file");
        ctx.Error(problem);
    }
}

void TextureAsset::Loaded(ReadContext&) {
    std::string problem;
    if (!file.empty()) file = NormalizeContentPath(file, problem).value_or(file);
}


glm::ivec2 TextureAsset::size() const {
    if (!image_.rgba.empty()) return {image_.width, image_.height};
    if (procedural) return procedural.size;
    // Zero by zero until MakeImage has read the file successfully.
    return fileSize_;
}

Image TextureAsset::MakeImage(const std::filesystem::path& contentRoot) const {
    if (!image_.rgba.empty()) return image_;
    if (procedural) return procedural.Draw();
    if (file.empty()) return {};
    const std::string full = (contentRoot / file).string();
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds, so the copy below takes w * h * 4 bytes:
    // 16 for a 2 by 2 image.
    stbi_uc* pixels = stbi_load(full.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        Log::Warning("texture " + path() + ": cannot load " + full + ": " + stbi_failure_reason());
        return {};
    }
    Image image;
    image.width = w;
    image.height = h;
    fileSize_ = {w, h};
    image.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return image;
}

}  // namespace sw
