/*
 * Takes the player's answer to the rating prompt, stores it, and for a star answer opens the store
 * page. Start has to run before a click, since it builds the link that the star sequence opens. A
 * star click runs as a sequence that lights the stars, opens the link and closes the pop-up after
 * a short wait, while a refusal closes it at once. The answer is held in a static shared by the
 * whole run and in the preferences.
 */
#include "screens/rate.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/system/url_opener.hpp"
#include "engine/ui/ui.hpp"
#include "screens/app_objects.hpp"
#include "screens/menu_manager.hpp"

namespace game {

int Rate::appStartedNumber = 0;
int Rate::alreadyRated = 0;

namespace {
constexpr float kStarsShownSeconds = 0.5f;
constexpr const char* kStarSlots =
    "PopUpRate/AnimationHolder/Body/ContentHolder/StarsHolder/StarBG";
}  // namespace

std::string Rate::StoreLinkFor(const std::string& webLink) {
    const auto first = webLink.find('?');
    if (first == std::string::npos) {
        // A link without a query: the game's own store page.
        return "market://details?id=" + GlobalVariables::applicationID;
    }
    const auto second = webLink.find('?', first + 1);
    return "market://details?" + webLink.substr(first + 1, second == std::string::npos
                                                               ? std::string::npos
                                                               : second - first - 1);
}

void Rate::Start() {
    rateURL = StoreLinkFor(rateUrlAndroid);
}

void Rate::RememberAnswer() {
    alreadyRated = 1;
    if (auto* prefs = gameObject().world().prefs()) {
        prefs->SetInt("alreadyRated", 1);
        prefs->Save();
    }
}

void Rate::RateClicked(int number) {
    // One star answer per component: later clicks neither start a second sequence nor open the
    // store again.
    if (rateClicked) return;
    RememberAnswer();
    rateClicked = true;
    StartCoroutine("ActivateStars", ActivateStars(number));
}

engine::Sequence Rate::ActivateStars(int number) {
    if (number >= 1 && number <= 5) {
        auto& world = gameObject().world();
        for (int i = 1; i <= number; ++i) {
            // For i = 3 the path ends in "StarBG3/Star3"; a star or image that is not found is
            // skipped and the others still light up.
            const std::string path =
                std::string(kStarSlots) + std::to_string(i) + "/Star" + std::to_string(i);
            auto* star = world.Find(path);
            if (auto* image = star ? star->GetComponent<engine::Image>() : nullptr)
                image->enabled = true;
        }
        engine::OpenUrl(rateURL);
        co_await engine::WaitForSeconds(kStarsShownSeconds);
        HideRateMenu(world.Find("PopUpRate"));
        co_await engine::WaitForSeconds(kStarsShownSeconds);
    }
    co_await engine::WaitForNextFrame();
    RememberAnswer();
}

void Rate::NoThanks() {
    RememberAnswer();
    HideRateMenu(gameObject().world().Find("PopUpRate"));
}

void Rate::ShowRateMenu() {
    if (auto* animator = gameObject().GetComponent<engine::Animator>())
        animator->Play("Open", 0, 0);
}

void Rate::HideRateMenu(engine::GameObject* menu) {
    if (auto* menus = MenuManager::OfScene()) menus->ClosePopUpMenu(menu);
}

void RegisterRate(engine::Registry& r) {
    engine::TypeBuilder<Rate>(r, "Rate")
        .Field("rateUrlAndroid", &Rate::rateUrlAndroid)
        .Field("rateUrlIOS", &Rate::rateUrlIOS)
        .Field("rateUrlWinPhone", &Rate::rateUrlWinPhone)
        .Field("rateUrlWinStore", &Rate::rateUrlWinStore)
        .Field("rateUrlMAC", &Rate::rateUrlMAC)
        .Static("appStartedNumber", &Rate::appStartedNumber)
        .Static("alreadyRated", &Rate::alreadyRated)
        .Op("RateClicked", &Rate::RateClicked)
        .Op("NoThanks", &Rate::NoThanks)
        .Op("ShowRateMenu", &Rate::ShowRateMenu)
        .Op("HideRateMenu", &Rate::HideRateMenu);
}

}  // namespace game
