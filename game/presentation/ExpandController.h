#pragma once
// A panel that a main button opens and closes with an animated resize: its size moves
// between the collapsed size it was authored with and the size of its first child (the
// content), and a press during the animation turns it back from where it is. Images
// covered by the closed panel's cap are not drawn while it is closed.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace sw {
class Button;
class RectTransform;
class UiImage;
}  // namespace sw

namespace SharedUI {

class ExpandController : public sw::Behaviour {
    SW_TYPE(ExpandController)
public:
    sw::Ref<sw::Button> mainBtn;
    bool isExpanded = false;
    sw::Ref<sw::RectTransform> viewRectTransform;
    sw::Ref<sw::RectTransform> contentRectTransform;
    glm::vec2 defaultSizeDelta{0.0f};
    float dt = 0.0f;
    float speed = 1.0f;
    // Hidden while the panel is fully closed, where they lie under its cap: they would
    // cost draws for nothing seen.
    std::vector<sw::Ref<sw::UiImage>> coveredWhileClosed;

    void OnMainBtn();
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    static void Describe(sw::Schema<ExpandController>& s);

private:
    sw::Routine Expand();
    void SetSize(float progress);
    void ShowCovered(bool show);
};

}  // namespace SharedUI
