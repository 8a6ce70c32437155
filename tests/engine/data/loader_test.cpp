// Scene files: a good one comes in whole, field for field; a bad one is refused with a message
// that names the file, the object and the field, and leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/data/engine_types.hpp"
#include "engine/data/loader.hpp"
#include "engine/data/registry.hpp"
#include "testing/temp_dir.hpp"

namespace {

using engine::GameObject;
using engine::Json;

// Registers two small component types with the global registry, loads scenes that use them into
// worlds, and compares what arrives with what the scene text says. Marker carries no data of its
// own and serves as the target of typed references, while Gadget notes in Awake what it could
// reach at that moment. The Loader fixture registers the types before its world loads anything,
// and the table tests build a fresh world for each case, so that one refusal can't colour the
// next. Refusals are caught as DataError and judged by pieces of their text.
class Marker : public engine::Component {};

// A component with a field of each kind the game's data uses. Its creation step notes what it
// could see of the scene at that moment.
class Gadget : public engine::Component {
  public:
    // The values that the first test reads back (2.5, -7, "go", true) differ from the defaults of
    // these first four fields, so a field that the load skipped would show.
    float speed = 1;
    int count = 0;
    std::string label;
    bool armed = false;
    engine::Vec3 spot{};
    engine::Color tint{};
    std::vector<int> steps;
    engine::ObjectRef target;
    // The scene names an object here, but the reference holds a component: the named object must
    // carry a Marker, and one without it is refused.
    engine::Ref<Marker> marker;
    // Same type as `target`, yet expected to resolve to a template, which a search of the world by
    // name does not find.
    engine::ObjectRef prefab;
    std::string lookup;  // a name to look for when waking

    // The four members from here on are not registered, so they are no part of the scene data;
    // Awake alone writes them. A null after a load means that Awake did not run or found nothing.
    bool awoken = false;
    GameObject* targetAtAwake = nullptr;
    Marker* childMarkerAtAwake = nullptr;
    GameObject* foundAtAwake = nullptr;

    // Notes everything while the load is still going on. Looking the same things up after the load
    // would show only the final state and hide a wrong order of steps.
    void Awake() override {
        awoken = true;
        targetAtAwake = target.get();
        childMarkerAtAwake = gameObject().GetComponentInChildren<Marker>();
        // Needs two things done before waking: `lookup` filled in from the data, and the other
        // roots of the file already attached to the world.
        foundAtAwake = gameObject().world().Find(lookup);
    }
};

void CheckGadget(const Gadget& g) {
    // Zero passes. Only the bare field name is given here; the refusal that reaches the test is
    // expected to say 'Gadget.speed' and to name the object, so both are added on the way out.
    if (g.speed < 0) throw engine::FieldError("speed", "must not be negative");
}

void RegisterTestTypes() {
    // A local static is initialised once in the life of the process, so every fixture may call
    // this function while the shared registry receives each type a single time.
    static const bool registered = [] {
        auto& r = engine::Registry::Global();
        // Brings in the engine's own components, among them the Animator that the table of
        // refusals uses.
        engine::RegisterEngineTypes(r);
        engine::TypeBuilder<Marker>(r, "Marker").EnabledField();
        // These strings are the names by which scene files, `type->field` and the refusal messages
        // know the members. Renaming one means changing the fixtures and the expected texts with
        // it.
        engine::TypeBuilder<Gadget>(r, "Gadget")
            .Field("speed", &Gadget::speed)
            .Field("count", &Gadget::count)
            .Field("label", &Gadget::label)
            .Field("armed", &Gadget::armed)
            .Field("spot", &Gadget::spot)
            .Field("tint", &Gadget::tint)
            .Field("steps", &Gadget::steps)
            .Field("target", &Gadget::target)
            .Field("marker", &Gadget::marker)
            .Field("prefab", &Gadget::prefab)
            .Field("lookup", &Gadget::lookup)
            .Validate(CheckGadget);
        return true;
    }();
    (void)registered;
}

// The build must define the macro as the folder that holds `fixtures`. Nothing is opened here, so
// a misspelt name shows only when the file is loaded.
std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(PUFTERIN_TEST_DATA_DIR) / "fixtures" / name;
}

struct Loader : ::testing::Test {
    // GoogleTest makes a new fixture object for each test, so every test starts with an empty
    // world. The types have to be registered before the first load, because a component type that
    // the registry does not know is refused.
    Loader() { RegisterTestTypes(); }
    engine::World world;
};

TEST_F(Loader, AGoodFileComesInFieldForField) {
    engine::LoadSceneFile(world, Fixture("good_scene.json"));

    auto* board = world.Find("Board");
    auto* exit = world.Find("Exit");
    ASSERT_NE(board, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(board->tag(), "Finish");
    EXPECT_EQ(board->localPosition(), (engine::Vec3{1, 2, 3}));
    EXPECT_EQ(board->localScale(), (engine::Vec3{2, 0.5f, 0})) << "[x, y] leaves z at 0";
    auto* slot = board->FindChild("Slot");
    auto* dim = board->FindChild("Dim");
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(dim, nullptr);
    // An inactive object and a disabled component are separate flags; this and the next line make
    // sure that both come in from the file.
    EXPECT_FALSE(dim->activeSelf());
    EXPECT_FALSE(dim->GetComponent<Marker>()->enabled);
    EXPECT_EQ(world.Find("Proto"), nullptr) << "templates stay out of the scene";

    auto* gadget = board->GetComponent<Gadget>();
    ASSERT_NE(gadget, nullptr);
    EXPECT_TRUE(gadget->awoken);
    EXPECT_EQ(gadget->target.get(), exit);
    EXPECT_EQ(gadget->marker.get(), slot->GetComponent<Marker>());
    // The world's search doesn't give templates, so this reference is the test's only way to the
    // object.
    auto* proto = gadget->prefab.get();
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->name(), "Proto");
    EXPECT_TRUE(proto->isTemplate());

    // Read back through the registry, as the dump and the runner's `set` see the fields.
    const auto* type = engine::Registry::Global().Find("Gadget");
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(gadget->type(), type);
    struct Field {
        const char* name;
        Json expected;
    };
    // References save as object ids, whatever the scene file wrote. `marker` points to a component
    // but gives the id of Slot, the object that holds it. The 0.1 in `spot` needs care too: a
    // float 0.1 merely widened to double is about 0.100000001490, which would not equal the 0.1
    // expected here.
    const Field fields[] = {
        {"speed", 2.5},
        {"count", -7},
        {"label", "go"},
        {"armed", true},
        {"spot", Json::array({0.1, -4, 0})},  // 0.1 reads back as written
        {"tint", Json::array({1, 0.5, 0.25, 1})},
        {"steps", Json::array({3, 1, 2})},
        {"target", exit->id()},
        {"marker", slot->id()},
        {"prefab", proto->id()},
        {"lookup", "Exit"},
    };
    for (const auto& f : fields) {
        const auto* field = type->field(f.name);
        ASSERT_NE(field, nullptr) << f.name;
        EXPECT_EQ(field->save(*gadget), f.expected) << f.name;
    }
}

TEST_F(Loader, CreationStepsSeeTheWholeSceneInPlace) {
    engine::LoadSceneFile(world, Fixture("good_scene.json"));
    auto* board = world.Find("Board");
    ASSERT_NE(board, nullptr);
    const auto* gadget = board->GetComponent<Gadget>();
    ASSERT_NE(gadget, nullptr);
    EXPECT_EQ(gadget->targetAtAwake, world.Find("Exit")) << "references are set before waking";
    EXPECT_EQ(gadget->childMarkerAtAwake, board->FindChild("Slot")->GetComponent<Marker>())
        << "the object's active children are active when it wakes";
    // Unlike `target`, this was found by name while waking, so it tests the world's own search and
    // not a reference that the loader had resolved.
    EXPECT_EQ(gadget->foundAtAwake, world.Find("Exit"))
        << "a root later in the file is already in the scene";
}

// Each case must throw a DataError whose text starts with the file name and a colon and contains
// every listed piece. The pieces are looked for one by one, so the wording between them may
// change. Another kind of exception is not caught here and fails the test.
TEST_F(Loader, ABadFileIsRefusedWithFileObjectAndField) {
    struct Case {
        const char* file;  // a fixture, or the label of `inline`
        // Chooses the way in: a document goes straight to LoadSceneJson, and without one the
        // fixture named by `file` is read from disk.
        std::optional<Json> inlineDocument;
        std::vector<std::string> mentions;  // the object, the field and what is wrong
    };
    // The numbers 1e308 and 1e39 are finite doubles and parse well, but a float ends near 3.4e38,
    // so the refusal has to come from the check on the field. Positions in the messages count from
    // 0: in the keys [[0, 1], [1]] the second one is at fault and is reported as key 1 of track 0.
    const Case cases[] = {
        {"unknown_type.json",
         {},
         {"'Board/Slot'", "components", "unknown component type", "Gizmo"}},
        {"unknown_field.json", {}, {"'Board'", "'Gadget.speeed'", "unknown field"}},
        {"wrong_value_type.json", {}, {"'Board/Slot'", "'Gadget.count'", "an integer", "seven"}},
        {"missing_reference.json", {}, {"'Board'", "'Gadget.target'", "#nowhere"}},
        {"id_used_twice.json", {}, {"'Board'", "'id'", "twin", "used twice"}},
        {"failed_validation.json", {}, {"'Board'", "'Gadget.speed'", "must not be negative"}},
        {"typed_in.json",
         Json::parse(R"({"objects": [{"name": "Board", "children": [{"name": "Slot"}],
                         "components": [{"type": "Gadget", "marker": "Board/Slot"}]}]})"),
         {"'Board'", "'Gadget.marker'", "Slot"}},  // the object is there but has no Marker
        {"typed_in.json",
         Json::parse(R"({"objects": [{"name": "Board",
                         "components": [{"type": "Gadget", "target": "Board/Nope"}]}]})"),
         {"'Board'", "'Gadget.target'", "Board/Nope"}},
        // A name that is no text came out of the loader as a JSON type error (found by fuzzing).
        {"typed_in.json",
         Json::parse(R"({"objects": [{"name": "Board", "children": [{"name": []}]}]})"),
         {"'Board'", "'name'", "expected a string", "[]"}},
        // A float beyond the float range would be stored as an infinity.
        {"typed_in.json",
         Json::parse(R"({"objects": [{"name": "Board",
                         "components": [{"type": "Gadget", "speed": 1e308}]}]})"),
         {"'Board'", "'Gadget.speed'", "a finite number", "1e+308"}},
        // Clips and transitions are read when the scene loads, not when an animator first plays
        // (where a bad clip aborted the game; the scene fuzzer found it too).
        {"typed_in.json",
         Json::parse(R"({"objects": [{"name": "Sign", "components": [{"type": "Animator",
                         "clips": {"Pop": {"duration": "fast"}}}]}]})"),
         {"'Sign'", "'Animator.clips'", "clip 'Pop' duration", "a number", "\"fast\""}},
        {"typed_in.json",
         Json::parse(R"({"objects": [{"name": "Sign", "components": [{"type": "Animator",
                         "clips": {"Pop": {"tracks": [{"property": "alpha",
                                                       "keys": [[0, 1], [1]]}]}}}]}]})"),
         {"'Sign'", "'Animator.clips'", "clip 'Pop' track 0 key 1", "[time, value]", "[1]"}},
        {"typed_in.json",
         Json::parse(R"({"objects": [{"name": "Sign", "components": [{"type": "Animator",
                         "clips": {"Pop": {"tracks": [{"property": "alpha",
                                                       "keys": [[0, 1e39]]}]}}}]}]})"),
         {"'Sign'", "'Animator.clips'", "clip 'Pop' track 0 key 0 value", "a finite number"}},
        {"typed_in.json",
         Json::parse(R"({"objects": [{"name": "Sign", "components": [{"type": "Animator",
                         "clips": {"Pop": [0.35]}}]}]})"),
         {"'Sign'", "'Animator.clips'", "clip 'Pop'", "a clip object"}},
        {"typed_in.json",
         Json::parse(R"({"objects": [{"name": "Sign", "components": [{"type": "Animator",
                         "transitions": [{"parameter": "IsOpen", "value": "yes"}]}]}]})"),
         {"'Sign'", "'Animator.transitions'", "transition 0"}},
    };
    for (const auto& c : cases) {
        engine::World w;
        // An object from before the load has to survive the refusal. Exactly one root afterwards
        // shows both that it stayed and that nothing joined it.
        w.CreateObject("Earlier");
        // Counted as well as the roots, because Roots() can't show a leftover object that is not a
        // root.
        const auto objectsBefore = w.objectCount();
        // Stays empty when nothing is thrown, which the check after the load takes as "not
        // refused".
        std::string message;
        try {
            if (c.inlineDocument) {
                engine::LoadSceneJson(w, *c.inlineDocument, c.file);
            } else {
                engine::LoadSceneFile(w, Fixture(c.file));
            }
        } catch (const engine::DataError& e) {
            message = e.what();
        }
        ASSERT_FALSE(message.empty()) << c.file << " was not refused";
        EXPECT_TRUE(message.starts_with(std::string(c.file) + ":")) << message;
        for (const auto& m : c.mentions)
            EXPECT_NE(message.find(m), std::string::npos) << c.file << ": " << m << " in\n"
                                                          << message;
        EXPECT_EQ(w.Roots().size(), 1u) << c.file << ": nothing of the file reached the scene";
        EXPECT_EQ(w.objectCount(), objectsBefore) << c.file << ": nothing of it is left over";
    }
}

// Scene data names files: the scene files themselves, their includes. Only regular files inside
// the game's data folder are read.
TEST_F(Loader, OnlyRegularFilesInsideTheDataAreRead) {
    TempDir data;
    std::filesystem::create_directories(data / "scenes");
    // The last part is a folder in spite of its name. It lies inside the data, so its place gives
    // no reason to refuse it and only its kind does.
    std::filesystem::create_directories(data / "templates" / "folder.json");
    WriteBytes(data / "templates" / "sign.json", R"({"templates": [{"name": "Sign"}]})");
    // Really exists, beside the data folder, so a refusal of it can't be put down to a missing
    // file.
    WriteBytes(data.path().parent_path() / "outside.json", R"({"templates": [{"name": "Out"}]})");
    // A plain open of a FIFO for reading waits for a writer, and none ever comes here. A loader
    // that opened the file before looking at its kind would hang the test.
    ASSERT_EQ(mkfifo((data / "templates" / "pipe.json").c_str(), 0600), 0);
    // For a data folder called D the path runs from D/scenes up twice to the parent of D, into D,
    // up once more, and ends at outside.json beside D. A check that only looked for the folder's
    // name in the path would let it through.
    const std::string outside =
        "../../" + data.path().filename().string() + "/../outside.json";  // climbs out and back
    struct Case {
        std::string include;
        // Empty means that the include must be accepted.
        std::vector<std::string> mentions;
    };
    // Includes start from the folder of the scene, data/scenes, so even the good one has to climb
    // with "..". What counts is where the path ends, not whether it climbs.
    const Case cases[] = {
        {"../templates/sign.json", {}},  // inside the data: read
        {"/etc/hostname", {"'/etc/hostname'", "not a file inside the game's data"}},
        {"../../outside.json", {"'../../outside.json'", "not a file inside the game's data"}},
        {outside, {"not a file inside the game's data"}},
        {"../templates/folder.json", {"can't read", "folder"}},
        {"../templates/pipe.json", {"can't read", "not a regular file"}},
        {"../templates/missing.json", {"can't read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.include);
        engine::World w;
        std::string message;
        try {
            // The label "scene.json" stands in for a file name, the next argument is the folder
            // that includes start from, and the last is the folder they must stay inside.
            engine::LoadSceneJson(w, Json{{"include", {c.include}}}, "scene.json", data / "scenes",
                                  data.path());
        } catch (const engine::DataError& e) {
            message = e.what();
        }
        // The accepted include shows that the boundary does not simply refuse everything, without
        // which the refusals would prove little.
        if (c.mentions.empty()) {
            EXPECT_EQ(message, "");
            continue;
        }
        for (const auto& m : c.mentions)
            EXPECT_NE(message.find(m), std::string::npos) << m << " in\n" << message;
        EXPECT_TRUE(w.Roots().empty());
    }

    // A scene file that is a folder is refused the same way.
    std::string message;
    try {
        engine::LoadSceneFile(world, data / "templates" / "folder.json", data.path());
    } catch (const engine::DataError& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("folder.json: can't read the scene file"), std::string::npos) << message;
}

}  // namespace
