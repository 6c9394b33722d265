/*
 * Connects sampled animation to the scene: values go through Apply to transforms, active flags and
 * component fields, and clip events go through Dispatch to behaviour operations. OnEnable and
 * OnDisable keep the player's place in the world's AnimSystem, which drives Advance. A derived
 * player calls BindPaths before Apply, because each value names its object by an index into the
 * bound paths. What cannot be found is warned about and skipped, so one unmatched track does not
 * stop the others.
 */
#include "engine/anim/AnimPlayer.h"

#include "engine/anim/AnimSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

#include <glm/gtc/quaternion.hpp>
#include <sstream>

namespace sw {

void AnimPlayer::OnEnable() {
    if (AnimSystem* system = world().Service<AnimSystem>()) {
        system->Add(*this);
    } else {
        Log::Warning(Component::Label() + ": the world has no AnimSystem, so nothing animates");
    }
}

void AnimPlayer::OnDisable() {
    if (system_) system_->Remove(*this);
}

// Rebuilds the whole table so that index i stands for paths[i]. An unmatched path keeps an empty
// handle, which holds the later indices in place: with {"", "arm"} and no such child, index 0 is
// this object and index 1 is skipped by Apply.
void AnimPlayer::BindPaths(const std::vector<std::string>& paths) {
    targets_.assign(paths.size(), Ref<Transform>());
    std::string missing;
    for (size_t i = 0; i < paths.size(); ++i) {
        Transform* t = paths[i].empty() ? &transform() : transform().Find(paths[i]);
        if (t)
            targets_[i] = t;
        else
            missing += (missing.empty() ? "\"" : ", \"") + paths[i] + "\"";
    }
    boundCount_ = paths.size();
    if (!missing.empty() && !warnedMissing_) {
        warnedMissing_ = true;
        Log::Warning(Component::Label() + ": no object at animated path " + missing + "; those tracks are skipped");
    }
}

// The result points into fields_ and holds only until another lookup adds an entry, so use it at
// once and do not keep it.
const AnimPlayer::FieldTarget* AnimPlayer::FieldFor(const AnimatedValue& v, Transform& target) {
    for (const FieldTarget& f : fields_)
        if (f.track == v.track && f.pathIndex == v.pathIndex) return f.component ? &f : nullptr;
    // First use: find the component and its field once, by the type's schema.
    FieldTarget f{v.track, v.pathIndex, {}, nullptr};
    const TypeInfo* type = TypeRegistry::Instance().Find(v.track->component);
    // The first component that passes IsA is taken, and the search ends there even when it lacks
    // the field.
    for (const auto& c : target.gameObject().components())
        if (type && c->GetTypeInfo()->IsA(*type)) {
            f.component = c.get();
            f.field = c->GetTypeInfo()->FindField(v.track->field);
            break;
        }
    if (!f.component || !f.field) {
        // The failed lookup is still stored, with an empty component, so later frames match it,
        // get null and neither search nor warn again.
        f.component.Reset();
        Log::Warning(Component::Label() + ": no " + v.track->component + " on " + target.Path() + " for the track of " +
                     v.track->component + "." + v.track->field + "; it is skipped");
    }
    fields_.push_back(f);
    return f.component ? &fields_.back() : nullptr;
}

void AnimPlayer::Apply(const std::vector<AnimatedValue>& values) {
    for (const AnimatedValue& v : values) {
        if (v.pathIndex >= targets_.size()) continue;
        // The handle is resolved for each value rather than once per object, because an Active
        // value earlier in the list may have run hooks that changed the scene.
        Transform* t = targets_[v.pathIndex].Get();
        if (!t) continue;
        const uint8_t mask = v.axisMask;
        // Keeps the axes that have no curve. Mask 5 (binary 101) with current (1, 2, 3) and value
        // (7, 8, 9) gives (7, 2, 9).
        auto merge = [&](glm::vec3 current) {
            for (int axis = 0; axis < 3; ++axis)
                if (mask & (1u << axis)) current[axis] = v.value[axis];
            return current;
        };
        switch (v.property) {
            case TrackProperty::Position:
                t->SetLocalPosition(mask == 7 ? v.value : merge(t->localPosition()));
                break;
            case TrackProperty::Rotation:
                // Three sampled angles, in degrees, make a quaternion directly. With fewer, the
                // missing ones have to come from the object's current Euler angles.
                if (mask == 7)
                    t->SetLocalRotation(glm::quat(glm::radians(v.value)));
                else
                    t->SetLocalEulerAngles(merge(t->localEulerAngles()));
                break;
            case TrackProperty::Scale:
                t->SetLocalScale(mask == 7 ? v.value : merge(t->localScale()));
                break;
            case TrackProperty::Active:
                // Only a change runs hooks; those may disable this very component, which
                // the callers allow for.
                if (t->gameObject().activeSelf() != v.active) t->gameObject().SetActive(v.active);
                break;
            case TrackProperty::Field:
                if (const FieldTarget* f = FieldFor(v, *t)) {
                    f->field->SetChannels(f->component.Get(), v.channels, mask);
                    // A rect's size or anchors set by name bypass its setters.
                    if (f->component.Get() == t->layoutRect()) {
                        world().NoteLayoutChange(*t);
                        world().NoteRectResize();
                    }
                }
                break;
        }
    }
}

namespace {
std::string Seconds(float t) {
    std::ostringstream out;
    out << t;  // 0.3, not 0.30000001192092896
    return out.str();
}
}  // namespace

// Follows the same upward search as Dispatch but calls nothing, and goes on after a failure so
// that each event without a receiver gets its own error.
void AnimPlayer::CheckEventReceivers(const AnimPlayer& player, const AnimationClip& clip, const std::string& where,
                                     ReadContext& ctx) {
    const GameObject& go = player.gameObject();
    for (const AnimationEvent& e : clip.events) {
        // As at play: this object, else the nearest ancestor with the operation.
        bool received = false;
        for (const Transform* t = &go.transform(); t && !received; t = t->parent())
            for (const auto& c : t->gameObject().components())
                if (dynamic_cast<const Behaviour*>(c.get()) && c->GetTypeInfo()->FindOperation(e.functionName))
                    received = true;
        if (!received)
            ctx.Error("expected a behaviour on " + go.transform().Path() + " or above it with the operation \"" +
                      e.functionName + "\" that the event at " + Seconds(e.time) + " s of " + where + " calls, found none");
    }
}

void AnimPlayer::Dispatch(const AnimationEvent& event) {
    // The event goes to the behaviours of this object that have the operation; where none
    // has it, to those of the nearest ancestor that does (a model's animator sits below
    // the behaviour that owns the model).
    bool handled = false;
    Ref<Transform> level(&transform());
    while (!handled && level) {
        GameObject& go = level->gameObject();
        // Index loop: a handler may add components to this object.
        const size_t count = go.components().size();
        // The second bound keeps the index in range when a handler has removed components.
        for (size_t i = 0; i < count && i < go.components().size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(go.components()[i].get());
            const TypeInfo* type = b ? b->GetTypeInfo() : nullptr;
            const Operation* op = type ? type->FindOperation(event.functionName) : nullptr;
            if (!op) continue;
            // Setting this does not end the inner loop: the other behaviours on this level that
            // have the operation still get the event, and only the climb to the parent stops.
            handled = true;
            world().Guard(*b, event.functionName.c_str(), [&] { op->call(*b); });
        }
        if (!handled && level) level = level->parent();
    }
    // With a system the warning comes once per event object; a player without one warns each time.
    if (!handled && (!system_ || system_->FirstUnhandled(event)))
        Log::Warning(Component::Label() + ": animation event \"" + event.functionName + "\" at " +
                     std::to_string(event.time) + " s has no receiver on this object or above it");
}

}  // namespace sw
