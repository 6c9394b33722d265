#pragma once
// A spend area paid once: completing it unlocks its building for good, hides the area
// and shows the linked build area, so buildings open one after another. Each time it is
// enabled it restores its building from its saved flag.
#include <vector>

#include "game/spending/SpendArea.h"

class BuildArea : public SpendArea {
    SW_TYPE(BuildArea)
public:
    std::vector<RequiredItem> RequiredItems;
    sw::Ref<BuildArea> LinkedArea;

    void OnEnable() override;
    void Finish() override;

    void CheckAuthoring(sw::ContentCheck& check) const;

    static void Describe(sw::Schema<BuildArea>& s) {
        s.Base<SpendArea>()
            .Field("RequiredItems", &BuildArea::RequiredItems)
            .Field("LinkedArea", &BuildArea::LinkedArea)
            .Check(&BuildArea::CheckAuthoring);
    }
};
