/*
 * Matches the fingers on the screen to a reusable list of markers. Each Update collects the touch
 * points, makes as many markers as are missing, then walks the list once, showing the first usable
 * ones at the points and hiding the usable rest. The list's order carries meaning: a usable
 * marker's index is the index of the point it shows.
 */
#include "game/input/TouchIndicatorManager.h"

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "game/input/TouchIndicator.h"

SW_DEFINE_TYPE(TouchIndicatorManager)

void TouchIndicatorManager::Describe(sw::Schema<TouchIndicatorManager>& s) {
    s.Field("touchIndicatorPrefab", &TouchIndicatorManager::touchIndicatorPrefab)
        .Field("useTouch", &TouchIndicatorManager::useTouch);
}

void TouchIndicatorManager::Awake() {
    points_.reserve(10);
    touchIndicators.reserve(10);
}

void TouchIndicatorManager::GetTouches() {
    points_.clear();
    const sw::InputState* input = input_.Get(world());
    // Leaves the point list empty, so Update hides the usable markers; it also keeps the divisions
    // below from dividing by zero.
    if (!input || input->ScreenWidth() <= 0 || input->ScreenHeight() <= 0) return;
    const glm::vec2 screen(static_cast<float>(input->ScreenWidth()), static_cast<float>(input->ScreenHeight()));
    // Input reports pixels from the top left; the rectangle's fractions count from the bottom.
    if (useTouch) {
        for (int i = 0; i < input->touchCount(); ++i)
            points_.push_back(input->ScreenToBottomLeft(input->GetTouch(i).position) / screen);
    } else if (input->GetMouseButton(sw::MouseButton::Left)) {
        // On a 1080 by 1920 screen, a pointer 540 from the left and 480 from the bottom becomes
        // (0.5, 0.25).
        points_.push_back(input->ScreenToBottomLeft(input->mousePosition()) / screen);
    }
}

void TouchIndicatorManager::AddTouchIndicators(int count) {
    const TouchIndicator* prefab = touchIndicatorPrefab.Get();
    if (!prefab) throw sw::GameError(Label() + " has no indicator template");
    for (int i = 0; i < count; ++i) {
        sw::GameObject* go = world().Instantiate(prefab->gameObject(), &transform(), false);
        // Starts switched off, which counts as usable, so the same Update can show it.
        go->SetActive(false);
        touchIndicators.emplace_back(go->GetComponent<TouchIndicator>());
    }
}

void TouchIndicatorManager::Update() {
    GetTouches();
    const int points = static_cast<int>(points_.size());
    int usable = 0;
    for (auto& t : touchIndicators)
        if (t && t->IsUsable()) ++usable;
    // Only the shortfall is made: three points with one usable marker add two. The loop below then
    // has a marker for every point.
    if (points > usable) AddTouchIndicators(points - usable);
    // Each unusable entry moved to the back lowers shift by one, so the next step looks at the
    // same index again. With A hiding in [A, B, C] and one point, A goes to the back, B is shown
    // at index 0 and C is hidden at index 1.
    int shift = 0;
    for (int j = 0; j < static_cast<int>(touchIndicators.size()); ++j) {
        const int k = j + shift;
        if (k >= static_cast<int>(touchIndicators.size())) break;
        TouchIndicator* t = touchIndicators[static_cast<size_t>(k)].Get();
        if (t && t->IsUsable()) {
            if (k < points)
                t->Show(points_[static_cast<size_t>(k)]);
            else
                t->Hide();
        } else {
            // Still hiding: to the back of the list; index k now holds the next one.
            sw::Ref<TouchIndicator> moved = touchIndicators[static_cast<size_t>(k)];
            // The reference was copied first because erase destroys the entry it came from.
            touchIndicators.erase(touchIndicators.begin() + k);
            touchIndicators.push_back(moved);
            --shift;
        }
    }
}
