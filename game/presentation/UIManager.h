#pragma once
// Publishes the screen's user interface root for whoever needs to reach it.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

class UIManager : public sw::Behaviour {
    SW_TYPE(UIManager)
public:
    static sw::Ref<UIManager> Instance;

    void Awake() override { Instance = this; }
    static void ResetStatics() { Instance.Reset(); }
    static void Describe(sw::Schema<UIManager>&) {}
};
