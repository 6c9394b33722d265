/*
 * Turns JSON files under a root folder into templates, assets and scenes of a World, and collects
 * what is wrong with them as text. A load normalises the path, parses the file, builds objects or
 * fields, then resolves the references it queued, which can load further templates and assets in
 * the same way. Templates and assets that parse are cached by path, failed ones included, while a
 * scene is built anew on each load. Success is judged by whether errors_ grew since the build
 * began, so a problem in a nested file also fails the file that asked for it. Checking runs the
 * same code in a scratch world.
 */
#include "engine/content/Content.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "engine/content/ContentPath.h"
#include "engine/content/JsonParse.h"
#include "engine/content/JsonReadContext.h"
#include "engine/content/ObjectBuilder.h"
#include "engine/core/ContentCheck.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace sw {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Runs the authoring checks of every component of one file's objects (template copies
// included); keys claimed unique are unique per file. Problems name the JSON path of the
// entry that made the object.
class FileCheck : public ContentCheck {
public:
    FileCheck(JsonReadContext& ctx, const ObjectBuilder& builder) : ctx_(ctx), builder_(builder) {}
    // The path is set just for this message and cleared after it, so later errors from the same
    // context do not inherit the place.
    void Problem(const Component& c, const std::string& what) override {
        ctx_.SetPath(builder_.EntryPath(c.gameObject()));
        ctx_.Error(c.Label() + ": " + what);
        ctx_.SetPath({});
    }
    void Unique(const Component& c, std::string_view kind, const std::string& key) override {
        ctx_.SetPath(builder_.EntryPath(c.gameObject()));
        // The first claimant keeps the entry, so later duplicates are each reported against it.
        // The newline between kind and key keeps pairs such as "ab" + "c" and "a" + "bc" apart.
        auto [it, added] = claimed_.try_emplace(std::string(kind) + '\n' + key, c.Label() + " (" + ctx_.PathText() + ")");
        ctx_.SetPath({});
        if (!added) Problem(c, "expected each " + std::string(kind) + " once in the file, found " + key + " also on " + it->second);
    }
    void Walk(const GameObject& go) {
        // Each component runs the checks of its own type first and then those of its base types,
        // so a check registered on a base also covers derived components. Children follow, depth
        // first.
        for (const auto& c : go.components())
            for (const TypeInfo* t = c->GetTypeInfo(); t; t = t->base)
                for (const auto& check : t->checks) check(*c, *this);
        for (const Transform* child : go.transform().children()) Walk(child->gameObject());
    }

private:
    JsonReadContext& ctx_;
    const ObjectBuilder& builder_;
    // Kind and key, joined by a newline, to the label and place of the first component that
    // claimed them.
    std::unordered_map<std::string, std::string> claimed_;
};
// "scenes/level1.json" gives "level1".
std::string Stem(const std::string& path) { return fs::path(path).stem().string(); }

}  // namespace

Content::Content(fs::path root, World& world) : root_(std::move(root)), world_(world) {}
Content::~Content() = default;

// Only the outermost call starts with empty lists. Clearing them in a nested call would shrink
// errors_ under a build still in progress and spoil its before-and-after comparison.
Content::Call::Call(Content& content) : c(content) {
    if (c.depth_++ == 0) {
        c.errors_.clear();
        c.logged_.clear();
    }
}

void Content::Install() {
    // An empty name means the scene is chosen by build index. The loader captures this object, so
    // the Content must outlive any scene load made through the world.
    world_.SetSceneLoader([this](World&, int buildIndex, const std::string& name) {
        return name.empty() ? LoadSceneByIndex(buildIndex) : LoadSceneByName(name);
    });
}

// Folders are tried in the order they were added, after build.json and scenes/ have no match.
void Content::AddSearchRoot(fs::path dir) { searchRoots_.push_back(std::move(dir)); }

namespace {
// One problem, wherever in a file it shows: "file: place: what" keys as "file: what", so
// thirteen references in one scene to a template that failed are one problem, not thirteen.
std::string ProblemKey(const std::string& message) {
    const size_t file = message.find(": ");
    if (file == std::string::npos) return message;
    const size_t place = message.find(": ", file + 2);
    if (place == std::string::npos) return message;
    const std::string_view between(message.data() + file + 2, place - file - 2);
    // A place such as objects[0].name has no space, whereas message text does. So "a.json:
    // objects[0]: expected x" keys as "a.json: expected x", but "a.json: expected x: y" stays
    // whole.
    if (between.find(' ') != std::string_view::npos) return message;  // no place: the text itself
    return message.substr(0, file) + message.substr(place);
}

// The reports with each problem said once: its first place, and how many more like it.
std::vector<std::string> SaidOnce(const std::vector<std::string>& reports) {
    std::vector<std::string> out;
    std::vector<int> more;
    std::unordered_map<std::string, size_t> at;
    for (const std::string& r : reports) {
        // out.size() is the slot the report will take if its key is new, so the map leads from a
        // key to its first report. Three equal problems give one line ending in "2 more places".
        auto [it, fresh] = at.emplace(ProblemKey(r), out.size());
        if (fresh) {
            out.push_back(r);
            more.push_back(0);
        } else {
            ++more[it->second];
        }
    }
    for (size_t i = 0; i < out.size(); ++i)
        if (more[i] > 0)
            out[i] += " (the same at " + std::to_string(more[i]) + " more place" + (more[i] == 1 ? "" : "s") + " in this file)";
    return out;
}
}  // namespace

void Content::Report(const std::string& message) {
    errors_.push_back(message);
    // The list receives each report, since the builds compare its size, but the log shows a
    // problem just the first time its key turns up in a call.
    if (logErrors_ && logged_[ProblemKey(message)]++ == 0) Log::Error(message);
}

// With a requester the problem is reported at the place in the file that holds the reference;
// without one it is reported under the path itself.
std::optional<std::string> Content::CheckPath(const std::string& path, JsonReadContext* requester) {
    std::string problem;
    std::optional<std::string> norm = NormalizeContentPath(path, problem);
    if (!norm) {
        if (requester)
            requester->Error(problem);
        else
            Report(path + ": " + problem);
    }
    return norm;
}

std::optional<json> Content::ReadJson(const fs::path& file, const std::string& shown, JsonReadContext* requester) {
    std::error_code ec;
    std::ifstream in;
    // Some platforms let a stream open a directory, so the file type is tested first. The error
    // code overload keeps a bad path from throwing.
    if (fs::is_regular_file(file, ec)) in.open(file, std::ios::binary);
    if (!in.is_open()) {
        if (requester)
            requester->Error("expected a file " + Quoted(shown) + ", found nothing");
        else
            Report(shown + ": expected a file, found nothing");
        return std::nullopt;
    }
    std::string problem;
    std::optional<json> j = ParseContentJson(in, problem);
    // A missing file is blamed on whoever asked for it, but a syntax error belongs to the file
    // itself, even when there is a requester.
    if (!j) Report(shown + ": " + problem);
    return j;
}

// ---------------------------------------------------------------- templates

const GameObject* Content::Template(const std::string& path) {
    Call call(*this);
    return TemplateFor(path, nullptr, true);
}

// Gives the cached root or builds the template on first use. toPlace says whether the caller will
// copy the template into another object or just point at it, which matters while the template is
// still loading.
GameObject* Content::TemplateFor(const std::string& path, JsonReadContext* requester, bool toPlace) {
    std::optional<std::string> norm = CheckPath(path, requester);
    if (!norm) return nullptr;
    auto fail = [&](const std::string& problem) -> GameObject* {
        if (requester)
            requester->Error(problem);
        else
            Report(*norm + ": " + problem);
        return nullptr;
    };
    if (auto it = templates_.find(*norm); it != templates_.end()) {
        TemplateEntry& e = it->second;
        // Placing a template inside itself would need a copy of something unfinished and would
        // never end, so it is refused even though a plain reference may be allowed.
        if (e.loading && toPlace)
            return fail("expected a template that does not contain itself, found " + Quoted(*norm) + " placed inside itself");
        if (e.failed) return fail("expected a template that loads, found errors in " + Quoted(*norm));
        // The root is recorded once its objects are built. If A places B and B refers to A, A has
        // no root yet and the reference fails; a reference from A to itself is resolved later,
        // when the root is there.
        if (e.loading && !e.root)
            return fail("expected a template that has finished loading, found " + Quoted(*norm) +
                        " still loading (a template it places refers back to it)");
        if (!e.root) return fail("expected a template, found " + Quoted(*norm) + " destroyed");
        return e.root.Get();
    }
    std::optional<json> j = ReadJson(root_ / *norm, *norm, requester);
    // Nothing is cached when the file is missing or does not parse, so the next request reads it
    // again.
    if (!j) return nullptr;
    GameObject* root = BuildTemplate(*norm, *j);
    if (!root && requester) requester->Error("expected a template that loads, found errors in " + Quoted(*norm));
    return root;
}

GameObject* Content::BuildTemplate(const std::string& path, const json& j) {
    const size_t errorsBefore = errors_.size();
    // The entry must exist before building starts, because a nested request for the same path has
    // to find it marked as loading instead of building it again.
    TemplateEntry& e = templates_[path];  // stays put: map nodes do not move
    e.loading = true;
    JsonReadContext ctx(path, [this](const std::string& m) { Report(m); });
    ObjectBuilder builder(*this, world_, ctx, true);
    GameObject* root = builder.Build(j, nullptr);
    if (root) {
        // Set before the references are resolved, so that references back to this template can
        // find its root.
        e.root = root;
        builder.ResolveReferences();
        if (checking_) RunChecks(ctx, builder);
    }
    e.loading = false;
    NoteAuthored(path, builder);
    // The count also includes errors from templates and assets loaded along the way, so a failure
    // inside spreads outwards. The failed entry stays, and later requests are refused without
    // another build.
    if (!root || errors_.size() != errorsBefore) {
        e.failed = true;
        return nullptr;
    }
    // Reached just by templates without errors; a failed one is never finished in the world.
    world_.FinishBuild(*root);
    return root;
}

// ---------------------------------------------------------------- assets

Asset* Content::LoadAsset(const std::string& path) {
    Call call(*this);
    return AssetFor(path, nullptr);
}

Asset* Content::AssetFor(const std::string& path, JsonReadContext* requester) {
    std::optional<std::string> norm = CheckPath(path, requester);
    if (!norm) return nullptr;
    if (auto it = assets_.find(*norm); it != assets_.end()) {
        // An asset still loading is handed out as it is: assets may refer to each other.
        if (!it->second.failed) return it->second.asset.get();
        std::string problem = "expected an asset that loads, found errors in " + Quoted(*norm);
        if (requester)
            requester->Error(problem);
        else
            Report(*norm + ": " + problem);
        return nullptr;
    }
    // As with templates, a file that is missing or does not parse leaves no cache entry.
    std::optional<json> j = ReadJson(root_ / *norm, *norm, requester);
    if (!j) return nullptr;
    Asset* asset = BuildAsset(*norm, *j);
    if (!asset && requester) requester->Error("expected an asset that loads, found errors in " + Quoted(*norm));
    return asset;
}

Asset* Content::BuildAsset(const std::string& path, const json& j) {
    const size_t errorsBefore = errors_.size();
    AssetEntry& e = assets_[path];
    JsonReadContext ctx(path, [this](const std::string& m) { Report(m); });
    if (!checking_) ctx.SetWorld(&world_);
    const TypeInfo* type = nullptr;
    if (!j.is_object()) {
        ctx.Error("expected an asset {\"type\": ...}, found " + JsonKind(j));
    } else if (auto t = j.find("type"); t == j.end()) {
        ctx.Error("expected a \"type\" naming the asset, found nothing");
    } else {
        ScopedPath p(ctx, "type");
        const std::string name = t->is_string() ? t->get<std::string>() : std::string();
        type = TypeRegistry::Instance().Find(name);
        if (!t->is_string())
            ctx.Error("expected an asset type, found " + JsonKind(*t));
        else if (!type)
            ctx.Error("expected an asset type, found " + Quoted(name));
        else if (!type->isAsset)
            ctx.Error("expected an asset type, found the component type " + Quoted(name));
        else if (!type->makeAsset)
            ctx.Error("expected an asset type that can be made, found " + Quoted(name));
        // With any error so far the type is dropped, even if it was found, so nothing below runs
        // with a type that is not an asset or cannot be made.
        if (ctx.errorCount()) type = nullptr;
    }
    if (!type) {
        e.failed = true;
        return nullptr;
    }
    // The asset is stored in its entry before its fields are read and its references resolved.
    // When two assets refer to each other, the second one finds this pointer and the cycle ends.
    e.asset = type->makeAsset();
    e.asset->SetName(Stem(path));
    e.asset->SetPath(path);
    e.loading = true;
    ReadFieldsFromJson(*type, j, e.asset.get(), ctx);
    // There is no builder because an asset file has no objects, so a bare string is accepted just
    // where an asset is wanted.
    Resolve(ctx, nullptr);
    if (errors_.size() == errorsBefore) CheckFields(*type, e.asset.get(), ctx);  // on what was read well
    e.loading = false;
    if (errors_.size() == errorsBefore) {
        try {
            // Runs last, on fields that were read, resolved and checked without error. A standard
            // exception thrown here becomes a reported problem and fails the asset like any other.
            e.asset->Loaded(ctx);
        } catch (const std::exception& ex) {
            ctx.Error("expected a valid " + type->name + ", found: " + ex.what());
        }
    }
    if (errors_.size() != errorsBefore) {
        e.failed = true;
        e.asset.reset();
        return nullptr;
    }
    // The JSON path is empty because the asset's fields sit at the top of its file.
    if (checking_) authored_.push_back({path, {}, e.asset.get(), type});
    return e.asset.get();
}

// ---------------------------------------------------------------- references

void Content::Resolve(JsonReadContext& ctx, const ObjectBuilder* builder) {
    // Matches an object with exactly one key, the given one, holding a string; {"template":
    // "a.json", "x": 1} is no reference. The result points into the JSON passed in.
    auto single = [](const json& r, const char* key) -> const json* {
        if (!r.is_object() || r.size() != 1) return nullptr;
        auto it = r.find(key);
        return it != r.end() && it->is_string() ? &*it : nullptr;
    };
    // Takes the queue in batches until it comes back empty, so references queued while others are
    // being resolved are handled too.
    for (auto pending = ctx.TakePending(); !pending.empty(); pending = ctx.TakePending()) {
        for (JsonReadContext::Pending& p : pending) {
            ctx.SetPath(p.path);
            const json& r = p.ref;
            Object* named = nullptr;
            std::string shown;
            if (r.is_string()) {
                shown = r.get<std::string>();
                if (p.wantsAsset) {
                    named = AssetFor(shown, &ctx);
                } else if (!builder) {
                    ctx.Error("expected a template or asset reference (an asset file has no objects), found the path " +
                              Quoted(shown));
                    continue;
                } else if (!(named = builder->Find(shown))) {
                    ctx.Error("expected an object at path " + Quoted(shown) + " in this " +
                              (builder->buildsTemplate() ? "template" : "scene") + ", found nothing");
                    continue;
                }
            } else if (const json* t = single(r, "template")) {
                shown = t->get<std::string>();
                // Not for placing, so a template that is still loading will do as long as its root
                // exists.
                named = TemplateFor(shown, &ctx, false);
            } else if (const json* a = single(r, "asset")) {
                shown = a->get<std::string>();
                named = AssetFor(shown, &ctx);
            } else {
                ctx.Error("expected a reference (an object path, {\"template\": path} or {\"asset\": path}), found " +
                          JsonKind(r));
                continue;
            }
            if (!named) continue;  // already reported
            // When set, pick turns the object found into the wanted part of it; null means the
            // object is there but lacks that part.
            Object* target = p.pick ? p.pick(named) : named;
            if (!target) {
                ctx.Error("expected a " + p.typeName + " on " + Quoted(shown) + ", found none");
                continue;
            }
            // The field receives an id, not a pointer.
            p.assign(target->Id());
        }
    }
    ctx.SetPath({});
}

// ---------------------------------------------------------------- scenes

const std::vector<std::string>& Content::BuildScenes() {
    // The list is read once, and the flag goes up before reading, so a missing or broken
    // build.json is not tried again. Its problems are kept aside instead of reported, because a
    // scene can also load by path or name without the list.
    if (buildRead_) return buildScenes_;
    buildRead_ = true;
    const fs::path file = root_ / "build.json";
    std::error_code ec;
    std::ifstream in;
    if (fs::is_regular_file(file, ec)) in.open(file, std::ios::binary);
    if (!in.is_open()) {
        buildProblems_.push_back("build.json: expected a file, found nothing in " + Quoted(root_.generic_string()));
        return buildScenes_;
    }
    std::string problem;
    std::optional<json> parsed = ParseContentJson(in, problem);
    if (!parsed) {
        buildProblems_.push_back("build.json: " + problem);
        return buildScenes_;
    }
    const json& j = *parsed;
    const json* scenes = j.is_object() && j.contains("scenes") ? &j["scenes"] : nullptr;
    if (!scenes || !scenes->is_array()) {
        buildProblems_.push_back("build.json: expected {\"scenes\": [paths]}, found " +
                                 (scenes ? "scenes: " + JsonKind(*scenes) : JsonKind(j)));
        return buildScenes_;
    }
    for (size_t i = 0; i < scenes->size(); ++i) {
        const json& s = (*scenes)[i];
        // This text serves entries that are not strings; for strings, the path check supplies its
        // own.
        std::string pathProblem = "expected a scene path, found " + JsonKind(s);
        std::optional<std::string> norm;
        if (s.is_string()) norm = NormalizeContentPath(s.get<std::string>(), pathProblem);
        if (!norm) buildProblems_.push_back("build.json: scenes[" + std::to_string(i) + "]: " + pathProblem);
        // An unusable entry still takes a slot, as an empty string, so positions stay equal to
        // build indices: in ["a.json", 5, "b.json"], the last scene keeps index 2.
        buildScenes_.push_back(norm.value_or(""));
    }
    return buildScenes_;
}

bool Content::BuildScene(const std::string& shown, const json& j, int buildIndex, const std::string& name,
                         bool activate) {
    const size_t errorsBefore = errors_.size();
    JsonReadContext ctx(shown, [this](const std::string& m) { Report(m); });
    auto objects = j.is_object() ? j.find("objects") : j.end();
    // A file of the wrong shape is turned away before BeginScene, so no empty scene is left in the
    // world.
    if (!j.is_object() || objects == j.end() || !objects->is_array()) {
        ctx.Error("expected a scene {\"objects\": [...]}, found " +
                  (j.is_object() && objects != j.end() ? "objects: " + JsonKind(*objects) : JsonKind(j)));
        return false;
    }
    // Keys that start with "$" are passed over. Another unknown key is an error and will stop
    // activation, but building goes on so that one load shows the remaining problems too.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects" && !it.key().starts_with("$")) {
            ScopedPath p(ctx, it.key());
            ctx.Error("expected a key of a scene (objects), found " + Quoted(it.key()));
        }
    const int handle = world_.BeginScene(buildIndex, name);
    ObjectBuilder builder(*this, world_, ctx, false);
    {
        ScopedPath p(ctx, "objects");
        for (size_t i = 0; i < objects->size(); ++i) {
            ScopedPath q(ctx, "[" + std::to_string(i) + "]");
            builder.Build((*objects)[i], nullptr);
        }
    }
    // Waits until the last object is built, because an object may refer to one listed after it.
    builder.ResolveReferences();
    if (checking_) RunChecks(ctx, builder);
    NoteAuthored(shown, builder);
    if (errors_.size() != errorsBefore) return false;  // built, but never activated
    if (activate) world_.ActivateScene(handle);
    return true;
}

bool Content::LoadSceneFile(const fs::path& file, const std::string& shown, int buildIndex, bool activate) {
    std::optional<json> j = ReadJson(file, shown, nullptr);
    if (!j) return false;
    return BuildScene(shown, *j, buildIndex, Stem(shown), activate);
}

bool Content::LoadScene(const std::string& path) {
    Call call(*this);
    std::optional<std::string> norm = CheckPath(path, nullptr);
    if (!norm) return false;
    const std::vector<std::string>& listed = BuildScenes();
    auto it = std::find(listed.begin(), listed.end(), *norm);
    // A scene missing from build.json still loads, with index -1.
    const int index = it == listed.end() ? -1 : static_cast<int>(it - listed.begin());
    return LoadSceneFile(root_ / *norm, *norm, index, true);
}

bool Content::LoadSceneByIndex(int buildIndex) {
    Call call(*this);
    const std::vector<std::string>& listed = BuildScenes();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(listed.size()) || listed[buildIndex].empty()) {
        // The stored problems of build.json come first, since they often explain why the index has
        // no usable scene.
        for (const std::string& p : buildProblems_) Report(p);
        Report("build.json: expected a scene at build index " + std::to_string(buildIndex) + ", found " +
               std::to_string(listed.size()) + " scene(s)" +
               (buildIndex >= 0 && buildIndex < static_cast<int>(listed.size()) ? " and an unusable entry there" : ""));
        return false;
    }
    return LoadSceneFile(root_ / listed[buildIndex], listed[buildIndex], buildIndex, true);
}

bool Content::LoadSceneByName(const std::string& name) {
    Call call(*this);
    std::optional<std::string> norm = CheckPath(name, nullptr);
    if (!norm) return false;
    const std::vector<std::string>& listed = BuildScenes();
    // The name may be a bare stem or a full content path: "level1" and "scenes/level1.json" both
    // match that entry. If two listed scenes share a stem, the earlier one wins.
    for (size_t i = 0; i < listed.size(); ++i)
        if (!listed[i].empty() && (Stem(listed[i]) == *norm || listed[i] == *norm))
            return LoadSceneFile(root_ / listed[i], listed[i], static_cast<int>(i), true);
    std::error_code ec;
    const std::string fileName = *norm + ".json";
    if (fs::is_regular_file(root_ / "scenes" / fileName, ec))
        return LoadSceneFile(root_ / "scenes" / fileName, "scenes/" + fileName, -1, true);
    for (const fs::path& dir : searchRoots_)
        if (fs::is_regular_file(dir / fileName, ec))
            return LoadSceneFile(dir / fileName, (dir / fileName).generic_string(), -1, true);
    Report(name + ": expected a scene of that name in build.json, scenes/ or a search folder, found none");
    return false;
}

// ---------------------------------------------------------------- checking

bool Content::CheckAll(std::vector<std::string>& problems) {
    Call call(*this);
    // The check has its own world and its own caches, so it reads the files afresh and leaves the
    // live ones alone. The world is declared first because the checker holds a reference to it and
    // must be destroyed before it.
    World scratch;
    Content checker(root_, scratch);
    checker.logErrors_ = false;
    checker.checking_ = true;
    checker.CheckEverything();
    // The full list is kept here, while the caller's vector gets the merged one appended to what
    // it already holds.
    errors_ = checker.errors_;
    const std::vector<std::string> once = SaidOnce(errors_);
    problems.insert(problems.end(), once.begin(), once.end());
    return errors_.empty();
}

void Content::RunChecks(JsonReadContext& ctx, const ObjectBuilder& builder) {
    FileCheck check(ctx, builder);
    for (const GameObject* root : builder.roots())
        if (root) check.Walk(*root);
}

void Content::NoteAuthored(const std::string& file, const ObjectBuilder& builder) {
    if (!checking_) return;
    // Keeps raw component pointers that CheckLevelTables reads at the very end, so these objects
    // must stay alive until then.
    for (const ObjectBuilder::Authored& a : builder.authored())
        authored_.push_back({file, a.path, a.component, a.component->GetTypeInfo()});
}

void Content::CheckLevelTables() {
    const TypeRegistry& registry = TypeRegistry::Instance();
    std::unordered_map<std::string, long long> reached;
    // The first use of a kind starts from the level count the registry gives. The returned
    // reference stays valid when later kinds are added, because unordered_map does not move its
    // elements.
    auto reach = [&](const std::string& kind) -> long long& {
        auto [it, fresh] = reached.try_emplace(kind, 0);
        if (fresh) it->second = registry.LevelsReached(kind);
        return it->second;
    };
    std::vector<const FieldInfo*> fields;
    for (const Authored& a : authored_) {
        fields.clear();
        a.type->AllFields(fields);
        // Levels count from 0, so a field that sets level 7 means 8 levels can be reached; a field
        // without a value counts as level 0.
        for (const FieldInfo* f : fields)
            if (!f->setsLevel.empty()) reach(f->setsLevel) = std::max(reach(f->setsLevel), f->IntValue(a.object).value_or(0) + 1);
    }
    // A second pass is needed because any file may raise the count. With 8 levels reached, a table
    // of 5 entries is reported, while one of 8 or more passes.
    for (const Authored& a : authored_) {
        fields.clear();
        a.type->AllFields(fields);
        for (const FieldInfo* f : fields) {
            if (f->perLevel.empty()) continue;
            const long long need = reach(f->perLevel);
            const size_t have = f->Length(a.object).value_or(0);
            if (static_cast<long long>(have) >= need) continue;
            // The file's own context is gone by now, so a new one is made to give the error its
            // file and the field's path.
            JsonReadContext ctx(a.file, [this](const std::string& m) { Report(m); });
            std::vector<std::string> path = a.path;
            path.push_back(f->name);
            ctx.SetPath(std::move(path));
            // "the 1 stage level", "each of the 8 levels": a kind named "level" is not said twice.
            std::string noun = f->perLevel == "level" ? "level" : f->perLevel + " level";
            ctx.Error(need == 1 ? "expected an entry for the 1 " + noun + " that can be reached, found " + std::to_string(have)
                                : "expected an entry for each of the " + std::to_string(need) + " " + noun +
                                      "s that can be reached, found " + std::to_string(have));
        }
    }
}

void Content::CheckEverything() {
    Call call(*this);
    checking_ = true;
    const std::vector<std::string>& listed = BuildScenes();
    for (const std::string& p : buildProblems_) Report(p);
    std::set<std::string> done;
    // Listed scenes go first so that they are built with their real index, and a path listed twice
    // is built once. None is activated.
    for (size_t i = 0; i < listed.size(); ++i) {
        if (listed[i].empty() || !done.insert(listed[i]).second) continue;
        LoadSceneFile(root_ / listed[i], listed[i], static_cast<int>(i), false);
    }
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json")
            files.push_back(fs::relative(it->path(), root_, ec).generic_string());
    if (ec) Report(root_.generic_string() + ": expected a readable content folder, found " + ec.message());
    // Directory order differs between systems; sorting keeps the order of the reports the same.
    std::sort(files.begin(), files.end());
    for (const std::string& rel : files) {
        // Templates and assets already pulled in by a reference are in the caches and have been
        // checked, so they are not built a second time.
        if (rel == "build.json" || done.count(rel) || templates_.count(rel) || assets_.count(rel)) continue;
        std::optional<json> j = ReadJson(root_ / rel, rel, nullptr);
        if (!j) continue;
        // The file's shape says what it is: scenes list objects, assets name a type.
        if (j->is_object() && j->contains("objects"))
            BuildScene(rel, *j, -1, Stem(rel), false);
        else if (j->is_object() && j->contains("type"))
            BuildAsset(rel, *j);
        else
            BuildTemplate(rel, *j);
    }
    // Must come last, since it compares values gathered from the scenes, templates and assets
    // built above.
    CheckLevelTables();
}

}  // namespace sw
