#pragma once
// Marks every finger on the screen with an indicator, made on demand and never
// destroyed; indicators still hiding wait at the back of the list until they are free.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace sw {
class InputState;
}
class TouchIndicator;

class TouchIndicatorManager : public sw::Behaviour {
    SW_TYPE(TouchIndicatorManager)
public:
    sw::Ref<TouchIndicator> touchIndicatorPrefab;
    bool useTouch = true;
    std::vector<sw::Ref<TouchIndicator>> touchIndicators;

    void Awake() override;
    void Update() override;
    static void Describe(sw::Schema<TouchIndicatorManager>& s);

private:
    sw::ServiceRef<sw::InputState> input_;
    void GetTouches();
    void AddTouchIndicators(int count);
    std::vector<glm::vec2> points_;  // this frame's points; its memory is kept from frame to frame
};
