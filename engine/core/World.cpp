/*
 * Keeps a tree of game objects and drives it frame by frame: making, cloning, activating,
 * destroying, changing scenes and calling hooks in a fixed order. Creation, building, switching
 * and destruction all meet in Propagate, which compares WantsActive with the stored state and
 * leaves the enable and disable hooks to Refresh. Hooks may change the world during a walk, so
 * many loops go by index or resolve an ObjectId again before use. Destroy and LoadScene only note
 * a request; Step carries it out after rendering, when the frame's passes over the update list are
 * over.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace sw {

// What a clone works in, reused from one clone to the next.
struct World::CloneScratch {
    // Ids of the originals with the ids of their copies, for objects, transforms and components
    // alike.
    CloneMap map;
    // Each original component with its copy, transforms left out; fields are copied along this
    // list once the whole tree exists.
    std::vector<std::pair<const Component*, Component*>> pairs;
};

World::World() : routines_(&clock_.time) {
    // The owner comes as an id because it may be gone by the time the error is reported; the label
    // then falls back to "routine".
    routines_.SetErrorHandler([](ObjectId owner, std::exception_ptr e) {
        auto* c = dynamic_cast<Component*>(Object::Resolve(owner));
        Log::Error((c ? c->Label() : std::string("routine")) + " routine: " + ErrorText(e));
    });
}

World::~World() {
    // Two phases, as at a scene load: every hook runs before any memory is freed.
    std::vector<GameObject*> all;
    // Roots only: CollectTree adds the descendants, so starting from a child as well would list it
    // twice.
    for (auto& o : objects_)
        if (!o->transform().parent()) CollectTree(*o, all);
    // With dying_ set, WantsActive is false for the whole lot, so a hook that switches an object
    // on cannot revive it.
    for (GameObject* go : all) go->dying_ = true;
    // The disable pass has to precede the destroy pass: Refresh returns at once for a destroyed
    // behaviour, and its OnDisable would be lost.
    for (GameObject* go : all)
        if (!go->transform().parent()) Propagate(*go);
    for (GameObject* go : all)
        for (auto& c : go->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->awoken_ && !b->destroyed_) {
                b->destroyed_ = true;
                Guard(*b, "OnDestroy", [&] { b->OnDestroy(); });
            }
    // Free children before parents, and each object's components last to first, so no
    // component outlives its transform and no transform outlives its parent.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        while (!(*it)->components_.empty()) (*it)->components_.pop_back();
    objects_.clear();
    // Services go in the reverse order of their arrival: later ones may use earlier ones.
    systems_.clear();
    services_.clear();
    while (!owned_.empty()) owned_.pop_back();
}

// Keeps systems_ sorted by phase, which is the order Step calls them in. With phases A, B, B, C a
// new B lands between the last B and C. Only the pointer is stored, so the system must live as
// long as it is listed here.
void World::AddSystem(WorldSystem& system) {
    // After every service of the same or an earlier phase.
    auto at = std::upper_bound(systems_.begin(), systems_.end(), system.phase(),
                               [](Phase p, const WorldSystem* s) { return p < s->phase(); });
    systems_.insert(at, &system);
}

// ---------------------------------------------------------------- objects

GameObject* World::NewObject(std::string name, Transform* parent, int scene) {
    // Makes an object with just a transform and links it to its parent or to its scene's roots. It
    // does not propagate, so the object is inactive until the caller decides otherwise.
    auto go = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), scene));
    GameObject* raw = go.get();
    raw->sequence_ = nextSequence_++;
    // The world owns the object from here on; raw stays valid when the vector grows, since only
    // the owning pointers move.
    objects_.push_back(std::move(go));
    raw->transform_ = raw->AddComponent<Transform>();
    if (parent) {
        // The parent's scene wins over the scene argument, so a tree does not straddle two scenes.
        raw->scene_ = parent->gameObject().scene_;
        raw->transform_->parent_ = parent;
        parent->children_.push_back(raw->transform_);
    } else {
        SceneInfo* s = SceneByHandle(scene);
        if (s) s->roots.push_back(raw);
    }
    return raw;
}

// Gives null for a handle that is not loaded, 0 after an unload for instance. The result points
// into scenes_, so do not hold it across BeginScene, which may move the elements.
SceneInfo* World::SceneByHandle(int handle) {
    if (handle == GameObject::kTemplateScene) return &templates_;
    if (handle == GameObject::kPersistentScene) return &persistent_;
    for (SceneInfo& s : scenes_)
        if (s.handle == handle) return &s;
    return nullptr;
}

// A root needs a scene to be listed in, so an "untitled" one with build index -1 is begun when
// none is loaded. Propagate comes last and may run hooks of the ancestors' doing, but the new
// object has no behaviours yet.
GameObject* World::CreateObject(std::string name, Transform* parent) {
    if (!parent && scenes_.empty()) BeginScene(-1, "untitled");
    GameObject* go = NewObject(std::move(name), parent, activeScene_);
    Propagate(*go);
    return go;
}

// No Propagate here: WantsActive refuses templates, so their hooks do not run.
GameObject* World::CreateTemplateObject(std::string name, Transform* parent) {
    return NewObject(std::move(name), parent, GameObject::kTemplateScene);
}

// building_ holds back activation while components and fields are filled in: ComponentAttached and
// WantsActive both check it. The caller must end with FinishBuild, or ActivateScene for a whole
// scene, or the object stays inactive.
GameObject* World::BeginBuildObject(std::string name, Transform* parent, bool asTemplate) {
    if (!asTemplate && !parent && scenes_.empty()) BeginScene(-1, "untitled");
    GameObject* go = NewObject(std::move(name), parent, asTemplate ? GameObject::kTemplateScene : activeScene_);
    go->building_ = true;
    return go;
}

// The flag is cleared on the whole tree before Propagate, because activation skips a child that is
// still building and does not come back for it.
void World::FinishBuild(GameObject& root) {
    std::vector<GameObject*> tree;
    CollectTree(root, tree);
    for (GameObject* g : tree) g->building_ = false;
    Propagate(root);
}

// Lists each parent before its children. FreeObject and the destructor rely on this order when
// they walk the list backwards to free children first.
void World::CollectTree(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (Transform* c : go.transform().children()) CollectTree(c->gameObject(), out);
}

// First pass of a clone: makes the objects and empty components and records who stands for whom.
// Component fields wait for the second pass, so a field can refer to a part of the tree that is
// made later than its owner.
GameObject* World::CloneTree(const GameObject& src, Transform* parent, bool asTemplate, CloneMap& map,
                             std::vector<std::pair<const Component*, Component*>>& pairs) {
    GameObject* go = BeginBuildObject(src.name(), parent, asTemplate);
    go->tag_ = src.tag_;
    go->activeSelf_ = src.activeSelf_;
    const Transform& st = src.transform();
    Transform& dt = go->transform();
    dt.localPosition_ = st.localPosition_;
    dt.localRotation_ = st.localRotation_;
    dt.localScale_ = st.localScale_;
    // The local pose was written straight into the fields, so the transform has to be told that
    // anything derived from it is stale.
    dt.MarkDirty();
    map.Add(src.Id(), go->Id());
    map.Add(st.Id(), dt.Id());
    for (const auto& c : src.components_) {
        // BeginBuildObject has already given the copy its transform; adding another would leave
        // two.
        if (c.get() == src.transform_) continue;
        const TypeInfo* type = c->GetTypeInfo();
        if (!type || !type->addTo) throw GameError("cannot clone component " + c->Label() + ": its type cannot be made");
        Component* copy = type->addTo(*go);
        map.Add(c->Id(), copy->Id());
        pairs.emplace_back(c.get(), copy);
    }
    for (Transform* child : st.children()) CloneTree(child->gameObject(), &dt, asTemplate, map, pairs);
    return go;
}

GameObject* World::CloneForBuild(const GameObject& original, Transform* parent, bool asTemplate) {
    // A clone made while another is being made (a field's copy that clones) works in its own.
    std::unique_ptr<CloneScratch> own;
    if (!cloneScratch_) cloneScratch_ = std::make_unique<CloneScratch>();
    CloneScratch& scratch = cloning_ ? *(own = std::make_unique<CloneScratch>()) : *cloneScratch_;
    // Counts clones under way, and counts down on an exception too. The scratch was chosen just
    // above, before the count rises, so the outermost clone sees 0 and takes the shared one while
    // a nested clone sees 1 or more.
    struct Depth {
        int& n;
        explicit Depth(int& d) : n(d) { ++n; }
        ~Depth() { --n; }
    } depth(cloning_);
    CloneMap& map = scratch.map;
    auto& pairs = scratch.pairs;
    map.entries.clear();
    pairs.clear();
    GameObject* root = CloneTree(original, parent, asTemplate, map, pairs);
    // The map is complete here: it is sealed after the last Add and before the first CopyFields
    // uses it.
    map.Seal();
    for (auto& [from, to] : pairs) {
        from->GetTypeInfo()->CopyFields(from, to, map);
        auto* fb = dynamic_cast<const Behaviour*>(from);
        // Set directly instead of through Refresh: the copies are still building, so FinishBuild
        // will run whatever hooks are due.
        if (auto* tb = dynamic_cast<Behaviour*>(to); fb && tb) tb->enabled_ = fb->enabled_;
    }
    return root;
}

GameObject* World::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    GameObject* root = CloneForBuild(original, parent);
    // The clone starts with the original's local pose, which a new parent would shift. An original
    // at world (1,0,0) without a parent, cloned under a plain parent at (5,0,0), would appear at
    // (6,0,0); this puts it back at (1,0,0). Scale keeps its local value.
    if (parent && worldPositionStays) {
        root->transform().SetPosition(original.transform().position());
        root->transform().SetRotation(original.transform().rotation());
    }
    FinishBuild(*root);
    return root;
}

GameObject* World::Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                               Transform* parent) {
    // Placed before the hooks run, so creation sees the final pose.
    GameObject* root = CloneForBuild(original, parent);
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    FinishBuild(*root);
    return root;
}

// Only queues the id; FlushDestroys does the work at the end of the frame, so the target stays
// usable until then. An object queued twice is dropped here, while a component queued twice
// resolves to nothing the second time.
void World::Destroy(Object* target) {
    if (!target) return;
    if (auto* go = dynamic_cast<GameObject*>(target)) {
        if (go->pendingDestroy_) return;
        go->pendingDestroy_ = true;
    } else if (dynamic_cast<Transform*>(target)) {
        throw GameError("a transform cannot be destroyed on its own; destroy its object");
    }
    destroyQueue_.push_back(target->Id());
}

void World::DontDestroyOnLoad(GameObject& go) {
    // Moves the whole tree even when a child is passed, since only roots are listed by scene.
    GameObject* root = &go.transform().root()->gameObject();
    if (root->scene_ == GameObject::kPersistentScene || root->isTemplate()) return;
    // Must run before scene_ changes, because it finds the root list to leave through the old
    // scene_.
    DetachFromParentOrRoots(*root);
    std::vector<GameObject*> tree;
    CollectTree(*root, tree);
    for (GameObject* g : tree) g->scene_ = GameObject::kPersistentScene;
    persistent_.roots.push_back(root);
}

// Afterwards the object is in neither a child list nor a root list; the caller has to list it
// again or free it.
void World::DetachFromParentOrRoots(GameObject& go) {
    Transform& t = go.transform();
    // The tree it leaves is laid out again; the one it joins is noted as it joins.
    if (t.holdsLayout_) {
        if (t.parent_)
            NoteHierarchyChange(*t.parent_);
        else
            NoteHierarchyChange();
    }
    if (t.parent_) {
        auto& sib = t.parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &t));
        t.parent_ = nullptr;
    } else if (SceneInfo* s = SceneByHandle(go.scene_)) {
        std::erase(s->roots, &go);
    }
}

// ---------------------------------------------------------------- lifecycle

void World::SetActive(GameObject& go, bool value) {
    if (go.activeSelf_ == value) return;
    go.activeSelf_ = value;
    Propagate(go);
}

// An object is active when it and its parent chain are. Only the direct parent's stored flag is
// read, so parents must be brought up to date before their children.
bool World::WantsActive(const GameObject& go) const {
    const Transform* parent = go.transform().parent();
    return go.activeSelf_ && !go.building_ && !go.dying_ && !go.isTemplate() &&
           (!parent || parent->gameObject().activeInHierarchy_);
}

// Brings the stored state of a subtree in line with WantsActive. When this object's state does not
// change, its descendants are not visited. Switching on goes parent first through Activate;
// switching off is done here.
void World::Propagate(GameObject& go) {
    const bool want = WantsActive(go);
    if (want == go.activeInHierarchy_) return;
    if (want) {
        Activate(go);
        return;
    }
    // Cleared before the hooks, since Refresh reads this flag to decide that a behaviour must be
    // disabled.
    go.activeInHierarchy_ = false;
    // Hooks may change activation again; stop as soon as this object's state flips.
    for (size_t i = 0; i < go.components_.size() && !go.activeInHierarchy_; ++i)
        if (auto* b = dynamic_cast<Behaviour*>(go.components_[i].get())) Refresh(*b);
    // A hook switched the object on again, and the nested call has already dealt with the
    // children.
    if (go.activeInHierarchy_) return;
    // The children as they were before any hook ran, kept on a shared stack (no
    // allocation once it has grown); each level uses its own slice.
    const std::vector<Transform*>& children = go.transform().children();
    const size_t base = propagateStack_.size();
    // Ids instead of pointers: a hook may free a child or move it elsewhere, and the loop below
    // skips both cases.
    for (Transform* c : children) propagateStack_.push_back(c->Id());
    const size_t end = propagateStack_.size();
    // By index, as nested calls can grow the stack and move its storage. With three children at
    // base 0 this slice is 0 to 2; a child's own slice starts at 3 and is cut off again when it
    // returns.
    for (size_t i = base; i < end; ++i) {
        if (go.activeInHierarchy_) break;
        if (auto* t = static_cast<Transform*>(Object::Resolve(propagateStack_[i])); t && t->parent() == &go.transform())
            Propagate(t->gameObject());
    }
    propagateStack_.resize(base);
}

// Sets flags and pushes ids, parent before child, without running hooks. The own flag comes first
// because WantsActive on a child reads it.
void World::MarkActive(GameObject& go) {
    go.activeInHierarchy_ = true;
    propagateStack_.push_back(go.Id());
    for (Transform* c : go.transform().children())
        if (GameObject& child = c->gameObject(); !child.activeInHierarchy_ && WantsActive(child)) MarkActive(child);
}

void World::Activate(GameObject& go) {
    // First the whole subtree becomes active in the hierarchy, then the hooks run in
    // hierarchy order. So a hook sees its children as active as they are, and an object
    // that a parent's enable hook places under a child not yet reached stays active
    // instead of being switched off (and, for a pooled object, handed back).
    const size_t base = propagateStack_.size();
    MarkActive(go);
    const size_t end = propagateStack_.size();
    for (size_t i = base; i < end; ++i) {
        // An object that a hook switched off or moved since is skipped or served where
        // it is now; enabling twice is harmless, Refresh only acts on a change.
        auto* g = static_cast<GameObject*>(Object::Resolve(propagateStack_[i]));
        if (!g) continue;
        for (size_t c = 0; c < g->components_.size() && g->activeInHierarchy_; ++c)
            if (auto* b = dynamic_cast<Behaviour*>(g->components_[c].get())) Refresh(*b);
    }
    propagateStack_.resize(base);
}

// The one place where a behaviour's hooks are switched: it works out the wanted state and acts
// only on a difference, so extra calls do nothing.
void World::Refresh(Behaviour& b) {
    GameObject& go = b.gameObject();
    if (b.destroyed_) return;
    if (go.activeInHierarchy_ && !b.awoken_) {
        // Set before the call, so a change of activation inside Awake cannot start it twice. Awake
        // also runs for a disabled behaviour, as long as its object is active.
        b.awoken_ = true;
        Guard(b, "Awake", [&] { b.Awake(); });
        // Awake may have switched its own object off; then there is nothing to enable.
        if (!go.activeInHierarchy_) return;
    }
    // Worked out after Awake, which may have changed enabled_.
    const bool want = go.activeInHierarchy_ && b.enabled_ && b.awoken_;
    if (want == b.hooksEnabled_) return;
    // Stored before the hooks, so a hook that switches the behaviour back finds the new state and
    // gets the opposite hook.
    b.hooksEnabled_ = want;
    if (want) {
        // Remembers its index so that leaving the list needs no search.
        b.updateSlot_ = static_cast<uint32_t>(updateList_.size());
        updateList_.push_back(&b);
        ++enabledCount_;
        JoinEnabledList(b);
        // Switching off and on before the first Start queues it twice; RunStarts skips the second
        // entry because started_ is set by then.
        if (!b.started_) pendingStart_.emplace_back(&b);
        Guard(b, "OnEnable", [&] { b.OnEnable(); });
    } else {
        if (b.updateSlot_ != UINT32_MAX) {
            // Leaves a hole instead of erasing: a pass over the list may be running, and shifting
            // entries would make it miss one. CompactUpdateList closes the holes later.
            updateList_[b.updateSlot_] = nullptr;
            ++updateHoles_;
            b.updateSlot_ = UINT32_MAX;
        }
        --enabledCount_;
        LeaveEnabledList(b);
        // Routines end only when the object goes inactive; disabling just the behaviour leaves
        // them running.
        if (!go.activeInHierarchy_) routines_.StopAll(&b.routineHead_);
        Guard(b, "OnDisable", [&] { b.OnDisable(); });
    }
}

// Returns the live list, not a copy, so enabling or disabling an instance while reading it changes
// it. The order is not stable, because leaving moves the last entry into the gap.
const std::vector<Behaviour*>& World::EnabledOf(const TypeInfo& type) const {
    // A derived type's own entries are mixed with its base's, so only the listed type reads.
    if (type.enabledList < 0) throw std::logic_error(type.name + " does not list its enabled instances");
    const auto list = static_cast<size_t>(type.enabledList);
    if (list >= enabled_.size()) enabled_.resize(list + 1);
    return enabled_[list];
}

void World::JoinEnabledList(Behaviour& b) {
    // The type is asked once and the answer kept; a negative number means instances of this type
    // are not listed.
    if (b.enabledList_ == Behaviour::kListUnknown) {
        const TypeInfo* type = b.GetTypeInfo();
        b.enabledList_ = type ? type->EnabledList() : -1;
    }
    if (b.enabledList_ < 0 || b.enabledSlot_ != UINT32_MAX) return;
    const auto list = static_cast<size_t>(b.enabledList_);
    if (list >= enabled_.size()) enabled_.resize(list + 1);
    b.enabledSlot_ = static_cast<uint32_t>(enabled_[list].size());
    enabled_[list].push_back(&b);
}

// Removes without shifting: from A, B, C, taking out A puts C in slot 0 and leaves C, B. When b is
// itself the last entry it is written over itself, which is why its slot is reset at the very end.
void World::LeaveEnabledList(Behaviour& b) {
    const uint32_t slot = b.enabledSlot_;
    if (slot == UINT32_MAX) return;
    std::vector<Behaviour*>& list = enabled_[static_cast<size_t>(b.enabledList_)];
    Behaviour* last = list.back();
    list[slot] = last;
    last->enabledSlot_ = slot;
    list.pop_back();
    b.enabledSlot_ = UINT32_MAX;
}

// A component added to a live object gets its hooks at once; on an inactive or unfinished one they
// wait until the object is activated.
void World::ComponentAttached(GameObject& go, Component& c) {
    if (go.building_ || !go.activeInHierarchy_) return;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) Refresh(*b);
}

void World::RunStarts() {
    startScratch_.clear();
    // Swapped out first, so a behaviour enabled by another's Start goes into the fresh list and
    // starts at the next call.
    startScratch_.swap(pendingStart_);
    for (Ref<Behaviour>& r : startScratch_) {
        Behaviour* b = r.Get();
        // One that was disabled before its Start is dropped here; Refresh queues it again when it
        // is next enabled.
        if (!b || b->started_ || !b->hooksEnabled_) continue;
        b->started_ = true;
        Guard(*b, "Start", [&] { b->Start(); });
    }
    startScratch_.clear();
}

// Closes the holes and renumbers the slots: A, hole, B, hole becomes A, B with B's slot going from
// 2 to 1. Callers run it before a pass, as moving entries during one would upset its index.
void World::CompactUpdateList() {
    if (updateHoles_ == 0) return;
    size_t w = 0;
    for (Behaviour* b : updateList_)
        if (b) {
            b->updateSlot_ = static_cast<uint32_t>(w);
            updateList_[w++] = b;
        }
    updateList_.resize(w);
    updateHoles_ = 0;
}

// Calls the hook for behaviours that have had their Start. The length is taken once, so those
// enabled during the pass wait for the next one, and indexing survives the list growing under it.
// Entries emptied meanwhile are null and skipped.
template <class Hook>
void World::ForEachStarted(Hook hook) {
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = updateList_[i];
        if (b && b->started_) hook(*b);
    }
}

// ---------------------------------------------------------------- destruction

void World::FlushDestroys() {
    // Repeats until the queue stays empty, so what an OnDestroy hook destroys goes in the same
    // flush.
    while (!destroyQueue_.empty()) {
        destroyScratch_.clear();
        destroyScratch_.swap(destroyQueue_);
        for (ObjectId id : destroyScratch_) {
            Object* o = Object::Resolve(id);
            // Already freed, for example together with a parent that came earlier in the batch.
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyTree(*go);
            else if (auto* c = dynamic_cast<Component*>(o))
                FreeComponent(*c);
        }
    }
}

// Runs all hooks of the tree before any of its memory goes: first the disable hooks, then
// OnDestroy, then FreeObject. OnDestroy can therefore still reach its siblings and children.
void World::DestroyTree(GameObject& root) {
    std::vector<GameObject*> tree;
    CollectTree(root, tree);
    for (GameObject* g : tree) g->dying_ = true;
    Propagate(root);  // disable hooks, routines stopped
    std::vector<ObjectId> ids;
    for (GameObject* g : tree) ids.push_back(g->Id());
    for (ObjectId id : ids) {
        auto* g = static_cast<GameObject*>(Object::Resolve(id));
        if (!g) continue;
        // By index with the size read anew, since a hook may add or remove components.
        for (size_t i = 0; i < g->components_.size(); ++i)
            if (auto* b = dynamic_cast<Behaviour*>(g->components_[i].get()); b && b->awoken_ && !b->destroyed_) {
                b->destroyed_ = true;
                Guard(*b, "OnDestroy", [&] { b->OnDestroy(); });
            }
    }
    if (Object::Resolve(root.Id())) FreeObject(root);
}

void World::FreeComponent(Component& c) {
    // Taken now, because erasing the component below ends the life of c.
    GameObject& go = c.gameObject();
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        if (b->hooksEnabled_) {
            // The object may still be active, so this is what makes Refresh want the behaviour
            // off, run OnDisable and take it out of the lists.
            b->enabled_ = false;
            Refresh(*b);
        }
        // Refresh leaves routines running while the object is active, but they must not outlast
        // their owner.
        routines_.StopAll(&b->routineHead_);
        if (b->awoken_ && !b->destroyed_) {
            b->destroyed_ = true;
            Guard(*b, "OnDestroy", [&] { b->OnDestroy(); });
        }
        delayed_.Cancel(b->Id(), nullptr);
    }
    auto it = std::find_if(go.components_.begin(), go.components_.end(), [&](auto& p) { return p.get() == &c; });
    if (it != go.components_.end()) go.components_.erase(it);
    if (go.transform().holdsLayout_) NoteHierarchyChange(go.transform());
}

// Frees memory and bookkeeping without calling OnDisable or OnDestroy; callers run those hooks
// first.
void World::FreeObject(GameObject& go) {
    DetachFromParentOrRoots(go);  // notes the change
    std::vector<GameObject*> tree;
    CollectTree(go, tree);
    for (GameObject* g : tree) {
        for (auto& c : g->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                routines_.StopAll(&b->routineHead_);
                delayed_.Cancel(b->Id(), nullptr);
                // A behaviour that was disabled has already left the list; for one that has not,
                // the raw pointer must go before the memory does.
                if (b->updateSlot_ != UINT32_MAX) {
                    updateList_[b->updateSlot_] = nullptr;
                    ++updateHoles_;
                    b->updateSlot_ = UINT32_MAX;
                    --enabledCount_;
                }
                LeaveEnabledList(*b);
            }
    }
    // Children first; components in reverse so the transform goes last.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* g = *it;
        while (!g->components_.empty()) g->components_.pop_back();
    }
    for (GameObject* g : tree) g->transform_ = nullptr;  // marks the tree for the sweep below
    // One sweep removes the whole tree, instead of a search per object, and keeps the order of the
    // rest.
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& p) { return p->transform_ == nullptr; });
}

// ---------------------------------------------------------------- scenes

int World::BeginScene(int buildIndex, std::string name) {
    // The newest scene becomes the active one, where roots without another scene are listed.
    // Handles count up and are not taken over from unloaded scenes.
    SceneInfo s;
    s.handle = nextSceneHandle_++;
    s.buildIndex = buildIndex;
    s.name = std::move(name);
    scenes_.push_back(std::move(s));
    activeScene_ = scenes_.back().handle;
    return activeScene_;
}

void World::ActivateScene(int handle) {
    SceneInfo* s = SceneByHandle(handle);
    if (!s) return;
    // A copy, since hooks may add or remove roots while they run.
    const std::vector<GameObject*> roots = s->roots;
    std::vector<ObjectId> ids;
    for (GameObject* r : roots) ids.push_back(r->Id());
    for (ObjectId id : ids)
        if (auto* g = static_cast<GameObject*>(Object::Resolve(id))) {
            std::vector<GameObject*> tree;
            CollectTree(*g, tree);
            // Cleared one root at a time: while the first root's hooks run, later roots are still
            // building and inactive.
            for (GameObject* t : tree) t->building_ = false;
            Propagate(*g);
        }
}

const SceneInfo* World::activeScene() const {
    for (const SceneInfo& s : scenes_)
        if (s.handle == activeScene_) return &s;
    return nullptr;
}

// Gives -1 both when no scene is active and for a scene begun without an index, such as
// "untitled".
int World::activeSceneBuildIndex() const {
    const SceneInfo* s = activeScene();
    return s ? s->buildIndex : -1;
}

std::vector<GameObject*> World::RootObjects() const {
    const SceneInfo* s = activeScene();
    return s ? s->roots : std::vector<GameObject*>{};
}

// Only a request, carried out by Step near the end of the frame; a second request before then
// replaces the first.
void World::LoadScene(int buildIndex) {
    loadPending_ = true;
    pendingLoadIndex_ = buildIndex;
    pendingLoadName_.clear();
}

void World::LoadScene(const std::string& name) {
    loadPending_ = true;
    // Marks a load by name; a load by index clears the name instead.
    pendingLoadIndex_ = -1;
    pendingLoadName_ = name;
}

// Clears what is in scenes_ only, so persistent objects and templates live on.
void World::UnloadScenes() {
    // Systems are told while the objects still exist and before any hook runs.
    for (SceneInfo& s : scenes_)
        for (WorldSystem* sys : systems_) sys->SceneUnloading(*this, s.handle);
    // Phase 1: every hook of every object of the unloaded scenes; phase 2: free.
    std::vector<GameObject*> all;
    for (SceneInfo& s : scenes_)
        for (GameObject* r : s.roots) CollectTree(*r, all);
    for (GameObject* g : all) g->dying_ = true;
    std::vector<ObjectId> ids;
    for (GameObject* g : all) ids.push_back(g->Id());
    for (ObjectId id : ids)
        if (auto* g = static_cast<GameObject*>(Object::Resolve(id)); g && !g->transform().parent()) Propagate(*g);
    for (ObjectId id : ids)
        if (auto* g = static_cast<GameObject*>(Object::Resolve(id)))
            for (size_t i = 0; i < g->components_.size(); ++i)
                if (auto* b = dynamic_cast<Behaviour*>(g->components_[i].get()); b && b->awoken_ && !b->destroyed_) {
                    b->destroyed_ = true;
                    Guard(*b, "OnDestroy", [&] { b->OnDestroy(); });
                }
    std::vector<SceneInfo> old;
    // Emptied before anything is freed, so lookups by handle no longer find the old scenes.
    old.swap(scenes_);
    for (SceneInfo& s : old) {
        const std::vector<GameObject*> roots = s.roots;
        s.roots.clear();
        for (GameObject* r : roots)
            if (Object::Resolve(r->Id())) {
                r->transform().parent_ = nullptr;
                NoteHierarchyChange();
                r->scene_ = 0;  // no longer listed anywhere
                FreeObject(*r);
            }
    }
    activeScene_ = 0;
    ++sceneLoads_;
}

// The old scenes go before the loader is tried, so a failed load does not bring them back.
bool World::LoadSceneNow(int buildIndex, const std::string& name) {
    UnloadScenes();
    if (!sceneLoader_) {
        Log::Error("no scene loader: cannot load scene " + (name.empty() ? std::to_string(buildIndex) : name));
        return false;
    }
    return sceneLoader_(*this, buildIndex, name);
}

// For "Ship/Gun/Tip" it looks for an active root "Ship" and asks its transform for "Gun/Tip". If
// that root lacks the rest, the next root of the same name is tried. Loaded scenes come first,
// persistent objects last.
GameObject* World::Find(std::string_view path) const {
    auto searchRoots = [&](const std::vector<GameObject*>& roots) -> GameObject* {
        std::string_view first = path.substr(0, path.find('/'));
        std::string_view rest = path.size() > first.size() ? path.substr(first.size() + 1) : std::string_view{};
        for (GameObject* r : roots) {
            if (!r->activeInHierarchy() || r->name() != first) continue;
            if (rest.empty()) return r;
            if (Transform* t = r->transform().Find(rest)) return &t->gameObject();
        }
        return nullptr;
    };
    for (const SceneInfo& s : scenes_)
        if (GameObject* g = searchRoots(s.roots)) return g;
    return searchRoots(persistent_.roots);
}

// ---------------------------------------------------------------- frame

void World::Step(float realSeconds) {
    clock_.BeginFrame(realSeconds);
    for (WorldSystem* s : systems_) s->DeliverInput(*this);
    CompactUpdateList();
    // Before physics and Update, so a behaviour started now takes part in both this frame.
    RunStarts();

    // Physics steps of fixedDeltaTime until the physics clock catches up.
    const double frameTime = clock_.time;
    int physicsSteps = 0;
    // With a step of 0.02, fixedTime 1.00 and frameTime 1.05, steps run to 1.02 and 1.04; the
    // remaining 0.01 waits for a later frame. The tiny margin keeps rounding from delaying a step
    // that is exactly due.
    while (clock_.fixedTime + clock_.fixedDeltaTime <= frameTime + 1e-9) {
        // Reached only when one more step is due than allowed: with a maximum of 3, three steps
        // run and the fourth lands here.
        if (physicsSteps++ == clock_.maximumPhysicsSteps) {
            if (!physicsFellBehind_)
                Log::Warning("physics cannot keep up with the clock (time scale " + std::to_string(clock_.timeScale) +
                             "); at most " + std::to_string(clock_.maximumPhysicsSteps) + " physics steps run per frame");
            physicsFellBehind_ = true;
            // Drops the whole steps that are owed but keeps the fraction. At fixedTime 1.06 and
            // frameTime 1.25 with a step of 0.02, the gap is 0.19, its remainder 0.01, and the
            // physics clock jumps to 1.24.
            clock_.fixedTime = frameTime - std::fmod(frameTime - clock_.fixedTime, double(clock_.fixedDeltaTime));
            break;
        }
        clock_.fixedTime += clock_.fixedDeltaTime;
        clock_.inFixedStep = true;
        // During a physics step, hooks reading deltaTime get the fixed step; the frame's own value
        // is put back after the loop.
        clock_.deltaTime = clock_.fixedDeltaTime;
        ForEachStarted([&](Behaviour& b) { Guard(b, "FixedUpdate", [&] { b.FixedUpdate(); }); });
        for (WorldSystem* s : systems_) s->FixedStep(*this);
        clock_.inFixedStep = false;
    }
    clock_.deltaTime = clock_.frameDelta();

    ForEachStarted([&](Behaviour& b) { Guard(b, "Update", [&] { b.Update(); }); });
    routines_.ResumeFrame();
    delayed_.RunDue(clock_.time, [&](ObjectId owner, const Operation* op) {
        auto* b = static_cast<Behaviour*>(Object::Resolve(owner));
        if (!b) return;
        Guard(*b, op->name.c_str(), [&] { op->call(*b); });
    });
    // After Update and the delayed calls, before LateUpdate, so LateUpdate can adjust what the
    // systems animated.
    for (WorldSystem* s : systems_) s->Animate(*this, clock_.deltaTime);
    ForEachStarted([&](Behaviour& b) { Guard(b, "LateUpdate", [&] { b.LateUpdate(); }); });
    const auto renderStart = std::chrono::steady_clock::now();
    for (WorldSystem* s : systems_) s->Render(*this);
    lastRenderSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - renderStart).count();
    routines_.ResumeEndOfFrame();
    // After LateUpdate and rendering, so an object destroyed in Update is still there for the rest
    // of the frame's passes.
    FlushDestroys();
    // After the flush, when no pass over the update list is running that freeing the scenes could
    // disturb.
    if (loadPending_) {
        loadPending_ = false;
        lastLoadFailed_ = !LoadSceneNow(pendingLoadIndex_, pendingLoadName_);
    }
    for (WorldSystem* s : systems_) s->EndFrame(*this);
}

// Goes to enabled behaviours even before their Start, unlike the passes in Step, and to the
// systems afterwards.
void World::NotifyFocus(bool hasFocus) {
    CompactUpdateList();
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = updateList_[i]) Guard(*b, "OnApplicationFocus", [&] { b->OnApplicationFocus(hasFocus); });
    for (WorldSystem* s : systems_) s->AppFocus(*this, hasFocus);
}

void World::NotifyPause(bool paused) {
    CompactUpdateList();
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = updateList_[i]) Guard(*b, "OnApplicationPause", [&] { b->OnApplicationPause(paused); });
}

void World::NotifyQuit() {
    CompactUpdateList();
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = updateList_[i]) Guard(*b, "OnApplicationQuit", [&] { b->OnApplicationQuit(); });
    for (WorldSystem* s : systems_) s->AppQuit(*this);
}

// Each list owns one bit: watched_ says which lists want this transform, listed_ which already
// hold it. With watched_ 5 and listed_ 1, only list 2 gets the id. A transform that moves many
// times is thus listed once until the list is taken.
void World::NoteMoved(Transform& t) {
    for (size_t list = 0; list < moveLists_; ++list) {
        const uint8_t bit = uint8_t(1u << list);
        if (!(t.watched_ & bit) || (t.listed_ & bit)) continue;
        t.listed_ |= bit;
        moved_[list].push_back(t.Id());
    }
}

void World::NoteLayoutChange(Transform& where) {
    if (where.layoutListed_ || layoutNotesPaused_) return;
    // The list is capped; beyond that only the fact that something was left out is kept.
    if (layoutChanged_.size() >= kListedLayoutChanges) {
        layoutOverflow_ = true;
        return;
    }
    where.layoutListed_ = true;
    layoutChanged_.push_back(where.Id());
}

// Hands over the noted ids and resets the notes. True means the list overflowed and is incomplete,
// so the caller cannot rely on the ids alone.
bool World::TakeLayoutChanges(std::vector<ObjectId>& out) {
    out.clear();
    out.swap(layoutChanged_);
    for (ObjectId id : out)
        if (auto* t = static_cast<Transform*>(Object::Resolve(id))) t->layoutListed_ = false;
    return std::exchange(layoutOverflow_, false);
}

MoveList World::SubscribeMoves() {
    // The limit comes from the one bit per list in the 8-bit masks of a transform.
    if (moveLists_ >= MoveList::kMax) throw std::logic_error("a world keeps at most 8 lists of moves");
    return MoveList{moveLists_++};
}

void World::TakeMoved(MoveList list, std::vector<ObjectId>& out) {
    out.clear();
    out.swap(moved_[list.index]);
    const uint8_t bit = uint8_t(1u << list.index);
    // Clearing the bit lets the next move be noted again; ids of freed transforms resolve to null
    // and are passed over.
    for (ObjectId id : out)
        if (auto* t = static_cast<Transform*>(Object::Resolve(id))) t->listed_ &= uint8_t(~bit);
}

void World::ReportError(const Component* where, const char* hook, const std::string& what) {
    Log::Error((where ? where->Label() : std::string("?")) + " " + hook + ": " + what);
}

}  // namespace sw
