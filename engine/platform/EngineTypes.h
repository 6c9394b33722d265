#pragma once
// Registers every component and asset type of the engine, so content can name them.
namespace sw {
void RegisterEngineTypes();
}
