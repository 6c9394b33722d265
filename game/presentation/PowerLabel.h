#pragma once
// The name floating over a power source. It shares the spot above the worker's head with
// the worker's energy bar, so it gives way while the bar shows: one of the two is seen
// there at a time, never the one over the other.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

class PowerSource;

namespace sw {
class WorldText;
}

class PowerLabel : public sw::Behaviour {
    SW_TYPE(PowerLabel)
public:
    // The source whose worker's bar the label gives way to.
    sw::Ref<PowerSource> Source;
    // The label itself; the first world text on this object when left empty.
    sw::Ref<sw::WorldText> Label;

    // True while the source's worker shows its energy bar.
    bool BarShown() const;

    void Awake() override;
    void LateUpdate() override;
    static void Describe(sw::Schema<PowerLabel>& s);
};
