/*
 * Registers the render module's assets, components and image recipes, and connects a world's
 * render system to its content folder.
 */
#include "engine/content/Content.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageRecipe.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/WorldText.h"

namespace sw {

void RegisterRenderTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    r.Ensure<ModelAsset>();
    r.Ensure<TextureAsset>();
    r.Ensure<MaterialAsset>();
    r.Ensure<Camera>();
    r.Ensure<Light>();
    r.Ensure<MeshRenderer>();
    r.Ensure<Outline>();
    r.Ensure<ParticleSystem>();
    r.Ensure<WorldText>();
    RegisterEngineRecipes();
}

void InstallRender(World& world) {
    RegisterRenderTypes();
    RenderSystem* rs = world.Service<RenderSystem>();
    Content* content = world.Service<Content>();
    // Skipped when either service is absent, though the types are registered regardless. The path
    // is copied: TextureEntry prefers it to asking Content, so a root changed later needs another
    // call.
    if (rs && content) rs->SetContentRoot(content->root());
}

}  // namespace sw
