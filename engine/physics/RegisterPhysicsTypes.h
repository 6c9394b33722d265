#pragma once
namespace sw {
// Registers every component type of the physics module with the type registry.
void RegisterPhysicsTypes();
}  // namespace sw
