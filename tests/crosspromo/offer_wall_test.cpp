// The offer wall's parts on their own: the list that builds its items, the container that lays
// out its children, the rotating icon, the filling of the items and the item's store link.
#include <gtest/gtest.h>

#include <functional>

#include "crosspromo/offer_wall.hpp"
#include "engine/audio/audio.hpp"
#include "promo_world.hpp"

namespace {

using engine::BuiltInTexture;
using game::CrossPromotion;
using game::GameOfferWall;
using promo_test::Json;

// Component data for a RectTransform of the given width and height. The sizes matter to the tests,
// which work out their expected heights, widths and positions from them.
Json Rect(float w, float h) {
    return {{"type", "RectTransform"}, {"size", {w, h}}};
}

// Shared by the tests here and, through inheritance, by the fixtures for the rotating icon and the
// popup. The lookups return references and throw when something is absent, so a wrong path fails
// one test with the path in its message instead of going on with a null pointer.
struct OfferWall : promo_test::PromoWorld {
    // Scene objects by path from a root, inactive ones too.
    engine::GameObject& At(const std::string& path) const {
        auto* found = world.sceneRoot().FindChild(path);
        if (!found) throw std::runtime_error("no object at " + path);
        return *found;
    }
    template <class T>
    T& Component(const std::string& path) const {
        auto* c = At(path).GetComponent<T>();
        if (!c) throw std::runtime_error("no such component at " + path);
        return *c;
    }
    // Names come in sibling order, first child first, so comparing the whole vector checks order,
    // count and absence of extras in one go.
    static std::vector<std::string> ChildNames(const engine::GameObject& parent) {
        std::vector<std::string> names;
        for (auto* c = parent.firstChild(); c; c = c->nextSibling())
            names.push_back(c->name());
        return names;
    }
    // A scroll view, switched off, whose grid already holds `existing` children.
    void LoadList(int noOfItems, int existing) {
        // Both the template item and the list start inactive: a test switches the list on itself
        // and so decides the frame from which the delay is counted. With noOfItems 0 the children
        // made here survive enabling, which gives a test a grid with a known content.
        Json children = Json::array();
        for (int i = 0; i < existing; ++i)
            children.push_back({{"name", "Old" + std::to_string(i)},
                                {"components", Json::array({Rect(600, 200)})}});
        Json dynamic = {{"type", "DynamicScrollView"},
                        {"noOfItems", noOfItems},
                        {"item", "Item"},
                        {"gridLayout", "List/Content"},
                        {"scrollContent", "List/Content"},
                        {"scrollRect", "List"}};
        // Cells 200 high with gaps of 30 give the heights the tests expect: n children need n *
        // 200 + (n - 1) * 30, plus 50 more. For two children that is 400 + 30 + 50 = 480.
        Json grid = {{"type", "GridLayoutGroup"}, {"cellSize", {600, 200}}, {"spacing", {0, 30}}};
        Load(Json::array(
            {{{"name", "Item"}, {"active", false}, {"components", Json::array({Rect(600, 200)})}},
             {{"name", "List"},
              {"active", false},
              {"components", Json::array({Rect(700, 900),
                                          {{"type", "ScrollRect"}, {"content", "List/Content"}},
                                          dynamic})},
              {"children", Json::array({{{"name", "Content"},
                                         {"components", Json::array({Rect(640, 100), grid})},
                                         {"children", children}}})}}}));
    }
    float ContentHeight() const { return Component<engine::RectTransform>("List/Content").size.y; }
};

TEST_F(OfferWall, EnablingTheListRebuildsItsItemsATenthOfASecondLaterTheLastMadeFirst) {
    LoadList(3, 2);
    At("List").SetActive(true);
    // The height is set while the two old children are still attached, and they are detached only
    // when the frame ends. One frame therefore shows both effects: a height for two items and a
    // child count of zero.
    Frames(1);
    EXPECT_FLOAT_EQ(ContentHeight(), 2 * 200 + 30 + 50) << "cleared, the old items still count";
    EXPECT_EQ(At("List/Content").childCount(), 0) << "gone at the end of the frame";
    // Five frames have now run, about 0.083 s, just short of the tenth of a second. The four after
    // them bring it to nine frames, 0.15 s, so the rebuild must fall between the two checks
    // whatever the rounding of single steps.
    Frames(4);
    EXPECT_EQ(At("List/Content").childCount(), 0);
    Frames(4);
    EXPECT_EQ(ChildNames(At("List/Content")),
              (std::vector<std::string>{"TabButton3", "TabButton2", "TabButton1"}));
    // Three new items: 600 + 60 + 50 = 710. Only the height follows the number of items; the width
    // stays at the 640 the scene data gave.
    EXPECT_FLOAT_EQ(ContentHeight(), 3 * 200 + 2 * 30 + 50);
    EXPECT_FLOAT_EQ(Component<engine::RectTransform>("List/Content").size.x, 640);
    EXPECT_TRUE(At("List/Content/TabButton1").activeSelf());

    // Shown again, as a popup is each time it opens, or switched on again itself: built afresh,
    // never twice over.
    auto& view = Component<game::DynamicScrollView>("List");
    // Two ways of switching the list off and on: the whole object, or just its component. The
    // reference to the view stays good through both, since only children of the grid are
    // destroyed.
    const std::function<void(bool)> switches[] = {[&](bool on) { At("List").SetActive(on); },
                                                  [&](bool on) { view.enabled = on; }};
    for (const auto& turn : switches) {
        // Taking TabButton3 away makes a missing rebuild visible: without one, two names would
        // remain. A rebuild that failed to clear first would leave more than three, so the exact
        // list rules out both.
        world.Destroy(At("List/Content").firstChild());  // a rebuild brings it back
        turn(false);
        Frames(1);
        turn(true);
        Frames(10);
        EXPECT_EQ(ChildNames(At("List/Content")),
                  (std::vector<std::string>{"TabButton3", "TabButton2", "TabButton1"}));
    }
}

TEST_F(OfferWall, AListOfNoItemsChangesNothingWhenEnabled) {
    // The two old children would need a height of 480 if the list measured them. The 100 from the
    // scene data must still stand, so neither the clearing nor the measuring may run for a count
    // of zero.
    LoadList(0, 2);
    At("List").SetActive(true);
    Frames(10);
    EXPECT_EQ(ChildNames(At("List/Content")), (std::vector<std::string>{"Old0", "Old1"}));
    EXPECT_FLOAT_EQ(ContentHeight(), 100);
}

TEST_F(OfferWall, ANewElementGoesFirstAndTheViewScrollsToTheBottomWithinAFifthOfASecond) {
    // A count of 0 keeps enabling from replacing the four children. The element added by hand is
    // then the fifth: it is named after the new count and placed ahead of the others, and the
    // height becomes 1000 + 120 + 50 = 1170.
    LoadList(0, 4);
    At("List").SetActive(true);
    Frames(1);
    auto& view = Component<engine::ScrollRect>("List");
    // Position 1 is the top and 0 the bottom. The scroll has to start from the top for the bounds
    // below to mean anything.
    ASSERT_FLOAT_EQ(view.verticalNormalizedPosition, 1);
    Component<game::DynamicScrollView>("List").AddNewElement();
    EXPECT_EQ(ChildNames(At("List/Content")).front(), "5");
    EXPECT_FLOAT_EQ(ContentHeight(), 5 * 200 + 4 * 30 + 50);
    EXPECT_GT(view.verticalNormalizedPosition, 0.8f) << "the first step is already taken";
    // Six frames are half of the 0.2 s, so the view must be well on its way but not there yet. The
    // bounds are loose because the call itself has already taken a step.
    Frames(6);
    EXPECT_GT(view.verticalNormalizedPosition, 0.0f);
    EXPECT_LT(view.verticalNormalizedPosition, 0.6f);
    // Thirteen frames in all, one more than the twelve that make up 0.2 s. The comparison is
    // exact, so the last step has to land on 0 and not merely near it.
    Frames(7);
    EXPECT_EQ(view.verticalNormalizedPosition, 0.0f)
        << "0.2 s (and a frame for the rounding of the steps): at the bottom exactly";
}

TEST_F(OfferWall, AContainerLaysOutItsChildrenEquallyFirstAtTheTopOrTheRightEnd) {
    auto children = [](const char* axis) {
        // The axis letter keeps the names of the two containers' children apart. The middle child
        // starts with a doubled x scale to show that the layout puts scales back to 1.
        Json out = Json::array();
        for (int i = 0; i < 3; ++i) {
            out.push_back({{"name", std::string(axis) + std::to_string(i)},
                           {"scale", {i == 1 ? 2.0 : 1.0, 1, 1}},
                           {"components", Json::array({Rect(80, 100)})}});
        }
        return out;
    };
    // The column leaves isVertical out and so relies on the default being vertical; the row turns
    // it off. Each container starts at 50 along its own axis, far too small, so the size checked
    // later can only come from the layout.
    Load(Json::array(
        {{{"name", "Column"},
          {"components", Json::array({Rect(500, 50), {{"type", "DynamicContentSize"}}})},
          {"children", children("c")}},
         {{"name", "Row"},
          {"components",
           Json::array({Rect(50, 300), {{"type", "DynamicContentSize"}, {"isVertical", false}}})},
          {"children", children("r")}}}));
    Component<game::DynamicContentSize>("Column").SetSizeAndChildern();
    Component<game::DynamicContentSize>("Row").SetSizeAndChildern();
    EXPECT_FLOAT_EQ(Component<engine::RectTransform>("Column").size.y, 50) << "at the frame's end";
    Frames(1);
    // Along the axis there is a gap of 10 between children and 10 at each end: 3 * 100 + 4 * 10 =
    // 340 for the column, 3 * 80 + 4 * 10 = 280 for the row. The other dimension is left alone.
    EXPECT_EQ(Component<engine::RectTransform>("Column").size, (engine::Vec2{500, 340}));
    EXPECT_EQ(Component<engine::RectTransform>("Row").size, (engine::Vec2{280, 300}));
    // Centres lie one child plus one gap apart, measured from the middle of the container: 100 +
    // 10 = 110 down the column, 80 + 10 = 90 along the row. Positive comes first, which is the top
    // and the right end.
    const float expected[] = {110, 0, -110};
    const float across[] = {90, 0, -90};
    for (int i = 0; i < 3; ++i) {
        const auto n = std::to_string(i);
        EXPECT_EQ(At("Column/c" + n).localPosition(), (engine::Vec3{0, expected[i], 0}));
        EXPECT_EQ(At("Column/c" + n).localScale(), (engine::Vec3{1, 1, 1}));
        EXPECT_EQ(Component<engine::RectTransform>("Column/c" + n).size, (engine::Vec2{500, 100}));
        EXPECT_EQ(At("Row/r" + n).localPosition(), (engine::Vec3{across[i], 0, 0}));
        // Across the axis a child is stretched to its container, here from a height of 100 to 300,
        // while its 80 along the axis is kept.
        EXPECT_EQ(Component<engine::RectTransform>("Row/r" + n).size, (engine::Vec2{80, 300}));
    }
}

struct RotatingIcon : OfferWall {
    void LoadIcon() {
        Load(Json::array(
            {{{"name", "Icon"},
              {"components",
               Json::array({{{"type", "RawImage"}},
                            {{"type", "OfferWallIconChanger"},
                             {"listOfIcons", {"crosspromo/a", "crosspromo/b", "crosspromo/c"}},
                             {"timePeriodOfChange", 3}}})}}}));
    }
    std::string Shown() const {
        const auto& texture = Component<engine::RawImage>("Icon").texture;
        return texture ? texture->name : "";
    }
    // The icon shown at each of the given seconds of game time.
    std::vector<std::string> ShownAt(const std::vector<double>& seconds) {
        // Times must ascend and count from this call, not from the start of the world: 1.5 then
        // 4.5 runs 90 frames, then 180 more. They are counted in frames, so they go on even when
        // the time scale is 0. Callers pick the middle of each 3 s period, where a frame more or
        // less changes nothing.
        std::vector<std::string> out;
        int frame = 0;
        for (double s : seconds) {
            const int until = static_cast<int>(s * 60);
            Frames(until - frame);
            frame = until;
            out.push_back(Shown());
        }
        return out;
    }
};

TEST_F(RotatingIcon, WithoutFeedDataItTurnsThroughTheBuiltInIconsAndKeepsToThemWhenDataArrives) {
    LoadIcon();
    // This frame lets the icon settle on its source before any data exists. Setting the flags
    // earlier would test the other case.
    Frames(1);
    CrossPromotion::internetOn = CrossPromotion::hasData = true;
    CrossPromotion::ListGamesOfferWall.push_back({"X", "https://x?id=x", BuiltInTexture("feed/x")});
    EXPECT_EQ(ShownAt({1.5, 4.5, 7.5, 10.5, 13.5}),
              (std::vector<std::string>{"crosspromo/a", "crosspromo/b", "crosspromo/c",
                                        "crosspromo/a", "crosspromo/b"}));
}

TEST_F(RotatingIcon, WithFeedDataItTurnsThroughTheFeedsIconsAndStandsStillWhileTimeIsFrozen) {
    CrossPromotion::internetOn = CrossPromotion::hasData = true;
    for (const char* name : {"feed/x", "feed/y"})
        CrossPromotion::ListGamesOfferWall.push_back(
            {name, "https://x?id=x", BuiltInTexture(name)});
    LoadIcon();
    EXPECT_EQ(ShownAt({1.5, 4.5, 7.5}), (std::vector<std::string>{"feed/x", "feed/y", "feed/x"}));
    world.time().setTimeScale(0);
    // Had time gone on, 20 s more would reach 27.5 s, the tenth period, which shows feed/y. Still
    // seeing feed/x therefore proves the stop.
    EXPECT_EQ(ShownAt({20}), (std::vector<std::string>{"feed/x"}));
}

TEST_F(RotatingIcon, FeedDataWithNoAppKeptTurnsTheBuiltInIcons) {
    CrossPromotion::internetOn = CrossPromotion::hasData = true;
    // The flags promise data but the list is empty, so the choice must depend on the entries too.
    LoadIcon();
    EXPECT_EQ(ShownAt({1.5, 4.5}), (std::vector<std::string>{"crosspromo/a", "crosspromo/b"}));
}

// The game's own offer wall popup under a canvas, as the main menu places it.
struct OfferWallPopup : OfferWall {
    // The base set-up runs first because it resets the class-wide state. The instance is declared
    // on Place but names popUps as its parent, which is why the path below has no Place in it.
    void SetUp() override {
        OfferWall::SetUp();
        Json place = {{"name", "Place"},
                      {"components", Json::array({{{"type", "TemplateInstance"},
                                                   {"source", "#crossPromoOfferWall"},
                                                   {"parent", "#popUps"}}})}};
        engine::LoadSceneJson(
            world,
            {{"include", {"templates/crosspromo.json"}},
             {"objects",
              Json::array({{{"name", "Canvas"},
                            {"children", Json::array({{{"name", "PopUps"},
                                                       {"id", "popUps"},
                                                       {"children", Json::array({place})}}})}}})}},
            "menu", std::filesystem::path(PUFTERIN_DATA_DIR) / "scene-data");
    }
    static constexpr const char* kItems =
        "Canvas/PopUps/PopUpCrossPromotionOfferWall/AnimationHolder/Body/ContentHolder/ContentBg/"
        "ScrollView";
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Reads by position: an item's third child holds its name and its second the icon.
        // Reordering the template's children breaks this and the filling check alike.
        for (auto* item = At(kItems).firstChild(); item; item = item->nextSibling())
            names.push_back(item->child(2)->GetComponent<engine::Text>()->text);
        return names;
    }
    static std::vector<GameOfferWall> Games(int count) {
        std::vector<GameOfferWall> games;
        for (int i = 1; i <= count; ++i) {
            const auto n = std::to_string(i);
            games.push_back(
                {"Game " + n, "https://store?id=game" + n, BuiltInTexture("feed/" + n)});
        }
        return games;
    }
};

TEST_F(OfferWallPopup, FeedEntriesFillTheItemsInOrderAndThoseBeyondTheLastItemStayOff) {
    // Empty addresses give a component that fetches nothing, so the lists hold just what the test
    // puts there.
    auto& promotion = Create("", "");
    const auto builtIn = Names();
    // Stops here if the count differs, because entries 2 and 3 are indexed further down.
    ASSERT_EQ(builtIn.size(), 4u);
    CrossPromotion::ListGamesOfferWall = Games(5);
    promotion.InitializeOfferWall(&At("Canvas"));
    EXPECT_EQ(builtIn, Names()) << "without data nothing changes";

    CrossPromotion::hasData = true;
    CrossPromotion::ListGamesOfferWall = Games(2);
    promotion.InitializeOfferWall(&At("Canvas"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Game 1", "Game 2", builtIn[2], builtIn[3]}));
    auto* second = At(kItems).child(1);
    EXPECT_EQ(second->child(1)->GetComponent<engine::RawImage>()->texture->name, "feed/2");
    EXPECT_EQ(second->GetComponent<game::OfferWallLink>()->appLink, "https://store?id=game2");

    // Five entries for four items: the fifth has no place and is dropped, and the two built-in
    // names left before are now replaced.
    CrossPromotion::ListGamesOfferWall = Games(5);
    promotion.InitializeOfferWall(&At("Canvas"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Game 1", "Game 2", "Game 3", "Game 4"}));
}

TEST_F(OfferWallPopup, AnItemsTapPlaysTheClickAndOpensTheStoreAppWithTheLinksQueryOnly) {
    Load(Json::array(
        {{{"name", "SoundManager"},
          {"components",
           Json::array({{{"type", "SoundManager"}, {"buttonClick", "SoundManager/ButtonClick"}}})},
          {"children",
           Json::array({{{"name", "ButtonClick"},
                         {"components", Json::array({{{"type", "AudioSource"},
                                                      {"clip", "ButtonClick"}}})}}})}}}));
    auto& item = *At(kItems).child(0)->GetComponent<game::OfferWallLink>();
    struct Case {
        const char* link;
        const char* opened;  // "" for nothing
    };
    // The query runs from the first question mark to a second one, if there is one. Characters
    // outside the plain set are escaped byte by byte, and a percent sign that begins no valid
    // escape becomes %25, while %26 stays as it is.
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.velmoran.kite",
         "market://details?id=com.velmoran.kite"},
        {"https://host/page?id=a&hl=en?utm=feed", "market://details?id=a&hl=en"},
        {"https://host/page?id=a b%c\xC3\xA9", "market://details?id=a%20b%25c%C3%A9"},
        // Already escaped: opened as it came, not escaped a second time.
        {"https://host/page?id=com.velmoran.kite%26ref%3Dfeed",
         "market://details?id=com.velmoran.kite%26ref%3Dfeed"},
        {"https://host/page-with-no-query", ""},
    };
    for (const auto& c : cases) {
        links.urls.clear();
        item.appLink = c.link;
        auto& click = Component<engine::AudioSource>("SoundManager/ButtonClick");
        // Stopped before each tap, so that a click still sounding from the previous case cannot
        // pass for this one. The click is expected even when the link opens nothing.
        click.Stop();
        item.GetApp();
        EXPECT_TRUE(click.isPlaying()) << c.link;
        EXPECT_EQ(links.urls, std::string(c.opened).empty() ? std::vector<std::string>{}
                                                            : std::vector<std::string>{c.opened})
            << c.link;
    }
}

}  // namespace
