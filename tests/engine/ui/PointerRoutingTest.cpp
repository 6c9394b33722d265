// Pointer down/up go to the topmost raycast target (canvas order, then hierarchy order),
// up goes to whoever got the down, a click needs the release over the pressed object,
// and authored bindings call operations by name.
#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace sw::test {

SW_DEFINE_TYPE(UiProbe)
SW_DEFINE_TYPE(UiChannel)

namespace {

const RectSpec kFullScreen{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};

// Counts what one object was sent.
struct Counter {
    int downs = 0, ups = 0;
    void Attach(PointerEvents& pe) {
        pe.onPointerDown += Delegate<>::Lambda([this] { ++downs; });
        pe.onPointerUp += Delegate<>::Lambda([this] { ++ups; });
    }
};

TEST_F(UiWorld, DownGoesToTheTopmostTargetByCanvasOrderThenHierarchy) {
    // The upper canvas is made first: its sorting order, not creation, puts it on top.
    Canvas* upper = MakeCanvas("Upper", 5);
    Canvas* lower = MakeCanvas("Lower", 0);
    UiImage* a = MakeImage("A", *lower, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}, {0, 0}});
    UiImage* b = MakeImage("B", *lower, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, {100, 0}});
    UiImage* c = MakeImage("C", *upper, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {150, 0}});
    // Graphics that let the pointer through: an image that is no raycast target, a label.
    UiImage* glass = MakeImage("Glass", *upper, kFullScreen, glm::vec4(1, 1, 1, 0.3f));
    glass->raycastTarget = false;
    MakeRect("Label", *upper, kFullScreen)->gameObject().AddComponent<Text>()->text = "Level 3";

    Counter ca, cb, cc;
    ca.Attach(*a->gameObject().AddComponent<PointerEvents>());
    cb.Attach(*b->gameObject().AddComponent<PointerEvents>());
    cc.Attach(*c->gameObject().AddComponent<PointerEvents>());
    Frame();

    const glm::vec2 centre(540, 960);
    struct Step {
        glm::vec2 at;
        Graphic* expected;
    };
    for (const Step& s : {Step{centre + glm::vec2(170, 0), c}, Step{centre + glm::vec2(60, 0), b},
                          Step{centre + glm::vec2(-150, 0), a}, Step{centre + glm::vec2(-300, 0), nullptr}})
        EXPECT_EQ(ui->Raycast(s.at), s.expected) << s.at.x;

    Tap(centre + glm::vec2(170, 0));  // all three overlap here
    EXPECT_EQ(cc.downs, 1);
    EXPECT_EQ(cc.ups, 1);
    EXPECT_EQ(ca.downs + cb.downs, 0);

    upper->SetEnabled(false);  // a disabled canvas is neither drawn nor hit
    Tap(centre + glm::vec2(170, 0));
    EXPECT_EQ(cb.downs, 1);
    EXPECT_EQ(ca.downs, 0);

    b->transform().SetAsFirstSibling();  // now A is later in the hierarchy, so on top
    Tap(centre + glm::vec2(170, 0));
    EXPECT_EQ(ca.downs, 1);
    EXPECT_EQ(cb.downs, 1);
    EXPECT_FLOAT_EQ(ui->PointerPosition().x, 710.0f);
    EXPECT_FLOAT_EQ(ui->PointerPosition().y, 960.0f);
}

TEST_F(UiWorld, AButtonOverTheTouchSurfaceTakesTheClickAndTheSurfaceDoesNot) {
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject& manager = *world.CreateObject("Manager");
    auto* probe = manager.AddComponent<UiProbe>();

    UiImage* surface = MakeImage("TouchSurface", *canvas, kFullScreen, glm::vec4(0.0f));
    auto* events = surface->gameObject().AddComponent<PointerEvents>();
    events->pointerDownBindings = {{&manager, "TouchDown"}};
    events->pointerUpBindings = {{&manager, "TouchUp"}};

    UiImage* face = MakeImage("Snow", *canvas, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {300, 120}, {0, -100}});
    auto* button = face->gameObject().AddComponent<Button>();
    int codeClicks = 0;
    button->onClick += Delegate<>::Lambda([&] { ++codeClicks; });
    button->onClickBindings = {{&manager, "Clicked"}};
    // The label is a child: a press on it still reaches the button above it.
    RectTransform* label = MakeRect("Label", *face, kFullScreen);
    auto* text = label->gameObject().AddComponent<Text>();
    text->text = "Snow!";
    text->raycastTarget = true;
    Frame();

    const glm::vec2 onButton(540, 1920 - 160), elsewhere(540, 600);
    Tap(onButton);
    EXPECT_EQ(codeClicks, 1);
    EXPECT_EQ(probe->clicks, 1);
    EXPECT_EQ(probe->downs + probe->ups, 0) << "the surface under the button gets nothing";

    Tap(elsewhere);
    EXPECT_EQ(probe->downs, 1);
    EXPECT_EQ(probe->ups, 1);
    EXPECT_EQ(codeClicks, 1);

    // Pressed on the button, released off it: the press tint goes, no click.
    Press(onButton);
    EXPECT_TRUE(button->pressed());
    EXPECT_NE(face->drawColor(), face->color);
    Release(elsewhere);
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(face->drawColor(), face->color);
    EXPECT_EQ(codeClicks, 1);
    EXPECT_EQ(probe->ups, 1) << "the up goes to the object that got the down";

    // Pressed on the surface and released over the button: the surface gets its up.
    Press(elsewhere);
    Release(onButton);
    EXPECT_EQ(probe->downs, 2);
    EXPECT_EQ(probe->ups, 2);
    EXPECT_EQ(codeClicks, 1);

    // A button that is not interactable clicks nothing and still covers the surface.
    button->SetInteractable(false);
    Tap(onButton);
    EXPECT_EQ(codeClicks, 1);
    EXPECT_EQ(probe->downs, 2);
}

TEST_F(UiWorld, ALostLiftOrAVanishedFingerStillReleasesThePress) {
    Canvas* canvas = MakeCanvas("Canvas");
    Counter counter;
    counter.Attach(*MakeImage("Surface", *canvas, kFullScreen, glm::vec4(0.0f))
                        ->gameObject()
                        .AddComponent<PointerEvents>());
    Frame();
    Press({100, 100});
    Press({300, 300});  // down again with no up between
    EXPECT_EQ(counter.downs, 2);
    EXPECT_EQ(counter.ups, 1);
    Frame([&] {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        input->HandleEvent(e);
    });
    Frame();
    EXPECT_EQ(counter.ups, 2);
    EXPECT_FALSE(ui->PointerHeld());
}

TEST_F(UiWorld, BrokenBindingsAreLoggedAndTheOthersStillRun) {
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject& manager = *world.CreateObject("Manager");
    auto* probe = manager.AddComponent<UiProbe>();
    GameObject& gone = *world.CreateObject("Gone");
    auto* events = MakeImage("Surface", *canvas, kFullScreen)->gameObject().AddComponent<PointerEvents>();
    events->pointerDownBindings = {{&manager, "NoSuchOperation"}, {&gone, "TouchDown"}, {&manager, "TouchDown"}};
    world.Destroy(&gone);
    Frame();
    ScopedLogCapture log;
    Press({500, 500});
    EXPECT_EQ(probe->downs, 1);
    EXPECT_TRUE(log.Contains("no behaviour on Manager has an operation \"NoSuchOperation\""));
    EXPECT_TRUE(log.Contains("has no target object"));
}

}  // namespace
}  // namespace sw::test
