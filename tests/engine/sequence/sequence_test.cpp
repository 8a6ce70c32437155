// Timed sequences and delayed invokes: when each wait resumes, how a paused clock holds them, how
// they are stopped, and how they die with their object or component.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/data/engine_types.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/sequence/same_text.hpp"
#include "engine/sequence/sequence.hpp"

namespace {

using engine::Sequence;
using engine::Time;
using Lines = std::vector<std::string>;

// Everything that happened, as "<what>@<frame>".
Lines& Events() {
    // Built on the first call and shared by the whole test program, so whoever reads the list must
    // clear it first. The fixture's constructor, the loops that build a world per case and
    // NotedWithTwoOwners all do so.
    static Lines events;
    return events;
}
void Note(const std::string& what) {
    // The frame number is read at the moment of the note, so a line tells in which frame something
    // happened, and its place in the list tells the order within that frame.
    Events().push_back(what + "@" + std::to_string(Time::Now().frameCount()));
}

// A component to run sequences on. `next` runs once, in the next per-frame step; `nextLate` in
// the next late step (after that frame's sequence step).
class Runner : public engine::Component {
  public:
    std::function<void(Runner&)> next;
    std::function<void(Runner&)> nextLate;
    // Off by default, so that event lists hold just what the sequences and the render hook note.
    // Tests that check the place of a resume within its frame switch it on.
    bool noteSteps = false;
    int pings = 0;

    void Update() override {
        if (noteSteps) Note("update");
        if (next) {
            // Moved out before the call because the action may set `next` again for the following
            // frame. Clearing the member after the call would wipe that new action, and a
            // moved-from std::function is not guaranteed to be empty, hence the explicit nullptr.
            auto action = std::move(next);
            next = nullptr;
            action(*this);
        }
    }
    void LateUpdate() override {
        if (noteSteps) Note("late");
        if (nextLate) {
            // Same order as in Update, for the same reason. An action that Update runs may set
            // `nextLate`, and it is then picked up here in the same frame.
            auto action = std::move(nextLate);
            nextLate = nullptr;
            action(*this);
        }
    }
    void Ping() {
        ++pings;
        Note("ping");
    }
};

void RegisterTestTypes() {
    // The static's initializer runs once per process, so each fixture and test may call this
    // without adding the types to the global registry a second time.
    static const bool registered = [] {
        engine::RegisterEngineTypes(engine::Registry::Global());
        // Invoke finds its operation by text, so "Ping" has to be registered under the name that
        // the Invoke test passes.
        engine::TypeBuilder<Runner>(engine::Registry::Global(), "Runner").Op("Ping", &Runner::Ping);
        return true;
    }();
    (void)registered;
}

// What a sequence leaves behind: how far it got and whether its frame still exists.
struct Ticks {
    // The number of resumes, not of starts: it stays 0 while a Ticker stands at its first wait.
    int count = 0;
    bool alive = false;
};
// Kept as a local of a coroutine, it lives in the coroutine's frame. Its destructor therefore runs
// when the body ends or when a suspended frame is destroyed, which is how the tests see that a
// stopped sequence was really freed.
struct AliveWhileInScope {
    Ticks* ticks;
    explicit AliveWhileInScope(Ticks* t) : ticks(t) { ticks->alive = true; }
    ~AliveWhileInScope() { ticks->alive = false; }
    // A copy would clear `alive` when it died, while the sequence itself still existed.
    AliveWhileInScope(const AliveWhileInScope&) = delete;
    AliveWhileInScope& operator=(const AliveWhileInScope&) = delete;
};

// Has no end of its own, so `alive` turns false only when something destroys its frame. Started in
// frame 0, it has counted n by the end of frame n.
Sequence Ticker(Ticks* ticks) {
    const AliveWhileInScope guard(ticks);
    for (;;) {
        co_await engine::WaitForNextFrame();
        ++ticks->count;
    }
}

// This sequence and the four after it note the same word, "resumed", so one table can hold them
// all against the same expected orders.
Sequence ResumeAfterNextFrame() {
    co_await engine::WaitForNextFrame();
    Note("resumed");
}
Sequence ResumeAfterEndOfFrame() {
    co_await engine::WaitForEndOfFrame();
    Note("resumed");
}
Sequence ResumeAfterSeconds(float seconds) {
    co_await engine::WaitForSeconds(seconds);
    Note("resumed");
}
Sequence ResumeAfterRealSeconds(float seconds) {
    co_await engine::WaitForSecondsRealtime(seconds);
    Note("resumed");
}
// Takes a pointer, so that each check reads the flag's current value. The flag must outlive the
// sequence.
Sequence ResumeWhen(const bool* flag) {
    // A named local lives in the coroutine's frame and so stays valid for as long as the wait
    // lasts.
    const auto raised = [flag] { return *flag; };
    co_await engine::WaitUntil(raised);
    Note("resumed");
}

// GoogleTest builds a new fixture for each test, so each one starts with its own world at frame 0
// and with an empty event list.
struct Sequences : ::testing::Test {
    // A power of two, so sums of steps are exact in binary: eight frames make exactly 1 s, and
    // waits such as 0.25 or 0.5 s fall due right on a frame instead of a rounding error beside it.
    static constexpr double kStep = 0.125;

    Sequences() {
        RegisterTestTypes();
        Events().clear();
        // Marks where rendering falls in a frame, which tells an end-of-frame resume from one in
        // the sequence step. A world built inside a test needs this hook set again if its renders
        // are to be noted.
        world.onRender = [] { Note("render"); };
    }
    // The world owns the component, so the reference is good until the object or the component is
    // destroyed.
    Runner& MakeRunner(const std::string& name, engine::GameObject* parent = nullptr) {
        return *world.CreateObject(name, parent)->AddComponent<Runner>();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            world.RunFrame(kStep);
    }
    // The events of one frame, in order.
    static Lines At(long long frame) {
        Lines out;
        // The "@" is part of the suffix so that frame 2 does not pick up the events of frame 12:
        // "render@12" ends with "2" but not with "@2".
        const std::string suffix = "@" + std::to_string(frame);
        for (const auto& e : Events()) {
            if (e.ends_with(suffix)) out.push_back(e.substr(0, e.size() - suffix.size()));
        }
        return out;
    }

    // Outlive the world: a sequence's frame is freed with it and writes here on the way out.
    std::array<Ticks, 4> ticks{};
    // Read through pointers and captures by the sequences that wait for a condition, so like
    // `ticks` it stands before the world and is destroyed after it.
    bool flag = false;
    engine::World world;
};

TEST_F(Sequences, RunAtOnceUpToTheirFirstWait) {
    auto& runner = MakeRunner("Runner");
    runner.next = [this](Runner& self) {
        self.StartCoroutine("Tick", Ticker(&ticks[0]));
        EXPECT_TRUE(ticks[0].alive) << "the sequence body began inside StartCoroutine";
        EXPECT_EQ(ticks[0].count, 0) << "and stopped at its first wait";
    };
    // Frame 0 starts the Ticker in its update. The sequence step of that same frame must not
    // resume it, so the count is still 0.
    Frames(1);
    EXPECT_EQ(ticks[0].count, 0);
    // Frames 1, 2 and 3 resume it once each.
    Frames(3);
    EXPECT_EQ(ticks[0].count, 3) << "one step a frame";
}

TEST_F(Sequences, EachWaitResumesAtItsStepOfTheFrame) {
    // The sequence step lies between the updates and the late updates, while end-of-frame waits
    // resume after rendering. The two lists differ only in where "resumed" stands.
    const Lines inSequenceStep = {"update", "resumed", "late", "render"};
    const Lines atEndOfFrame = {"update", "late", "render", "resumed"};
    struct Case {
        const char* what;
        // A factory and not a Sequence, because the table is built before the worlds and each case
        // starts its own sequence inside a running frame.
        std::function<Sequence(const bool*)> sequence;
        float timeScale;
        int raiseFlagBeforeFrame;  // -1: never
        long long frame;           // -1: never resumes
        // Null for the case that never resumes. The loop leaves that case before it would read
        // through the pointer.
        const Lines* order;
    };
    // Each sequence starts in frame 0. Half a second is 0.5 / 0.125 = 4 frames; at time scale 2 a
    // frame brings 0.25 s of game time, so it takes 2. A wait of zero seconds still gives up the
    // rest of its frame and resumes in frame 1.
    const Case cases[] = {
        {"next frame", [](const bool*) { return ResumeAfterNextFrame(); }, 1, -1, 1,
         &inSequenceStep},
        {"end of frame", [](const bool*) { return ResumeAfterEndOfFrame(); }, 1, -1, 0,
         &atEndOfFrame},
        {"half a second", [](const bool*) { return ResumeAfterSeconds(0.5f); }, 1, -1, 4,
         &inSequenceStep},
        {"half a second, at double speed", [](const bool*) { return ResumeAfterSeconds(0.5f); }, 2,
         -1, 2, &inSequenceStep},
        {"zero seconds", [](const bool*) { return ResumeAfterSeconds(0); }, 1, -1, 1,
         &inSequenceStep},
        {"scaled seconds at time scale 0", [](const bool*) { return ResumeAfterSeconds(0.5f); }, 0,
         -1, -1, nullptr},
        {"real seconds at time scale 0", [](const bool*) { return ResumeAfterRealSeconds(0.5f); },
         0, -1, 4, &inSequenceStep},
        {"a condition", [](const bool* f) { return ResumeWhen(f); }, 1, 3, 3, &inSequenceStep},
    };
    for (const auto& c : cases) {
        // A world for each case, so that frame numbers start at 0 again and no sequence or time
        // scale is carried over.
        engine::World w;
        Events().clear();
        flag = false;
        w.onRender = [] { Note("render"); };
        w.time().setTimeScale(c.timeScale);
        auto* runner = w.CreateObject("Runner")->AddComponent<Runner>();
        runner->noteSteps = true;
        runner->next = [&](Runner& self) { self.StartCoroutine(c.sequence(&flag)); };
        // Twelve frames go well past the latest expected resume, in frame 4, so a second resume or
        // one that should not happen would show up in the count.
        for (int frame = 0; frame < 12; ++frame) {
            // Set between two frames: the condition is false at the step of frame 2 and true at
            // that of frame 3, where the resume is expected.
            if (frame == c.raiseFlagBeforeFrame) flag = true;
            w.RunFrame(kStep);
        }
        // Counts resumes over the whole run. Together with the check of a single frame below, this
        // shows that the sequence resumed in that frame and in no other.
        const auto resumed = std::count_if(Events().begin(), Events().end(),
                                           [](const auto& e) { return e.starts_with("resumed@"); });
        if (c.frame < 0) {
            EXPECT_EQ(resumed, 0) << c.what;
            continue;
        }
        EXPECT_EQ(resumed, 1) << c.what;
        EXPECT_EQ(At(c.frame), *c.order) << c.what;
    }
}

TEST_F(Sequences, AScaledWaitStandsStillWhileTheClockIsStoppedAndResumesWhereItStood) {
    auto& runner = MakeRunner("Runner");
    // -1 stands for "not resumed yet", since neither clock can read a negative time.
    double resumedAt = -1, resumedAtRealTime = -1;
    // Captures nothing and takes its targets as parameters, which are copied into the coroutine's
    // frame. The sequence thus does not depend on the lambda object.
    const auto wait = [](double* at, double* atReal) -> Sequence {
        co_await engine::WaitForSeconds(1);
        *at = Time::Now().time();
        *atReal = Time::Now().unscaledTime();
    };
    runner.next = [&](Runner& self) { self.StartCoroutine(wait(&resumedAt, &resumedAtRealTime)); };

    // Frames 0 to 3 bring the game clock to 4 x 0.125 = 0.5 s, half of the wait.
    Frames(4);  // half a second
    world.time().setTimeScale(0);
    Frames(80);  // ten seconds with the clock stopped
    world.time().setTimeScale(1);
    Frames(4);  // the clock reaches 1 s at the end of the fourth frame
    EXPECT_LT(resumedAt, 0) << "still waiting";
    // The clock reads 1 s from the start of this frame on, so its sequence step is the first that
    // can end the wait.
    Frames(1);
    EXPECT_DOUBLE_EQ(resumedAt, 1.0);
    // 4 + 80 + 4 = 88 frames have passed by then, and 88 x 0.125 s = 11 s of real time.
    EXPECT_DOUBLE_EQ(resumedAtRealTime, 11.0);
}

TEST_F(Sequences, StopCoroutineEndsEveryInstanceOfThatNameOnThatComponentOnly) {
    auto& a = MakeRunner("A");
    auto& b = MakeRunner("B");
    a.next = [this](Runner& self) {
        self.StartCoroutine("Blink", Ticker(&ticks[0]));
        self.StartCoroutine("Blink", Ticker(&ticks[1]));
        self.StartCoroutine("Other", Ticker(&ticks[2]));
    };
    b.next = [this](Runner& self) { self.StartCoroutine("Blink", Ticker(&ticks[3])); };
    // Frame 0 starts the four Tickers and frame 1 resumes each once, so all stand at the same
    // count before the stop.
    Frames(2);
    for (const auto& t : ticks)
        ASSERT_EQ(t.count, 1);

    // Called between frames, before the step of frame 2. The two stopped ones stay at 1, while the
    // others go on through frames 2 and 3 to reach 3.
    a.StopCoroutine("Blink");
    Frames(2);
    EXPECT_EQ(ticks[0].count, 1);
    EXPECT_EQ(ticks[1].count, 1);
    EXPECT_FALSE(ticks[0].alive) << "a stopped sequence is freed";
    EXPECT_FALSE(ticks[1].alive);
    EXPECT_EQ(ticks[2].count, 3) << "another name on the same component";
    EXPECT_EQ(ticks[3].count, 3) << "the same name on another component";
    EXPECT_TRUE(ticks[2].alive);
    EXPECT_TRUE(ticks[3].alive);
}

TEST_F(Sequences, DieWithTheirObjectOrComponent) {
    struct Case {
        const char* what;
        // Called between frame 1 and frame 2, with the Ticker suspended and one tick counted.
        std::function<void(engine::World&, engine::GameObject& parent, Runner& runner)> end;
        // Null where something was destroyed: the runner or its parent is gone by then and must
        // not be touched. Switching off leaves both in place, so they can be switched on again.
        std::function<void(engine::GameObject& parent, Runner& runner)> revive;
        int ticksLeft;  // a destroy takes effect at the end of the frame, after the sequence step
    };
    // Destroying lets the sequence step of frame 2 run once more, which gives 2 ticks. Switching
    // the object or its parent off ends the sequence at once, which leaves 1.
    const Case cases[] = {
        {"object destroyed", [](auto& w, auto&, auto& r) { w.Destroy(&r.gameObject()); }, nullptr,
         2},
        {"parent destroyed", [](auto& w, auto& p, auto&) { w.Destroy(&p); }, nullptr, 2},
        {"component destroyed", [](auto& w, auto&, auto& r) { w.Destroy(&r); }, nullptr, 2},
        {"object deactivated", [](auto&, auto&, auto& r) { r.gameObject().SetActive(false); },
         [](auto&, auto& r) { r.gameObject().SetActive(true); }, 1},
        {"parent deactivated", [](auto&, auto& p, auto&) { p.SetActive(false); },
         [](auto& p, auto&) { p.SetActive(true); }, 1},
    };
    for (const auto& c : cases) {
        // Declared outside the world's block, because the guard in the sequence's frame writes to
        // it whenever that frame is freed, at the latest when the world goes.
        Ticks t;
        {
            engine::World w;
            auto* parent = w.CreateObject("Parent");
            auto* runner = w.CreateObject("Runner", parent)->AddComponent<Runner>();
            runner->next = [&t](Runner& self) { self.StartCoroutine("Tick", Ticker(&t)); };
            w.RunFrame(kStep);
            w.RunFrame(kStep);
            ASSERT_EQ(t.count, 1) << c.what;

            c.end(w, *parent, *runner);
            for (int i = 0; i < 3; ++i)
                w.RunFrame(kStep);
            EXPECT_EQ(t.count, c.ticksLeft) << c.what;
            EXPECT_FALSE(t.alive) << c.what << ": the sequence was freed";
            if (c.revive) {
                c.revive(*parent, *runner);
                // One more frame after switching on again: a sequence that had merely been paused
                // would count here.
                w.RunFrame(kStep);
                EXPECT_EQ(t.count, c.ticksLeft) << c.what << ": activating again does not resume";
            }
        }
        EXPECT_FALSE(t.alive);
    }
}

Sequence StopsItself(Runner* runner, Ticks* ticks) {
    const AliveWhileInScope guard(ticks);
    co_await engine::WaitForNextFrame();
    // The body is still running inside the frame that this call stops, so the frame can't be freed
    // yet. Execution goes on to the next co_await, and "stopped" is still noted.
    runner->StopCoroutine("Self");
    Note("stopped");
    co_await engine::WaitForNextFrame();
    // Reached only if the stopped sequence were resumed after all; the test expects the count to
    // stay 0.
    ++ticks->count;
}

Sequence Inner() {
    Note("inner began");
    co_await engine::WaitForNextFrame();
    Note("inner done");
}
Sequence Outer(Runner* runner) {
    co_await engine::WaitForNextFrame();
    Note("outer starts inner");
    // Runs Inner up to its first wait before it returns, so "inner began" comes between the two
    // notes of Outer. Inner's wait then counts from this frame, and it resumes in the next.
    runner->StartCoroutine("Inner", Inner());
    Note("outer goes on");
    co_await engine::WaitForNextFrame();
    Note("outer done");
}

// The balloon spawner's pattern: each round waits, spawns, then starts the next round under the
// same name. (clang 14 takes the call of itself for endless recursion; the wait comes first.)
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winfinite-recursion"
#endif
// Each round is a coroutine of its own that ends right after starting its successor, so rounds do
// not pile up. `spawned` is shared by the rounds through the pointer and must outlive the last
// one.
Sequence Spawner(Runner* runner, int* spawned) {
    co_await engine::WaitForSeconds(0.25f);
    ++*spawned;
    Note("spawn");
    // Returns as soon as the new round reaches its wait, so the calls do not nest. For that moment
    // two sequences bear the name "Spawn", and starting the second must not stop the first.
    runner->StartCoroutine("Spawn", Spawner(runner, spawned));
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

TEST_F(Sequences, MayStopThemselvesOrStartOthersFromInside) {
    auto& runner = MakeRunner("Runner");
    runner.next = [this](Runner& self) {
        // Started before Outer, and sequences due in the same step resume in the order they were
        // started, so "stopped" comes first in frame 1.
        self.StartCoroutine("Self", StopsItself(&self, &ticks[0]));
        self.StartCoroutine("Outer", Outer(&self));
    };
    Frames(4);
    EXPECT_EQ(At(1),
              (Lines{"stopped", "outer starts inner", "inner began", "outer goes on", "render"}));
    // Outer is older than Inner, so it resumes first although both wait for the same frame.
    EXPECT_EQ(At(2), (Lines{"outer done", "inner done", "render"}));
    EXPECT_EQ(ticks[0].count, 0) << "a stopped sequence never passes its next wait";
    EXPECT_FALSE(ticks[0].alive);
    EXPECT_EQ(world.scheduler().runningCount(), 0u);
}

TEST_F(Sequences, ASequenceMayStartItsNextRoundUnderItsOwnName) {
    auto& runner = MakeRunner("Runner");
    int spawned = 0;
    runner.next = [&](Runner& self) { self.StartCoroutine("Spawn", Spawner(&self, &spawned)); };
    // Runs frames 0 to 8. The first wait starts in frame 0 and each round takes 0.25 / 0.125 = 2
    // frames.
    Frames(9);
    EXPECT_EQ(spawned, 4) << "one every quarter second: frames 2, 4, 6 and 8";
    EXPECT_EQ(At(2), (Lines{"spawn", "render"}));
    EXPECT_EQ(world.scheduler().runningCount(), 1u) << "only the round in progress is left";
    EXPECT_TRUE(world.scheduler().IsRunning(runner, "Spawn"));

    runner.StopCoroutine("Spawn");
    // Another full second, in which four more rounds would have spawned had the sequence gone on.
    Frames(8);
    EXPECT_EQ(spawned, 4) << "stopping the name reaches the newest round";
    EXPECT_EQ(world.scheduler().runningCount(), 0u);
}

// Names are compared a few words at a time, the words overlapping at the end: every length up to
// well past three words, with one letter changed at every place (or the texts the same), must
// answer what comparing letter by letter does. The texts lie at the end of their buffers, so a
// read past either end would show under the sanitizer.
TEST(SameText, AnswersWhatALetterByLetterComparisonDoesAtEveryLengthAndPlace) {
    for (std::size_t size = 0; size <= 40; ++size) {
        for (std::size_t changed = 0; changed <= size; ++changed) {  // size: none changed
            // Two separate buffers of exactly `size` letters, so equal addresses cannot stand in
            // for equal texts. At size 0 both are empty, and data() may then be null.
            std::vector<char> a(size), b(size);
            for (std::size_t i = 0; i < size; ++i)
                a[i] = b[i] = static_cast<char>('a' + i % 26);
            // A capital letter does not occur in the text of small letters, so the change is a
            // real difference at each place.
            if (changed < size) b[changed] = 'X';
            const bool same = changed == size;
            EXPECT_EQ(engine::SameText(a.data(), b.data(), size), same)
                << "size " << size << ", letter " << changed;
            // Takes views that carry their own length, where SameText gets one length for both
            // texts.
            EXPECT_EQ(engine::SameName({a.data(), size}, {b.data(), size}), same);
        }
        // Skips the empty text, on which substr(1) would throw std::out_of_range.
        if (size > 0) {
            // One repeated letter, so the shorter text agrees with the longer one at each place it
            // has. Only the lengths can tell them apart; at size 1 the shorter text is empty.
            const std::string text(size, 'n');
            EXPECT_FALSE(engine::SameName(text, std::string_view(text).substr(1)))
                << "a shorter text, size " << size;
        }
    }
}

TEST_F(Sequences, ANameIsItsTextWhereverTheTextIsKept) {
    // One buffer that keeps its place while its text changes: each text differs from the one
    // before only in its first, a middle or its last letter, and each is a name of its own.
    const std::string base = "DestroyObjectAfterDelay";
    const std::array<std::string, 3> others = {"DestroyObjectAfterDelaX", "DestroyObjectXfterDelay",
                                               "XestroyObjectAfterDelay"};
    auto& runner = MakeRunner("Runner");
    runner.next = [&](Runner& self) {
        std::string buffer;
        // Room for the longest text, so the assignments below reuse the same memory. A name
        // recognised by its address would then look the same for texts that differ.
        buffer.reserve(64);
        const char* const kept = buffer.data();
        for (const auto& other : others) {
            // The base text goes in before each of the others, so each assignment of the six
            // changes few letters and the base is started three times from the buffer.
            for (const auto* text : {&base, &other}) {
                buffer = *text;
                // A failed ASSERT returns from this lambda only, not from the test, so the checks
                // after it would still run.
                ASSERT_EQ(buffer.data(), kept);
                // 100 s is far beyond the two frames of this test, so these sequences stay in the
                // counts until they are stopped.
                self.StartCoroutine(buffer, ResumeAfterSeconds(100));
            }
        }
        // The same text at another address must count as the same name, which makes four with that
        // name.
        self.StartCoroutine("DestroyObjectAfterDelay", ResumeAfterSeconds(100));
        buffer = "Blink";  // shorter than a word
        self.StartCoroutine(buffer, ResumeAfterNextFrame());
        buffer = "Blunk";
        self.StartCoroutine(buffer, ResumeAfterNextFrame());
        self.StartCoroutine("Blink", ResumeAfterNextFrame());
    };
    Frames(1);
    const auto& scheduler = world.scheduler();
    // The buffer was a local of the action and is gone by now, so the scheduler has to answer from
    // names that do not depend on the caller's memory.
    EXPECT_EQ(scheduler.CountRunning(runner, base), 4u) << "three from the buffer, one literal";
    for (const auto& other : others)
        EXPECT_EQ(scheduler.CountRunning(runner, other), 1u) << other;
    EXPECT_EQ(scheduler.CountRunning(runner, "Blink"), 2u);
    EXPECT_EQ(scheduler.CountRunning(runner, "Blunk"), 1u);
    EXPECT_FALSE(scheduler.IsRunning(runner, "DestroyObjectAfterDela")) << "a shorter text";

    // A temporary copy at a new address: stopping, too, goes by the text. The base name, one
    // letter different, keeps its four sequences.
    runner.StopCoroutine(std::string(others[0]));
    runner.StopCoroutine("Blunk");
    EXPECT_EQ(scheduler.CountRunning(runner, base), 4u);
    EXPECT_FALSE(scheduler.IsRunning(runner, others[0]));
    Frames(1);
    EXPECT_EQ(At(1), (Lines{"resumed", "resumed", "render"})) << "both Blinks, not the Blunk";
}

TEST_F(Sequences, AStopAndAStartUnderOneNameInOneFrameLeaveOnlyTheNewOne) {
    auto& runner = MakeRunner("Runner");
    runner.next = [this](Runner& self) { self.StartCoroutine("Blink", Ticker(&ticks[0])); };
    Frames(2);
    ASSERT_EQ(ticks[0].count, 1);
    // Runs in the update of frame 2, before that frame's sequence step. The first stop ends the
    // old Ticker and the second ends the one started a line earlier, so a stop also reaches
    // sequences that have not yet met a sequence step.
    runner.next = [this](Runner& self) {
        self.StopCoroutine("Blink");
        self.StartCoroutine("Blink", Ticker(&ticks[1]));
        self.StopCoroutine("Blink");
        self.StartCoroutine("Blink", Ticker(&ticks[2]));
        // Shares the name with the Ticker above it, and since no stop follows, both remain. Due in
        // frame 2 + 0.25 / 0.125 = 4.
        self.StartCoroutine("Blink", ResumeAfterSeconds(0.25f));
    };
    Frames(1);
    EXPECT_EQ(ticks[0].count, 1) << "stopped before the sequence step of its frame";
    EXPECT_FALSE(ticks[0].alive);
    EXPECT_FALSE(ticks[1].alive);
    EXPECT_EQ(ticks[2].count, 0) << "started in this frame: waits for the next";
    EXPECT_EQ(world.scheduler().CountRunning(runner, "Blink"), 2u);
    Frames(1);
    EXPECT_EQ(ticks[2].count, 1);
    EXPECT_EQ(At(3), Lines{"render"});
    Frames(1);
    EXPECT_EQ(ticks[2].count, 2);
    EXPECT_EQ(At(4), (Lines{"resumed", "render"})) << "two steps of 0.125 s after its start";
    // The timed one has ended by itself; the Ticker still bears the name.
    EXPECT_EQ(world.scheduler().CountRunning(runner, "Blink"), 1u);
}

// Sequences that note their name each time they resume.
Sequence Waits(std::string name, std::vector<float> seconds) {
    for (const float s : seconds) {
        co_await engine::WaitForSeconds(s);
        Note(name);
    }
}
Sequence StartsAnotherWhenItResumes(Runner* self) {
    co_await engine::WaitForSeconds(0.25f);
    Note("starter");
    // Started in the middle of a sequence step, that of frame 2 in the test below. Its 0.125 s
    // must count from there and end in frame 3.
    self->StartCoroutine(Waits("started inside", {0.125f}));
    co_await engine::WaitForSeconds(1);
    Note("starter");
}
Sequence EndsOfFrames(Runner* self) {
    for (int i = 0; i < 3; ++i) {
        // Each pass waits for the next end of a frame. Started in the update of frame 6, the
        // sequence resumes at the ends of frames 6, 7 and 8; a wait begun at one end must not
        // resume at that same end.
        co_await engine::WaitForEndOfFrame();
        Note("frame end");
        // The list {0} is one wait of zero seconds. It starts after the sequence step of its frame
        // has passed, so the next frame's step is the first that can end it.
        if (i == 0) self->StartCoroutine(Waits("after an end", {0}));
    }
}
Sequence RealSeconds(float seconds) {
    co_await engine::WaitForSecondsRealtime(seconds);
    Note("real");
}

TEST_F(Sequences, WaitsOfEveryKindAndLengthEndAtTheirOwnFramesHoweverTheyMix) {
    // Most frames here have nothing due: a long wait alone, a short one started beside it from
    // outside or from inside a resume, end-of-frame waits one after another, a real-time wait
    // while the game clock stands, and a condition asked at every step.
    auto& runner = MakeRunner("Runner");
    int asked = 0;
    const auto askedWhenRaised = [&] {
        ++asked;
        return flag;
    };
    // This lambda has captures, and a coroutine made from it reaches them through the lambda
    // object. `condition` must therefore stay alive until its sequence ends, which a temporary
    // would not.
    const auto condition = [&]() -> Sequence {
        co_await engine::WaitUntil(askedWhenRaised);
        Note("condition");
    };
    // One slot for each frame. An empty slot leaves `next` empty, and the runner then does nothing
    // in that frame.
    std::vector<std::function<void(Runner&)>> atFrame(24);
    atFrame[0] = [](Runner& self) {
        self.StartCoroutine(Waits("long", {2}));
        self.StartCoroutine(StartsAnotherWhenItResumes(&self));
    };
    // From frame 3, 0.25 s ends in frame 5, and the further 0.125 s in frame 6.
    atFrame[3] = [](Runner& self) { self.StartCoroutine(Waits("short", {0.25f, 0.125f})); };
    atFrame[6] = [](Runner& self) { self.StartCoroutine(EndsOfFrames(&self)); };
    // The clock is stopped just before this frame. The real wait ends 2 frames on, in frame 13;
    // the scaled one gets its 0.125 s only from frame 14 and ends in frame 15.
    atFrame[11] = [](Runner& self) {
        self.StartCoroutine(RealSeconds(0.25f));
        self.StartCoroutine(Waits("scaled", {0.125f}));
    };
    atFrame[17] = [&](Runner& self) { self.StartCoroutine(condition()); };
    for (int frame = 0; frame < 24; ++frame) {
        // Set between frames, so frames 11, 12 and 13 add no game time. The long wait of 2 s would
        // end in frame 16 and is put off by these three to frame 19.
        if (frame == 11) world.time().setTimeScale(0);
        if (frame == 14) world.time().setTimeScale(1);
        if (frame == 20) flag = true;
        runner.next = atFrame[static_cast<std::size_t>(frame)];
        world.RunFrame(kStep);
    }

    Lines resumed;
    for (const auto& e : Events()) {
        if (!e.starts_with("render")) resumed.push_back(e);
    }
    // The long wait stands still with the clock for frames 11 to 13; the one started at a
    // frame's end resumes in the next frame's sequence step, before that frame's end.
    EXPECT_EQ(resumed, (Lines{"starter@2", "started inside@3", "short@5", "short@6", "frame end@6",
                              "after an end@7", "frame end@7", "frame end@8", "starter@10",
                              "real@13", "scaled@15", "long@19", "condition@20"}));
    EXPECT_EQ(asked, 4) << "once as it began, then at the step of frames 18, 19 and 20";
    EXPECT_EQ(world.scheduler().runningCount(), 0u);
}

TEST_F(Sequences, InvokeCallsTheOperationAfterItsDelayUnlessDestroyedFirst) {
    struct Case {
        const char* what;
        std::function<void(engine::World&, Runner&)> end;
        int pings;
    };
    const Case cases[] = {
        {"left alone", nullptr, 1},
        {"object destroyed", [](auto& w, auto& r) { w.Destroy(&r.gameObject()); }, 0},
        {"component destroyed", [](auto& w, auto& r) { w.Destroy(&r); }, 0},
    };
    for (const auto& c : cases) {
        engine::World w;
        // This world has no render hook, so the list expected for frame 4 below has no "render" in
        // it.
        Events().clear();
        auto* runner = w.CreateObject("Runner")->AddComponent<Runner>();
        runner->noteSteps = true;
        runner->next = [](Runner& self) { self.Invoke("Ping", 0.5f); };
        w.RunFrame(kStep);
        w.RunFrame(kStep);
        // Between frames 1 and 2, well before the call is due in frame 4. The destroy takes effect
        // at the end of frame 2.
        if (c.end) c.end(w, *runner);
        // Frames 2 to 7, so that a call that came late, or a second one, would be seen as well.
        for (int i = 0; i < 6; ++i)
            w.RunFrame(kStep);
        const auto pings = std::count(Events().begin(), Events().end(), "ping@4");
        EXPECT_EQ(pings, c.pings) << c.what << ": due in frame 4, when the clock reads 0.5 s";
        // Counts pings in any frame. An equal count here means that none fell outside frame 4.
        EXPECT_EQ(std::count_if(Events().begin(), Events().end(),
                                [](const auto& e) { return e.starts_with("ping"); }),
                  c.pings)
            << c.what;
        if (c.pings) {
            EXPECT_EQ(At(4), (Lines{"update", "ping", "late"})) << "in the sequence step";
        }
    }
}

// A destroy after a wait, kept without a coroutine, against the sequence it stands for: the same
// script runs once with each, and everything noted (destroys, log lines, running counts) agrees.
Sequence DestroyAfterSeconds(engine::ObjectRef target, float seconds) {
    co_await engine::WaitForSeconds(seconds);
    if (auto* object = target.get()) object->world().Destroy(object);
}

class NotesItsDestroy : public engine::Component {
  public:
    // Notes the moment the destroy is carried out, not when it was asked for, so the compared
    // lists also show the order in which targets go.
    void OnDestroy() override { Note("destroyed " + gameObject().name()); }
};

// Everything noted while `play` runs in a fresh world with two owners, "Runner" and "Other" (its
// log lines too), and what is still running at the end.
Lines NotedWithTwoOwners(const std::function<void(engine::World&, Runner&, Runner&)>& play) {
    Events().clear();
    engine::World world;
    // Log lines go into the same list, so the two forms must also log the same text at the same
    // place among the other events.
    world.log().sink = [](const std::string& line) { Note("log " + line); };
    auto& runner = *world.CreateObject("Runner")->AddComponent<Runner>();
    auto& other = *world.CreateObject("Other")->AddComponent<Runner>();
    play(world, runner, other);
    // Makes the final count part of the comparison: an entry that did its work but was not taken
    // off the books would show here.
    Note("left " + std::to_string(world.scheduler().runningCount()));
    // The list is copied before the local world is destroyed, so whatever is noted while the world
    // is torn down is not compared.
    return Events();
}

// Stops the game clock now; from its next step on, `other` starts it again after a second of
// real time.
void StopTheClockForARealSecond(engine::World& world, Runner& other) {
    world.time().setTimeScale(0);
    other.next = [&world](Runner& o) {
        // The lambda is a temporary that dies with this statement, while its coroutine goes on for
        // a second. The world is therefore passed as a parameter, which the coroutine keeps, and
        // not captured.
        o.StartCoroutine("Resume clock", [](engine::World* w) -> Sequence {
            // Has to be real time: with the time scale at 0 a scaled wait would never end, and the
            // clock would stay stopped.
            co_await engine::WaitForSecondsRealtime(1);
            w->time().setTimeScale(1);
        }(&world));
    };
}

TEST(DestroyAfter, DoesWhatTheSequenceItStandsForDoes) {
    RegisterTestTypes();
    using Start = std::function<void(Runner&, const std::string&, engine::GameObject&, float)>;
    const Start asSequence = [](Runner& r, const std::string& name, engine::GameObject& t,
                                float s) {
        // The target is turned into a reference object here, before the wait, as the sequence must
        // not hold the bare object.
        r.StartCoroutine(name, DestroyAfterSeconds(t.ref(), s));
    };
    const Start asEntry = [](Runner& r, const std::string& name, engine::GameObject& t, float s) {
        r.StartDestroyAfter(name, t, s);
    };
    struct Stage {
        engine::World& world;
        Runner& runner;
        Runner& other;  // a second owner, on its own object
        // Six fresh objects for each run, made by the loop at the end of this test. Each notes its
        // own destroy.
        std::vector<engine::GameObject*> targets;
    };
    struct Case {
        const char* what;
        std::function<void(Stage&, const Start&)> script;
    };
    // Frames of 1/8 s; each script runs from the first frame's step and may go on in later ones.
    const auto later = [](Runner& r, std::function<void(Runner&)> next) {
        r.next = std::move(next);
    };
    const Case cases[] = {
        {"waits of every length destroy in the order they come due, in start order when together",
         [](Stage& s, const Start& start) {
             // In frames of 0.125 s: 0.1 and 0 end in frame 1, 0.25 in frame 2, 0.3 in frame 3
             // (0.375 s is the first time past it) and 2 in frame 16. Targets 1, 2 and 4 thus go
             // in the same frame.
             const float delays[] = {0.3f, 0.1f, 0, 0.25f, 0.1f, 2};
             for (std::size_t i = 0; i < std::size(delays); ++i)
                 start(s.runner, "Remove", *s.targets[i], delays[i]);
         }},
        {"the stopped clock holds them; the real clock does not count",
         [](Stage& s, const Start& start) {
             // Half a second of game time, while a whole second of real time passes with the clock
             // stopped. A wait measured in real time would end too early.
             start(s.runner, "Remove", *s.targets[0], 0.5f);
             StopTheClockForARealSecond(s.world, s.other);
         }},
        {"stopping the name, or every sequence of the owner, keeps the target",
         [later](Stage& s, const Start& start) {
             start(s.runner, "Remove", *s.targets[0], 0.25f);
             start(s.runner, "Keep", *s.targets[1], 0.25f);
             start(s.runner, "Remove", *s.targets[2], 0.25f);
             start(s.other, "Remove", *s.targets[3], 0.25f);
             // Ends the removals of targets 0 and 2 but neither "Keep" nor the other owner's
             // "Remove", so name and owner must both match. The other owner's is then ended by
             // StopAllCoroutines before its 0.25 s are over.
             s.runner.StopCoroutine("Remove");
             later(s.other, [](Runner& o) { o.StopAllCoroutines(); });
             Note("running " + std::to_string(s.world.scheduler().CountRunning(s.runner, "Keep")));
         }},
        {"an owner destroyed or switched off first ends it; one switched off does not start it",
         [later](Stage& s, const Start& start) {
             start(s.runner, "Remove", *s.targets[0], 0.25f);
             start(s.other, "Remove", *s.targets[1], 0.5f);
             s.world.Destroy(&s.runner.gameObject());
             // `s` is held by reference, as the stage lives through all frames of the run, while
             // `start` is copied into the action.
             later(s.other, [&s, start](Runner& o) {
                 o.gameObject().SetActive(false);
                 // The owner is switched off at this moment, so nothing may start, and switching
                 // it on again must not bring it back. Of the four removals in this script only
                 // the last, for target 3, is carried out.
                 start(o, "Remove", *s.targets[2], 0.1f);
                 o.gameObject().SetActive(true);
                 start(o, "Remove", *s.targets[3], 0.1f);
             });
         }},
        {"a target gone by then, or destroyed twice over, is destroyed once",
         [](Stage& s, const Start& start) {
             start(s.runner, "Remove", *s.targets[0], 0.25f);
             // Both come due in the same step, so target 0 is asked to go twice before the end of
             // the frame carries it out. Its destroy must still be noted once.
             start(s.runner, "Remove", *s.targets[0], 0.25f);
             start(s.runner, "Remove", *s.targets[1], 0.5f);
             // Takes target 1 away long before its own removal is due at 0.5 s. That removal stays
             // pending and has to end without doing anything.
             s.world.Destroy(s.targets[1]);
             Note("running " + std::to_string(s.world.scheduler().runningCount()));
         }},
        // The sequence step leaves out what was started in its own frame before it: these start
        // removals after it, around stops that close up older ones in front of new ones, and
        // among sequences started and resumed in the same frames.
        {"started in the late step, after the frame's sequence step, they end a frame later",
         [](Stage& s, const Start& start) {
             // The script runs in the update of frame 0, so this action runs in the late step of
             // the same frame. The one set inside it runs in the update of frame 1 and sets a late
             // action in turn, so starts before and after the step alternate.
             s.runner.nextLate = [&s, start](Runner& r) {
                 start(r, "Remove", *s.targets[0], 0);
                 start(r, "Remove", *s.targets[1], 0.125f);
                 r.next = [&s, start](Runner& again) {
                     start(again, "Remove", *s.targets[2], 0);
                     again.nextLate = [&s, start](Runner& late) {
                         start(late, "Remove", *s.targets[3], 0);
                     };
                 };
             };
         }},
        {"a stop that closes up older ones in front of new ones leaves the new ones to their time",
         [later](Stage& s, const Start& start) {
             // Traced through: target 2 goes in frame 1, target 5 in frame 3 and target 1 in frame
             // 4. Target 0 is saved by the stop of "Old", target 3 by the stops of "New" in frames
             // 1 and 2, and target 4 by the one in frame 2, just before the step in which it was
             // due.
             start(s.runner, "Old", *s.targets[0], 0.5f);
             start(s.other, "Old", *s.targets[1], 0.5f);
             start(s.other, "Old", *s.targets[2], 0.125f);  // due in the next frame's step
             later(s.runner, [&s, start, later](Runner& r) {
                 start(s.other, "New", *s.targets[3], 0);
                 start(r, "New", *s.targets[4], 0.125f);
                 start(s.other, "New", *s.targets[5], 0.25f);
                 // Stops the runner's "Old" while the other owner's two are still pending, and the
                 // next line stops two of the three just started. Old and new entries are thus
                 // removed around ones that stay, and these must keep their owners and due times.
                 r.StopCoroutine("Old");
                 s.other.StopCoroutine("New");
                 later(r, [&s, start](Runner& again) {
                     start(again, "New", *s.targets[3], 0);
                     start(s.other, "New", *s.targets[5], 0.125f);
                     again.StopCoroutine("New");
                 });
             });
         }},
        {"among sequences started in the same frame, and removals started from inside a resume",
         [later](Stage& s, const Start& start) {
             start(s.runner, "Remove", *s.targets[0], 0.125f);
             // Again a temporary lambda without captures. Owner, target and the start function are
             // parameters, so the coroutine has its own copies after the lambda is gone.
             s.other.StartCoroutine("Plain",
                                    [](Runner* o, engine::GameObject* t, Start go) -> Sequence {
                                        co_await engine::WaitForSeconds(0.125f);
                                        Note("resumed");
                                        // A removal started while the sequence step is running,
                                        // from inside a sequence that then waits again itself.
                                        go(*o, "Remove", *t, 0);
                                        co_await engine::WaitForNextFrame();
                                        Note("resumed again");
                                    }(&s.other, s.targets[1], start));
             start(s.runner, "Remove", *s.targets[2], 0);
             later(s.runner, [&s, start](Runner& r) {
                 start(r, "Remove", *s.targets[3], 0.125f);
                 r.StartCoroutine("Plain", ResumeAfterSeconds(0));
                 start(r, "Remove", *s.targets[4], 0);
             });
         }},
    };
    for (const auto& c : cases) {
        std::array<Lines, 2> seen;
        std::size_t form = 0;
        // Index 0 is filled by the coroutine form, which serves as the reference, and index 1 by
        // the form under test.
        for (const Start* start : {&asSequence, &asEntry}) {
            seen[form++] =
                NotedWithTwoOwners([&](engine::World& world, Runner& runner, Runner& other) {
                    // Lives in this function until the last frame has run, because actions set by
                    // the scripts hold references to it.
                    Stage stage{world, runner, other, {}};
                    for (int i = 0; i < 6; ++i) {
                        auto* target = world.CreateObject("Target " + std::to_string(i));
                        target->AddComponent<NotesItsDestroy>();
                        stage.targets.push_back(target);
                    }
                    runner.next = [&](Runner&) { c.script(stage, *start); };
                    // 24 frames are 3 s, enough for the longest wait of 2 s and for the second in
                    // which the clock stands still.
                    for (int frame = 0; frame < 24; ++frame)
                        world.RunFrame(0.125);
                });
        }
        EXPECT_EQ(seen[1], seen[0]) << c.what;
        // The "left" line is always there, so more than one line shows that the script did
        // something. Without this check two empty runs would count as equal.
        EXPECT_GT(seen[0].size(), 1u) << c.what << ": the script noted something";
    }
}

// A short sequence whose first steps its caller runs while an opening is held, against the
// coroutine it stands for: the same script runs once with each, and everything noted (the first
// steps, the ends, log lines, running counts) agrees.
enum class FirstStep { kWait, kStopsItself, kSwitchesItsObjectOff, kEndsWithoutWaiting };

void NoteFirstSteps(Runner& r, const std::string& name, FirstStep step) {
    auto& scheduler = r.gameObject().world().scheduler();
    // Records how the scheduler sees the sequence while its first steps run. The count should
    // already include it, and a "!" is added if IsRunning says otherwise, so both answers are
    // compared between the two forms.
    Note("first steps of " + name + " on " + r.gameObject().name() + ", running " +
         std::to_string(scheduler.CountRunning(r, name)) +
         (scheduler.IsRunning(r, name) ? "" : "!"));
    if (step == FirstStep::kStopsItself) r.StopCoroutine(name);
    if (step == FirstStep::kSwitchesItsObjectOff) r.gameObject().SetActive(false);
}

// A plain function of the owner alone, so that an opening can be given its address. The coroutine
// form calls it too, which keeps the noted text the same.
void NoteEnd(engine::Component& owner) {
    Note("end on " + owner.gameObject().name());
}

// `name` is a copy, since the sequence may outlive the caller's string.
Sequence ShortSequence(Runner* r, std::string name, float seconds, FirstStep step) {
    NoteFirstSteps(*r, name, step);
    if (step == FirstStep::kEndsWithoutWaiting) co_return;
    co_await engine::WaitForSeconds(seconds);
    NoteEnd(*r);
}

TEST(ShortSequences, AnOpeningDoesWhatTheCoroutineItStandsForDoes) {
    RegisterTestTypes();
    using Start = std::function<void(Runner&, const std::string&, float, FirstStep)>;
    const Start asCoroutine = [](Runner& r, const std::string& name, float s, FirstStep step) {
        r.StartCoroutine(name, ShortSequence(&r, name, s, step));
    };
    const Start asOpening = [](Runner& r, const std::string& name, float s, FirstStep step) {
        auto opening = r.gameObject().world().scheduler().Open(r, name);
        // An opening that tests false was refused, as when the owner's object is switched off. The
        // first steps must then not run, just as the body of a refused coroutine does not.
        if (!opening) return;
        NoteFirstSteps(r, name, step);
        // Leaves without a wait, so the opening goes out of scope with nothing to follow. That
        // must end it, as co_return ends the coroutine.
        if (step == FirstStep::kEndsWithoutWaiting) return;
        // Also reached when the first steps have stopped the sequence or switched its object off.
        // The call must then leave nothing waiting, so that NoteEnd is not called later.
        opening.WaitThen(s, &NoteEnd);
    };
    struct Stage {
        engine::World& world;
        Runner& runner;
        Runner& other;  // a second owner, on its own object
    };
    struct Case {
        const char* what;
        std::function<void(Stage&, const Start&)> script;
    };
    const auto later = [](Runner& r, std::function<void(Runner&)> next) {
        r.next = std::move(next);
    };
    using enum FirstStep;
    // Frames of 1/8 s; each script runs from the third frame's step and may go on in later ones.
    const Case cases[] = {
        {"waits of every length end in the order they come due, among coroutines and removals",
         [](Stage& s, const Start& start) {
             const float delays[] = {0.3f, 0.1f, 0, 0.25f, 0.1f, 2};
             for (const float d : delays) {
                 start(s.runner, "Text", d, kWait);
                 s.other.StartCoroutine("Plain", ShortSequence(&s.other, "Plain", d, kWait));
                 // Three kinds start in turn for each delay, so each due time has a text, a
                 // coroutine and a removal side by side. Six delays make 18 running at the end of
                 // the loop.
                 s.other.StartDestroyAfter("Remove", *s.world.CreateObject("Target"), d);
             }
             Note("running " + std::to_string(s.world.scheduler().runningCount()));
         }},
        {"stopped by itself or switched off in its first steps, it never ends",
         [later](Stage& s, const Start& start) {
             // The stop comes from within the first steps, before the wait has begun, so there is
             // no waiting entry yet to take away.
             start(s.runner, "Text", 0.25f, kStopsItself);
             start(s.other, "Text", 0.25f, kSwitchesItsObjectOff);
             Note("running " + std::to_string(s.world.scheduler().runningCount()));
             later(s.runner, [&s, start](Runner& r) {
                 start(s.other, "Text", 0.1f, kWait);  // refused: its object is off
                 // Switching the object on again must not revive the sequence that ended when it
                 // was switched off, nor the one refused a line above.
                 s.other.gameObject().SetActive(true);
                 start(r, "Text", 0.1f, kWait);
             });
         }},
        {"first steps that end it leave nothing running",
         [](Stage& s, const Start& start) {
             start(s.runner, "Text", 0.25f, kEndsWithoutWaiting);
             start(s.runner, "Text", 0.25f, kWait);
             // The first has ended by itself and the second is waiting, so the count under this
             // name is 1.
             Note("running " + std::to_string(s.world.scheduler().CountRunning(s.runner, "Text")));
         }},
        {"stopping the name, every sequence of the owner, or the owner itself ends it",
         [later](Stage& s, const Start& start) {
             start(s.runner, "Text", 0.25f, kWait);
             start(s.runner, "Keep", 0.25f, kWait);
             start(s.other, "Text", 0.5f, kWait);
             s.runner.StopCoroutine("Text");
             later(s.other, [](Runner& o) { o.StopAllCoroutines(); });
             later(s.runner, [&s, start](Runner& r) {
                 // Started and then orphaned in the same action, so it dies at the end of this
                 // frame. "Keep" was started a frame earlier and is due a frame later, so it dies
                 // with the owner too.
                 start(r, "Gone", 0.25f, kWait);
                 s.world.Destroy(&r.gameObject());
             });
         }},
        {"the stopped clock holds it; the real clock does not count",
         [](Stage& s, const Start& start) {
             start(s.runner, "Text", 0.5f, kWait);
             StopTheClockForARealSecond(s.world, s.other);
         }},
    };
    for (const auto& c : cases) {
        std::array<Lines, 2> seen;
        std::size_t form = 0;
        for (const Start* start : {&asCoroutine, &asOpening}) {
            seen[form++] =
                NotedWithTwoOwners([&](engine::World& world, Runner& runner, Runner& other) {
                    Stage stage{world, runner, other};
                    // From the third frame, so that a wait's frame count is not the clock's first.
                    world.RunFrame(0.125);
                    world.RunFrame(0.125);
                    // Runs in frame 2, with the clock already at 0.25 s. Due times must be counted
                    // from the start of the wait: 0.25 s ends in frame 4, not in frame 2.
                    runner.next = [&](Runner&) { c.script(stage, *start); };
                    for (int frame = 0; frame < 24; ++frame)
                        world.RunFrame(0.125);
                });
        }
        EXPECT_EQ(seen[1], seen[0]) << c.what;
        // One line is the closing "left", so more than two means that the script itself noted at
        // least two.
        EXPECT_GT(seen[0].size(), 2u) << c.what << ": the script noted something";
    }
}

}  // namespace
