#pragma once
// A component with lifecycle hooks, timed routines and delayed calls by name.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/time/Routine.h"

namespace sw {

class Collider;

class Behaviour : public Component {
public:
    // What a reference typed as any behaviour names in messages.
    static constexpr const char* kTypeName = "Behaviour";

    // Lifecycle hooks, in the order the frame calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // The authored enabled flag; hooks run only while enabled and active in the hierarchy.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const { return hooksEnabled_; }

    // Starts a routine; its first step runs before this returns. On an inactive object
    // nothing starts: the error is logged and the handle is empty.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Calls the registered operation `name` after `delay` seconds of game time.
    void Invoke(std::string_view name, float delay);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // Calls a registered operation now; throws when the type has none of that name.
    void CallOperation(std::string_view name);

private:
    friend class World;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool hooksEnabled_ = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed_ = false;     // OnDestroy ran
    uint32_t updateSlot_ = UINT32_MAX;
    static constexpr int32_t kListUnknown = -2;  // the type's list is looked up at first enable
    int32_t enabledList_ = kListUnknown;         // the world's list of enabled ones it joins, or -1
    uint32_t enabledSlot_ = UINT32_MAX;          // its place there while listed
    uint32_t routineHead_ = 0;  // this behaviour's routines, a list inside the scheduler
};

}  // namespace sw
