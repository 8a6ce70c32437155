// Playing a state: again from its start while it plays, in the frame it began or later, after
// other code moved its parts, and with new clips put in while it plays.
#include <gtest/gtest.h>

#include "engine/ui/ui.hpp"
#include "sign_world.hpp"

namespace {

struct AnimatorPlays : sign_world::SignWorld {
    engine::Animator& Animator() { return AnimatorOf(sign); }
    float Rise() const { return label->localPosition().y; }
    float Alpha() const { return label->GetComponent<engine::Image>()->color.a; }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            world.RunFrame(0.25);
    }
};

TEST_F(AnimatorPlays, PlayingTheStateAgainStartsItOverWhereverItHadGot) {
    ASSERT_NE(label, nullptr);
    struct Case {
        const char* what;
        int framesBefore;  // frames the state plays before it is asked for again
    };
    for (const auto& c :
         {Case{"in the frame it began", 0}, Case{"a frame later", 1}, Case{"once played out", 5}}) {
        SCOPED_TRACE(c.what);
        Animator().Play("Sink");  // from somewhere else each time
        Animator().Play("Rise");
        Frames(c.framesBefore);
        label->setLocalPosition({3, 33, 0});  // moved by other code in between
        Animator().Play("Rise");
        EXPECT_EQ(Animator().state, "Rise");
        EXPECT_EQ(Animator().normalizedTime, 0);
        EXPECT_TRUE(Animator().playing);
        EXPECT_FLOAT_EQ(Rise(), 0) << "the pose at the start, at once";
        EXPECT_FLOAT_EQ(label->localPosition().x, 3) << "what no track moves stays";
        EXPECT_FLOAT_EQ(Alpha(), 1);
        Frames(1);
        EXPECT_FLOAT_EQ(Animator().normalizedTime, 0.25f);
        EXPECT_FLOAT_EQ(Rise(), 2.5f);
        EXPECT_FLOAT_EQ(Alpha(), 0.75f);
    }
}

TEST_F(AnimatorPlays, APlayFromAStoppedPoseOrAtALaterTimeStartsThere) {
    ASSERT_NE(label, nullptr);
    Animator().Play("Rise");
    Frames(1);
    Animator().StopPlayback();
    Frames(1);
    EXPECT_FLOAT_EQ(Rise(), 2.5f) << "held";
    Animator().Play("Rise", 0, 0.5f);
    EXPECT_FLOAT_EQ(Rise(), 5);
    EXPECT_FLOAT_EQ(Alpha(), 0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(Rise(), 7.5f);
    Animator().Play("Nowhere");
    EXPECT_EQ(Animator().state, "Rise") << "a state it does not have changes nothing";
    Frames(1);
    EXPECT_FLOAT_EQ(Rise(), 10);
}

TEST_F(AnimatorPlays, ClipsPutInWhileAStatePlaysTakeOverFromTheNextFrame) {
    ASSERT_NE(label, nullptr);
    Animator().Play("Rise");
    Frames(1);
    ASSERT_FLOAT_EQ(Rise(), 2.5f);
    // New data for the same state names, the way the runner's `set` gives it.
    PutInClips(Animator(), R"({"Rise": {"duration": 1, "tracks": [
        {"path": "Label", "property": "position.y", "keys": [[0, 0], [1, -20]]}]}})");
    Frames(1);
    EXPECT_FLOAT_EQ(Rise(), -10) << "the rise now sinks, halfway through";
    EXPECT_FLOAT_EQ(Alpha(), 0.75f) << "the new clip has no fade: the last one stays";
    Animator().Play("Sink");
    Frames(1);
    EXPECT_FLOAT_EQ(Rise(), -10) << "a state the new clips lack plays no pose";
    EXPECT_EQ(Animator().state, "Sink");
}

}  // namespace
