#pragma once
// Makes the animation module's component and asset types known to the content loader.
namespace sw {
void RegisterAnimTypes();
}  // namespace sw
