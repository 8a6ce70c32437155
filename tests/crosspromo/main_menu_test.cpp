// The cross-promotion on a main menu placed as the game's own: the interstitial popup's fill
// rules, its picture's store link, when the start and exit pictures come up, and the rotating
// button's offer wall, with and without feed data.
#include <gtest/gtest.h>

#include "crosspromo/interstitial.hpp"
#include "crosspromo/offer_wall.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/button.hpp"
#include "promo_world.hpp"
#include "screens/menu_manager.hpp"

namespace {

using engine::BuiltInTexture;
using game::CrossPromotion;
using game::GameInterstitial;
using promo_test::App;
using promo_test::Feed;
using promo_test::Json;
using promo_test::Picture;
using promo_test::StoreLink;

// Paths below the scene's root, for At. They also find a popup that has been put away, so a test
// can ask whether it is up at any time.
constexpr const char* kPopup = "Canvas/PopUps/PopUpInterstitial";
constexpr const char* kPicture =
    "Canvas/PopUps/PopUpInterstitial/AnimationHolder/Body/ContentHolder/InterstitialPicture";
constexpr const char* kWall = "Canvas/PopUps/PopUpCrossPromotionOfferWall";
constexpr const char* kItems =
    "Canvas/PopUps/PopUpCrossPromotionOfferWall/AnimationHolder/Body/ContentHolder/ContentBg/"
    "ScrollView";

// Makes the promotion first and loads the main menu after it, so that the menu finds the promotion
// already running. The helpers then read what the popup shows and work the menu by its buttons and
// the back key, on a scene that has the game's object paths.
struct MainMenu : promo_test::PromoWorld {
    void SetUp() override {
        PromoWorld::SetUp();
        const std::filesystem::path fixtures =
            std::filesystem::path(PUFTERIN_TEST_DATA_DIR) / "fixtures";
        // The order gives the scenes their indexes, which the tests use to load them: 2 is the
        // main menu and 3 the level. Intro and Splash reuse the level's data, as they are only
        // there to hold places 0 and 1.
        world.scenes().SetBuildList({{"Intro", fixtures / "level.json"},
                                     {"Splash", fixtures / "level.json"},
                                     {"MainScene", fixtures / "main_menu.json"},
                                     {"Level", fixtures / "level.json"}},
                                    PUFTERIN_DATA_DIR);
        png = testing_support::MakePng(8, 8);
        server.Serve("/probe", "");
        for (const char* path : {"/i/a.png", "/i/b.png", "/p/start.png", "/p/exit.png"})
            server.Serve(path, png);
    }
    std::string png;

    // The app-wide component as the game makes it, with its built-in pool of pictures, then
    // the main menu.
    CrossPromotion& Start(const std::string& feedPath) {
        // An empty path stays an empty address, with which nothing is fetched and both sequences
        // end at once.
        const std::string feed = feedPath.empty() ? "" : server.Url(feedPath);
        // The pool holds a single picture and link, so a pick from it has only one possible
        // outcome.
        Load(Json::array(
            {{{"name", "Promotion"},
              {"components", Json::array({{{"type", "CrossPromotion"},
                                           {"feedUrl", feed},
                                           {"probeUrl", server.Url("/probe")},
                                           {"timeToWait", 60},
                                           {"interstitialSprites", {"crosspromo/pool"}},
                                           {"interstitialLinks", {StoreLink("com.velmoran.pool")}}},
                                          {{"type", "CrossPromotionOccasions"}}})}}}));
        // The promotion's object outlives this load, so the instance returned is the one made
        // above.
        world.scenes().LoadSceneNow(2);
        return *CrossPromotion::Instance();
    }
    std::string PairFeed() const {
        return Feed(App("A", StoreLink("com.velmoran.a"), server.Url("/i/a")) +
                    App("B", StoreLink("com.velmoran.b"), server.Url("/i/b")) +
                    Picture("appStart", StoreLink("com.velmoran.start"), server.Url("/p/start")) +
                    Picture("appExit", StoreLink("com.velmoran.exit"), server.Url("/p/exit")));
    }

    engine::GameObject& At(const std::string& path) const {
        auto* found = world.sceneRoot().FindChild(path);
        if (!found) throw std::runtime_error("no object at " + path);
        return *found;
    }
    game::MenuManager& Menu() const { return *At("Canvas").GetComponent<game::MenuManager>(); }
    bool Up(const char* popup) const { return At(popup).activeInHierarchy(); }
    std::string Shown() const {
        const auto& t = At(kPicture).GetComponent<engine::RawImage>()->texture;
        // A picture without a texture reads as an empty name.
        return t ? t->name : "";
    }
    std::string Link() const {
        return At(kPicture).GetComponent<game::InterstitialLink>()->appLink;
    }
    // The key goes down and up in frames of their own, so the game sees a whole press.
    void Back() {
        world.input().QueueBackDown();
        Frames(1);
        world.input().QueueBackUp();
        Frames(1);
    }
    void Press(const std::string& path) { At(path).GetComponent<engine::Button>()->Press(); }
};

TEST_F(MainMenu, TheFillRulesPickTheFeedsPairTheSceneDataPairOrThePool) {
    // Without a feed neither sequence adds anything, so the flag and the list hold just what each
    // case puts there.
    auto& promotion = Start("");
    Frames(2);
    // The scene data's own pair is read from the component instead of being written out here, so
    // the expectations follow the fixture.
    const auto& link = *At(kPicture).GetComponent<game::InterstitialLink>();
    // Built-in textures carry the name they were made with, which is how the checks below tell the
    // pictures apart.
    const GameInterstitial start{"https://s?id=start", BuiltInTexture("feed/start")};
    const GameInterstitial exit{"https://s?id=exit", BuiltInTexture("feed/exit")};
    struct Case {
        const char* what;
        bool hasDataInterstitial;
        std::vector<GameInterstitial> list;
        std::vector<std::string> pool;  // links of the built-in pool
        std::string start, startLink, exit, exitLink;
    };
    const std::string pool = "crosspromo/pool";
    const std::string poolLink = StoreLink("com.velmoran.pool");
    // The feed's pair is used when the flag is set and the list holds exactly two pictures. With
    // the flag and one or four pictures, the scene data's pair steps in, since the list no longer
    // tells start from exit. Without the flag the pool is used, whether or not a start picture
    // arrived.
    const std::vector<Case> cases = {
        {"both pictures",
         true,
         {start, exit},
         {poolLink},
         "feed/start",
         start.appLink,
         "feed/exit",
         exit.appLink},
        {"only the exit picture",
         true,
         {exit},
         {poolLink},
         link.startInterstitial->name,
         link.startInterstitialLink,
         link.exitInterstitial->name,
         link.exitInterstitialLink},
        {"the feed read twice",
         true,
         {start, exit, start, exit},
         {poolLink},
         link.startInterstitial->name,
         link.startInterstitialLink,
         link.exitInterstitial->name,
         link.exitInterstitialLink},
        {"only the start picture", false, {start}, {poolLink}, pool, poolLink, pool, poolLink},
        {"no feed, a pool of one", false, {}, {poolLink}, pool, poolLink, pool, poolLink},
    };
    for (const auto& c : cases) {
        CrossPromotion::hasDataInterstitial = c.hasDataInterstitial;
        CrossPromotion::ListGamesInterstitial = c.list;
        // Both fills write to the same picture and link, so the start is checked before the exit
        // replaces it.
        promotion.InitializeStartInterstitial();
        EXPECT_EQ(Shown(), c.start) << c.what;
        EXPECT_EQ(Link(), c.startLink) << c.what;
        promotion.InitializeExitInterstitial();
        EXPECT_EQ(Shown(), c.exit) << c.what;
        EXPECT_EQ(Link(), c.exitLink) << c.what;
    }
    // An empty pool leaves the popup as it was.
    CrossPromotion::hasDataInterstitial = false;
    // With neither feed nor pool there is nothing to fill in, and both calls must leave picture
    // and link alone instead of clearing them.
    promotion.interstitialSprites.clear();
    promotion.interstitialLinks.clear();
    promotion.InitializeStartInterstitial();
    promotion.InitializeExitInterstitial();
    EXPECT_EQ(Shown(), pool) << "as the last case left it";
    EXPECT_EQ(Link(), poolLink);
}

TEST_F(MainMenu, ThePicturesTapOpensTheStoreAppWithoutASound) {
    Start("");
    Frames(2);
    auto& link = *At(kPicture).GetComponent<game::InterstitialLink>();
    link.appLink = "https://play.google.com/store/apps/details?id=com.velmoran.kite?x";
    link.GetApp();
    EXPECT_EQ(links.urls, (std::vector<std::string>{"market://details?id=com.velmoran.kite"}));
    // Without a question mark there is no query to hand to the store, so nothing is opened and the
    // count stays at one.
    link.appLink = "no query here";
    link.GetApp();
    EXPECT_EQ(links.urls.size(), 1u);
}

TEST_F(MainMenu, TheStartPictureComesUpOnceAfterTheFeedAndTheBackKeyClosesItAtOnce) {
    server.Serve("/feed.xml", PairFeed());
    Start("/feed.xml");
    Frames(1);
    EXPECT_FALSE(Up(kPopup)) << "the scene's set-up put it away";
    ASSERT_TRUE(RunUntilFeedRead());
    // The picture comes up in the frame after both sequences have ended, not while they are still
    // loading.
    Frames(1);
    ASSERT_TRUE(Up(kPopup));
    EXPECT_EQ(Shown(), server.Url("/p/start.png"));
    EXPECT_EQ(Link(), StoreLink("com.velmoran.start"));
    EXPECT_TRUE(Menu().startInterstitialOpened());
    EXPECT_FALSE(Menu().popupOpened) << "beside the popup slot";
    Frames(10);
    // The first press is used up by the picture. The menu's flag drops at once, while the popup
    // itself stays active until it has closed.
    Back();
    EXPECT_FALSE(world.quitRequested()) << "the back key closes the picture instead";
    EXPECT_FALSE(Menu().startInterstitialOpened());
    // 80 frames are 1.33 s, time enough for the popup to finish closing.
    Frames(80);
    EXPECT_FALSE(Up(kPopup));
    // Another five seconds on the same menu must not bring the picture back.
    Frames(300);
    EXPECT_FALSE(Up(kPopup)) << "once per run";
    // With nothing left to close, the same key now asks to quit.
    Back();
    EXPECT_TRUE(world.quitRequested());
}

TEST_F(MainMenu, ClosingTheStartPictureByItsButtonClearsTheMenusFlagAndTheExitPictureFollowsAGame) {
    server.Serve("/feed.xml", PairFeed());
    Start("/feed.xml");
    ASSERT_TRUE(RunUntilFeedRead());
    Frames(2);
    ASSERT_TRUE(Up(kPopup));
    // The close button has to clear the same flag as the back key; left set, the menu would go on
    // taking the start picture for open.
    Press("Canvas/PopUps/PopUpInterstitial/AnimationHolder/Body/ContentHolder/CloseButton");
    Frames(1);
    EXPECT_FALSE(Menu().startInterstitialOpened());
    Frames(80);
    EXPECT_FALSE(Up(kPopup));

    // Entering the level and leaving it again is what counts as a game here; no round has to be
    // played.
    world.scenes().LoadScene("Level");
    Frames(30);
    world.scenes().LoadScene("MainScene");
    Frames(3);
    ASSERT_TRUE(Up(kPopup)) << "back from a game";
    EXPECT_EQ(Shown(), server.Url("/p/exit.png"));
    EXPECT_EQ(Link(), StoreLink("com.velmoran.exit"));
    // The exit picture takes the menu's popup slot, which the start picture leaves free, and
    // doesn't raise the start picture's flag.
    EXPECT_TRUE(Menu().popupOpened) << "an ordinary popup";
    EXPECT_FALSE(Menu().startInterstitialOpened());
    // The picture is itself a button, and its tap opens the link that was filled in for the exit
    // picture, turned into a store address.
    Press(kPicture);
    EXPECT_EQ(links.urls, (std::vector<std::string>{"market://details?id=com.velmoran.exit"}));
}

TEST_F(MainMenu, WithoutPicturesFromTheFeedNothingComesUpByItself) {
    // No feed at all, and a feed whose pair can't be read.
    server.Serve("/apps-only.xml", Feed(App("A", StoreLink("com.velmoran.a"), server.Url("/i/a"))));
    for (const std::string feed : {"", "/apps-only.xml"}) {
        promo_test::ResetCrossPromotion();
        // The pool given here could fill the popup, but it must not make it come up: that takes a
        // picture from the feed.
        Start(feed);
        ASSERT_TRUE(RunUntilFeedRead()) << feed;
        // Two seconds, well beyond the frame or two in which a start picture would have shown
        // itself.
        Frames(120);
        EXPECT_FALSE(Up(kPopup)) << feed;
        // To the level and back to the main menu, the occasion on which an exit picture would come
        // up.
        world.scenes().LoadSceneNow(3);
        Frames(2);
        world.scenes().LoadSceneNow(2);
        Frames(120);
        EXPECT_FALSE(Up(kPopup)) << feed;
    }
    // No picture is open, so the first press already asks to quit.
    Back();
    EXPECT_TRUE(world.quitRequested());
}

TEST_F(MainMenu, TheRotatingButtonOpensTheOfferWallWithTheFeedsAppsOrTheBuiltInOnes) {
    // Lists the items in the order they stand in the wall; the third child of each holds the app's
    // name.
    auto names = [this] {
        std::vector<std::string> out;
        for (auto* item = At(kItems).firstChild(); item; item = item->nextSibling())
            out.push_back(item->child(2)->GetComponent<engine::Text>()->text);
        return out;
    };
    const std::string button = "Canvas/MainMenuPanel/Buttons/CrossPromotionButton";
    server.Serve("/apps-only.xml", Feed(App("A", StoreLink("com.velmoran.a"), server.Url("/i/a")) +
                                        App("B", StoreLink("com.velmoran.b"), server.Url("/i/b"))));
    Start("/apps-only.xml");
    Frames(1);
    // Read before the feed is in, while the items still carry their built-in names.
    const auto builtIn = names();
    ASSERT_TRUE(RunUntilFeedRead());
    Frames(1);
    EXPECT_FALSE(Up(kWall));
    Press(button);
    Frames(1);
    ASSERT_TRUE(Up(kWall));
    // The feed's two apps take the first two places and the items behind them keep what they had,
    // so the wall is never shorter than its built-in list.
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", builtIn[2], builtIn[3]}));
    // The items are numbered from 1, so Item2 is B. Its picture is checked as well as its name,
    // because the two are set on different objects.
    EXPECT_EQ(
        At(std::string(kItems) + "/Item2/Icon").GetComponent<engine::RawImage>()->texture->name,
        server.Url("/i/b.png"));
    Press(std::string(kItems) + "/Item1");
    EXPECT_EQ(links.urls, (std::vector<std::string>{"market://details?id=com.velmoran.a"}));
    // The fourth item was left as it was, so its tap has to open the built-in link and not one
    // from the feed.
    Press(std::string(kItems) + "/Item4");
    EXPECT_EQ(links.urls.back(), "market://details?id=com.velmoran.cloudhopper") << "built in";
    Frames(75);
    Press(std::string(kWall) + "/AnimationHolder/Body/ContentHolder/CloseButton");
    Frames(75);
    EXPECT_FALSE(Up(kWall));
    // Closing the wall gives the menu's popup slot back, so that another popup can open.
    EXPECT_FALSE(Menu().popupOpened);
}

}  // namespace
