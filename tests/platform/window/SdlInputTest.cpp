// The SDL input adapter with synthetic SDL events: mouse and fingers to touches (without doubles
// for touch-made mouse events), text and keys to the focused field, activation and quit.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/display/Quad.h"
#include "engine/display/Stage.h"
#include "engine/ui/TextInput.h"
#include "platform/window/SdlInput.h"
#include "platform/window/SdlWindow.h"

using namespace engine::display;
using platform::window::SdlInput;

namespace {

// Feeds hand-made SDL events to the input adapter and checks what reaches the stage. The fixture
// tests pass events straight to handleEvent on an adapter that has no window. The window tests
// open a real window on SDL's off-screen driver, push events into SDL's queue and let pollEvents
// fetch them, and they are skipped when that driver gives no GL context. The video driver is
// chosen through an environment variable, which has to be set before the window is made.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x, e.button.y = y;
    return e;
}

SDL_Event windowEvent(Uint8 ev) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = ev;
    return e;
}

// Writes each touch the stage reports as "id:phase@x,y". The connection is declared last, so it is
// destroyed first, while the list and the stage its handler uses still exist.
struct InputTest : ::testing::Test {
    Stage stage{640, 1136};
    SdlInput input;
    std::vector<std::string> touches;
    engine::core::Connection c = stage.touched().connect([this](TouchEvent& e) {
        // Indexed by the numeric value of the phase, so the order must match the TouchPhase
        // enumerators.
        static const char* kPhases[] = {"began", "moved", "ended", "cancelled"};
        touches.push_back(std::to_string(e.id) + ":" + kPhases[static_cast<int>(e.phase)] + "@" +
                          std::to_string(static_cast<int>(e.stagePos.x)) + "," +
                          std::to_string(static_cast<int>(e.stagePos.y)));
    });
};

TEST_F(InputTest, MouseAndFingersBecomeTouchesOnce) {
    input.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), stage);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 15, move.motion.y = 25;
    input.handleEvent(move, stage);
    input.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 15, 25), stage);
    input.handleEvent(move, stage);  // hovering: no touch
    input.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID),
                      stage);  // made from a finger
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 2;
    // SDL gives finger positions as fractions of the window: 0.5 of 640 is 320 and 0.25 of 1136 is
    // 284. Finger 2 is expected as touch 3, apart from the mouse's touch 0.
    finger.tfinger.x = 0.5f, finger.tfinger.y = 0.25f;
    input.handleEvent(finger, stage);
    finger.type = SDL_FINGERUP;
    input.handleEvent(finger, stage);
    EXPECT_EQ(touches, (std::vector<std::string>{"0:began@10,20", "0:moved@15,25", "0:ended@15,25",
                                                 "3:began@320,284", "3:ended@320,284"}));
}

TEST_F(InputTest, TextAndKeysReachTheFocusedField) {
    auto* field = stage.addNew<engine::ui::TextInput>(300.f, 50.f);
    field->setFocus();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text is UTF-8, so the last letter takes two bytes. One backspace must remove both,
    // leaving "Gr" and not half a character.
    std::strcpy(text.text.text, "Grü");
    input.handleEvent(text, stage);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    input.handleEvent(key, stage);
    int enters = 0;
    auto c2 = field->enter().connect([&] { ++enters; });
    // The keypad's Enter has its own key code and must count as Enter too.
    key.key.keysym.sym = SDLK_KP_ENTER;
    input.handleEvent(key, stage);
    EXPECT_EQ(field->text(), "Gr");
    EXPECT_EQ(enters, 1);
}

TEST_F(InputTest, FocusAndMinimiseAreActivationChangesAndQuitStops) {
    std::vector<bool> changes;
    auto c2 = input.activationChanged().connect([&](bool a) { changes.push_back(a); });
    // Leaves a touch running, so that minimising has something to cancel.
    input.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), stage);
    input.handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED), stage);
    input.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), stage);    // already inactive
    input.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), stage);  // still minimised
    input.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED), stage);
    // Being active needs both focus and a window that is not minimised. Minimising reports false,
    // losing and regaining focus change nothing while it stays minimised, and restoring reports
    // true.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_EQ(touches.back(), "0:cancelled@0,0") << "running touches end when the window goes away";
    SDL_Event resize = windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    // With no window attached, the stage takes its size from the event's own numbers.
    resize.window.data1 = 320, resize.window.data2 = 700;
    input.handleEvent(resize, stage);
    EXPECT_EQ(stage.stageWidth(), 320);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    bool quitSignal = false;
    auto c3 = input.quitRequested().connect([&] { quitSignal = true; });
    // A false result tells the caller to stop; the signal must fire as well.
    EXPECT_FALSE(input.handleEvent(quit, stage));
    EXPECT_TRUE(quitSignal);
}

TEST(SdlWindowTest, NoGlContextGivesAClearMessage) {
    // The dummy video driver has no GL at all: the window refuses with SDL's reason, and the app
    // can carry on with the null renderer.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    try {
        platform::window::WindowOptions o;
        o.width = 64, o.height = 64, o.hidden = true;
        platform::window::SdlWindow window(o);
        ADD_FAILURE() << "a window with a GL context under the dummy driver";
    } catch (const std::runtime_error& e) {
        std::string what = e.what();
        // Creation may fail at the window or at the context, depending on the driver, so either
        // message will do.
        EXPECT_TRUE(what.find("OpenGL ES 2.0 context") != std::string::npos ||
                    what.find("cannot open the window") != std::string::npos)
            << what;
        // The longer of the two phrases has 22 characters, so passing 30 takes further text.
        EXPECT_GT(what.size(), 30u) << "SDL's reason is included";
    }
    unsetenv("SDL_VIDEODRIVER");
}

// A window of the off-screen video driver (no display needed); null when this machine has none.
// Shown, since SDL applies the full screen only to a shown window.
std::unique_ptr<platform::window::SdlWindow> offscreenWindow(int width, int height, float pixelRatio = 0) {
    // SDL reads the driver's name when its video part starts, so this comes before the window is
    // made.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::window::WindowOptions o;
    o.width = width, o.height = height, o.pixelRatio = pixelRatio;
    try {
        return std::make_unique<platform::window::SdlWindow>(o);
    } catch (const std::runtime_error&) {
        // Callers must check for null and skip. Exceptions of other kinds still get through and
        // fail the test.
        return nullptr;
    }
}

SDL_Event keyDown(SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

// Takes the focus and keeps every key the stage passes on, which shows what the input adapter held
// back.
struct KeyRecorder : DisplayObject {
    std::vector<Key> keys;
    void handleKey(Key key) override { keys.push_back(key); }
};

TEST(SdlWindowHiDpi, WindowPointsLandOnTheControlDrawnAtDevicePixels) {
    // A window of 450 x 350 points on a doubled screen: the stage has the drawable's 900 x 700
    // pixels, and a click given in points (as SDL reports the mouse) reaches what is drawn there.
    auto window = offscreenWindow(450, 350, 2.f);
    if (!window) GTEST_SKIP() << "no off-screen GL context here";
    EXPECT_EQ(window->size().width, 900);
    EXPECT_EQ(window->size().height, 700);
    EXPECT_FLOAT_EQ(window->pixelRatio(), 2.f);
    Stage stage(window->size().width, window->size().height);
    auto* target = stage.addNew<Quad>(100.f, 60.f);
    target->setName("target");
    // The control covers x 600 to 700 and y 500 to 560 in device pixels.
    target->setX(600), target->setY(500);
    SdlInput input(window.get());
    std::vector<std::string> hits;
    auto c = stage.touched().connect([&](TouchEvent& e) {
        if (e.phase == TouchPhase::Began) hits.push_back(e.target ? e.target->name() : "");
    });
    // Doubled, the first click lands at 650,530, the control's centre, and the second at 400,200,
    // outside it. Unscaled, 325,265 would miss and the first entry would not be "target".
    for (auto [x, y] : {std::pair{325, 265}, std::pair{200, 100}}) {
        SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, x, y), up = mouseButton(SDL_MOUSEBUTTONUP, x, y);
        // SDL copies a pushed event into its queue, so these locals may go out of scope
        // afterwards.
        SDL_PushEvent(&down);
        SDL_PushEvent(&up);
        input.pollEvents(stage);
    }
    EXPECT_EQ(hits, (std::vector<std::string>{"target", ""}));

    // The window's new size arrives as an event; the stage takes the drawable's pixels.
    SDL_SetWindowSize(window->handle(), 500, 400);
    input.pollEvents(stage);
    // 500 x 400 points at a ratio of 2 make 1000 x 800 pixels.
    EXPECT_EQ(stage.stageWidth(), 1000);
    EXPECT_EQ(stage.stageHeight(), 800);
    unsetenv("SDL_VIDEODRIVER");
}

TEST(SdlWindowFullscreen, F11TogglesAndEscapeLeaves) {
    auto window = offscreenWindow(400, 700);
    if (!window) GTEST_SKIP() << "no off-screen GL context here";
    Stage stage(400, 700);
    auto* keys = stage.addNew<KeyRecorder>();
    // Keys go to the focused object; without this the recorder would stay empty whatever the
    // adapter did, and the check for a swallowed Escape would prove nothing.
    stage.setFocus(keys);
    SdlInput input(window.get());
    auto press = [&](SDL_Keycode key, Uint8 repeat = 0) {
        SDL_Event e = keyDown(key, repeat);
        SDL_PushEvent(&e);
        input.pollEvents(stage);
        input.pollEvents(stage);  // the size change of the switch comes in the next look
    };
    press(SDLK_F11);
    EXPECT_TRUE(window->fullscreen());
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window->handle()), &screen), 0);
    EXPECT_EQ(stage.stageWidth(), screen.w) << "the stage follows the window to the screen's size";
    EXPECT_EQ(stage.stageHeight(), screen.h);
    // Same key as before, but flagged as a repeat. Toggling on repeats would make the window
    // flicker between both modes while F11 is held.
    press(SDLK_F11, 1);
    EXPECT_TRUE(window->fullscreen()) << "a held key's repeats do not toggle";
    press(SDLK_F11);
    EXPECT_FALSE(window->fullscreen());
    // Leaving the full screen must bring back the size the window had before, on the stage as
    // well.
    EXPECT_EQ(stage.stageWidth(), 400);
    EXPECT_EQ(stage.stageHeight(), 700);

    press(SDLK_F11);
    ASSERT_TRUE(window->fullscreen());
    press(SDLK_ESCAPE);
    EXPECT_FALSE(window->fullscreen());
    EXPECT_TRUE(keys->keys.empty()) << "the Escape that left the full screen is not the game's";
    // Now the window is not in full screen, so the same key passes through to the focused object.
    press(SDLK_ESCAPE);
    EXPECT_EQ(keys->keys, (std::vector<Key>{Key::Escape}));
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
