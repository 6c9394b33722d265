#pragma once
// The world owns every scene object, runs the lifecycle and the frame, and holds the
// services (physics, navigation, rendering, audio, store...) that components stand on.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/time/Clock.h"
#include "engine/time/DelayedCalls.h"
#include "engine/time/Routine.h"

namespace sw {

class World;
struct CloneMap;

// A view of the world's list of the enabled behaviours of one type (World::Enabled<T>).
// Walking it reads the list as it is: a behaviour of the type enabled during the walk is
// met at the end, and one disabled during the walk may let the walk miss another, so a
// walk that changes them works on a copy.
template <class T>
class EnabledList {
public:
    explicit EnabledList(const std::vector<Behaviour*>& list) : list_(&list) {}
    struct End {};
    // Compares with the list's size as it is at each step.
    class iterator {
    public:
        iterator(const std::vector<Behaviour*>* list, size_t i) : list_(list), i_(i) {}
        T* operator*() const { return static_cast<T*>((*list_)[i_]); }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(End) const { return i_ < list_->size(); }

    private:
        const std::vector<Behaviour*>* list_;
        size_t i_;
    };
    iterator begin() const { return {list_, 0}; }
    End end() const { return {}; }
    size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }

private:
    const std::vector<Behaviour*>* list_;
};

// The phases of a frame, in the order the services of each hook run. A service names its
// phase; services of one phase run in the order they were added. The order is written
// here so that installing services in another order never changes a frame: agents move
// before physics looks at poses, animation before the UI lays out what it moved, the UI
// before rendering draws it.
enum class Phase : uint8_t { Input, GameUpdate, Agents, Physics, Animation, Ui, Render };

// A service that takes part in the frame. Each hook runs over the services in phase order.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual Phase phase() const = 0;
    virtual void DeliverInput(World&) {}       // first thing in a frame: pointer events of pumped input
    virtual void FixedStep(World&) {}          // after every FixedUpdate of a physics step
    virtual void Animate(World&, float) {}     // after delayed calls, before LateUpdate
    virtual void Render(World&) {}             // after LateUpdate
    virtual void EndFrame(World&) {}           // after destroys and scene loads
    virtual void AppFocus(World&, bool) {}     // after the behaviours were told
    virtual void AppQuit(World&) {}            // after the behaviours were told
    virtual void SceneUnloading(World&, int) {}
};

struct SceneInfo {
    int handle = 0;
    int buildIndex = -1;
    std::string name;
    std::vector<GameObject*> roots;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    RoutineScheduler& routines() { return routines_; }
    DelayedCalls& delayedCalls() { return delayed_; }

    // ---- services ----
    template <class T>
    T* AddService(std::unique_ptr<T> s) {
        T* raw = s.get();
        services_[std::type_index(typeid(T))] = raw;
        if constexpr (std::is_polymorphic_v<T>)
            if (auto* sys = dynamic_cast<WorldSystem*>(raw)) AddSystem(*sys);
        owned_.push_back(std::unique_ptr<void, void (*)(void*)>(s.release(), [](void* p) { delete static_cast<T*>(p); }));
        return raw;
    }
    // Registers a service the caller keeps alive (outlives the world).
    template <class T>
    T* AttachService(T* s) {
        services_[std::type_index(typeid(T))] = s;
        if constexpr (std::is_polymorphic_v<T>)
            if (auto* sys = dynamic_cast<WorldSystem*>(s)) AddSystem(*sys);
        return s;
    }
    template <class T>
    T* Service() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // ---- objects ----
    // A new active object with a transform, in the active scene (or under `parent`).
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // A new object in the template store: never active, never updated.
    GameObject* CreateTemplateObject(std::string name, Transform* parent = nullptr);
    // Deep copy of a template or scene object; inner references are remapped.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
    GameObject* Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent = nullptr);
    template <class T>
    T* Instantiate(const T& component, Transform* parent = nullptr) {
        GameObject* go = Instantiate(component.gameObject(), parent);
        return go->GetComponent<T>();
    }
    // A copy made while building a scene or template: no hooks run until FinishBuild (or
    // ActivateScene), so the loader can apply overrides first.
    GameObject* CloneForBuild(const GameObject& original, Transform* parent, bool asTemplate = false);
    // Destroys at the end of the frame (objects with their children, or one component).
    void Destroy(Object* target);
    void DontDestroyOnLoad(GameObject& go);

    // Objects being built (scene load, Instantiate) get no hooks until ActivateBuilt.
    GameObject* BeginBuildObject(std::string name, Transform* parent, bool asTemplate);
    void FinishBuild(GameObject& root);

    // ---- scenes ----
    using SceneLoader = std::function<bool(World&, int buildIndex, const std::string& name)>;
    void SetSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
    // Loads at the end of the frame, replacing every scene object not kept across loads.
    void LoadScene(int buildIndex);
    void LoadScene(const std::string& name);
    // Loads at once (boot, tests); returns false when the loader failed.
    bool LoadSceneNow(int buildIndex, const std::string& name = "");
    // Creates an empty scene and makes it the active one (loaders and tests use this).
    int BeginScene(int buildIndex, std::string name);
    // Runs creation and enable hooks of the active scene's roots, in order.
    void ActivateScene(int handle);
    const SceneInfo* activeScene() const;
    int activeSceneBuildIndex() const;
    std::vector<GameObject*> RootObjects() const;
    uint64_t sceneLoadCount() const { return sceneLoads_; }
    // A load requested with LoadScene waits for the end of this frame.
    bool sceneLoadPending() const { return loadPending_; }
    // Whether the last scene load requested with LoadScene failed (content errors).
    bool lastSceneLoadFailed() const { return lastLoadFailed_; }

    // The first active object with this tag, or null.
    GameObject* FindWithTag(std::string_view tag) const {
        for (const auto& o : objects_)
            if (!o->isTemplate() && o->activeInHierarchy() && o->tag() == tag) return o.get();
        return nullptr;
    }
    // Finds an active object by name or by path "Root/Child" among all scenes.
    GameObject* Find(std::string_view path) const;
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (const auto& o : objects_)
            if (!o->isTemplate() && (includeInactive || o->activeInHierarchy())) o->GetComponents<T>(out);
    }
    template <class T>
    T* FindObjectOfType() const {
        for (const auto& o : objects_)
            if (!o->isTemplate() && o->activeInHierarchy())
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    // The enabled behaviours of T and of the types derived from it, for a T whose schema
    // asks for the list (Schema::ListEnabled): those whose object is active in the
    // hierarchy and whose enabled flag is set. The list follows enabling and disabling, so
    // walking it costs what is enabled, not what the scene holds. Templates, inactive
    // hierarchies and objects being built are never in it; a destroyed one stays until its
    // destruction takes effect at the end of the frame. In no set order: where order
    // decides between equals, compare GameObject::sequence(), the order of a scene walk.
    template <class T>
    EnabledList<T> Enabled() const {
        static_assert(std::is_base_of_v<Behaviour, T>, "only behaviours are listed");
        return EnabledList<T>(EnabledOf(T::StaticType()));
    }
    const std::vector<Behaviour*>& EnabledOf(const TypeInfo& type) const;

    // ---- frame ----
    // One frame of `realSeconds` (scaled by the clock's time scale).
    void Step(float realSeconds);
    void NotifyFocus(bool hasFocus);
    void NotifyPause(bool paused);
    void NotifyQuit();

    // Runs a hook of one behaviour, logging (not propagating) what it throws.
    template <class F>
    void Guard(Behaviour& b, const char* hook, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            ReportError(&b, hook, e.what());
        } catch (...) {
            ReportError(&b, hook, "unknown error");
        }
    }
    void ReportError(const Component* where, const char* hook, const std::string& what);

    // Rises whenever the tree around a UI layout changes shape (a parent set, a component
    // added or removed, an object freed, where a Transform that joined a layout is
    // involved), so lookups along that tree can be kept until then.
    uint64_t hierarchyStamp() const { return hierarchyStamp_; }
    void NoteHierarchyChange() { ++hierarchyStamp_; }
    // The same, and the layout holding `where` is to be done again.
    void NoteHierarchyChange(Transform& where) {
        ++hierarchyStamp_;
        NoteLayoutChange(where);
    }
    // Something a UI layout reads may have changed at `where` (a rect or its Transform
    // moved, a UI element enabled or disabled, the tree around it changed), so the UI lays
    // out again only the canvases that hold a noted Transform.
    void NoteLayoutChange(Transform& where);
    // The Transforms noted since the last take, each listed once; `out` gets the list and
    // the world keeps `out`'s storage for the next one. True when every layout is to be
    // done again, as more changes were noted than one take lists.
    bool TakeLayoutChanges(std::vector<ObjectId>& out);
    // While a layout pass runs, what it writes is not noted: the pass lays it out itself.
    void PauseLayoutNotes(bool paused) { layoutNotesPaused_ = paused; }
    static constexpr size_t kListedLayoutChanges = 256;
    // Rises when the set of UI elements to draw may have changed (one enabled or
    // disabled, siblings reordered, the tree changed); a layout change at `where` too.
    uint64_t uiElementsStamp() const { return elementsStamp_ + hierarchyStamp_; }
    void NoteUiElementsChange(Transform& where) {
        ++elementsStamp_;
        NoteLayoutChange(where);
    }

    // Rises when the size of a UI rect may have changed (a rect's anchors, pivot or size
    // set to new values, the tree around it changed, a canvas's size changed), so rects keep
    // their computed rectangle until then.
    uint64_t rectStamp() const { return rectStamp_ + hierarchyStamp_; }
    void NoteRectResize() { ++rectStamp_; }

    // Watched Transforms (Transform::WatchMoves) whose world pose changed since the last
    // take of that list, each listed once; `out` gets the list and the world keeps `out`'s
    // storage for the next one, so steady play allocates nothing. Each service that
    // mirrors poses keeps a list of its own, taken at its own pace.
    void NoteMoved(Transform& t);
    void TakeMoved(MoveList list, std::vector<ObjectId>& out);
    // A list of moves of its own for a service that mirrors poses (at most MoveList::kMax).
    MoveList SubscribeMoves();

    size_t objectCount() const { return objects_.size(); }
    // Seconds the last frame spent in the render phase (the report leaves it out of the
    // simulation cost).
    double lastRenderSeconds() const { return lastRenderSeconds_; }
    size_t enabledBehaviourCount() const { return enabledCount_; }

private:
    friend class GameObject;
    friend class Behaviour;
    friend class Transform;
    void AddSystem(WorldSystem& system);
    GameObject* NewObject(std::string name, Transform* parent, int scene);
    void SetActive(GameObject& go, bool value);
    bool WantsActive(const GameObject& go) const;
    void Propagate(GameObject& go);
    void MarkActive(GameObject& go);
    void Activate(GameObject& go);
    void Refresh(Behaviour& b);
    void JoinEnabledList(Behaviour& b);
    void LeaveEnabledList(Behaviour& b);
    void ComponentAttached(GameObject& go, Component& c);
    void RunStarts();
    void CompactUpdateList();
    template <class Hook>
    void ForEachStarted(Hook hook);
    void FlushDestroys();
    void DestroyTree(GameObject& go);
    void CollectTree(GameObject& go, std::vector<GameObject*>& out);
    void FreeObject(GameObject& go);
    void FreeComponent(Component& c);
    void UnloadScenes();
    void DetachFromParentOrRoots(GameObject& go);
    SceneInfo* SceneByHandle(int handle);
    GameObject* CloneTree(const GameObject& src, Transform* parent, bool asTemplate, CloneMap& map,
                          std::vector<std::pair<const Component*, Component*>>& pairs);
    struct CloneScratch;
    std::unique_ptr<CloneScratch> cloneScratch_;
    int cloning_ = 0;  // clones under way (one inside another works apart)

    Clock clock_;
    RoutineScheduler routines_;
    DelayedCalls delayed_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<SceneInfo> scenes_;
    SceneInfo templates_{GameObject::kTemplateScene, -1, "templates", {}};
    SceneInfo persistent_{GameObject::kPersistentScene, -1, "DontDestroyOnLoad", {}};
    int activeScene_ = 0;
    int nextSceneHandle_ = 1;
    int building_ = 0;
    uint64_t sceneLoads_ = 0;

    std::vector<Behaviour*> updateList_;  // enabled behaviours in enable order; null = removed
    size_t updateHoles_ = 0;
    size_t enabledCount_ = 0;
    // By TypeInfo::enabledList, slots kept in the behaviours. A deque, so a list made for a
    // type enabled for the first time never moves the lists being walked.
    mutable std::deque<std::vector<Behaviour*>> enabled_;
    uint64_t nextSequence_ = 0;
    std::vector<Ref<Behaviour>> pendingStart_, startScratch_;
    std::vector<ObjectId> destroyQueue_, destroyScratch_;
    std::vector<ObjectId> propagateStack_;
    double lastRenderSeconds_ = 0.0;
    uint64_t hierarchyStamp_ = 1;  // caches start at 0, so a fresh one never matches
    uint64_t elementsStamp_ = 0;
    uint64_t rectStamp_ = 0;
    std::vector<ObjectId> layoutChanged_;
    bool layoutOverflow_ = false;  // notes beyond kListedLayoutChanges since the last take
    bool layoutNotesPaused_ = false;
    std::vector<ObjectId> moved_[MoveList::kMax];
    uint8_t moveLists_ = 0;  // lists handed out by SubscribeMoves
    int pendingLoadIndex_ = -1;
    std::string pendingLoadName_;
    bool loadPending_ = false;
    bool lastLoadFailed_ = false;
    bool physicsFellBehind_ = false;  // told once
    SceneLoader sceneLoader_;

    std::unordered_map<std::type_index, void*> services_;
    std::vector<WorldSystem*> systems_;  // in phase order
    std::vector<std::unique_ptr<void, void (*)(void*)>> owned_;
};

// A service a component keeps after its first look: services live as long as their
// world, so per-frame code need not search for them again.
template <class T>
class ServiceRef {
public:
    T* Get(const World& world) const {
        if (!service_) service_ = world.Service<T>();
        return service_;
    }

private:
    mutable T* service_ = nullptr;
};

}  // namespace sw
