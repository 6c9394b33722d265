#pragma once
// Makes a building findable by its kind: its transform, its factory part and the build
// area that buys it. The registry lives from the first tag of a scene to the next level.
#include <map>
#include <memory>

#include "engine/core/Behaviour.h"
#include "game/core/GameTypes.h"

class BuildArea;
class Factory;

class BuildingTag : public sw::Behaviour {
    SW_TYPE(BuildingTag)
public:
    BuildingType Type = BuildingType::Factory_gift1;
    sw::Ref<Factory> factory;
    sw::Ref<BuildArea> buildArea;
    // Null until the first tag of a scene is created; dropped at a level change.
    static std::unique_ptr<std::map<BuildingType, sw::Ref<BuildingTag>>> Buildings;

    static sw::Transform* GetTrasnform(BuildingType Type);
    static BuildArea* GetBuildArea(BuildingType Type);
    static Factory* GetFactory(BuildingType Type);

    void Awake() override;
    static void ResetStatics() { Buildings.reset(); }

    static void Describe(sw::Schema<BuildingTag>& s);

private:
    static BuildingTag& Find(BuildingType Type);
    static void DropRegistry() { Buildings.reset(); }
};
