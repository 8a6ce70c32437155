// What a clip's tracks reach on the sign: the picture and label a fade finds as the label gains
// and loses components between plays, the parts a new set of clips names, and a part that is
// gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/scene_assembly.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/ui.hpp"
#include "sign_world.hpp"

namespace {

using engine::GameObject;
using engine::Image;
using engine::Text;

struct AnimatorTargets : sign_world::SignWorld {
    engine::Animator& Animator() { return AnimatorOf(sign); }
    void PutInClips(const char* data) { SignWorld::PutInClips(Animator(), data); }
};

TEST_F(AnimatorTargets, AFadeReachesWhatTheLabelHoldsAtEachPlay) {
    ASSERT_NE(label, nullptr);
    struct Case {
        const char* what;
        // Changes the label's components between the first play and the next; the frame after
        // it lets a destroy take effect.
        void (*change)(engine::World&, GameObject&);
        int fadedImages;  // live pictures at half alpha after the second play, in order
        int unfadedImages;
        bool textFaded;
    };
    const Case cases[] = {
        {"nothing changes", [](engine::World&, GameObject&) {}, 1, 0, false},
        {"a label is added beside the picture",
         [](engine::World&, GameObject& l) { l.AddComponent<Text>(); }, 1, 0, true},
        {"a second picture is added: the first stays the one that fades",
         [](engine::World&, GameObject& l) { l.AddComponent<Image>(); }, 1, 1, false},
        {"the picture is destroyed and another added",
         [](engine::World& w, GameObject& l) {
             w.Destroy(l.GetComponent<Image>());
             w.RunFrame(0.25);
             l.AddComponent<Image>();
         },
         1, 0, false},
        {"the picture is destroyed, a label was added before",
         [](engine::World& w, GameObject& l) {
             l.AddComponent<Text>();
             w.RunFrame(0.25);
             w.Destroy(l.GetComponent<Image>());
         },
         0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sign each time, the first play made before the label changes.
        auto* copy = world.Instantiate(*sign);
        auto* part = copy->FindChild("Label");
        AnimatorOf(copy).Play("Rise");
        world.RunFrame(0.25);
        c.change(world, *part);
        world.RunFrame(0.25);
        AnimatorOf(copy).Play("Rise", 0, 0.5f);

        int faded = 0;
        int unfaded = 0;
        for (const auto& component : part->components()) {
            auto* image = engine::ComponentCast<Image>(component.get());
            if (!image || image->destroyed()) continue;
            if (image->color.a == 0.5f) {
                EXPECT_EQ(unfaded, 0) << "only the first live picture fades";
                ++faded;
            } else {
                ++unfaded;
            }
        }
        EXPECT_EQ(faded, c.fadedImages);
        EXPECT_EQ(unfaded, c.unfadedImages);
        if (auto* text = part->GetComponent<Text>()) {
            EXPECT_EQ(text->color.a == 0.5f, c.textFaded) << "label alpha " << text->color.a;
        } else {
            EXPECT_FALSE(c.textFaded);
        }
        world.Destroy(copy);
        world.RunFrame(0.25);
    }
}

TEST_F(AnimatorTargets, NewClipsMoveThePartsTheyName) {
    ASSERT_NE(label, nullptr);
    Animator().Play("Rise");
    world.RunFrame(0.25);
    // The new rise moves the sign itself and has more tracks than the old set had in all.
    PutInClips(R"({"Rise": {"duration": 1, "tracks": [
        {"path": "", "property": "position.x", "keys": [[0, 0], [1, 40]]},
        {"path": "", "property": "position.y", "keys": [[0, 0], [1, 80]]},
        {"path": "Label", "property": "scale", "keys": [[0, 1], [1, 3]]},
        {"path": "Label", "property": "alpha", "keys": [[0, 1], [1, 0]]}]}})");
    const float riseBefore = label->localPosition().y;
    Animator().Play("Rise", 0, 0.5f);
    EXPECT_FLOAT_EQ(sign->localPosition().x, 20);
    EXPECT_FLOAT_EQ(sign->localPosition().y, 40);
    EXPECT_FLOAT_EQ(label->localPosition().y, riseBefore) << "the label no longer rises";
    EXPECT_FLOAT_EQ(label->localScale().x, 2);
    EXPECT_FLOAT_EQ(label->GetComponent<Image>()->color.a, 0.5f);
    world.RunFrame(0.25);
    EXPECT_FLOAT_EQ(sign->localPosition().y, 60);
    EXPECT_FLOAT_EQ(label->localScale().y, 2.5f);
}

TEST_F(AnimatorTargets, APartThatIsGoneIsLeftAloneAndANewOneOfItsNameIsNotTaken) {
    ASSERT_NE(label, nullptr);
    Animator().Play("Rise");
    world.RunFrame(0.25);
    world.Destroy(label);
    world.RunFrame(0.25);
    auto* other = world.CreateObject("Label", sign);
    other->AddComponent<Image>();
    Animator().Play("Rise", 0, 0.5f);
    world.RunFrame(0.25);
    EXPECT_TRUE(Animator().playing);
    EXPECT_FLOAT_EQ(Animator().normalizedTime, 0.75f);
    EXPECT_FLOAT_EQ(other->localPosition().y, 0);
    EXPECT_FLOAT_EQ(other->GetComponent<Image>()->color.a, 1);
}

// Signs loaded from the same data read their clips once between them, yet each set put in is a
// set of its own: the same data put in again binds the tracks again, to the parts there now.
TEST_F(AnimatorTargets, TheSameClipsPutInAgainReachAPartMadeSinceTheFirst) {
    ASSERT_NE(label, nullptr);
    engine::LoadSceneJson(world, sign_world::SignScene(), "sign");
    GameObject* second = nullptr;
    for (auto* o = world.Find("Sign"); o; o = o->nextSibling())
        if (o != sign && o->name() == "Sign") second = o;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(&AnimatorOf(second).clips.clips(), &Animator().clips.clips());
    EXPECT_NE(AnimatorOf(second).clips.serial(), Animator().clips.serial());

    engine::SceneAssembly::FreeNow(world, *label);
    auto* other = world.CreateObject("Label", sign);
    other->AddComponent<Image>();
    const std::string same = sign_world::SignScene()["objects"][0]["components"][0]["clips"].dump();
    PutInClips(same.c_str());
    Animator().Play("Rise", 0, 0.5f);
    EXPECT_FLOAT_EQ(other->localPosition().y, 5);
    EXPECT_FLOAT_EQ(other->GetComponent<Image>()->color.a, 0.5f);
    world.RunFrame(0.25);
    EXPECT_FLOAT_EQ(other->localPosition().y, 7.5f);
    AnimatorOf(second).Play("Sink", 0, 0.5f);
    EXPECT_FLOAT_EQ(second->FindChild("Label")->localPosition().y, -5) << "the other sign's own";
}

// Tracks nobody can play, on the sign itself and on a part that is not there, are said once when
// the clips are put in and left out of every play; the others play as before.
TEST_F(AnimatorTargets, TracksItCannotPlayAreSaidOnceAndLeftOut) {
    std::vector<std::string> said;
    world.log().sink = [&](const std::string& line) { said.push_back(line); };
    PutInClips(R"({"Rise": {"duration": 1, "tracks": [
        {"path": "", "property": "rotation", "keys": [[0, 0], [1, 90]]},
        {"path": "", "property": "position.y", "keys": [[0, 0], [1, 80]]},
        {"path": "Banner", "property": "alpha", "keys": [[0, 1], [1, 0]]},
        {"path": "Label", "property": "scale.x", "keys": [[0, 1], [1, 3]]}]}})");
    Animator().Play("Rise", 0, 0.5f);
    world.RunFrame(0.25);
    EXPECT_FLOAT_EQ(sign->localPosition().y, 60);
    EXPECT_FLOAT_EQ(label->localScale().x, 2.5f);
    EXPECT_FLOAT_EQ(label->localScale().y, 1);
    EXPECT_EQ(std::count(said.begin(), said.end(),
                         "Animator on Sign: clip Rise has a track it can't play"),
              2);
    EXPECT_EQ(said.size(), 2u);
}

}  // namespace
