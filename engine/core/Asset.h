#pragma once
// An authored asset (catalogue, controller, sound event, channel...): loaded once per
// content path and shared by everything that refers to it.
#include <string>

#include "engine/core/Object.h"

namespace sw {

class ReadContext;
class TypeInfo;
template <class T>
class Schema;

class Asset : public Object {
public:
    static constexpr const char* kTypeName = "asset";  // any asset, for references that take one
    ~Asset() override = default;
    virtual const TypeInfo* GetTypeInfo() const = 0;
    // Called once after the asset's fields were read and its references set, when none of
    // that found a problem; reports what is wrong through ctx, at the JSON path it names.
    virtual void Loaded(ReadContext&) {}
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    void SetName(std::string n) { name_ = std::move(n); }
    void SetPath(std::string p) { path_ = std::move(p); }

private:
    std::string name_;
    std::string path_;
};

}  // namespace sw
