// Services run in the frame's phase order, whatever order they were installed in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace sw::test {
namespace {

// Attaches probes for several phases to a World, runs one frame and checks the order in which
// their hooks wrote to a shared log. A probe reports the phase it was given, by which the world is
// expected to order it, and tags its entries with the hook and its own name.
class PhaseProbe final : public WorldSystem {
public:
    PhaseProbe(Phase p, std::string name, std::vector<std::string>& log) : phase_(p), name_(std::move(name)), log_(log) {}
    Phase phase() const override { return phase_; }
    void DeliverInput(World&) override { log_.push_back("input:" + name_); }
    void FixedStep(World&) override { log_.push_back("fixed:" + name_); }
    void Render(World&) override { log_.push_back("render:" + name_); }

private:
    Phase phase_;
    std::string name_;
    // Held by reference, so the log must outlive the probes; the test declares it before them.
    std::vector<std::string>& log_;
};

TEST(ServicePhases, HooksRunInPhaseOrderAndInstallOrderWithinAPhase) {
    std::vector<std::string> log;
    // The world is handed plain pointers while this vector owns the probes. Growing it moves the
    // owning pointers, not the probes, so earlier addresses stay valid.
    std::vector<std::unique_ptr<PhaseProbe>> probes;  // outlive the world that uses them
    World world;
    // Makes a fixed step as long as the frame, so the single Step below runs one fixed pass.
    world.clock().fixedDeltaTime = 1.0f / 60.0f;
    // Installed back to front, with two services sharing the physics phase.
    for (auto [phase, name] : {std::pair{Phase::Render, "render"}, {Phase::Physics, "physicsA"},
                               {Phase::Agents, "agents"}, {Phase::Physics, "physicsB"}, {Phase::Input, "input"}})
        world.AttachService(probes.emplace_back(std::make_unique<PhaseProbe>(phase, name, log)).get());
    world.Step(1.0f / 60.0f);
    // One hook goes through all five services before the next hook begins, and physicsA precedes
    // physicsB because it was attached first.
    EXPECT_EQ(log, (std::vector<std::string>{"input:input", "input:agents", "input:physicsA", "input:physicsB",
                                             "input:render", "fixed:input", "fixed:agents", "fixed:physicsA",
                                             "fixed:physicsB", "fixed:render", "render:input", "render:agents",
                                             "render:physicsA", "render:physicsB", "render:render"}));
}

}  // namespace
}  // namespace sw::test
