// Toast messages: one at a time, each for its own time plus the hiding second, the others queued.
#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "services/toast.hpp"
#include "services_world.hpp"

namespace {

using game::Toast;
using services_test::ServicesWorld;

// Loads the menu scene into a fresh simulated world for every test and drives the scene's toast
// through it by stepping game time. Tests queue or change messages, advance by frames or seconds,
// then read the result from the scene objects: the label's text and active flag, the background's
// size and position, and the animator's "show" flag. SetUp has to run a frame and find the toast
// before a test can use it. Expected times add up a message's own duration and one further second
// of hiding.
struct Toasts : ::testing::Test {
    ServicesWorld game;
    Toast* toast = nullptr;

    void SetUp() override {
        game.LoadFixture("menu_scene.json");
        game.Frames(1);
        toast = Toast::instance.get();
        // A fatal failure in SetUp keeps the test body from running, so the tests use `toast`
        // without checking it.
        ASSERT_NE(toast, nullptr);
    }
    engine::Text& Label() { return *game.At("Toast/Message").GetComponent<engine::Text>(); }
    engine::RectTransform& Background() {
        return *game.At("Toast/Background").GetComponent<engine::RectTransform>();
    }
    // What the player sees: the message, or "" while the toast is off.
    std::string Shown() {
        return game.At("Toast/Message").activeSelf() ? Label().text : std::string();
    }
    bool ShowParameter() {
        return toast->gameObject().GetComponent<engine::Animator>()->GetBool("show");
    }
    // The message shown after each half second from now, for `seconds`.
    std::vector<std::string> Watch(double seconds) {
        std::vector<std::string> seen;
        // The small margin stops a rounded sum just under `seconds` from adding a sample; 5.5
        // gives 11 entries.
        for (double t = 0; t < seconds - 1e-9; t += 0.5) {
            game.Seconds(0.5);
            seen.push_back(Shown());
        }
        return seen;
    }
};

TEST_F(Toasts, StartHidden) {
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(toast->isShowing);
    EXPECT_FALSE(game.At("Toast/Background").activeSelf());
}

TEST_F(Toasts, QueuedMessagesFollowEachOtherAfterTheHidingSecond) {
    toast->ShowMessage("first", 2);
    toast->ShowMessage("second", 1);
    EXPECT_EQ(Shown(), "first");
    EXPECT_TRUE(ShowParameter());
    // "first" has already left the queue to be shown, so only "second" is counted.
    EXPECT_EQ(toast->queue.size(), 1u);
    // 0.5 s steps (values slightly after each mark): 2 s of "first", its hiding second, 1 s of
    // "second", its hiding second, then nothing.
    EXPECT_EQ(Watch(5.5),
              (std::vector<std::string>{"first", "first", "first", "first", "first", "first",
                                        "second", "second", "second", "second", ""}));
    EXPECT_FALSE(toast->isShowing);
    EXPECT_TRUE(toast->queue.empty());
}

TEST_F(Toasts, AMessageDuringTheHidingSecondWaitsForIt) {
    toast->ShowMessage("first", 1);
    game.Seconds(1.25);
    // "show" drops as soon as the hiding starts, while isShowing holds until it is over; that is
    // what makes the late message wait.
    EXPECT_FALSE(ShowParameter()) << "hiding";
    EXPECT_TRUE(toast->isShowing);
    toast->ShowMessage("late", 1);
    EXPECT_EQ(Label().text, "first");
    // This reaches 1.95 s, just short of the end of hiding at 2 s; the next step goes to 2.05 s.
    game.Seconds(0.7);
    EXPECT_EQ(Shown(), "first") << "still hiding";
    game.Seconds(0.1);
    EXPECT_EQ(Shown(), "late") << "after the hiding second";
    EXPECT_TRUE(ShowParameter());
}

TEST_F(Toasts, TheBackgroundFitsTheTextInALaterFrame) {
    const float height = Background().size.y;
    // A long text and then a short one, so the background has to grow and also shrink.
    for (const std::string text : {"Press again to exit game and come back tomorrow", "Hi"}) {
        toast->SetMessage(text);
        const float before = Background().size.x;
        EXPECT_EQ(Label().text, text);
        EXPECT_EQ(Background().size.x, before) << "not in the same frame";
        game.Frames(2);
        EXPECT_FLOAT_EQ(Background().size.x, Label().preferredWidth() + 30) << text;
        EXPECT_EQ(Background().size.y, height);
    }
}

TEST_F(Toasts, SetMessageChangesTheTextOnScreenWithoutMoreTime) {
    toast->ShowMessage("Press again to exit game", 2);
    game.Seconds(1);
    toast->SetMessage("changed");
    EXPECT_EQ(Shown(), "changed");
    // Now at 2.1 s, past the original 2 s; a timer restarted by SetMessage would have run until 3
    // s.
    game.Seconds(1.1);
    EXPECT_FALSE(ShowParameter()) << "hides on the first message's time";
    game.Seconds(1);
    EXPECT_EQ(Shown(), "");
}

TEST_F(Toasts, AMessageSlidesUpIntoPlaceAndBackDownAsItHides) {
    auto y = [this] { return game.At("Toast/Background").localPosition().y; };
    const float resting = y();
    toast->ShowMessage("hello", 1);
    game.Frames(1);
    const float first = y();
    EXPECT_LT(first, resting) << "it starts below its place";
    game.Seconds(0.1);
    EXPECT_GT(y(), first);
    EXPECT_LT(y(), resting) << "on its way up";
    game.Seconds(0.3);
    EXPECT_EQ(y(), resting);
    EXPECT_EQ(game.At("Toast/Message").localPosition().y, resting) << "the text with it";
    // About 1.2 s in all, inside the hiding that runs from 1 s to 2 s.
    game.Seconds(0.8);  // its second is up: the hiding begins
    EXPECT_LT(y(), resting) << "on its way down";
    EXPECT_EQ(Shown(), "hello") << "still there while it goes";
}

TEST_F(Toasts, AToastStartedDuringAPauseStaysUntilTimeRunsAgain) {
    game.world().time().setTimeScale(0);
    toast->ShowMessage("paused", 1);
    game.Seconds(10);
    EXPECT_EQ(Shown(), "paused");
    game.world().time().setTimeScale(1);
    // Covers the message's full second and its hiding second, since the 10 s at time scale 0
    // counted for nothing.
    game.Seconds(2.1);
    EXPECT_EQ(Shown(), "");
}

}  // namespace
