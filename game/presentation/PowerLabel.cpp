/*
 * Sets the label's visibility each frame to the opposite of the energy bar's.
 */
#include "game/presentation/PowerLabel.h"

#include "engine/render/WorldText.h"
#include "game/production/Agent.h"
#include "game/production/PowerSource.h"
#include "game/production/ProgressBar.h"

SW_DEFINE_TYPE(PowerLabel)

void PowerLabel::Describe(sw::Schema<PowerLabel>& s) {
    s.Field("Source", &PowerLabel::Source).Field("Label", &PowerLabel::Label);
}

void PowerLabel::Awake() {
    if (!Label) Label = gameObject().GetComponent<sw::WorldText>();
}

// A missing source, worker or bar counts as not shown, so the label stays visible; a bar hidden
// through a parent counts as hidden too.
bool PowerLabel::BarShown() const {
    const PowerSource* source = Source.Get();
    const Agent* agent = source ? source->CurrentAgent.Get() : nullptr;
    const ProgressBar* bar = agent ? agent->EnergyBar.Get() : nullptr;
    return bar && bar->gameObject().activeInHierarchy();
}

void PowerLabel::LateUpdate() {
    sw::WorldText* label = Label.Get();
    if (!label) return;
    const bool show = !BarShown();
    // Only the text component is switched, not its object, so this behaviour keeps running and can
    // show the label again.
    if (label->enabled() != show) label->SetEnabled(show);
}
