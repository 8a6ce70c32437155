// Buttons bound to entry points, and canvas groups that switch them off.
#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "engine/ui/button.hpp"
#include "services/cutils.hpp"
#include "services/daily_rewards.hpp"
#include "services_world.hpp"

namespace {

using services_test::ServicesWorld;

// Builds a small scene in which buttons name their actions as text entries, presses them and
// checks the effects on particle systems, the currency balance and the rated flag. An entry
// reaches either a component found from the button or an operation of a class, and may carry an
// argument. The last test uses no fixture, because it expects the loading of a bad entry itself to
// fail.
struct Buttons : ::testing::Test {
    ServicesWorld game;
    void SetUp() override {
        // "Effects" comes first in the scene and "Panel" has a system of its own, so a search from
        // the nearest parent and a search from the scene's start give different results.
        game.Load(nlohmann::json::parse(R"({"objects": [
            {"name": "Effects", "components": [{"type": "ParticleSystem"}]},
            {"name": "Panel", "components": [{"type": "ParticleSystem"}, {"type": "CanvasGroup"}],
             "children": [{"name": "Button", "components": [{"type": "Button", "onClick": [
                 "ParticleSystem.Play", "CurrencyController.CreditBalance 5",
                 "CUtils.SetRateGame"]}]}]},
            {"name": "Loose", "components": [{"type": "Button", "onClick": ["ParticleSystem.Play"]}]}
        ]})"));
    }
    engine::Button& Button(const std::string& path) {
        return *game.At(path).GetComponent<engine::Button>();
    }
    bool Playing(const std::string& path) {
        return game.At(path).GetComponent<engine::ParticleSystem>()->playing;
    }
};

TEST_F(Buttons, APressCallsItsEntryPointsOnTheNearestComponentOrTheClass) {
    EXPECT_TRUE(Button("Panel/Button").Press());
    EXPECT_TRUE(Playing("Panel")) << "the one above the button";
    EXPECT_FALSE(Playing("Effects"));
    // The balance starts at 10 and the entry credits 5.
    EXPECT_EQ(game::CurrencyController::GetBalance(), 15);
    EXPECT_TRUE(game::CUtils::IsGameRated());
    EXPECT_TRUE(Button("Loose").Press());
    EXPECT_TRUE(Playing("Effects")) << "none above: the first in the scene";
}

TEST_F(Buttons, SwitchedOffButtonsTakeNoPress) {
    auto& button = Button("Panel/Button");
    auto* group = game.At("Panel").GetComponent<engine::CanvasGroup>();
    const std::vector<std::function<void(bool)>> switches = {
        [&](bool off) { button.interactable = !off; },
        [&](bool off) { button.enabled = !off; },
        [&](bool off) { group->interactable = !off; },
        [&](bool off) { group->blocksRaycasts = !off; },
        [&](bool off) { game.At("Panel").SetActive(!off); },
    };
    // Each switch is undone before the next is tried, so a refused press can be due to that switch
    // alone; the index in the message tells which.
    for (std::size_t i = 0; i < switches.size(); ++i) {
        switches[i](true);
        EXPECT_FALSE(button.Press()) << i;
        switches[i](false);
    }
    EXPECT_FALSE(Playing("Panel"));
    EXPECT_EQ(game::CurrencyController::GetBalance(), 10);
    // Succeeds only if every switch was really restored.
    EXPECT_TRUE(button.Press());
}

TEST_F(Buttons, AnEntryThatFailsIsLoggedAndTheOthersRun) {
    auto& button = Button("Loose");
    // The failing entry stands first, so the rated flag shows that the rest still run; this scene
    // has no DailyRewards component.
    button.onClick = {"DailyRewards.Collect", "CUtils.SetRateGame"};
    EXPECT_TRUE(button.Press());
    EXPECT_EQ(game.LogCount("DailyRewards.Collect failed"), 1u);
    EXPECT_TRUE(game::CUtils::IsGameRated());
}

TEST(ButtonData, EntriesThatNameNoOperationAreRefusedAtLoad) {
    ServicesWorld game;
    // In order: unknown type, unknown operation, an argument where none is taken, no operation, a
    // missing argument, and one that does not parse as a number.
    for (const char* entry :
         {"NoSuchType.Play", "ParticleSystem.Fly", "ParticleSystem.Play 3", "Play",
          "CurrencyController.CreditBalance", "CurrencyController.CreditBalance {5"}) {
        auto scene = nlohmann::json::parse(R"({"objects": [{"name": "Bad", "components": [
            {"type": "Button", "onClick": []}]}]})");
        scene["objects"][0]["components"][0]["onClick"].push_back(entry);
        try {
            game.Load(scene);
            ADD_FAILURE() << entry << " was taken";
        } catch (const engine::DataError& e) {
            // The error has to name both the object and the field, so that a bad entry can be
            // found in the scene.
            EXPECT_NE(std::string(e.what()).find("'Bad': field 'Button.onClick'"),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
