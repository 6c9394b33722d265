#pragma once
// Small component and asset types the content tests author in their JSON.
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ContentCheck.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace sw::test {

// Every Awake of a test behaviour, in order ("Name:Type" plus what its references held).
std::vector<std::string>& AwakeLog();

class CtSlot : public Behaviour {
    SW_TYPE(CtSlot)
public:
    int Index = 0;
    void Awake() override;
    static void Describe(Schema<CtSlot>& s) { s.Field("Index", &CtSlot::Index); }
};

class CtCatalogue : public Asset {
    SW_TYPE(CtCatalogue)
public:
    std::vector<std::string> Items;
    Ref<CtCatalogue> Parent;
    int loadedCalls = 0;
    void Loaded(ReadContext&) override { ++loadedCalls; }
    static void Describe(Schema<CtCatalogue>& s) { s.Field("Items", &CtCatalogue::Items).Field("Parent", &CtCatalogue::Parent); }
};

class CtMover : public Behaviour {
    SW_TYPE(CtMover)
public:
    float Speed = 0.0f;
    std::string Label;
    Ref<GameObject> Target;
    Ref<CtSlot> Slot;
    std::vector<Ref<CtSlot>> Slots;
    Ref<CtCatalogue> Catalogue;
    Ref<GameObject> Spawn;
    void Awake() override;
    static void Describe(Schema<CtMover>& s) {
        s.Field("Speed", &CtMover::Speed)
            .Field("Label", &CtMover::Label)
            .Field("Target", &CtMover::Target)
            .Field("Slot", &CtMover::Slot)
            .Field("Slots", &CtMover::Slots)
            .Field("Catalogue", &CtMover::Catalogue)
            .Field("Spawn", &CtMover::Spawn);
    }
};

// Saves under a key of its own and keeps one value per stage.
class CtSaver : public Behaviour {
    SW_TYPE(CtSaver)
public:
    std::string Key;
    std::vector<int> PerStage;
    static void Describe(Schema<CtSaver>& s) {
        s.Field("Key", &CtSaver::Key).Field("PerStage", &CtSaver::PerStage).PerLevel("stage").Check(&CtSaver::CheckAuthoring);
    }
    void CheckAuthoring(ContentCheck& check) const { check.Unique(*this, "saver key", Key); }
};

// Raises the stages content can reach.
class CtStageUp : public Asset {
    SW_TYPE(CtStageUp)
public:
    int Stage = 0;
    static void Describe(Schema<CtStageUp>& s) { s.Field("Stage", &CtStageUp::Stage).SetsLevel("stage"); }
};

void RegisterTestTypes();

}  // namespace sw::test
