/*
 * Checks the values an AnimationCurve gives and how it is read from JSON. Keys are written as
 * time, value, in tangent, out tangent, and ThreeKeys supplies the curve that both the
 * hand-computed values and the JSON comparison rest on. Further tests cover curves with too few
 * keys, jumps and the text of reading errors.
 */
#include "engine/anim/AnimationCurve.h"
#include "engine/core/ValueReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

using sw::AnimationCurve;

namespace {

// Two segments with distinct in/out tangents at the middle key, so a mix-up shows.
AnimationCurve ThreeKeys() { return AnimationCurve({{0, 1, 0, 2}, {2, 3, -1, 4}, {3, 0, 0, 0}}); }

}  // namespace

TEST(AnimationCurve, HermiteValuesAndClamping) {
    // Hand-computed: value = h00*v0 + h10*dt*out0 + h01*v1 + h11*dt*in1.
    const struct {
        float t, expected;
    } cases[] = {
        {-1.0f, 1.0f},    // before the first key
        {0.0f, 1.0f},     {0.5f, 1.96875f}, {1.0f, 2.75f}, {1.5f, 3.15625f},
        {2.0f, 3.0f},     // on the middle key
        {2.5f, 2.0f},     // second segment uses the middle key's out tangent
        {3.0f, 0.0f},     {10.0f, 0.0f},    // after the last key
    };
    const AnimationCurve curve = ThreeKeys();
    // Worked for t = 0.5: the segment is 2 long, so s = 0.25 and the sum is 0.84375*1 +
    // 0.140625*2*2 + 0.15625*3 - 0.046875*2*(-1) = 1.96875.
    for (const auto& c : cases) EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << "t = " << c.t;
}

TEST(AnimationCurve, DegenerateCurves) {
    EXPECT_EQ(AnimationCurve().Evaluate(3.0f), 0.0f);
    // A single key has no segment, so its tangents of 5 must not slope the curve.
    const AnimationCurve one({{1.0f, 7.0f, 5.0f, 5.0f}});
    for (float t : {-5.0f, 1.0f, 9.0f}) EXPECT_EQ(one.Evaluate(t), 7.0f);

    // The slope is (6 - 2) / (3 - 1) = 2, so 1.5 gives 2 + 0.5*2 = 3; outside the two keys the end
    // values hold.
    const AnimationCurve line = AnimationCurve::Linear(1.0f, 2.0f, 3.0f, 6.0f);
    EXPECT_NEAR(line.Evaluate(1.5f), 3.0f, 1e-6f);
    EXPECT_NEAR(line.Evaluate(2.5f), 5.0f, 1e-6f);
    EXPECT_EQ(line.Evaluate(0.0f), 2.0f);
    EXPECT_EQ(line.Evaluate(4.0f), 6.0f);

    // Two keys at one time make a jump: the later key holds from that time on.
    const AnimationCurve jump({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 5, 0, 0}, {2, 5, 0, 0}});
    EXPECT_NEAR(jump.Evaluate(0.999f), 0.0f, 1e-6f);
    EXPECT_EQ(jump.Evaluate(1.0f), 5.0f);
    // Stepping does not interpolate: the value is that of the last key reached, and before the
    // first key it is the first key's.
    EXPECT_EQ(jump.EvaluateStep(0.999f), 0.0f);
    EXPECT_EQ(jump.EvaluateStep(1.0f), 5.0f);
    EXPECT_EQ(jump.EvaluateStep(-1.0f), 0.0f);
}

TEST(AnimationCurve, JsonArrayAndObjectKeysAgree) {
    // The short form [3,0] and the fields left out of the objects must read as tangents of 0, or
    // the curves would differ.
    const auto arrays = sw::ReadValue<AnimationCurve>(nlohmann::json::parse(R"({"keys":[[0,1,0,2],[2,3,-1,4],[3,0]]})"));
    const auto objects = sw::ReadValue<AnimationCurve>(nlohmann::json::parse(
        R"({"keys":[{"time":0,"value":1,"outTangent":2},{"time":2,"value":3,"inTangent":-1,"outTangent":4},
                   {"time":3,"value":0}]})"));
    const AnimationCurve expected = ThreeKeys();
    for (float t = -0.5f; t < 3.5f; t += 0.25f) {
        EXPECT_FLOAT_EQ(arrays.Evaluate(t), expected.Evaluate(t));
        EXPECT_FLOAT_EQ(objects.Evaluate(t), expected.Evaluate(t));
    }
}

TEST(AnimationCurve, JsonErrorsNameTheKey) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"keys":[[0,1],[-1,2]]})", "keys[1]: expected key times that do not decrease, found -1 after 0"},
        {R"({"keys":[[0,1,2]]})", "keys[0]: expected [time, value] or [time, value, inTangent, outTangent], found an array of 3"},
        {R"({"keys":[{"time":0}]})", R"(keys[0]: expected a "value", found nothing)"},
        {R"({"keys":[["a",1]]})", R"(keys[0][0]: expected a number, found the string "a")"},
        {R"({"values":[]})", "values: expected a field of curve, found unknown field \"values\"\nexpected a \"keys\", found nothing"},
    };
    // The last case has two faults and expects both, joined by a newline.
    for (const auto& c : cases) {
        try {
            sw::ReadValue<AnimationCurve>(nlohmann::json::parse(c.json));
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const sw::GameError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.json;
        }
    }
}
