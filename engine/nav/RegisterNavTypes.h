#pragma once
namespace sw {
// Registers every component type of the navigation module with the type registry.
void RegisterNavTypes();
}  // namespace sw
