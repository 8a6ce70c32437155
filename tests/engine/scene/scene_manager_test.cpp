// Scene loading: at the end of the frame, refused for unknown scenes, in steps when asynchronous,
// and heard by the components that asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/data/engine_types.hpp"
#include "engine/data/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "testing/temp_dir.hpp"

namespace {

using engine::SceneError;
using Lines = std::vector<std::string>;

// One list for the whole process, since the components that write to it are created by the world
// and have no link to the test. The fixture clears it for each test.
Lines& Heard() {
    static Lines heard;
    return heard;
}

// Listens for scene loads from its creation step on.
class Hearer : public engine::Component {
  public:
    void Awake() override {
        // The listener is tied to this component, which is what allows the callback to hold a bare
        // this.
        gameObject().world().scenes().AddLoadedListener(*this, [this](const std::string& name,
                                                                      int index) {
            Heard().push_back(gameObject().name() + " heard " + name + " " + std::to_string(index));
        });
    }
};

// Each test gets a new fixture and so a new world, standing in the scene "First" with nothing
// heard yet.
struct Scenes : ::testing::Test {
    static constexpr double kStep = 0.125;

    Scenes() {
        // The registry is global and outlives the fixtures, so the types are registered once per
        // process, and before a scene is loaded that may use them.
        static const bool registered = [] {
            engine::RegisterEngineTypes(engine::Registry::Global());
            engine::TypeBuilder<Hearer>(engine::Registry::Global(), "Hearer");
            return true;
        }();
        (void)registered;
        world.scenes().LoadBuildList(std::filesystem::path(PUFTERIN_TEST_DATA_DIR) / "fixtures" /
                                     "build.json");
        // Loads at once, without a frame, so tests start inside the scene.
        world.scenes().LoadSceneNow(0);
        // Drops what the first scene's own listener may have noted during that load.
        Heard().clear();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            world.RunFrame(kStep);
    }
    // Works as a test for the scene because "FirstThing" and "SecondThing" each belong to only one
    // of the two.
    bool InScene(const char* name) const { return world.Find(name) != nullptr; }

    engine::World world;
};

TEST_F(Scenes, LoadSceneReplacesTheSceneAtTheEndOfTheFrame) {
    ASSERT_TRUE(InScene("FirstThing"));
    EXPECT_EQ(world.scenes().activeSceneName(), "First");
    EXPECT_EQ(world.scenes().activeSceneIndex(), 0);

    struct Load {
        std::function<void(engine::SceneManager&)> ask;
        const char* name;
        int index;
        const char* thing;
    };
    // Goes from First to Second, back to First and to Second again, by name and by index, so each
    // request is a real change of scene.
    const Load loads[] = {
        {[](auto& s) { s.LoadScene("Second"); }, "Second", 1, "SecondThing"},
        {[](auto& s) { s.LoadScene(0); }, "First", 0, "FirstThing"},
        {[](auto& s) { s.LoadScene(1); }, "Second", 1, "SecondThing"},
    };
    for (const auto& load : loads) {
        const std::string before = world.scenes().activeSceneName();
        const char* oldThing = before == "First" ? "FirstThing" : "SecondThing";
        // Starts false, so the check below also fails if the frame never renders.
        bool oldSceneAtRender = false;
        std::string nameAtRender;
        // Runs inside the frame, after the load was asked for, and must still find the old scene
        // and the old name.
        world.onRender = [&] {
            oldSceneAtRender = InScene(oldThing) && !InScene(load.thing);
            nameAtRender = world.scenes().activeSceneName();
        };
        load.ask(world.scenes());
        Frames(1);
        EXPECT_TRUE(oldSceneAtRender) << load.name << ": the old scene lasts the whole frame";
        EXPECT_EQ(nameAtRender, before) << load.name;
        EXPECT_TRUE(InScene(load.thing)) << load.name;
        EXPECT_FALSE(InScene(oldThing)) << load.name;
        EXPECT_EQ(world.scenes().activeSceneName(), load.name);
        EXPECT_EQ(world.scenes().activeSceneIndex(), load.index);
    }
    // The callback refers to variables of the loop body, which are gone now, so it must not be
    // called again.
    world.onRender = nullptr;
}

TEST_F(Scenes, AnUnknownSceneThrowsAtOnceAndLoadsNothing) {
    struct Case {
        const char* what;
        std::function<void(engine::SceneManager&)> ask;
    };
    // The build list has two scenes, so 2 is the first index past its end.
    const Case cases[] = {
        {"an unknown name", [](auto& s) { s.LoadScene("Nowhere"); }},
        {"a name in the wrong case", [](auto& s) { s.LoadScene("second"); }},
        {"index -1", [](auto& s) { s.LoadScene(-1); }},
        {"an index past the list", [](auto& s) { s.LoadScene(2); }},
        {"an unknown name, asynchronously", [](auto& s) { s.LoadSceneAsync("Nowhere"); }},
        {"an index past the list, asynchronously", [](auto& s) { s.LoadSceneAsync(2); }},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(c.ask(world.scenes()), SceneError) << c.what;
        // The exception alone does not show that nothing was queued; five frames give a wrongly
        // accepted load, including one in steps, time to appear.
        Frames(5);
        EXPECT_EQ(world.scenes().activeSceneName(), "First") << c.what;
        EXPECT_TRUE(InScene("FirstThing")) << c.what;
    }
    // Holds for all cases together, because the list is not cleared between them.
    EXPECT_EQ(Heard(), Lines{}) << "no load happened";
}

// The build list names the game's scene files: it must be a regular file, and what it names must
// lie inside its own folder, the game's data. A refused list leaves the one in force.
TEST_F(Scenes, ABuildListThatIsNoFileOrNamesFilesOutsideTheDataIsRefused) {
    TempDir data;
    // A folder whose name ends in .json, so the name can't be what gets it refused.
    std::filesystem::create_directories(data / "folder.json");
    int lists = 0;
    const auto list = [&](const std::string& entry) {
        // All the files are written while the table below is built, before the first is loaded, so
        // each needs a name of its own.
        const auto file = data / ("build-" + std::to_string(++lists) + ".json");
        WriteBytes(file, entry);
        return file;
    };
    struct Case {
        const char* what;
        std::filesystem::path file;
        const char* mentions;
    };
    // /dev/zero never ends, so the kind of file has to be checked before reading. The scene files
    // named in the lists need not exist: the path alone is reason to refuse.
    const Case cases[] = {
        {"a folder", data / "folder.json", "folder"},
        {"a device", "/dev/zero", "not a regular file"},
        {"an absolute scene file", list(R"({"scenes": [{"name": "X", "file": "/etc/hostname"}]})"),
         "'/etc/hostname' is not a file inside the game's data"},
        {"a scene file above the data", list(R"({"scenes": [{"name": "X", "file": "../x.json"}]})"),
         "'../x.json' is not a file"},
        {"app objects above the data", list(R"({"appObjects": "../x.json", "scenes": []})"),
         "'../x.json' is not a file"},
    };
    for (const auto& c : cases) {
        std::string message;
        try {
            world.scenes().LoadBuildList(c.file);
        } catch (const SceneError& e) {
            message = e.what();
        }
        // If nothing was thrown the message is empty and this fails too, so no separate check for
        // the exception is needed.
        EXPECT_NE(message.find(c.mentions), std::string::npos) << c.what << ": " << message;
        // Two is the size of the fixture's own list. Had a refused one been taken over, it would
        // be one, or none for the list with only app objects.
        EXPECT_EQ(world.scenes().buildList().size(), 2u) << c.what;
    }
}

TEST_F(Scenes, AnAsyncLoadClimbsThenCompletesWithTheScene) {
    const auto load = world.scenes().LoadSceneAsync("Second");
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->isDone);
    std::vector<float> progress;
    // The limit of 20 keeps a load that never finishes from hanging the test; the check after the
    // loop then reports it.
    for (int frame = 0; frame < 20 && !load->isDone; ++frame) {
        EXPECT_TRUE(InScene("FirstThing")) << "before it is done, frame " << frame;
        Frames(1);
        progress.push_back(load->progress);
    }
    ASSERT_TRUE(load->isDone);
    // Must hold before the next to last reading is looked up below, as the index would otherwise
    // wrap around.
    ASSERT_GE(progress.size(), 2u);
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i], progress[i - 1]) << "frame " << i;
    // The last reading before completion is 0.9 and the frame that brings the scene in takes it
    // straight to 1.0.
    EXPECT_FLOAT_EQ(progress[progress.size() - 2], 0.9f) << "the reading stops at 0.9";
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(InScene("SecondThing")) << "done means the scene is in";
    EXPECT_EQ(world.scenes().activeSceneName(), "Second");
}

TEST_F(Scenes, AnAsyncLoadWaitsForActivation) {
    const auto load = world.scenes().LoadSceneAsync(1);
    load->allowSceneActivation = false;
    // With activation held back, even twelve frames leave the load at 0.9 with the old scene in
    // place.
    Frames(12);
    EXPECT_FLOAT_EQ(load->progress, 0.9f);
    EXPECT_FALSE(load->isDone);
    EXPECT_TRUE(InScene("FirstThing"));

    load->allowSceneActivation = true;
    // The rest is ready by now, so one frame is enough to finish.
    Frames(1);
    EXPECT_TRUE(load->isDone);
    EXPECT_TRUE(InScene("SecondThing"));
    EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
}

TEST_F(Scenes, ListenersHearTheNameAndIndexWhileTheirComponentLives) {
    auto* keeper = world.CreateObject("Keeper");
    keeper->AddComponent<Hearer>();
    // Without this the object would go with the first scene, and its silence or its line would say
    // nothing about the listener.
    world.DontDestroyOnLoad(keeper);
    auto* quitter = world.CreateObject("Quitter");
    auto* gone = quitter->AddComponent<Hearer>();
    world.DontDestroyOnLoad(quitter);
    world.Destroy(gone);  // its object stays; its listener goes with it
    // Gives the destroy a whole frame before the load is asked for.
    Frames(1);

    world.scenes().LoadScene("Second");
    Frames(1);
    // The first scene's own listener went with its scene.
    EXPECT_EQ(Heard(), (Lines{"Keeper heard Second 1"}));

    Heard().clear();
    world.scenes().LoadScene(0);
    Frames(1);
    // Looks for one line instead of comparing the whole list, since the first scene comes back
    // with a listener of its own that may be heard too.
    EXPECT_NE(std::find(Heard().begin(), Heard().end(), "Keeper heard First 0"), Heard().end());
    for (const auto& line : Heard())
        EXPECT_FALSE(line.starts_with("Quitter")) << line;
}

}  // namespace
