/*
 * Supplies the Awake hooks that write to one shared log and the registration of the test types,
 * which tests call before they load content.
 */
#include "tests/engine/content/TestTypes.h"

#include "engine/core/GameObject.h"

namespace sw::test {

SW_DEFINE_TYPE(CtSlot)
SW_DEFINE_TYPE(CtCatalogue)
SW_DEFINE_TYPE(CtMover)
SW_DEFINE_TYPE(CtSaver)
SW_DEFINE_TYPE(CtStageUp)

std::vector<std::string>& AwakeLog() {
    // Built on the first call and kept for the whole process, so entries pile up until a test
    // clears them.
    static std::vector<std::string> log;
    return log;
}

void CtSlot::Awake() { AwakeLog().push_back(transform().Path() + ":CtSlot"); }

void CtMover::Awake() {
    AwakeLog().push_back(transform().Path() + ":CtMover" + (Slot ? " slot" : "") + (Target ? " target" : "") +
                         (Catalogue ? " catalogue" : ""));
}

void RegisterTestTypes() {
    CtSlot::StaticType();
    CtCatalogue::StaticType();
    CtMover::StaticType();
    CtSaver::StaticType();
    CtStageUp::StaticType();
    TypeRegistry::Instance().SetLevelsReached("stage", 1);
}

}  // namespace sw::test
