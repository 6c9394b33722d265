#pragma once
// Registers every component and asset type of the UI module, so content can name them.
namespace sw {
void RegisterUiTypes();
}
