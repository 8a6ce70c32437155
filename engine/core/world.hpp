#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/input/input.hpp"
#include "engine/random/random.hpp"
#include "engine/sequence/scheduler.hpp"
#include "engine/time/time.hpp"

namespace engine {

class Collider2D;
class PhysicsWorld;
class SceneManager;
class PrefStore;
class Log;
class AudioBackend;
class UiPointer;

// The size of the screen in pixels, origin at the top left.
struct Screen {
    static constexpr int kNeverSleep = -1;
    int width = 1080;
    int height = 1920;
    int sleepTimeout = 0;  // seconds of idleness before the device dims; kNeverSleep to stay on
    bool fullScreen = false;
    int resolutionRequests = 0;  // counts SetResolution calls, so the window knows to resize

    // The game asks for a resolution; the window sizes itself to it within the display.
    void SetResolution(int w, int h, bool full) {
        width = w;
        height = h;
        fullScreen = full;
        ++resolutionRequests;
    }
};

// The steps of one frame, in the order `World::RunFrame` runs them.
enum class FramePhase : int {
    Input,       // input and the app's trips to the background
    Physics,     // colliders follow their objects; trigger enters
    Start,       // components that have not started
    Update,      // per-frame step
    Sequences,   // sequences and delayed invokes that are due
    LateUpdate,  // late step
    Render,      // the window draws
    EndOfFrame,  // end-of-frame waits
    Destroys,    // destroys take effect
    Loads,       // scene loads and the preference commit
    Clocks,      // the clocks advance
    Done,        // the frame is over (the frame-end callback follows)
};

// Everything a running game has: the objects of the scenes, the frame, the clocks, the random
// generator, input, sequences, physics and scene loading. One world is current at a time; the
// components reach it through the engine's static helpers (Time, Random, Input, ...).
class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& current();
    static World* currentOrNull();

    // Objects. New objects go into the active scene as roots.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Deep copy of a template (or any object) with references inside the copy pointing into the
    // copy. The creation steps of every component of the copy have run when it returns.
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, const Vec3& worldPosition);
    // Takes effect at the end of the frame; until then the object is still in place.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);

    // The game's lookup, active objects only: a name, or a slash-separated path of names whose
    // first object may sit anywhere in the scene ("PopUps/PopUpRate" under "Canvas"); the first
    // match in hierarchy order.
    GameObject* Find(std::string_view path) const;
    // An object by its place, inactive objects included (scripts, references in scene data): a
    // slash-separated path of names from a root of the active scene or of the kept objects, the
    // first match at each step, or "#ID" for the object with that id. Null when there is none.
    GameObject* FindByPath(std::string_view path) const;
    GameObject* FindWithTag(std::string_view tag) const;
    // The tag of the camera that shows the game; objects with it are kept at hand, not searched.
    static constexpr std::string_view kMainCameraTag = "MainCamera";
    // The roots of the active scene followed by the objects kept across loads.
    std::vector<GameObject*> Roots() const;
    GameObject* FindById(std::uint64_t id) const;
    template <class T>
    T* FindComponent() const;

    // Hidden holders: the active scene's root, the root of kept objects, the root of templates.
    GameObject& sceneRoot() const { return *sceneRoot_; }
    GameObject& keptRoot() const { return *keptRoot_; }
    GameObject& templateRoot() const { return *templateRoot_; }

    // One frame in the engine's fixed order (input, physics, start, update, sequences, late step,
    // render, end of frame, destroys and loads, clocks). `unscaledDt` is the real step.
    void RunFrame(double unscaledDt);
    // Called between the late step and the end-of-frame waits (the window draws there).
    std::function<void()> onRender;
    // Called as each frame begins, before input: the network client takes in finished transfers.
    std::function<void()> onFrameStart;
    // Called once each frame after the destroys, loads and preference commit.
    std::function<void()> onFrameEnd;
    // Called as each step of the frame begins, then with FramePhase::Done, for profilers and
    // benchmarks that split a frame's time. Left empty, a frame only tests it once per step.
    std::function<void(FramePhase)> onPhase;

    // Sends the app to the background (true) or brings it back (false), in the next frame.
    void QueueAppPause(bool paused) { pendingAppPause_.push_back(paused); }

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    Scheduler& scheduler() { return scheduler_; }
    PhysicsWorld& physics() { return *physics_; }
    SceneManager& scenes() { return *scenes_; }
    Screen& screen() { return screen_; }
    Log& log() { return *log_; }
    // The store is optional (a world in a unit test may run without one).
    PrefStore* prefs() const { return prefs_; }
    void setPrefs(PrefStore* prefs) { prefs_ = prefs; }
    AudioBackend* audio() const { return audio_; }
    void setAudio(AudioBackend* audio) { audio_ = audio; }
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    std::size_t objectCount() const { return liveObjects_; }
    GameObject* slotObject(std::uint32_t slot) const {
        return slot < slots_.size() ? slots_[slot].get() : nullptr;
    }
    // An object's place in that table: small and dense, taken by another object once it is freed.
    static std::uint32_t SlotOf(const GameObject& object) { return object.slot_; }

  private:
    friend class GameObject;
    friend class Component;
    friend class SceneAssembly;

    // What the scene loader and the scene manager do to the scene as a whole (SceneAssembly
    // opens them to them): destroys the active scene's objects and templates (not the kept
    // objects) now.
    void ClearScene();
    void AddSceneTemplate(GameObject& object) { sceneTemplates_.push_back(object.ref()); }
    // Moves roots into one of the hidden holders; when the holder is active they wake only once
    // all of them are in place, so that a creation step finds the whole scene.
    void MoveRoots(const std::vector<GameObject*>& roots, GameObject& holder);
    // Frees an object and its subtree at once (loading failures, tear-down).
    void FreeNow(GameObject& object) {
        FreeTree(object);
        ReleaseFreed();
    }
    // Runs the creation step of every component in a freshly built subtree (hierarchy order).
    void AwakeTree(GameObject& root);

    GameObject* NewObject(std::string name);
    void NoteMainCameraTag(GameObject& object, bool tagged);
    GameObject* FirstActiveMainCamera() const;
    bool ComesFirst(const GameObject& a, const GameObject& b) const;
    template <class Visit>
    GameObject* FirstActive(Visit visit) const;
    void Register(Component& component);
    void Awake(Component& component);
    void OnBecameActive(GameObject& object);
    void NotifyActivityChanged(const std::vector<GameObject*>& changed);
    void OnBecameInactive(GameObject& object);
    void StartPending();
    void RunUpdates(std::uint32_t hook);
    void DeliverAppPause();
    void ApplyDestroys();
    void FreeTree(GameObject& top);
    // One object of a tree being freed, once its children are gone.
    void FreeObject(GameObject& object);
    void CompactComponentLists();
    struct StepList;
    static void Enlist(StepList& list, Component& component);
    static void Strike(StepList& list, Component& component);
    static void CloseHoles(StepList& list);
    void ReleaseFreed();
    GameObject* CopyTree(const GameObject& original, GameObject* parent,
                         std::vector<std::pair<const GameObject*, GameObject*>>& map);
    // One object of a copy, its components registered, last under `parent`.
    GameObject* CopyObject(const GameObject& original, GameObject* parent,
                           std::vector<std::pair<const GameObject*, GameObject*>>& map);

    std::vector<std::unique_ptr<GameObject>> slots_;
    std::vector<SlotEntry> slotTable_;  // what references resolve through (see ref.hpp)
    // Objects tagged kMainCameraTag (the camera is asked for on every touch): the first active
    // one in hierarchy order is picked among them.
    std::vector<GameObject*> mainCameraTagged_;
    std::vector<std::uint32_t> freeSlots_;
    std::size_t liveObjects_ = 0;

    GameObject* sceneRoot_ = nullptr;
    GameObject* keptRoot_ = nullptr;
    GameObject* templateRoot_ = nullptr;

    // Components in creation order, and the subsets that take part in the per-frame walks. A
    // component that goes leaves a hole (null) in the per-frame lists, where it keeps its place,
    // and the holes are closed up once they make an eighth of a list: removing balloons every
    // frame then never reads the thousands of components that stay.
    struct StepList {
        std::vector<Component*> entries;
        std::size_t holes = 0;
        std::int32_t Component::*place;  // where a component keeps its index here
    };
    StepList updaters_{{}, 0, &Component::updateAt_};
    StepList lateUpdaters_{{}, 0, &Component::lateUpdateAt_};
    std::vector<Component*> appPauseListeners_;
    std::vector<Component*> startQueue_;
    bool componentListsDirty_ = false;

    std::vector<ObjectRef> sceneTemplates_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    // What the start and destroy steps work through while their queues fill up again.
    std::vector<Component*> startBatch_;
    std::vector<GameObject*> destroyBatch_;
    std::vector<Component*> componentDestroyBatch_;
    std::vector<char> freedWithAncestor_;
    // Kept between copies so that copying a template allocates only the new objects: the pairs
    // of originals and copies (refs are remapped through them), and the objects that wake up.
    std::vector<std::pair<const GameObject*, GameObject*>> copyMap_;
    std::vector<GameObject*> awakeOrder_;
    // The objects on the way down while a tree is freed, each under the one before.
    std::vector<GameObject*> freeWalk_;
    std::vector<bool> pendingAppPause_;

    Time time_;
    Random random_;
    Input input_;
    Scheduler scheduler_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<UiPointer> uiPointer_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<Log> log_;
    Screen screen_;
    PrefStore* prefs_ = nullptr;
    AudioBackend* audio_ = nullptr;
    bool quitRequested_ = false;
    World* previous_ = nullptr;
};

template <class T>
T* World::FindComponent() const {
    for (auto* root : Roots()) {
        if (auto* c = root->GetComponentInChildren<T>()) return c;
    }
    return nullptr;
}

}  // namespace engine
