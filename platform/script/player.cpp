/*
 * Turns script lines into frames for a game session. Next() reads and applies lines until one of
 * them asks for frames; on the way input lines gather in input_, state lines queue closures in
 * pendingState_, and the other commands act on the session at once. When a frame is due, the
 * queued state is applied first and the gathered input leaves with the frame. Problems found in a
 * line are thrown as ScriptError with its number and text.
 */
#include "platform/script/player.hpp"

#include <cmath>
#include <iostream>
#include <type_traits>

#include "engine/core/world.hpp"
#include "engine/data/codec.hpp"
#include "engine/data/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/system/date_time.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/pointer.hpp"
#include "engine/ui/ui.hpp"
#include "platform/script/dump.hpp"
#include "platform/script/trace.hpp"

namespace script {

using engine::GameObject;
using Json = nlohmann::json;
using Kind = app::InputEvent::Kind;

namespace {

// Never returns null: an unknown name ends in a ScriptError for the line, so callers use the
// result unchecked.
const engine::ComponentType* FindType(const std::string& name, const ScriptLine& line) {
    const auto* type = engine::Registry::Global().Find(name);
    if (!type) throw ScriptError(line.number, "no component type " + name, line.text);
    return type;
}

// Types are compared by address, so the component's type must be this very descriptor. Of several
// live ones the first is taken.
engine::Component* ComponentOf(GameObject& object, const engine::ComponentType& type,
                               const ScriptLine& line) {
    for (const auto& c : object.components()) {
        if (c->type() == &type && !c->destroyed()) return c.get();
    }
    throw ScriptError(line.number, "object '" + object.name() + "' has no " + type.name, line.text);
}

engine::Camera& MainCamera(const ScriptLine& line) {
    auto* camera = engine::Camera::main();
    if (!camera) throw ScriptError(line.number, "no main camera to aim through", line.text);
    return *camera;
}

// Where a tap meant for the object lands: the centre of its collider, offset included (a toy's
// picture and collider may sit below its origin), or the object's own place without one.
engine::Vec3 AimPoint(const GameObject& object) {
    if (const auto* collider = object.GetComponent<engine::Collider2D>())
        return collider->WorldCentre();
    return object.position();
}

}  // namespace

// Object references in a line's JSON values: a path or "#ID", as the line's own paths. It keeps
// the line's number and text for its messages, not the line's values.
class Player::PathRefs : public engine::RefResolver {
  public:
    PathRefs(const Player& player, const ScriptLine& line)
        : player_(player), line_{line.number, line.text, {}} {}
    // A failed lookup becomes a CodecError because that is what Do(Call) and Do(Set) catch around
    // loading a value; they then report it with the line.
    GameObject* Resolve(const std::string& reference) const override {
        try {
            return player_.Resolve(reference, line_);
        } catch (const ScriptError&) {
            throw engine::CodecError("no object at path '" + reference + "'");
        }
    }

  private:
    // Do(Set) keeps a PathRefs in a queued closure that runs after the ScriptLine is gone, hence
    // the line's own copy below; the player itself is only referred to.
    const Player& player_;
    ScriptLine line_;
};

Player::Player(std::istream& in, app::GameSession& session, Trace* trace, double dt)
    : reader_(in), session_(session), trace_(trace), dt_(dt) {}

// The end is latched: once over_ is set it stays set, and quitTraced_ keeps the quit event to one
// however often this is asked.
bool Player::Over() {
    if (session_.over()) {
        if (trace_ && !quitTraced_) trace_->Emit({{"event", "quit"}});
        quitTraced_ = true;
        over_ = true;
    }
    return over_;
}

std::optional<Frame> Player::Next() {
    // Releases left by the last frame's taps open this frame's input. With `tap 10 20` and `frames
    // 2`, the first frame carries the touch down and the second the touch up.
    input_ = std::move(releases_);
    releases_.clear();
    // A loop, since `frames 0` and lines that run no frame leave framesLeft_ at 0. The end is
    // checked before each line, so nothing after a quit is applied.
    while (framesLeft_ == 0) {
        if (Over()) return std::nullopt;
        auto line = reader_.Next();
        if (!line) {
            over_ = true;
            return std::nullopt;
        }
        Apply(*line);
    }
    // The game may have quit during the last frame with more still to run; those are dropped and
    // the queued state is not applied.
    if (Over()) return std::nullopt;
    --framesLeft_;
    // Run in script order, so of two `set` lines for one field the later wins.
    for (auto& apply : pendingState_)
        apply();
    pendingState_.clear();
    Frame frame{step_, std::move(input_)};
    // A moved-from vector has no promised content, so it is emptied explicitly before new input is
    // gathered.
    input_.clear();
    return frame;
}

void Player::Apply(ScriptLine& line) {
    // The commands may take what they keep from the line (a value to set), not copy it.
    std::visit([&](auto& command) { Do(command, line); }, line.command);
}

void Player::Do(const Frames& c, const ScriptLine&) {
    framesLeft_ = c.count;
    step_ = dt_;
}

// The odd step lasts for this frame only: `frames` and `seconds` put step_ back to dt_.
void Player::Do(const Step& c, const ScriptLine&) {
    framesLeft_ = 1;
    step_ = c.dt;
}

void Player::Do(const Seconds& c, const ScriptLine&) {
    // The small subtraction keeps rounding noise from adding a frame: a quotient of
    // 60.0000000000001 gives 60 frames, not 61, while a true 2.5 still gives 3. Zero seconds gives
    // none.
    framesLeft_ = static_cast<std::int64_t>(std::ceil(c.seconds / dt_ - 1e-9));
    step_ = dt_;
}

void Player::Do(const Touch& c, const ScriptLine&) {
    const Kind kind = c.action == TouchAction::Down   ? Kind::TouchDown
                      : c.action == TouchAction::Move ? Kind::TouchMove
                                                      : Kind::TouchUp;
    input_.push_back({kind, c.index, {c.x, c.y}});
}

void Player::Do(const Tap& c, const ScriptLine&) {
    TapAt({c.x, c.y});
}

// The aim is taken when the line is read, not when the frame runs, so a `set` still waiting in
// pendingState_ has not moved the object yet.
void Player::Do(const TapObject& c, const ScriptLine& line) {
    const auto* object = Resolve(c.path, line);
    const auto screen = MainCamera(line).WorldToScreenPoint(AimPoint(*object));
    TapAt({screen.x, screen.y});
}

void Player::Do(const Click& c, const ScriptLine& line) {
    // Looked up without Resolve(), so that a missing object and an object without a button give
    // the same message.
    auto* object = session_.world().FindByPath(c.path);
    auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
    if (!button) throw ScriptError(line.number, "no button at path '" + c.path + "'", line.text);
    // As a pointer at the button's centre: whatever is drawn over it and takes the pointer there
    // (a loading screen's block, a picture) takes the click, and a button that can't be pressed
    // ignores it.
    const auto screen = MainCamera(line).WorldToScreenPoint(object->position());
    if (engine::UiPointer::ButtonAt(session_.world(), {screen.x, screen.y}) != button) return;
    // The listener hears of the click before the press has any effect.
    if (clicked) clicked(c.path);
    button->Press();
}

void Player::Do(const Back&, const ScriptLine&) {
    input_.push_back({Kind::Back, 0, {}});
}

void Player::Do(const AppPause&, const ScriptLine&) {
    input_.push_back({Kind::Pause, 0, {}});
}

void Player::Do(const AppResume&, const ScriptLine&) {
    input_.push_back({Kind::Resume, 0, {}});
}

void Player::Do(const Dump& c, const ScriptLine& line) {
    // Asked for first, so a run without a trace fails before the dump is built. State lines still
    // queued don't show in the dump.
    auto& trace = NeedTrace(line);
    Json event = DumpWorld(session_.world(), c.path ? Resolve(*c.path, line) : nullptr);
    event["event"] = "dump";
    trace.Emit(event);
}

void Player::Do(const Prefs&, const ScriptLine& line) {
    auto& trace = NeedTrace(line);
    Json values = Json::object();
    // Without a store the event still goes out, with empty values.
    if (auto* store = session_.prefs()) {
        for (const auto& [key, value] : store->Values())
            values[key] = Trace::PrefJson(value);
    }
    trace.Emit({{"event", "prefs"}, {"values", values}});
}

void Player::Do(const Pref& c, const ScriptLine&) {
    // The command is captured by copy because the line is gone by the time this runs. The get<>
    // calls rely on ParsePref having checked the value against its kind and range.
    pendingState_.push_back([this, c] {
        auto* store = session_.prefs();
        if (!store) return;
        // Brackets the store write, so that the trace can tell the script's own staging from the
        // game's writes.
        if (trace_) trace_->StagingPrefs(true);
        switch (c.kind) {
            case PrefKind::Int:
                store->SetInt(c.key, c.value.get<int>());
                break;
            case PrefKind::Float:
                store->SetFloat(c.key, c.value.get<float>());
                break;
            case PrefKind::String:
                store->SetString(c.key, c.value.get<std::string>());
                break;
        }
        if (trace_) trace_->StagingPrefs(false);
    });
}

void Player::Do(const Clock& c, const ScriptLine& line) {
    const auto reading = engine::LocalDateTime::ParseIso(c.when);
    if (!reading) throw ScriptError(line.number, "clock has no such date or time", line.text);
    // The reading is parsed at once so that a bad one is this line's error; the clock itself is
    // set only just before the next frame.
    pendingState_.push_back([this, when = *reading] { session_.device().wallClock().Set(when); });
}

void Player::Do(const Call& c, const ScriptLine& line) {
    const auto* type = FindType(c.type, line);
    // Operations are chosen by name and argument count together; when that fails, the name alone
    // decides which message fits.
    const auto* op = type->operation(c.operation, c.args.size());
    if (!op) {
        throw ScriptError(line.number,
                          type->hasOperation(c.operation)
                              ? c.type + "." + c.operation + " takes another number of arguments"
                              : c.type + " has no operation " + c.operation,
                          line.text);
    }
    // Stays null for `-`, the class-wide call, which has no object to act on.
    engine::Component* self = nullptr;
    if (c.path != "-") self = ComponentOf(*Resolve(c.path, line), *type, line);
    const PathRefs refs(*this, line);
    Json result;
    try {
        result = op->call(self, c.args, refs);
    } catch (const engine::CodecError& e) {
        throw ScriptError(line.number, std::string("bad argument: ") + e.what(), line.text);
    }
    if (trace_) trace_->Emit({{"event", "call"}, {"result", result}});
}

void Player::Do(Set& c, const ScriptLine& line) {
    auto* object = Resolve(c.path, line);
    // Transform is handled here, without a lookup in the registry: its two fields go through the
    // object's own setters.
    if (c.type == "Transform") {
        if (c.field != "localPosition" && c.field != "localScale")
            throw ScriptError(line.number, "Transform has only localPosition and localScale",
                              line.text);
        engine::Vec3 value;
        try {
            engine::Codec<engine::Vec3>::Load(c.value, PathRefs(*this, line), value);
        } catch (const engine::CodecError& e) {
            throw ScriptError(line.number, e.what(), line.text);
        }
        const bool position = c.field == "localPosition";
        // Holds a reference, not a pointer: an object destroyed before the next frame is skipped.
        pendingState_.push_back([target = object->ref(), value, position] {
            if (auto* live = target.get()) {
                if (position) {
                    live->setLocalPosition(value);
                } else {
                    live->setLocalScale(value);
                }
            }
        });
        return;
    }
    const auto* type = FindType(c.type, line);
    const auto* field = type->field(c.field);
    if (!field) throw ScriptError(line.number, c.type + " has no field " + c.field, line.text);
    auto* component = ComponentOf(*object, *type, line);
    // Checked now, applied before the next frame: a bad value is this line's error.
    try {
        // The value is loaded into a throwaway clone, so a bad one throws here and leaves the live
        // component untouched.
        auto probe = engine::Registry::Global().Clone(*component);
        field->load(*probe, c.value, PathRefs(*this, line));
    } catch (const engine::FieldError& e) {
        throw ScriptError(line.number, e.what(), line.text);
    }
    // The value is moved out of the line only now, after the trial load has read it.
    pendingState_.push_back([target = engine::Ref<engine::Component>(component), field,
                             value = std::move(c.value), refs = PathRefs(*this, line)] {
        if (auto* live = target.get()) field->load(*live, value, refs);
    });
}

void Player::Do(const Quit&, const ScriptLine&) {
    session_.Quit();
    // Latches the end and traces the quit right away; the check in Next() then adds no second
    // event.
    Over();
}

// A tap is finger 0 going down in the next frame and up in the one after, so it takes two frames
// to complete. The release carries no position.
void Player::TapAt(engine::Vec2 screen) {
    input_.push_back({Kind::TouchDown, 0, screen});
    releases_.push_back({Kind::TouchUp, 0, {}});
}

Trace& Player::NeedTrace(const ScriptLine& line) {
    if (!trace_) throw ScriptError(line.number, "this line goes with --headless", line.text);
    return *trace_;
}

GameObject* Player::Resolve(const std::string& path, const ScriptLine& line) const {
    GameObject* found = session_.world().FindByPath(path);
    if (!found) throw ScriptError(line.number, "no object at path '" + path + "'", line.text);
    return found;
}

}  // namespace script
