#pragma once
// Loads authored content (scenes, templates, assets) from JSON files under one content
// folder into a World, and checks all of it at once for --check-content.
//
// File formats (every path of a file is relative to the content folder; absolute paths
// and ".." segments are refused):
//
//   build.json  {"scenes": ["scenes/boot.json", "scenes/game.json"]}   index 0, 1, ...
//
//   scene       {"objects": [object, ...]}
//   template    one object (the root), in the same format
//   object      {"name": "Sled", "tag": "Player", "active": true,
//                "position": [x, y, z], "rotation": [x, y, z] (Euler degrees),
//                "scale": [x, y, z] or one number for all three,
//                "components": [{"type": "TypeName", "enabled": true, "<Field>": value}],
//                "children": [object, ...]}
//               Only "name" is required. Keys starting with "$" are comments.
//   placed      {"template": "templates/crate.json", "name": optional rename,
//   template     "tag"/"active"/"position"/"rotation"/"scale": optional, replace the
//                template root's values,
//                "components": [{"type": "T", fields...}],
//                "overrides": {"Child/Path": [{"type": "T", fields...}]},
//                "children": [object, ...] (added under the copy's root)}
//               A component entry overrides the fields of a component of that type the
//               template gave the object (the first entry of a type takes the first such
//               component, the second the second...); when there is none left it adds a
//               new component. Override paths are relative to the copy's root ("" is the
//               root itself).
//   asset       {"type": "AssetTypeName", "<Field>": value, ...}
//
// References in fields:
//   "A/B"                        an object by path: in a scene from a root name, in a
//                                template from the root ("" or "." is the root). Paths
//                                in a placed template's entries are those of the file
//                                that places it.
//   {"template": "templates/x.json"}  the root of a template
//   "assets/items.json" or {"asset": "assets/items.json"}  an asset (asset-typed fields)
// The field's type then picks the wanted component on the named object.
//
// Errors read "file: JSON path: expected ..., found ...", e.g.
//   scenes/game.json: objects[2].components[0].Speed: expected a number, found the string "x"
// Loading goes on after an error so that one pass reports every problem; a load that
// found any returns false (or null) and logs each with Log::Error. Scenes with errors are
// not activated; templates and assets with errors are not handed out.
#include <filesystem>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace sw {

class JsonReadContext;
class ObjectBuilder;
class World;

class Content {
public:
    Content(std::filesystem::path root, World& world);
    virtual ~Content();  // virtual: the world keeps services by their dynamic type
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    // Makes this the world's scene loader (World::LoadScene by build index or name).
    void Install();
    // A folder searched by LoadSceneByName after the content folder (test scenarios).
    // Templates and assets those scenes use still come from the content folder.
    void AddSearchRoot(std::filesystem::path dir);

    // The root of a template, loaded once into the world's template store; null on errors.
    const GameObject* Template(const std::string& path);
    // An asset, loaded once and owned here; null on errors.
    Asset* LoadAsset(const std::string& path);

    // Each builds a new active scene and runs its hooks once every reference is set;
    // they do not unload other scenes (World::LoadScene does that before calling here).
    bool LoadScene(const std::string& path);
    bool LoadSceneByIndex(int buildIndex);
    // By file name without ".json": a scene of build.json, else scenes/<name>.json,
    // else <search root>/<name>.json.
    bool LoadSceneByName(const std::string& name);
    // Scene paths of build.json, by build index (empty when it cannot be read).
    const std::vector<std::string>& BuildScenes();

    // Loads every scene of build.json and every scene, template and asset file under the
    // content folder into a scratch world (no hooks run) and appends every problem.
    bool CheckAll(std::vector<std::string>& problems);

    // Problems found by the last call above (including the files it loaded in turn).
    const std::vector<std::string>& Errors() const { return errors_; }
    const std::filesystem::path& root() const { return root_; }

private:
    friend class ObjectBuilder;
    struct TemplateEntry {
        Ref<GameObject> root;
        bool loading = false;
        bool failed = false;
    };
    struct AssetEntry {
        std::unique_ptr<Asset> asset;
        bool loading = false;
        bool failed = false;
    };
    // Starts a top-level call: the first one clears the errors of the previous call.
    struct Call {
        Content& c;
        explicit Call(Content& content);
        ~Call() { --c.depth_; }
    };

    void Report(const std::string& message);
    // A content path checked and normalised; problems go to `requester` or, without
    // one, are reported against the path itself.
    std::optional<std::string> CheckPath(const std::string& path, JsonReadContext* requester);
    // Parses a file; problems go to the requester (missing file) or to the file itself.
    std::optional<nlohmann::json> ReadJson(const std::filesystem::path& file, const std::string& shown,
                                           JsonReadContext* requester);
    GameObject* TemplateFor(const std::string& path, JsonReadContext* requester, bool toPlace);
    Asset* AssetFor(const std::string& path, JsonReadContext* requester);
    GameObject* BuildTemplate(const std::string& path, const nlohmann::json& j);
    Asset* BuildAsset(const std::string& path, const nlohmann::json& j);
    bool BuildScene(const std::string& shown, const nlohmann::json& j, int buildIndex, const std::string& name,
                    bool activate);
    bool LoadSceneFile(const std::filesystem::path& file, const std::string& shown, int buildIndex, bool activate);
    // Resolves the deferred references of one file; `builder` is null for asset files.
    void Resolve(JsonReadContext& ctx, const ObjectBuilder* builder);
    void CheckEverything();
    // Runs every component's authoring checks over the objects of one file.
    void RunChecks(JsonReadContext& ctx, const ObjectBuilder& builder);
    // Keeps what a file authored for the checks that need all of the content first.
    void NoteAuthored(const std::string& file, const ObjectBuilder& builder);
    // Per-level tables shorter than the levels content can reach.
    void CheckLevelTables();

    std::filesystem::path root_;
    World& world_;
    std::vector<std::filesystem::path> searchRoots_;
    std::unordered_map<std::string, TemplateEntry> templates_;
    std::unordered_map<std::string, AssetEntry> assets_;
    std::vector<std::string> buildScenes_;  // "" where an entry was unusable
    std::vector<std::string> buildProblems_;
    bool buildRead_ = false;
    std::vector<std::string> errors_;  // every report, repeats included (loads count them)
    std::unordered_map<std::string, int> logged_;  // problem key -> times reported in this call
    int depth_ = 0;
    bool logErrors_ = true;
    bool checking_ = false;  // the scratch loader of CheckAll: authoring checks run
    struct Authored {
        std::string file;
        std::vector<std::string> path;  // JSON path of the component or asset in the file
        const void* object;
        const TypeInfo* type;
    };
    std::vector<Authored> authored_;  // while checking
};

}  // namespace sw
