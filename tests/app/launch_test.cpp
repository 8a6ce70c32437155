// What a launch takes when the command line leaves it open: where the preferences live, and the
// store links a device without the store application can't open.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/launch.hpp"

namespace {

// A device's opener that keeps what it was asked to open.
struct Device final : engine::UrlOpener {
    bool store = false;
    std::vector<std::string> opened;
    void Open(const std::string& url) override { opened.push_back(url); }
    // Only the market scheme depends on the device; any other counts as handled.
    bool HandlesScheme(std::string_view scheme) const override {
        return scheme != "market" || store;
    }
};

TEST(StoreLinks, AStorePageGoesToTheWebStoreWhereNoStoreApplicationOpensIt) {
    struct Case {
        const char* url;
        bool store;
        const char* opened;
    };
    // The query goes over to the web address whole, id and referrer alike. With a store on the
    // device the same kind of address passes untouched. A details address with an empty query
    // names no page, so it passes untouched too.
    for (const auto& c : {
             Case{"market://details?id=com.velmoran.kiterush&referrer=pufterin", false,
                  "https://play.google.com/store/apps/details?id=com.velmoran.kiterush&referrer="
                  "pufterin"},
             Case{"market://details?id=com.velmoran.kiterush", true,
                  "market://details?id=com.velmoran.kiterush"},
             Case{"https://www.facebook.com/velmoran", false, "https://www.facebook.com/velmoran"},
             // Only a store page has a web page of its own; anything else goes as it came.
             Case{"market://search?q=balloons", false, "market://search?q=balloons"},
             Case{"market://details?", false, "market://details?"},
         }) {
        // A new device for each case, so that the single address counted below is this case's own.
        Device device;
        device.store = c.store;
        app::StoreLinkOpener links(&device);
        links.Open(c.url);
        ASSERT_EQ(device.opened.size(), 1u) << c.url;
        EXPECT_EQ(device.opened[0], c.opened) << c.url;
    }
}

TEST(PrefsFile, OnlyAWindowThePlayerPlaysWritesIntoThePlayersStore) {
    const std::filesystem::path player = "/home/player/.local/share/pufterin/prefs.db";
    struct Case {
        const char* what;
        bool headless;
        const char* script;
        bool screenshot;
        const char* prefs;
        bool players;
    };
    // The last column is true for the plain window alone. A script, a picture or a headless run
    // each keeps the run out of the player's store, and a path given by hand is used as it stands.
    for (const auto& c : {
             Case{"window", false, "", false, nullptr, true},
             Case{"window with a script", false, "play.txt", false, nullptr, false},
             Case{"picture", false, "", true, nullptr, false},
             Case{"headless", true, "-", false, nullptr, false},
             Case{"picture with --prefs", false, "", true, "/tmp/mine.db", false},
         }) {
        app::Options options;
        options.script = c.script;
        if (c.screenshot) options.screenshot = "level.png";
        if (c.prefs) options.prefs = c.prefs;
        // Owns the folder that the returned path may lie in, so it has to live until the checks
        // below are done.
        std::optional<app::ScratchFolder> scratch;
        const auto file = app::PrefsFile(options, c.headless, player, scratch);
        EXPECT_EQ(file == player, c.players) << c.what;
        if (c.prefs) {
            EXPECT_EQ(file, c.prefs) << c.what;
        } else if (!c.players) {
            // Stops the test here if there is no folder, since the next lines look into it.
            ASSERT_TRUE(scratch) << c.what;
            EXPECT_EQ(file.parent_path(), scratch->path()) << c.what;
            EXPECT_TRUE(std::filesystem::is_directory(scratch->path())) << c.what;
        }
    }
}

TEST(PrefsFile, TheScratchFolderGoesWithTheRun) {
    std::filesystem::path folder;
    {
        app::ScratchFolder scratch;
        folder = scratch.path();
        // The unnamed stream closes at the end of this statement. The file makes sure that the
        // removal also copes with a folder that isn't empty.
        std::ofstream(folder / "prefs.db") << "x";
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
