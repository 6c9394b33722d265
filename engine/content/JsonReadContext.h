#pragma once
// Reading one content file: keeps the JSON path of what is being read, turns every
// problem into "file: path: expected ..., found ..." and holds the references that can
// only be resolved once every object of the file exists.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace sw {

class JsonReadContext final : public ReadContext {
public:
    struct Pending {
        nlohmann::json ref;
        bool wantsAsset = false;
        std::string typeName;
        Pick pick = nullptr;
        std::function<void(ObjectId)> assign;
        std::vector<std::string> path;  // where the reference was written, for messages
    };
    using Report = std::function<void(const std::string& message)>;

    JsonReadContext(std::string file, Report report) : file_(std::move(file)), report_(std::move(report)) {}

    void Error(const std::string& expectedFound) override;
    size_t ErrorCount() const override { return errors_; }
    void PushPath(std::string_view segment) override { path_.emplace_back(segment); }
    void PopPath() override { path_.pop_back(); }
    void ResolveLater(const nlohmann::json& ref, bool wantsAsset, const char* typeName, Pick pick,
                      std::function<void(ObjectId)> assign) override;

    // Hands over the references read so far (resolving may read more).
    std::vector<Pending> TakePending() { return std::exchange(pending_, {}); }
    // Puts the path back to where a deferred reference was written.
    void SetPath(std::vector<std::string> path) { path_ = std::move(path); }
    const std::vector<std::string>& path() const { return path_; }
    // objects[2].components[0].Speed; keys that are not plain words are quoted.
    std::string PathText() const;
    const std::string& file() const { return file_; }
    size_t errorCount() const { return errors_; }
    World* world() const override { return world_; }
    void SetWorld(World* w) { world_ = w; }

private:
    World* world_ = nullptr;
    std::string file_;
    Report report_;
    std::vector<std::string> path_;
    std::vector<Pending> pending_;
    size_t errors_ = 0;
};

}  // namespace sw
