/*
 * Checks the text form of touch and key input in both directions, along with the classes that
 * replay and record it. Parse wraps a string in a stream for ParseInputScript, and the tests look
 * at the resulting events or the error text. Script positions are fractions of the screen;
 * InputReplay feeds them into an InputState, where they come out as pixels. The recording test
 * runs the other way: SDL events pass through InputRecorder into a temporary file, which the same
 * parser reads back.
 */
#include "engine/input/InputScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/input/InputState.h"

namespace sw {
namespace {

bool Parse(const std::string& text, std::vector<InputEvent>& out, std::string& error) {
    std::istringstream in(text);
    return ParseInputScript(in, out, error);
}

TEST(InputScript, ReadsEveryKindAndWritesWhatItReads) {
    const std::string text =
        "# a walk to the right, then the developer key\n"
        "\n"
        "0.5 down 1 0.5 0.8\n"
        "0.6 move 1 0.62 0.8   # drag\n"
        "1.5 up 1 0.62 0.8\n"
        "1.5 keydown B\n"
        "1.6 keyup B\n";
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(Parse(text, events, error)) << error;
    // Seven lines yield five events: the comment line and the blank one add none, and the trailing
    // "# drag" is not taken for extra words.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1].kind, InputEvent::Kind::Move);
    EXPECT_FLOAT_EQ(events[1].position.x, 0.62f);
    EXPECT_DOUBLE_EQ(events[2].time, 1.5);
    EXPECT_EQ(events[3].key, SDLK_b);

    std::string again;
    for (const InputEvent& e : events) again += FormatInputEvent(e) + "\n";
    std::vector<InputEvent> reread;
    ASSERT_TRUE(Parse(again, reread, error)) << error;
    ASSERT_EQ(reread.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(reread[i].kind, events[i].kind);
        EXPECT_EQ(reread[i].key, events[i].key);
        // Formatting may round, so the second reading is compared within a small tolerance.
        EXPECT_NEAR(reread[i].time, events[i].time, 1e-4);
        EXPECT_NEAR(reread[i].position.x, events[i].position.x, 1e-5);
    }
}

TEST(InputScript, MistakesNameTheirLine) {
    const char* bad[] = {
        "x down 1 0.5 0.5",         // no time
        "-1 down 1 0.5 0.5",        // before the start
        "nan down 1 0.5 0.5",       // not a number of seconds
        "1 hop 1 0.5 0.5",          // unknown kind
        "1 down 1 0.5",             // missing y
        "1 down 1 1.5 0.5",         // off the screen
        "1 keydown NoSuchKeyName",  // unknown key
        "1 up 1 0.5 0.5 extra",     // trailing words
    };
    for (const char* line : bad) {
        std::vector<InputEvent> events;
        std::string error;
        EXPECT_FALSE(Parse(std::string("0 down 1 0.5 0.5\n") + line + "\n", events, error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << line << " -> " << error;
    }
    std::vector<InputEvent> events;
    std::string error;
    // Times may repeat, as the two entries at 1.5 s in the first test do, but may not decrease.
    EXPECT_FALSE(Parse("2 down 1 0.5 0.5\n1 up 1 0.5 0.5\n", events, error));
    EXPECT_NE(error.find("goes back"), std::string::npos) << error;
}

TEST(InputScript, ReplayDeliversEachEventWhenItsTimeComes) {
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(Parse("0.1 down 3 0.25 0.5\n0.2 move 3 0.5 0.5\n0.3 up 3 0.5 0.5\n", events, error));
    InputState input;
    input.SetScreenSize(400, 800);
    InputReplay replay(events);
    input.BeginFrame();
    replay.Deliver(0.05, input);
    EXPECT_EQ(input.touchCount(), 0);  // not yet
    input.BeginFrame();
    // An event is due as soon as the clock equals its time.
    replay.Deliver(0.1, input);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(100, 400));  // fractions of the screen
    input.BeginFrame();
    replay.Deliver(0.2, input);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(200, 400));
    input.BeginFrame();
    // No frame lands exactly on 0.3, so the lift must arrive with the first later one.
    replay.Deliver(0.35, input);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(replay.Finished());
}

TEST(InputScript, ARecordingReadsBackAsTheEventsTheWindowGot) {
    const std::string path = testing::TempDir() + "recorded_input.txt";
    {
        InputRecorder rec;
        ASSERT_TRUE(rec.Open(path));
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.fingerId = 7;
        e.tfinger.x = 0.25f;
        e.tfinger.y = 0.75f;
        rec.Observe(e, 0.5);
        e.type = SDL_FINGERMOTION;
        e.tfinger.x = 1.2f;  // SDL may report a drag beyond the window's edge
        rec.Observe(e, 0.55);
        e.type = SDL_MOUSEMOTION;  // not part of the format
        rec.Observe(e, 0.56);
        SDL_Event k{};
        k.type = SDL_KEYDOWN;
        k.key.keysym.sym = SDLK_b;
        rec.Observe(k, 0.6);
        k.key.repeat = 1;  // held: the press was written once
        rec.Observe(k, 0.7);
        ASSERT_TRUE(rec.Close());
    }
    std::ifstream in(path);
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript(in, events, error)) << error;
    // Five observed events leave three in the file: the mouse motion and the key repeat are not
    // written.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::Down);
    EXPECT_FLOAT_EQ(events[0].position.y, 0.75f);
    EXPECT_DOUBLE_EQ(events[0].time, 0.5);
    // The drag to 1.2 is stored as 1.0, since the parser refuses positions off the screen.
    EXPECT_FLOAT_EQ(events[1].position.x, 1.0f);
    EXPECT_EQ(events[2].key, SDLK_b);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace sw
