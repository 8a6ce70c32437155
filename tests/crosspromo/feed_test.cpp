// The cross-promotion's probe, countdown and two data sequences against a local feed server.
#include <gtest/gtest.h>

#include "engine/net/png.hpp"

#include "promo_world.hpp"

namespace {

using game::CrossPromotion;
using promo_test::App;
using promo_test::Feed;
using promo_test::Picture;
using promo_test::StoreLink;

// Puts the pictures the tests share on the local server and builds feeds that point at them.
// Picture addresses are written without their ending, because the game appends it: an icon given
// as /icons/ok is fetched as /icons/ok.png.
struct Feeds : promo_test::PromoWorld {
    std::string png = testing_support::MakePng(16, 16);

    void SetUp() override {
        PromoWorld::SetUp();
        // An empty answer is enough: what counts is that the probe ends before the countdown does.
        server.Serve("/probe", "");
        server.Serve("/icons/ok.png", png);
        server.Serve("/pictures/start.png", png);
        server.Serve("/pictures/exit.png", png);
    }
    std::string At(const std::string& path) const { return server.Url(path); }
    // A feed with a good pair of pictures around the given apps.
    std::string WithPair(const std::string& apps) const {
        // The pair is there so that the interstitial sequence can read the feed as well; a feed
        // without its exit picture ends that sequence with nothing.
        return Feed(apps +
                    Picture("appStart", StoreLink("com.velmoran.start"), At("/pictures/start")) +
                    Picture("appExit", StoreLink("com.velmoran.exit"), At("/pictures/exit")));
    }
    // Reads the static list, so it shows what every component has added since the last reset, in
    // order.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& g : CrossPromotion::ListGamesOfferWall)
            names.push_back(g.appName);
        return names;
    }
};

TEST_F(Feeds, AGoodFeedFillsTheListInDocumentOrderAndDropsAnAppWhoseIconFails) {
    // Nothing is served at /icons/missing.png, so B's icon fails between two that work: A shows
    // that the list keeps what came before a failure, C that the sequence goes on after it.
    server.Serve("/icons/c.png", png);
    server.Serve("/feed.xml", WithPair(App("A", StoreLink("com.velmoran.a"), At("/icons/ok")) +
                                       App("B", StoreLink("com.velmoran.b"), At("/icons/missing")) +
                                       App("C", StoreLink("com.velmoran.c"), At("/icons/c"))));
    Create(At("/feed.xml"), At("/probe"));
    ASSERT_TRUE(RunUntilFeedRead());
    EXPECT_TRUE(CrossPromotion::internetOn);
    EXPECT_TRUE(CrossPromotion::hasData);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
    const auto& first = CrossPromotion::ListGamesOfferWall[0];
    EXPECT_EQ(first.appLink, StoreLink("com.velmoran.a"));
    ASSERT_TRUE(first.appIcon);
    EXPECT_EQ(first.appIcon->name, At("/icons/ok.png")) << "\".png\" appended";
    EXPECT_EQ(first.appIcon->width, 16);
    EXPECT_EQ(server.Hits("/feed.xml"), 2) << "each data sequence reads its own copy";
    // One request, so a failed icon isn't asked for a second time.
    EXPECT_EQ(server.Hits("/icons/missing.png"), 1);
}

TEST_F(Feeds, AppsThatPromoteThisAppAreSkippedAndNoneLeftStillMeansData) {
    // An identifier that this app's is a prefix of counts as this app too.
    server.Serve("/mixed.xml",
                 WithPair(App("Self", StoreLink("com.velmoran.pufterin"), At("/icons/ok")) +
                          App("Other", StoreLink("com.velmoran.other"), At("/icons/ok")) +
                          App("Prefix", StoreLink("com.velmoran.pufterin.pro"), At("/icons/ok"))));
    Create(At("/mixed.xml"), At("/probe"));
    ASSERT_TRUE(RunUntilFeedRead());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Other"}));
    // All three apps name the same icon, so a single hit means that only Other's was fetched.
    EXPECT_EQ(server.Hits("/icons/ok.png"), 1) << "no icon is fetched for a skipped app";
}

TEST_F(Feeds, AFeedWithNoAppToShowHasDataAndAnEmptyList) {
    // Two ways to an empty list: a feed with no app in it, and one whose only app is skipped. Both
    // feeds can be read, and that is what hasData tells, not whether there is something to show.
    for (const std::string& apps :
         {std::string(), App("Self", StoreLink("com.velmoran.pufterin"), At("/icons/ok"))}) {
        promo_test::ResetCrossPromotion();
        server.Serve("/feed.xml", WithPair(apps));
        Create(At("/feed.xml"), At("/probe"));
        ASSERT_TRUE(RunUntilFeedRead());
        EXPECT_TRUE(CrossPromotion::hasData) << apps;
        EXPECT_TRUE(CrossPromotion::ListGamesOfferWall.empty()) << apps;
    }
}

TEST_F(Feeds, TheInterstitialPairHoldsWhatArrivedAndTheExitPictureDecides) {
    struct Case {
        const char* what;
        const char* startPath;
        const char* exitPath;
        std::string startLink;
        std::vector<std::string> links;  // of ListGamesInterstitial, in order
        bool hasDataInterstitial;
    };
    const std::string start = StoreLink("com.velmoran.start");
    const std::string exit = StoreLink("com.velmoran.exit");
    // The flag follows the exit picture: a lone start picture stays in the list but leaves the
    // flag false, a lone exit picture sets it. A start picture that promotes this app gives up the
    // whole pair, although the exit picture could be fetched.
    const std::vector<Case> cases = {
        {"both arrive", "/pictures/start", "/pictures/exit", start, {start, exit}, true},
        {"only the start arrives", "/pictures/start", "/pictures/gone", start, {start}, false},
        {"only the exit arrives", "/pictures/gone", "/pictures/exit", start, {exit}, true},
        {"the start promotes this app",
         "/pictures/start",
         "/pictures/exit",
         StoreLink("com.velmoran.pufterin"),
         {},
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        promo_test::ResetCrossPromotion();
        const std::string path = "/pair" + std::to_string(++n) + ".xml";
        server.Serve(path, Feed(Picture("appStart", c.startLink, At(c.startPath)) +
                                Picture("appExit", exit, At(c.exitPath))));
        // Hits add up over all the cases, so the count is taken before this one; in the last case
        // it must not have moved.
        const int before = server.Hits("/pictures/exit.png");
        Create(At(path), At("/probe"));
        ASSERT_TRUE(RunUntilFeedRead()) << c.what;
        std::vector<std::string> arrived;
        for (const auto& g : CrossPromotion::ListGamesInterstitial) {
            arrived.push_back(g.appLink);
            EXPECT_TRUE(g.appInterstitial) << c.what;
        }
        EXPECT_EQ(arrived, c.links) << c.what;
        EXPECT_EQ(CrossPromotion::hasDataInterstitial, c.hasDataInterstitial) << c.what;
        if (c.links.empty()) {
            EXPECT_EQ(server.Hits("/pictures/exit.png"), before) << "no picture of the pair";
        }
    }
}

TEST_F(Feeds, AProbeThatErrsAtOnceCountsAsOnline) {
    std::string closed;
    {
        // This server takes a free port and stops at the end of the block, so the address kept
        // from it is one where nobody listens any more and a connection is refused instead of
        // hanging.
        testing_support::FeedServer gone;
        closed = gone.Url("/probe");
    }
    server.Serve("/feed.xml", WithPair(App("A", StoreLink("com.velmoran.a"), At("/icons/ok"))));
    Create(At("/feed.xml"), closed);
    ASSERT_TRUE(RunUntilFeedRead());
    // An error still ends the probe before the countdown runs out, and the feed is then read as
    // after a good answer.
    EXPECT_TRUE(CrossPromotion::internetOn);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
}

TEST_F(Feeds, AProbeThatHangsFailsWhenTheCountdownRunsOutAndNoFeedIsAskedFor) {
    server.Hang("/slow-probe");
    server.Serve("/feed.xml", WithPair(""));
    auto& promotion = Create(At("/feed.xml"), At("/slow-probe"), 5);
    // The countdown is 5 s and a frame 1/60 s: 290 frames are 4.83 s, still inside it, and the 20
    // that follow make 310, or 5.17 s, just past it.
    Frames(290);
    EXPECT_FALSE(CrossPromotion::offerwallInitialized) << "4.8 s: still waiting";
    EXPECT_FALSE(promotion.timerExpired);
    Frames(20);
    EXPECT_TRUE(promotion.timerExpired);
    EXPECT_FALSE(CrossPromotion::internetOn);
    // Both sequences count as ended although neither began, so that whoever waits for these flags
    // can go on; hasData tells that nothing came.
    EXPECT_TRUE(CrossPromotion::offerwallInitialized);
    EXPECT_TRUE(CrossPromotion::interstitialInitialized);
    EXPECT_FALSE(CrossPromotion::hasData);
    EXPECT_EQ(server.Hits("/feed.xml"), 0);
}

TEST_F(Feeds, TheCountdownStandsStillWhileTimeIsFrozen) {
    server.Hang("/slow-probe");
    auto& promotion = Create(At("/feed.xml"), At("/slow-probe"), 5);
    // One second of the five goes by before time is frozen, so the countdown is caught while
    // running and not at its start.
    Frames(60);
    world.time().setTimeScale(0);
    const float left = promotion.timerTime;
    // At normal speed 1000 frames would be nearly 17 s, more than three whole countdowns.
    Frames(1000);
    EXPECT_FLOAT_EQ(promotion.timerTime, left);
    EXPECT_FALSE(CrossPromotion::offerwallInitialized) << "the hanging probe is still awaited";
    world.time().setTimeScale(1);
    // The 60 frames before the freeze and these 250 make 310, or 5.17 s of running time. If the
    // frozen frames had been counted, the countdown would have been over long before; if it had
    // begun anew, it would not be over yet.
    Frames(250);
    EXPECT_TRUE(CrossPromotion::offerwallInitialized);
    EXPECT_FALSE(CrossPromotion::internetOn);
}

TEST_F(Feeds, AFeedThatFailsOrCantBeReadEndsBothSequencesWithNothing) {
    const std::string goodApps = App("A", StoreLink("com.velmoran.a"), At("/icons/ok"));
    server.Serve("/404.xml", "gone", 404);
    // Announces 4000 bytes, sends the first 100 of a good feed and hangs up.
    server.Truncate("/truncated.xml", 4000, WithPair(goodApps).substr(0, 100));
    // A good feed followed by 1048576 spaces, which puts it over the 1 MB limit. Blank space after
    // the root is allowed in XML, so it is the size alone that makes this one fail.
    server.Serve("/huge.xml", WithPair(goodApps) + std::string(1 << 20, ' '));
    // The redirect leads from http to a local file, and the feed counts as failed.
    server.Redirect("/to-file.xml", "file:///etc/passwd");
    server.Serve("/not-xml.xml", "<html><body>Welcome");
    // Here and in the text-after feed a complete good document comes first, so a reader that
    // stopped at the end of the first root would accept it. Both must fail for what follows.
    server.Serve("/two-roots.xml", WithPair(goodApps) + "<xml></xml>");
    server.Serve("/other-root.xml", "<feed>" + goodApps + "</feed>");
    server.Serve("/text-after.xml", WithPair(goodApps) + "trailing words");
    // App B has no icon element. That spoils the app part as a whole: the good app A in front of
    // it isn't listed either, while the pair, read by the other sequence, still comes through.
    server.Serve("/app-without-icon.xml", WithPair(goodApps + "<app><name>B</name><link>" +
                                                   StoreLink("b") + "</link></app>"));
    // The reverse of the feed above: the apps can be read, but a start picture without an exit
    // picture is no pair.
    server.Serve("/no-exit.xml",
                 Feed(goodApps + Picture("appStart", StoreLink("s"), At("/pictures/start"))));
    struct Case {
        const char* path;
        bool appsReadable;  // each sequence reads its own part: the apps, or the pair
        bool pairReadable;
    };
    // The two columns differ only in the last two rows. A failed download or a document that isn't
    // one well-formed xml root ends both sequences; a missing element ends just the one that reads
    // it.
    const Case cases[] = {
        {"/404.xml", false, false},
        {"/truncated.xml", false, false},
        {"/huge.xml", false, false},
        {"/to-file.xml", false, false},
        {"/not-xml.xml", false, false},
        {"/two-roots.xml", false, false},
        {"/other-root.xml", false, false},
        {"/text-after.xml", false, false},
        {"/app-without-icon.xml", false, true},
        {"/no-exit.xml", true, false},
    };
    for (const auto& c : cases) {
        promo_test::ResetCrossPromotion();
        Create(At(c.path), At("/probe"));
        ASSERT_TRUE(RunUntilFeedRead()) << c.path;
        EXPECT_EQ(CrossPromotion::hasData, c.appsReadable) << c.path;
        // A readable part holds one app or two pictures, all of which can be fetched, so each size
        // is either full or zero.
        EXPECT_EQ(CrossPromotion::ListGamesOfferWall.size(), c.appsReadable ? 1u : 0u) << c.path;
        EXPECT_EQ(CrossPromotion::hasDataInterstitial, c.pairReadable) << c.path;
        EXPECT_EQ(CrossPromotion::ListGamesInterstitial.size(), c.pairReadable ? 2u : 0u) << c.path;
    }
}

TEST_F(Feeds, PicturesThatFailAreDroppedOneByOne) {
    server.Serve("/icons/page.png", "<html>not a picture</html>");
    // The header claims 100000 x 100000 pixels, which would be 40 GB at four bytes a pixel.
    server.Serve("/icons/bomb.png", testing_support::PngClaimingSize(100000, 100000));
    // A claim of 4096 x 4096 could be decoded, at 64 MB, but lies far beyond the 512 pixels a side
    // that an icon may have.
    server.Serve("/icons/claim.png", testing_support::PngClaimingSize(4096, 4096));
    // The good picture with over 8 MB of zero bytes behind it. The picture in front is the same as
    // in ok.png, so the length is what sets it apart.
    server.Serve("/icons/huge.png", png + std::string((8 << 20) + 1, '\0'));
    // The whole picture arrives, but twice as many bytes were announced; the download counts as
    // broken even though its content would decode.
    server.Truncate("/icons/cut.png", png.size() * 2, png);
    server.Redirect("/icons/to-file.png", "file:///etc/passwd");
    std::string apps;
    // One word serves as the app's name, the end of its store identifier and its picture's path,
    // so a name left in the list tells which picture got through. The good one comes after six
    // failures and has to be reached past all of them.
    for (const char* icon : {"page", "bomb", "claim", "huge", "cut", "to-file", "ok"})
        apps += App(icon, StoreLink(std::string("com.velmoran.") + icon), At("/icons/") + icon);
    // A scheme that isn't fetched at all, placed last so that the sequence also has to end well on
    // a failure.
    apps += App("ftp", StoreLink("com.velmoran.ftp"), "ftp://127.0.0.1/icons/ok");
    server.Serve("/feed.xml", WithPair(apps));
    Create(At("/feed.xml"), At("/probe"));
    ASSERT_TRUE(RunUntilFeedRead());
    EXPECT_TRUE(CrossPromotion::hasData);
    EXPECT_EQ(Names(), (std::vector<std::string>{"ok"}));
}

TEST_F(Feeds, PicturesAreCappedAtTheSizeTheGameShowsAndTogetherByABudget) {
    // Kept so that the loop can put the game's own budget back after each case.
    const auto budget = engine::PictureMemory::budget();
    struct Case {
        const char* what;
        int side;            // of every icon
        std::size_t budget;  // in icons of that side, 0 for the game's own budget
        std::vector<std::string> kept;
    };
    // 512 is the largest side an icon may have and 513 the first that fails, so the first two
    // cases stand on either side of the limit. The third keeps its icons well below it, so that
    // only the budget can turn one away.
    for (const auto& c :
         {Case{"icons an icon can show", 512, 0, {"a", "b", "c"}},
          Case{"icons larger than an icon shows", 513, 0, {}},
          Case{"icons past the budget fail like broken ones", 256, 2, {"a", "b"}}}) {
        promo_test::ResetCrossPromotion();
        // Four bytes a pixel: an icon of 256 x 256 takes 262144 bytes, so a budget of two is
        // 524288.
        const std::size_t bytes = static_cast<std::size_t>(c.side) * c.side * 4;
        // Counted from what is already in use, so that pictures still held don't eat into the
        // case's share. With room for two icons, a and b fit and c is dropped.
        if (c.budget)
            engine::PictureMemory::SetBudget(engine::PictureMemory::used() + c.budget * bytes);
        // Takes the place of the last case's picture at the same address. The three apps share it,
        // yet each one's icon counts against the budget by itself.
        server.Serve("/icons/sized.png", testing_support::MakePng(c.side, c.side));
        std::string apps;
        for (const char* name : {"a", "b", "c"})
            apps += App(name, StoreLink(std::string("com.velmoran.") + name), At("/icons/sized"));
        server.Serve("/feed.xml", Feed(apps));
        Create(At("/feed.xml"), At("/probe"));
        ASSERT_TRUE(RunUntilFeedRead()) << c.what;
        EXPECT_EQ(Names(), c.kept) << c.what;
        engine::PictureMemory::SetBudget(budget);
    }
    // A full-screen picture the size of the screen is one the game can show.
    promo_test::ResetCrossPromotion();
    // Far larger than the 512 pixels allowed for an icon, so the full-screen pictures have a limit
    // of their own.
    server.Serve("/pictures/start.png", testing_support::MakePng(1080, 1920));
    server.Serve("/feed.xml", WithPair(""));
    Create(At("/feed.xml"), At("/probe"));
    ASSERT_TRUE(RunUntilFeedRead());
    ASSERT_EQ(CrossPromotion::ListGamesInterstitial.size(), 2u);
    EXPECT_EQ(CrossPromotion::ListGamesInterstitial[0].appInterstitial->width, 1080);
}

TEST_F(Feeds, AMegabyteFeedOfAppsWhoseIconsFailAtOnceIsWalkedAFewEachFrame) {
    // Thousands of apps whose icons no request can fetch, one that works, and padding up to
    // just under the feed's 1 MB limit.
    std::string apps;
    constexpr int kFailing = 3000;
    for (int i = 0; i < kFailing; ++i)
        apps += App("x" + std::to_string(i), StoreLink("com.velmoran.x"), "ftp://127.0.0.1/i");
    apps += App("ok", StoreLink("com.velmoran.ok"), At("/icons/ok"));
    // The comment's own marks take 7 bytes and 16 are held back, so the finished feed is 9 bytes
    // short of 1048576. The size is measured with the pair included, since the pair goes into the
    // feed too.
    const std::size_t padding = (std::size_t{1} << 20) - WithPair(apps).size() - 16;
    const std::string feed = WithPair(apps + "<!--" + std::string(padding, 'x') + "-->");
    ASSERT_LT(feed.size(), std::size_t{1} << 20);
    server.Serve("/feed.xml", feed);
    Create(At("/feed.xml"), At("/probe"));
    int frames = 0;
    // The condition counts how often it is asked while the frames go by, and that count is what
    // the last check uses.
    ASSERT_TRUE(RunUntil([&] {
        ++frames;
        return CrossPromotion::offerwallInitialized;
    }));
    EXPECT_EQ(Names(), std::vector<std::string>{"ok"});
    // A lower bound: if a frame takes at most n icons that fail at once, 3000 of them need at
    // least 3000 / n frames; with n at 10 that would be 300. Walking the whole feed in one frame
    // would stay far below it.
    EXPECT_GE(frames, kFailing / CrossPromotion::kIconsAtOncePerFrame)
        << "never all of them in one frame";
}

TEST_F(Feeds, TextsAreUsedWholeAndUntrimmedWithNothingInThemInterpreted) {
    // Set up under the path with a plain space; the game asks for it with %20, and the server
    // finds it all the same.
    server.Serve("/icons/kite rush.png", png);
    const std::string link = " " + StoreLink("com.velmoran.kite") + " ";
    server.Serve("/feed.xml",
                 WithPair("<app><name>Kite <b>Rush</b> &amp; &bogus; <![CDATA[<i>2</i>]]></name>"
                          "<link>" +
                          link + "</link><icon>" + At("/icons/kite rush") +
                          "</icon></app>"
                          "<app><name>Spaced</name><link>" +
                          StoreLink("com.velmoran.s") + "</link><icon>\n" + At("/icons/ok") +
                          " </icon></app>"));
    Create(At("/feed.xml"), At("/probe"));
    ASSERT_TRUE(RunUntilFeedRead());
    // Tags inside a name vanish and their text stays, a known entity is decoded, an unknown one is
    // kept as written, and a CDATA section is taken literally with its tags. Spaced is gone
    // because its icon's address couldn't be fetched.
    ASSERT_EQ(Names(), (std::vector<std::string>{"Kite Rush & &bogus; <i>2</i>"}));
    const auto& kite = CrossPromotion::ListGamesOfferWall[0];
    // The blanks on both sides of the link are still there.
    EXPECT_EQ(kite.appLink, link);
    EXPECT_EQ(kite.appIcon->name, At("/icons/kite%20rush.png"));
    EXPECT_EQ(server.Hits("/icons/kite rush.png"), 1);
    EXPECT_EQ(server.Hits("/icons/ok.png"), 0) << "the line break and the space are part of it";
}

TEST_F(Feeds, WithNoFeedAddressNothingIsFetchedAndBothSequencesEndAtOnce) {
    Create("", At("/probe"));
    // With no request to wait for, two frames are enough for both sequences to end.
    Frames(2);
    EXPECT_TRUE(CrossPromotion::offerwallInitialized);
    EXPECT_TRUE(CrossPromotion::interstitialInitialized);
    EXPECT_FALSE(CrossPromotion::hasData);
    EXPECT_FALSE(CrossPromotion::hasDataInterstitial);
    // Not even the probe goes out when there is no feed to read.
    EXPECT_EQ(server.Hits("/probe"), 0);
    EXPECT_EQ(engine::Http::InFlight(), 0);
}

TEST_F(Feeds, TheStartUpsAddressesWinOverTheSceneDataAndTheObjectLivesOnAcrossLoads) {
    server.Serve("/feed.xml", WithPair(App("A", StoreLink("com.velmoran.a"), At("/icons/ok"))));
    // Set before the component is made, since that is when it takes its addresses.
    CrossPromotion::settings = {At("/feed.xml"), At("/probe")};
    // These stand for the scene data's addresses. Nothing is served there, so a feed read from
    // them would leave the list empty.
    auto& promotion = Create("http://127.0.0.1:1/elsewhere.xml", "http://127.0.0.1:1/elsewhere");
    EXPECT_EQ(promotion.feedUrl, At("/feed.xml"));
    EXPECT_EQ(promotion.probeUrl, At("/probe"));
    EXPECT_EQ(promotion.gameObject().name(), "CrossPromotion");
    // Objects below the kept root aren't part of the scene's own tree, so loading another scene
    // leaves them alone.
    EXPECT_TRUE(promotion.gameObject().IsChildOf(&world.keptRoot()));
    ASSERT_TRUE(RunUntilFeedRead());
    EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
}

TEST_F(Feeds, ASecondComponentReadsTheFeedAgainIntoTheSameLists) {
    server.Serve("/feed.xml", WithPair(App("A", StoreLink("com.velmoran.a"), At("/icons/ok"))));
    Create(At("/feed.xml"), At("/probe"));
    ASSERT_TRUE(RunUntilFeedRead());
    // The flags are lowered by hand so that they tell of the second reading. The lists are left as
    // they are, which is what makes the doubling below visible.
    CrossPromotion::offerwallInitialized = CrossPromotion::interstitialInitialized = false;
    auto& second = Create(At("/feed.xml"), At("/probe"));
    // The newest component takes over as the instance.
    EXPECT_EQ(CrossPromotion::Instance(), &second);
    ASSERT_TRUE(RunUntilFeedRead());
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "A"}));
    // Two pictures from each reading. The popup's fill rules don't take a list of four for a pair.
    EXPECT_EQ(CrossPromotion::ListGamesInterstitial.size(), 4u);
}

}  // namespace
