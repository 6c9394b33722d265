#pragma once
// Builds the objects of one scene or template file from JSON (plain objects, placed
// templates with their overrides, components and their fields) and resolves the file's
// references once all of its objects exist. Nothing it builds runs hooks.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sw {

class Component;
class Content;
class GameObject;
class JsonReadContext;
class Transform;
class TypeInfo;
class World;

class ObjectBuilder {
public:
    ObjectBuilder(Content& content, World& world, JsonReadContext& ctx, bool asTemplate)
        : content_(content), world_(world), ctx_(ctx), asTemplate_(asTemplate) {}

    // One object (or placed template) with its children; null when it could not be made.
    GameObject* Build(const nlohmann::json& j, Transform* parent);
    // Resolves every reference read so far against the objects of this file, then runs
    // the checks of every component this file authored.
    void ResolveReferences();
    // A component entry this file authored and the JSON path it was written at.
    struct Authored {
        const Component* component;
        std::vector<std::string> path;
    };
    const std::vector<Authored>& authored() const { return authored_; }
    // The JSON path of the entry that made `go` (for an object inside a placed copy, that
    // of the placement).
    std::vector<std::string> EntryPath(const GameObject& go) const;
    const std::vector<GameObject*>& roots() const { return roots_; }
    bool buildsTemplate() const { return asTemplate_; }
    // An object of this file by path: from a root name in a scene ("Player/Pile"),
    // from the root in a template ("" or "." is the root, "Pile/Slot" below it).
    GameObject* Find(std::string_view path) const;

private:
    // Components of a placed template's copy, handed out once each to the entries that
    // override them, in order per type.
    class TemplateComponents {
    public:
        Component* Take(GameObject& go, const TypeInfo& type);

    private:
        std::unordered_map<const GameObject*, std::vector<Component*>> left_;
    };

    GameObject* MakeObject(const nlohmann::json& j, Transform* parent);
    GameObject* PlaceTemplate(const nlohmann::json& j, Transform* parent);
    void CheckKeys(const nlohmann::json& j, bool placed);
    void ReadHeader(const nlohmann::json& j, GameObject& go);
    void ReadComponents(const nlohmann::json& list, GameObject& go, TemplateComponents* existing);
    void ReadComponent(const nlohmann::json& entry, GameObject& go, TemplateComponents* existing);
    void ReadChildren(const nlohmann::json& j, GameObject& go);

    Content& content_;
    World& world_;
    JsonReadContext& ctx_;
    bool asTemplate_;
    std::vector<GameObject*> roots_;
    std::vector<Authored> authored_;
    std::unordered_map<const GameObject*, std::vector<std::string>> entries_;
};

}  // namespace sw
