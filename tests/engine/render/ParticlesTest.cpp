/*
 * Steps a particle simulation by hand and checks its counts, motion and curves against values
 * worked out beforehand, then reads emitter settings from JSON. Each simulation test fills a
 * description, starting from Steady, gives it to a ParticleSystemSim, calls Play and moves time on
 * with Simulate, so the result depends on the steps passed in and not on a clock. The JSON tests
 * go through ReadValue: good text gives a filled description, bad text a GameError whose whole
 * message is compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/ValueReader.h"
#include "engine/render/Particles.h"

namespace sw {
namespace {

const glm::mat4 kAtOrigin(1.0f);

// Both ends of the lifetime range are equal, so all particles of one emitter live equally long and
// the count at a given time can be worked out. A rate of 0 leaves emission to the bursts a test
// adds.
ParticleEmitterDesc Steady(float rate, float lifetime, int max = 1000) {
    ParticleEmitterDesc d;
    d.rateOverTime = rate;
    d.lifetime = {lifetime, lifetime};
    d.maxParticles = max;
    return d;
}

TEST(Particles, RateEmitsAtTheAuthoredSpeedUntilLifetimeBalancesIt) {
    ParticleSystemSim sim(Steady(50, 1.0f));
    sim.Play();
    for (int i = 0; i < 30; ++i) sim.Simulate(1.0f / 60, kAtOrigin);  // half a second
    // Half a second at 50 a second is 25, and with a lifetime of 1 s none has died yet. The slack
    // covers rounding in the summed steps.
    EXPECT_NEAR(sim.Count(), 25, 1);
    for (int i = 0; i < 120; ++i) sim.Simulate(1.0f / 60, kAtOrigin);
    EXPECT_NEAR(sim.Count(), 50, 2);  // births and deaths in balance
}

TEST(Particles, BurstsFireOncePerCycle) {
    // The 5 s lifetime outlasts the 1.05 s simulated, so the count is a running total of the
    // bursts: 10 at time 0, 15 once 0.5 s has passed, 25 once the second cycle has begun.
    ParticleEmitterDesc d = Steady(0, 5.0f);
    d.duration = 1.0f;
    d.bursts = {{0.0f, 10}, {0.5f, 5}};
    ParticleSystemSim sim(d);
    sim.Play();
    sim.Simulate(0.1f, kAtOrigin);
    EXPECT_EQ(sim.Count(), 10);
    sim.Simulate(0.3f, kAtOrigin);
    EXPECT_EQ(sim.Count(), 10);
    sim.Simulate(0.2f, kAtOrigin);
    EXPECT_EQ(sim.Count(), 15);
    sim.Simulate(0.45f, kAtOrigin);  // into the next cycle: the time-0 burst again
    EXPECT_EQ(sim.Count(), 25);
}

TEST(Particles, CapacityIsFixedAndNeverExceeded) {
    ParticleSystemSim sim(Steady(10000, 10.0f, 64));
    // Taken before the first particle exists and compared at the end, so storage that moved while
    // filling up would show.
    const ParticleInstance* storage = sim.Particles().data();
    sim.Play();
    // Each step asks for 10000 * 0.5 = 5000 particles against room for 64.
    for (int i = 0; i < 10; ++i) sim.Simulate(0.5f, kAtOrigin);
    EXPECT_EQ(sim.Count(), 64);
    sim.Simulate(100.0f, kAtOrigin);  // one enormous step: everything dies, refills to the cap
    EXPECT_EQ(sim.Count(), 64);
    EXPECT_EQ(sim.Particles().data(), storage);
}

TEST(Particles, StopLetsParticlesLiveOutUnlessCleared) {
    ParticleSystemSim sim(Steady(100, 0.5f));
    sim.Play();
    sim.Simulate(0.2f, kAtOrigin);
    sim.Stop(false);
    EXPECT_TRUE(sim.IsAlive());
    EXPECT_GT(sim.Count(), 0);
    // The 0.6 s step is longer than the 0.5 s lifetime, so even the youngest particle dies in it.
    sim.Simulate(0.6f, kAtOrigin);
    EXPECT_EQ(sim.Count(), 0);
    EXPECT_FALSE(sim.IsAlive());

    sim.Play();
    sim.Simulate(0.2f, kAtOrigin);
    sim.Stop(true);
    EXPECT_EQ(sim.Count(), 0);
    EXPECT_FALSE(sim.IsAlive());
}

TEST(Particles, OneShotEndsAfterItsDuration) {
    ParticleEmitterDesc d = Steady(20, 0.3f);
    d.looping = false;
    d.duration = 0.5f;
    ParticleSystemSim sim(d);
    sim.Play();
    // One second in all: emission ends at 0.5 s and the last particle is gone by about 0.8 s, so
    // both checks hold with time to spare.
    for (int i = 0; i < 60; ++i) sim.Simulate(1.0f / 60, kAtOrigin);
    EXPECT_FALSE(sim.IsPlaying());
    EXPECT_FALSE(sim.IsAlive());
}

TEST(Particles, MotionSizeAndColourFollowTheDesc) {
    ParticleEmitterDesc d = Steady(0, 2.0f);
    d.looping = false;
    d.duration = 2.0f;
    d.bursts = {{0.0f, 20}};
    d.startSpeed = {2, 2};
    d.angle = 0;  // straight up the emitter's axis
    d.gravity = {0, -1, 0};
    d.startSize = {0.5f, 0.5f};
    d.sizeOverLife = {{0, 1}, {1, 0}};
    d.colourOverLife = {{0, {1, 1, 1, 1}}, {1, {1, 0, 0, 0}}};
    ParticleSystemSim sim(d);
    sim.Play();
    // Emitter turned on its side and moved: particles start there and travel along +X.
    glm::mat4 world = glm::mat4(glm::mat3(glm::vec3(0, -1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1)));
    // The turn maps the emitter's own +Y to world +X, while gravity stays in world space. After
    // one second x is 5 + 2 * 1 = 7 and y is 1 - 0.5 = 0.5; gravity turned with the emitter would
    // give x near 6.5 instead.
    world[3] = glm::vec4(5, 1, 0, 1);
    sim.Simulate(0.01f, world);
    for (int i = 0; i < 100; ++i) sim.Simulate(0.01f, world);  // one second of flight
    ASSERT_EQ(sim.Count(), 20);
    for (const ParticleInstance& p : sim.Particles()) {
        EXPECT_NEAR(p.position.x, 7.0f, 0.05f);
        EXPECT_NEAR(p.position.y, 0.5f, 0.05f);  // fell by g t^2 / 2
        // Half of the 2 s life has passed, so the size curve gives 0.5 and scales the start size
        // of 0.5 to 0.25.
        EXPECT_NEAR(p.size, 0.25f, 0.01f);
        EXPECT_NEAR(p.colour.g, 0.5f, 0.01f);
        EXPECT_NEAR(p.colour.a, 0.5f, 0.01f);
    }
}

TEST(ParticleJson, ReadsRangesShapesAndCurves) {
    ParticleEmitterDesc d = ReadValue<ParticleEmitterDesc>(nlohmann::json::parse(R"({
        "maxParticles": 200, "duration": 2, "looping": false, "rateOverTime": 15,
        "bursts": [{"time": 0, "count": 8}], "lifetime": [0.5, 1.5], "startSpeed": [3, 3], "startSize": [0.1, 0.2],
        "shape": "sphere", "radius": 0.5, "gravity": [0, -2, 0],
        "sizeOverLife": [{"t": 0, "value": 1}, {"t": 1, "value": 0}],
        "colorOverLife": [{"t": 0, "color": [1, 1, 1]}, {"t": 1, "color": [1, 1, 1, 0]}]})"));
    EXPECT_EQ(d.maxParticles, 200);
    EXPECT_FALSE(d.looping);
    EXPECT_EQ(d.lifetime, glm::vec2(0.5f, 1.5f));
    EXPECT_EQ(d.startSpeed, glm::vec2(3, 3));
    EXPECT_EQ(d.shape, EmitterShape::Sphere);
    EXPECT_EQ(d.bursts.size(), 1u);
    EXPECT_EQ(d.colourOverLife[1].colour.a, 0.0f);
    // A quarter of the way from 1 to 0 is 0.75, exact in binary, so plain equality will do.
    EXPECT_EQ(EvaluateSize(d.sizeOverLife, 0.25f), 0.75f);
}

TEST(ParticleJson, ErrorsNameThePath) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"lifetime": [2, 1]})", "lifetime: expected [min, max] with min <= max, both 0 or more, found [2, 1]"},
        {R"({"maxParticles": 0})", "maxParticles: expected an int from 1 to 100000, found 0"},
        {R"({"duration": 0})", "duration: expected a number above 0, found 0"},
        {R"({"shape": "box"})", R"(shape: expected one of cone, sphere, found "box")"},
        {R"({"colorOverLife": [{"t": 0, "color": [1, 1, 1]}]})", "colorOverLife: expected 2 or more keys, found 1"},
        {R"({"sizeOverLife": [{"t": 0.5, "value": 1}, {"t": 0.2, "value": 0}]})",
         "sizeOverLife[1].t: expected a time not below the key before (0.5), found 0.2"},
        {R"({"bursts": [{"time": 0, "count": "many"}]})", R"(bursts[0].count: expected an int, found the string "many")"},
        {R"({"rate": 3})", R"(rate: expected a field of particle emitter, found unknown field "rate")"},
    };
    // Text that is read without an error fails through ADD_FAILURE; otherwise the match would pass
    // unnoticed because no catch block ran.
    for (const auto& [text, message] : cases) {
        try {
            ReadValue<ParticleEmitterDesc>(nlohmann::json::parse(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const GameError& e) {
            EXPECT_EQ(std::string(e.what()), message) << text;
        }
    }
}

}  // namespace
}  // namespace sw
