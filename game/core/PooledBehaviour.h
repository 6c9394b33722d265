#pragma once
// Base of everything recycled: ask the template for an instance with Get, give it back
// by deactivating it.
#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/core/GameTypes.h"

class IPooledObject {
public:
    virtual ~IPooledObject() = default;
    virtual void PreLoad() = 0;
};

class Pool;
class PooledBehaviour;

template <class T>
T* CastPooled(PooledBehaviour* p);

class PooledBehaviour : public sw::Behaviour, public IPooledObject {
    SW_TYPE(PooledBehaviour)
public:
    int32_t initialPoolSize = 1;
    bool OneTimeUse = false;
    sw::Callback<> OnDestroyEvent;

    // Called on a template: an instance from its pool, cast to T.
    template <class T>
    T* Get(bool enable) const;
    template <class T>
    T* Get(sw::Transform* parent, bool resetTransform) const;
    template <class T>
    T* Get(sw::Transform* parent, Vec3 relativePosition, Quat relativeRotation, bool enable) const;

    virtual void ObjectInitiated() {}
    void PreLoad() override;
    virtual void PreLoad(int32_t Count);

    // The disable handler: the instance deactivates itself and goes back to its pool.
    void OnDisable() override;

    static void Describe(sw::Schema<PooledBehaviour>& s) {
        s.Field("initialPoolSize", &PooledBehaviour::initialPoolSize).Field("OneTimeUse", &PooledBehaviour::OneTimeUse);
    }

private:
    // An instance from this template's pool, cast to T before it leaves the queue.
    template <class T>
    T* Take() const {
        T* t = CastPooled<T>(NextInPool());
        PopPool();
        return t;
    }
    PooledBehaviour* NextInPool() const;
    void PopPool() const;
};


template <class T>
T* CastPooled(PooledBehaviour* p) {
    T* t = dynamic_cast<T*>(p);
    if (!t) throw sw::GameError("pooled instance " + p->Label() + " is not a " + T::kTypeName);
    return t;
}

template <class T>
T* PooledBehaviour::Get(bool enable) const {
    T* p = Take<T>();
    if (enable) p->gameObject().SetActive(true);
    return p;
}

template <class T>
T* PooledBehaviour::Get(sw::Transform* parent, bool resetTransform) const {
    T* p = Take<T>();
    p->gameObject().SetActive(true);
    p->transform().SetParent(parent, false);
    if (resetTransform) {
        p->transform().SetLocalPosition(Vec3(0.0f));
        p->transform().SetLocalRotation(Quat(1, 0, 0, 0));
    }
    return p;
}

template <class T>
T* PooledBehaviour::Get(sw::Transform* parent, Vec3 relativePosition, Quat relativeRotation, bool enable) const {
    T* p = Take<T>();
    if (enable) p->gameObject().SetActive(true);
    p->transform().SetParent(parent, false);
    p->transform().SetLocalPosition(relativePosition);
    p->transform().SetLocalRotation(relativeRotation);
    return p;
}
