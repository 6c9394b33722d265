#pragma once
// One pool per template: a queue of inactive instances that grows on demand. The
// registry is static and survives scene loads; a pool destroyed with its scene is
// replaced the next time its template is asked for.
#include <unordered_map>
#include <vector>

#include "game/core/PooledBehaviour.h"
#include "game/core/RingQueue.h"

class Pool : public sw::Behaviour {
    SW_TYPE(Pool)
public:
    RingQueue<sw::Ref<PooledBehaviour>> objects;
    std::vector<sw::Ref<PooledBehaviour>> disabledObjects;
    sw::Ref<PooledBehaviour> prefab;

    static Pool* GetPool(const PooledBehaviour& prefab);
    static Pool* GetPool(const PooledBehaviour& prefab, int32_t WarmupCount);
    // The oldest available instance as a T. It leaves the queue only once the cast has
    // succeeded, so asking for the wrong type takes nothing.
    template <class T>
    T* Get() {
        T* t = CastPooled<T>(Next());
        objects.pop_front();
        return t;
    }
    // The instance Get hands out next (growing the pool when it is empty), still queued.
    PooledBehaviour* Next();
    void GrowPool(int32_t Count);
    void AddObjectToAvailable(PooledBehaviour* pooledObject);

    // Replaces the registry with an empty one (tests, and the pool's public interface).
    static void InitPool();
    static void CleanPool();
    void Clean();
    static size_t RegistrySize() { return Registry().size(); }
    // Pools still alive (a pool dies with its scene; its handle stays in the registry).
    static size_t LivePools();

    void Update() override { MakeDisabledObjectsChildren(); }
    static void Describe(sw::Schema<Pool>&) {}

private:
    void MakeDisabledObjectsChildren();
    static Pool* Create(const PooledBehaviour& prefab, int32_t count);
    struct Key {
        size_t operator()(sw::ObjectId id) const noexcept {
            return std::hash<uint64_t>{}((uint64_t(id.index) << 32) ^ id.generation);
        }
    };
    // Template (by identity) to its pool.
    static std::unordered_map<sw::ObjectId, sw::Ref<Pool>, Key>& Registry();
};
