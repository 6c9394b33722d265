/*
 * Turns the JSON of one scene or template into objects of a world, reporting problems through ctx_
 * and carrying on where it can. Build takes one object entry and recurses through ReadChildren, so
 * a parent exists before its children; an entry with a "template" key becomes a clone, any other a
 * new object. ResolveReferences has to come after the last Build, so that a reference can name an
 * object further down the file. entries_ and authored_ keep the JSON paths of what was built, for
 * messages that come after reading.
 */
#include "engine/content/ObjectBuilder.h"

#include <algorithm>
#include <array>

#include "engine/content/Content.h"
#include "engine/content/JsonReadContext.h"
#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace sw {

using nlohmann::json;

namespace {
constexpr std::array kObjectKeys = {"name", "tag", "active", "position", "rotation", "scale", "components", "children"};
constexpr std::array kPlacedKeys = {"template", "overrides"};

std::string KeyList(bool placed) {
    std::string out;
    for (const char* k : kObjectKeys) out += std::string(out.empty() ? "" : ", ") + k;
    if (placed)
        for (const char* k : kPlacedKeys) out += std::string(", ") + k;
    return out;
}
}  // namespace

// Hands out each listed component once, so repeated entries of a type reach successive components.
// If the template gave the object two of a type, the first two entries take them in order and a
// third gets null, which makes ReadComponent add one. The list is filled on the first call for an
// object, so components added later are not taken by later entries.
Component* ObjectBuilder::TemplateComponents::Take(GameObject& go, const TypeInfo& type) {
    auto [it, fresh] = left_.try_emplace(&go);
    // The transform is left out, so a Transform entry gets null here and ReadComponent falls back
    // to the object's own transform each time.
    if (fresh)
        for (const auto& c : go.components())
            if (c.get() != &go.transform()) it->second.push_back(c.get());
    auto& list = it->second;
    auto found = std::find_if(list.begin(), list.end(), [&](Component* c) { return c->GetTypeInfo() == &type; });
    if (found == list.end()) return nullptr;
    Component* c = *found;
    list.erase(found);
    return c;
}

GameObject* ObjectBuilder::Build(const json& j, Transform* parent) {
    if (!j.is_object()) {
        ctx_.Error("expected an object, found " + JsonKind(j));
        return nullptr;
    }
    GameObject* go = j.contains("template") ? PlaceTemplate(j, parent) : MakeObject(j, parent);
    // Recorded after the children were read, when the scoped paths have unwound to this entry's
    // own path again.
    if (go) entries_[go] = ctx_.path();
    if (go && !parent) roots_.push_back(go);
    return go;
}

// Only reports: an unknown key counts as an error, but the rest of the entry is still read so that
// its problems show up in the same pass.
void ObjectBuilder::CheckKeys(const json& j, bool placed) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k.starts_with("$")) continue;
        bool known = std::find(kObjectKeys.begin(), kObjectKeys.end(), k) != kObjectKeys.end() ||
                     (placed && std::find(kPlacedKeys.begin(), kPlacedKeys.end(), k) != kPlacedKeys.end());
        if (known) continue;
        ScopedPath p(ctx_, k);
        ctx_.Error("expected a key of " + std::string(placed ? "a placed template" : "an object") + " (" +
                   KeyList(placed) + "), found \"" + k + "\"");
    }
}

GameObject* ObjectBuilder::MakeObject(const json& j, Transform* parent) {
    CheckKeys(j, false);
    std::string name = "GameObject";
    if (auto it = j.find("name"); it == j.end()) {
        // Without a name the object is still built under a placeholder, so that its components and
        // children get checked too.
        ctx_.Error("expected a \"name\", found nothing");
    } else if (!it->is_string()) {
        ScopedPath p(ctx_, "name");
        ctx_.Error("expected a string, found " + JsonKind(*it));
    } else {
        name = it->get<std::string>();
    }
    GameObject* go = world_.BeginBuildObject(name, parent, asTemplate_);
    ReadHeader(j, *go);
    if (auto it = j.find("components"); it != j.end()) {
        ScopedPath p(ctx_, "components");
        // Null means there are no template components to override: each entry adds one, except a
        // Transform entry.
        ReadComponents(*it, *go, nullptr);
    }
    ReadChildren(j, *go);
    return go;
}

GameObject* ObjectBuilder::PlaceTemplate(const json& j, Transform* parent) {
    CheckKeys(j, true);
    const GameObject* source = nullptr;
    {
        ScopedPath p(ctx_, "template");
        // The const operator[] needs the key to exist; Build comes here only after
        // contains("template").
        const json& t = j["template"];
        if (!t.is_string()) {
            ctx_.Error("expected a template path, found " + JsonKind(t));
            return nullptr;
        }
        source = content_.TemplateFor(t.get<std::string>(), &ctx_, true);
    }
    // Without a source the whole entry is dropped, including its overrides and children.
    if (!source) return nullptr;
    GameObject* go = world_.CloneForBuild(*source, parent, asTemplate_);
    if (auto it = j.find("name"); it != j.end()) {
        ScopedPath p(ctx_, "name");
        if (it->is_string())
            go->SetName(it->get<std::string>());
        else
            ctx_.Error("expected a string, found " + JsonKind(*it));
    }
    ReadHeader(j, *go);
    // Shared by "components" and "overrides", so an override of the root ("") goes on with the
    // components that the "components" entries have not taken yet.
    TemplateComponents fromTemplate;
    if (auto it = j.find("components"); it != j.end()) {
        ScopedPath p(ctx_, "components");
        ReadComponents(*it, *go, &fromTemplate);
    }
    if (auto it = j.find("overrides"); it != j.end()) {
        ScopedPath p(ctx_, "overrides");
        if (!it->is_object()) {
            ctx_.Error("expected an object of child paths, found " + JsonKind(*it));
        } else {
            // A json object iterates in key order, so overrides are applied sorted by path, not in
            // the order of the file.
            for (auto o = it->begin(); o != it->end(); ++o) {
                ScopedPath q(ctx_, o.key());
                const std::string& path = o.key();
                GameObject* target = go;
                if (!path.empty() && path != ".") {
                    Transform* t = go->transform().Find(path);
                    target = t ? &t->gameObject() : nullptr;
                }
                if (!target) {
                    ctx_.Error("expected an object at path \"" + path + "\" in the template \"" +
                               j["template"].get<std::string>() + "\", found nothing");
                    continue;
                }
                ReadComponents(o.value(), *target, &fromTemplate);
            }
        }
    }
    // Children come last, so the override paths above can find only objects of the template's
    // copy, not those this entry adds.
    ReadChildren(j, *go);
    return go;
}

// A missing key leaves the object's value alone, which is how a placed template keeps the values
// of its root.
void ObjectBuilder::ReadHeader(const json& j, GameObject& go) {
    if (auto it = j.find("tag"); it != j.end()) {
        ScopedPath p(ctx_, "tag");
        std::string tag;
        FieldTraits<std::string>::Read(*it, tag, ctx_);
        // A value of the wrong kind must not replace the tag the object already has.
        if (it->is_string()) go.SetTag(tag);
    }
    if (auto it = j.find("active"); it != j.end()) {
        ScopedPath p(ctx_, "active");
        bool active = true;
        FieldTraits<bool>::Read(*it, active, ctx_);
        if (it->is_boolean()) go.SetActive(active);  // no hooks while building
    }
    Transform& t = go.transform();
    if (auto it = j.find("position"); it != j.end()) {
        ScopedPath p(ctx_, "position");
        // Starts from the current value, so whatever the read does not write stays as it was.
        glm::vec3 v = t.localPosition();
        FieldTraits<glm::vec3>::Read(*it, v, ctx_);
        t.SetLocalPosition(v);
    }
    if (auto it = j.find("rotation"); it != j.end()) {
        ScopedPath p(ctx_, "rotation");
        glm::quat q = t.localRotation();
        FieldTraits<glm::quat>::Read(*it, q, ctx_);
        t.SetLocalRotation(q);
    }
    if (auto it = j.find("scale"); it != j.end()) {
        ScopedPath p(ctx_, "scale");
        glm::vec3 v = t.localScale();
        if (it->is_number())  // one number: the same scale on every axis
            v = glm::vec3(it->get<float>());
        else if (it->is_array())
            FieldTraits<glm::vec3>::Read(*it, v, ctx_);
        else
            ctx_.Error("expected [x, y, z] or one number, found " + JsonKind(*it));
        t.SetLocalScale(v);
    }
}

void ObjectBuilder::ReadChildren(const json& j, GameObject& go) {
    auto it = j.find("children");
    if (it == j.end()) return;
    ScopedPath p(ctx_, "children");
    if (!it->is_array()) return ctx_.Error("expected an array of objects, found " + JsonKind(*it));
    for (size_t i = 0; i < it->size(); ++i) {
        ScopedPath q(ctx_, "[" + std::to_string(i) + "]");
        // The result is not needed: a child that fails has been reported, and the loop goes on
        // with the next one.
        Build((*it)[i], &go.transform());
    }
}

void ObjectBuilder::ReadComponents(const json& list, GameObject& go, TemplateComponents* existing) {
    if (!list.is_array()) return ctx_.Error("expected an array of components, found " + JsonKind(list));
    for (size_t i = 0; i < list.size(); ++i) {
        ScopedPath p(ctx_, "[" + std::to_string(i) + "]");
        ReadComponent(list[i], go, existing);
    }
}

// Checks the entry and its type before touching the object, so an entry refused there neither adds
// nor changes a component.
void ObjectBuilder::ReadComponent(const json& entry, GameObject& go, TemplateComponents* existing) {
    if (!entry.is_object()) return ctx_.Error("expected a component object, found " + JsonKind(entry));
    if (!entry.contains("type")) return ctx_.Error("expected a \"type\" naming the component, found nothing");
    const json& typeValue = entry.at("type");
    const TypeInfo* type = nullptr;
    {
        ScopedPath p(ctx_, "type");
        if (!typeValue.is_string()) return ctx_.Error("expected a component type, found " + JsonKind(typeValue));
        const std::string name = typeValue.get<std::string>();
        type = TypeRegistry::Instance().Find(name);
        if (!type) return ctx_.Error("expected a component type, found \"" + name + "\"");
        if (type->isAsset) return ctx_.Error("expected a component type, found the asset type \"" + name + "\"");
        // Transform is let through without addTo because the object already has one, and the entry
        // is read into that.
        if (!type->addTo && type != &Transform::StaticType())
            return ctx_.Error("expected a component type that can be added, found \"" + name + "\"");
    }
    Component* c = existing ? existing->Take(go, *type) : nullptr;
    if (!c) c = type == &Transform::StaticType() ? &go.transform() : type->addTo(go);

    // "enabled" is the behaviour's own flag unless the type authors a field of that name.
    if (auto it = entry.find("enabled"); it != entry.end() && !type->FindField("enabled")) {
        ScopedPath p(ctx_, "enabled");
        auto* b = dynamic_cast<Behaviour*>(c);
        if (!b)
            ctx_.Error("expected a component that can be disabled, found a " + type->name);
        else if (!it->is_boolean())
            ctx_.Error("expected a bool, found " + JsonKind(*it));
        else
            b->SetEnabled(it->get<bool>());  // no hooks while building
    }
    ReadFieldsFromJson(*type, entry, c, ctx_);
    // Several entries can reach one component, such as two Transform entries; it is listed once,
    // under the path of the first, so ResolveReferences checks it once.
    if (std::none_of(authored_.begin(), authored_.end(), [c](const Authored& a) { return a.component == c; }))
        authored_.push_back({c, ctx_.path()});
}

// In a template the path starts below the single root; in a scene its first segment names a root.
// "Sled/Seat/Pad" in a scene splits at index 4 into the root name "Sled" and "Seat/Pad", which is
// searched below it.
GameObject* ObjectBuilder::Find(std::string_view path) const {
    if (asTemplate_) {
        if (roots_.empty()) return nullptr;
        while (path.starts_with("./")) path.remove_prefix(2);
        if (path.empty() || path == ".") return roots_.front();
        Transform* t = roots_.front()->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (first.empty()) return nullptr;
    // Roots may share a name: when the first match has no such child, the next one is tried.
    for (GameObject* r : roots_) {
        if (r->name() != first) continue;
        if (rest.empty()) return r;
        if (Transform* t = r->transform().Find(rest)) return &t->gameObject();
    }
    return nullptr;
}

// References are resolved first so that CheckFields sees them set. Reading has left the
// component's path by then, so each check puts it back for its messages.
void ObjectBuilder::ResolveReferences() {
    content_.Resolve(ctx_, this);
    for (const Authored& a : authored_) {
        ctx_.SetPath(a.path);
        CheckFields(*a.component->GetTypeInfo(), a.component, ctx_);
    }
    // Later errors would otherwise be reported under the last component's path.
    ctx_.SetPath({});
}

// Objects inside a template's copy have no entry of their own, so this climbs to the nearest
// ancestor that has one: for a child of a crate placed at objects[2], that is the crate's entry.
// The result is empty when no ancestor was built from an entry.
std::vector<std::string> ObjectBuilder::EntryPath(const GameObject& go) const {
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (auto it = entries_.find(&t->gameObject()); it != entries_.end()) return it->second;
    return {};
}


}  // namespace sw
