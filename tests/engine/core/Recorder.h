#pragma once
// Test behaviours that write every hook they receive into a shared journal.
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace swtest {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public sw::Behaviour {
    SW_TYPE(Recorder)
public:
    std::string Label;
    sw::Ref<sw::GameObject> Other;       // an object to act on from a hook
    std::string DeactivateOnDisable;     // name check: deactivate Other when disabled
    bool DestroyOtherInUpdate = false;
    bool deactivateOtherOnDisable = false;
    sw::Ref<sw::GameObject> Guest;        // moved under GuestParent by the enable hook
    sw::Ref<sw::Transform> GuestParent;

    void Awake() override { Note("Awake"); }
    void OnEnable() override {
        Note("OnEnable");
        if (Guest && GuestParent) Guest->transform().SetParent(GuestParent.Get(), false);
    }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (DestroyOtherInUpdate && Other) world().Destroy(Other.Get());
    }
    void OnDisable() override {
        Note("OnDisable");
        if (deactivateOtherOnDisable && Other) Other->SetActive(false);
    }
    void OnDestroy() override { Note("OnDestroy"); }
    void Ping() { Note("Ping"); }

    static void Describe(sw::Schema<Recorder>& s) {
        s.Field("Label", &Recorder::Label).Field("Other", &Recorder::Other).Op("Ping", &Recorder::Ping);
    }

private:
    void Note(const char* hook) { Journal().push_back(Label + "." + hook); }
};

}  // namespace swtest
