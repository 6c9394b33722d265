/*
 * Keeps recycled instances in one queue per template, found through a static registry keyed by the
 * template's id. GetPool finds or creates the pool, Next exposes the front instance, and PopPool
 * removes it once the caller's cast has succeeded. Deactivating an instance runs OnDisable, whose
 * OnDestroyEvent puts it at the back of the queue; new clones enter by the same route. Reparenting
 * under the pool waits for the next Update.
 */
#include "game/core/Pool.h"

#include "engine/core/StaticState.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

SW_DEFINE_TYPE(PooledBehaviour)
SW_DEFINE_TYPE(Pool)

std::unordered_map<sw::ObjectId, sw::Ref<Pool>, Pool::Key>& Pool::Registry() {
    static std::unordered_map<sw::ObjectId, sw::Ref<Pool>, Key> pools;
    return pools;
}

void Pool::InitPool() { Registry() = {}; }

// Pools die with their scene; the registry keeps only their handles.
SW_STATIC_STATE(Pool, &Pool::InitPool, [] {
    return "live pools " + std::to_string(Pool::LivePools());
});

size_t Pool::LivePools() {
    size_t live = 0;
    for (const auto& [prefab, pool] : Registry()) live += pool ? 1 : 0;
    return live;
}

Pool* Pool::GetPool(const PooledBehaviour& prefab) { return GetPool(prefab, prefab.initialPoolSize); }

// WarmupCount matters only when the pool is created: PreLoad(20) on a template whose pool is alive
// adds nothing.
Pool* Pool::GetPool(const PooledBehaviour& prefab, int32_t WarmupCount) {
    auto& reg = Registry();
    auto it = reg.find(prefab.Id());
    if (it != reg.end() && !it->second) {  // its scene has been unloaded
        reg.erase(it);
        it = reg.end();
    }
    if (it != reg.end()) return it->second.Get();
    return Create(prefab, WarmupCount);
}

Pool* Pool::Create(const PooledBehaviour& prefab, int32_t count) {
    sw::GameObject* go = prefab.world().CreateObject("Pool-" + prefab.name());
    Pool* pool = go->AddComponent<Pool>();
    pool->prefab = const_cast<PooledBehaviour*>(&prefab);
    // Registered before growing, so instances made now already find their pool.
    Registry()[prefab.Id()] = pool;
    pool->GrowPool(count);
    return pool;
}


void Pool::GrowPool(int32_t Count) {
    PooledBehaviour* tmpl = prefab.Get();
    if (!tmpl) throw sw::GameError("pool " + name() + " has lost its template");
    for (int32_t i = 0; i < Count; ++i) {
        sw::GameObject* go = world().Instantiate(tmpl->gameObject());
        go->SetName(go->name() + " " + std::to_string(i));
        auto* clone = go->FindComponent(*tmpl->GetTypeInfo());
        auto* pooled = dynamic_cast<PooledBehaviour*>(clone);
        if (!pooled) throw sw::GameError("pool " + name() + ": the clone has no pooled behaviour");
        sw::Ref<Pool> self(this);
        sw::Ref<PooledBehaviour> instance(pooled);
        // Set before SetActive(false) below, since that deactivation is what queues the clone. The
        // captured handles let an instance outlive its pool: its return then does nothing.
        pooled->OnDestroyEvent = sw::Delegate<>::Owned(this, [self, instance] {
            if (Pool* p = self.Get()) p->AddObjectToAvailable(instance.Get());
        }).Named("AddObjectToAvailable");
        // Runs once per clone, while it is still outside the queue.
        pooled->ObjectInitiated();
        go->SetActive(false);
    }
}

PooledBehaviour* Pool::Next() {
    // Growth adds initialPoolSize clones again: with 5, a sixth request while all are out makes 5
    // more. With 0 the throw below is reached.
    if (objects.empty()) GrowPool(prefab ? prefab->initialPoolSize : 0);
    // Instances destroyed with their parents are skipped rather than handed out.
    while (!objects.empty() && !objects.front()) objects.pop_front();
    if (objects.empty()) throw sw::GameError("pool " + name() + " is empty and cannot grow");
    return objects.front().Get();
}

void Pool::AddObjectToAvailable(PooledBehaviour* pooledObject) {
    if (!pooledObject) return;
    disabledObjects.emplace_back(pooledObject);
    objects.emplace_back(pooledObject);
}

void Pool::MakeDisabledObjectsChildren() {
    if (disabledObjects.empty()) return;
    // An instance handed out again and active by now keeps its new parent.
    for (auto& r : disabledObjects)
        if (PooledBehaviour* p = r.Get(); p && !p->gameObject().activeInHierarchy())
            p->transform().SetParent(&transform(), false);
    disabledObjects.clear();
}

void Pool::CleanPool() {
    auto& reg = Registry();
    // Ids are collected first, because erasing inside the loop would invalidate the iterator it
    // stands on.
    std::vector<sw::ObjectId> removed;
    for (auto& [id, pool] : reg) {
        Pool* p = pool.Get();
        PooledBehaviour* tmpl = p ? p->prefab.Get() : nullptr;
        if (!tmpl || !tmpl->OneTimeUse) continue;
        sw::Log::Info("Cleaning : " + tmpl->name());
        removed.push_back(id);
        p->Clean();
    }
    for (sw::ObjectId id : removed) reg.erase(id);
}

void Pool::Clean() {
    for (auto& r : disabledObjects)
        if (PooledBehaviour* p = r.Get()) world().Destroy(&p->gameObject());
    disabledObjects.clear();
    // Takes along the instances that an earlier Update has already moved under this object.
    world().Destroy(&gameObject());
}

// ---- PooledBehaviour

PooledBehaviour* PooledBehaviour::NextInPool() const { return Pool::GetPool(*this)->Next(); }
// Must follow NextInPool with nothing popped in between, so that the front is still the instance
// that was cast.
void PooledBehaviour::PopPool() const { Pool::GetPool(*this)->objects.pop_front(); }

void PooledBehaviour::PreLoad() { Pool::GetPool(*this); }
void PooledBehaviour::PreLoad(int32_t Count) { Pool::GetPool(*this, Count); }

void PooledBehaviour::OnDisable() {
    gameObject().SetActive(false);
    OnDestroyEvent.Invoke();
}
