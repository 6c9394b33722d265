#pragma once
// What a component's authoring check may report while --check-content looks at a scene
// or template file: problems on the component, and keys that must be unique in the file.
#include <string>
#include <string_view>

namespace sw {

class Component;

class ContentCheck {
public:
    virtual ~ContentCheck() = default;
    // Reported as "file: Object/Path (Type): what".
    virtual void Problem(const Component& c, const std::string& what) = 0;
    // Claims `key` of `kind` in the file being checked; a second claim is reported,
    // naming both components.
    virtual void Unique(const Component& c, std::string_view kind, const std::string& key) = 0;
};

}  // namespace sw
