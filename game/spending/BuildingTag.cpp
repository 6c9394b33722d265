/*
 * Keeps one static map from building type to tag, filled as tags wake and read by the static
 * getters through Find.
 */
#include "game/spending/BuildingTag.h"

#include "engine/core/StaticState.h"

#include "game/core/LevelLoad.h"
#include "game/spending/BuildArea.h"
#include "game/spending/Factory.h"

SW_DEFINE_TYPE(BuildingTag)

void BuildingTag::Describe(sw::Schema<BuildingTag>& s) {
    s.Field("Type", &BuildingTag::Type)
        .Field("factory", &BuildingTag::factory)
        .Field("buildArea", &BuildingTag::buildArea);
}

std::unique_ptr<std::map<BuildingType, sw::Ref<BuildingTag>>> BuildingTag::Buildings;
SW_STATIC_STATE(BuildingTag, &BuildingTag::ResetStatics, [] {
    return "Buildings " + (BuildingTag::Buildings ? std::to_string(BuildingTag::Buildings->size()) : std::string("none"));
});

void BuildingTag::Awake() {
    // The map is null again after DropRegistry or ResetStatics, so the next tag to wake builds a
    // fresh one.
    if (!Buildings) {
        LevelLoad::OnSceneChange += sw::Delegate<>(&BuildingTag::DropRegistry);
        Buildings = std::make_unique<std::map<BuildingType, sw::Ref<BuildingTag>>>();
    }
    // An existing entry is left untouched here, so its old holder can still be examined before it
    // is replaced.
    auto [it, added] = Buildings->try_emplace(Type, this);
    if (added) return;
    // An entry whose tag is gone belongs to a scene that was unloaded: this one takes over.
    if (!it->second) {
        it->second = this;
        return;
    }
    throw sw::GameError(Label() + ": a building of type " + sw::EnumName(Type) + " is already registered (" +
                        it->second->Label() + ")");
}

// A missing map, an unregistered type and an entry whose tag is gone all throw, so callers never
// test the tag itself.
BuildingTag& BuildingTag::Find(BuildingType Type) {
    if (Buildings) {
        auto it = Buildings->find(Type);
        if (it != Buildings->end() && it->second) return *it->second;
    }
    throw sw::GameError(std::string("no building of type ") + sw::EnumName(Type) + " is registered");
}

sw::Transform* BuildingTag::GetTrasnform(BuildingType Type) { return &Find(Type).transform(); }
// Find vouches for the tag only: this area, like the factory below, is null when its reference is
// unset.
BuildArea* BuildingTag::GetBuildArea(BuildingType Type) { return Find(Type).buildArea.Get(); }
Factory* BuildingTag::GetFactory(BuildingType Type) { return Find(Type).factory.Get(); }
