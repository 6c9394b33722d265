/*
 * Fills the shared type registry with the UI's component and asset types, then adds the engine's
 * image recipes. InstallUi runs this before it checks for an existing UI service, so a process
 * with several worlds comes through here more than once.
 */
#include "engine/ui/RegisterUiTypes.h"

#include "engine/render/ImageRecipe.h"
#include "engine/ui/RatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteAsset.h"
#include "engine/ui/Text.h"

namespace sw {

void RegisterUiTypes() {
    auto& r = TypeRegistry::Instance();
    r.Ensure<RectTransform>();
    r.Ensure<Canvas>();
    r.Ensure<SpriteAsset>();
    r.Ensure<Graphic>();
    r.Ensure<UiImage>();
    r.Ensure<Text>();
    r.Ensure<Button>();
    r.Ensure<PointerEvents>();
    r.Ensure<HorizontalLayoutGroup>();
    r.Ensure<VerticalLayoutGroup>();
    r.Ensure<AspectRatioFitter>();
    RegisterEngineRecipes();  // sprites are drawn from the same recipes as textures
}

}  // namespace sw
