#pragma once
// Makes the render module's component and asset types known to the content loader.
namespace sw {

class World;

// Registers Camera, Light, MeshRenderer, ParticleSystem, WorldText, Outline and the
// model, texture and material assets. Safe to call more than once.
void RegisterRenderTypes();
// Registers the types and points the world's render system at its content folder, so
// texture files are found; call once the world has its Content and RenderSystem.
void InstallRender(World& world);

}  // namespace sw
