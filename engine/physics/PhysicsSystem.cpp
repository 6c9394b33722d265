#include "engine/physics/PhysicsSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/physics/Body.h"
#include "engine/physics/Collider.h"

namespace sw {

namespace {

// One walk up the parents (Transform's own getters walk the chain once per part).
Pose WorldPose(const Transform& t) {
    Pose local{t.localPosition(), t.localRotation(), t.localScale()};
    const Transform* parent = t.parent();
    if (!parent) return local;
    const Pose up = WorldPose(*parent);
    return {up.position + up.rotation * (up.scale * local.position), up.rotation * local.rotation,
            up.scale * local.scale};
}

uint64_t Pack(ObjectId id) { return (uint64_t(id.index) << 32) | id.generation; }
ObjectId Unpack(uint64_t v) { return {uint32_t(v >> 32), uint32_t(v)}; }

}  // namespace

BodyId PhysicsSystem::BodyFor(Collider& collider) {
    Body* body = collider.gameObject().GetComponentInParent<Body>();
    return body ? body->id(*this) : BodyId{};
}

void PhysicsSystem::Add(Collider& collider) {
    if (collider.slot_ != UINT32_MAX) return;
    collider.slot_ = static_cast<uint32_t>(entries_.size());
    entries_.push_back({Ref<Collider>(&collider), Pose{}});
    added_.emplace_back(&collider);
}

void PhysicsSystem::Create(Entry& entry, Collider& collider) {
    ColliderDesc desc = collider.Desc();
    desc.body = BodyFor(collider);
    desc.userData = Pack(collider.Id());
    try {
        collider.id_ = physics_.CreateCollider(desc);
    } catch (const std::invalid_argument& e) {
        entry.broken = true;
        Log::Error(collider.Label() + ": " + e.what());
        return;
    }
    entry.created = true;
    entry.pose = WorldPose(collider.transform());
    collider.transform().WatchMoves(Moves(collider.world()));
    entry.stamp = collider.transform().worldStamp();
    physics_.SetPose(collider.id_, entry.pose.position, entry.pose.rotation, entry.pose.scale);
}

void PhysicsSystem::Remove(Collider& collider) {
    const uint32_t slot = collider.slot_;
    if (slot >= entries_.size() || entries_[slot].collider != &collider) return;
    physics_.DestroyCollider(collider.id_);
    collider.id_ = {};
    collider.slot_ = UINT32_MAX;
    if (slot + 1 != entries_.size()) {
        entries_[slot] = entries_.back();
        if (Collider* moved = entries_[slot].collider.Get()) moved->slot_ = slot;
    }
    entries_.pop_back();
    // A collider switched off for long (an item carried on a pile) would keep its moves
    // listed, and every step would search its object for colliders: watch no more once
    // none of the object's colliders is mirrored. Creating one watches again.
    for (const auto& c : collider.gameObject().components())
        if (auto* other = dynamic_cast<Collider*>(c.get()); other && other != &collider && other->slot_ != UINT32_MAX)
            return;
    collider.transform().UnwatchMoves(Moves(collider.world()));
}

void PhysicsSystem::Sync(Entry& entry, Collider& collider) {
    if (!entry.created) {
        if (!entry.broken) Create(entry, collider);
        return;
    }
    // A Transform listed as moved may be back where it was, or listed twice.
    const uint32_t stamp = collider.transform().worldStamp();
    if (stamp == entry.stamp) return;
    entry.stamp = stamp;
    const Pose pose = WorldPose(collider.transform());
    if (pose == entry.pose) return;
    entry.pose = pose;
    physics_.SetPose(collider.id_, pose.position, pose.rotation, pose.scale);
    // Moving is when a collider may have been carried under another body.
    const BodyId body = BodyFor(collider);
    if (!(body == physics_.BodyOf(collider.id_))) physics_.SetBody(collider.id_, body);
}

void PhysicsSystem::PushPose(Collider& collider) {
    if (collider.slot_ < entries_.size() && entries_[collider.slot_].collider == &collider)
        Sync(entries_[collider.slot_], collider);
}

void PhysicsSystem::FixedStep(World& world) {
    visited_ = 0;
    for (const Ref<Collider>& r : added_)
        if (Collider* c = r.Get()) {
            PushPose(*c);
            ++visited_;
        }
    added_.clear();
    world.TakeMoved(Moves(world), moved_);
    for (ObjectId id : moved_) {
        auto* t = static_cast<Transform*>(Object::Resolve(id));
        if (!t) continue;
        for (const auto& component : t->gameObject().components())
            if (auto* c = dynamic_cast<Collider*>(component.get())) {
                PushPose(*c);
                ++visited_;
            }
    }
    physics_.Step();
    // Copied so handlers can touch colliders while the list is walked. A copy grows to
    // exactly the new count, so a step with one event more than ever before would
    // allocate again; grow by doubling instead.
    const auto& events = physics_.Events();
    if (events.size() > events_.capacity()) events_.reserve(std::max(events.size(), 2 * events_.capacity()));
    events_.assign(events.begin(), events.end());
    for (const TriggerEvent& event : events_) Dispatch(world, event);
}

void PhysicsSystem::Dispatch(World& world, const TriggerEvent& event) {
    // A side freed meanwhile (a scene loaded by a handler) has nobody left to tell about.
    const Ref<Collider> refA = Ref<Collider>::FromId(Unpack(event.userA));
    const Ref<Collider> refB = Ref<Collider>::FromId(Unpack(event.userB));
    const bool enter = event.type == TriggerEventType::Enter;
    // An enter is delivered only while both colliders are still in the pair it reports:
    // a handler earlier in this step may have switched one off (an item picked by the
    // first of two carriers touching it), and then the pair no longer exists.
    auto inPair = [&] {
        return !enter || (refA && refB && refA->isActiveAndEnabled() && refB->isActiveAndEnabled() &&
                          refA->id() == event.a && refB->id() == event.b);
    };
    if (refA && refB && inPair()) Tell(world, *refA, *refB, enter);
    if (refA && refB && inPair()) Tell(world, *refB, *refA, enter);
}

void PhysicsSystem::Tell(World& world, Collider& target, Collider& other, bool enter) {
    GameObject& go = target.gameObject();
    if (!go.activeInHierarchy()) return;
    // Components added by a handler wait for the next event; removed ones are skipped.
    listeners_.clear();
    for (const auto& c : go.components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) listeners_.emplace_back(b);
    const Ref<Collider> otherRef(&other);
    for (const Ref<Behaviour>& r : listeners_) {
        Behaviour* b = r.Get();
        Collider* o = otherRef.Get();
        if (!o) return;
        if (!b || !b->isActiveAndEnabled()) continue;
        if (enter)
            world.Guard(*b, "OnTriggerEnter", [&] { b->OnTriggerEnter(*o); });
        else
            world.Guard(*b, "OnTriggerExit", [&] { b->OnTriggerExit(*o); });
    }
}

PhysicsSystem& InstallPhysics(World& world) {
    if (PhysicsSystem* existing = world.Service<PhysicsSystem>()) return *existing;
    return *world.AddService(std::make_unique<PhysicsSystem>());
}

}  // namespace sw
