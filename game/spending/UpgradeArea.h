#pragma once
// A spend area paid once per level of its building: the building hands it a level and
// that level's cost, and on completion goes up one level. Each level keeps its own built
// flag and counts (the identifier followed by the level number).
#include <vector>

#include "game/spending/SpendArea.h"

class UpgradeArea : public SpendArea {
    SW_TYPE(UpgradeArea)
public:
    int32_t UpgradeLevel = 0;

    void WriteSaveKey(std::string& key) const override;
    // Starts collecting the cost of Level; PermanantSave picks the save signal.
    void Initialize(const std::vector<RequiredItem>& RequiredItems, int32_t Level, bool PermanantSave);
    void Finish() override;

    static void Describe(sw::Schema<UpgradeArea>& s) { s.Base<SpendArea>(); }
};
