#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.hpp"

namespace engine {

class World;
class Component;

class SceneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A load in progress: `progress` climbs to 0.9 while the scene is read, and the scene replaces the
// current one once `allowSceneActivation` is set (it is by default).
struct AsyncLoad {
    float progress = 0;
    bool isDone = false;
    bool allowSceneActivation = true;
};

// The build list (scenes by index and name) and loading. A load asked for during a frame happens at
// the end of that frame; the scene's objects are created and woken, then the listeners hear of it.
class SceneManager {
  public:
    struct Entry {
        std::string name;
        std::filesystem::path file;
    };

    explicit SceneManager(World& world) : world_(world) {}

    // Reads the build list file: {"appObjects": file, "scenes": [{"name": ..., "file": ...}, ...]},
    // files relative to the list's folder. "appObjects" (optional) holds the objects that live for
    // the whole run.
    void LoadBuildList(const std::filesystem::path& file);
    // A build list made in code; its scene files and their includes stay inside `root` (by
    // default each scene file's own folder).
    void SetBuildList(std::vector<Entry> scenes, std::filesystem::path root = {}) {
        scenes_ = std::move(scenes);
        dataRoot_ = std::move(root);
    }
    const std::vector<Entry>& buildList() const { return scenes_; }
    int IndexOf(std::string_view name) const;  // -1 when not in the list

    // Unknown names and indexes throw SceneError at once.
    void LoadScene(std::string_view name);
    void LoadScene(int index);
    std::shared_ptr<AsyncLoad> LoadSceneAsync(std::string_view name);
    std::shared_ptr<AsyncLoad> LoadSceneAsync(int index);
    // Replaces the active scene now (start-up and tests; a running game loads at the end of a
    // frame).
    void LoadSceneNow(int index);
    // A start of the app: the app-wide objects, then the scene (build index 0 for a normal start).
    // The components hear of that first scene in the first frame, once its start step has run:
    // the app-wide objects have read what they keep (the sound switch) before a scene asks them
    // for anything.
    void StartApp(int index = 0);

    const std::string& activeSceneName() const { return activeName_; }
    int activeSceneIndex() const { return activeIndex_; }

    // Heard after every load, with the scene's name and build index. A component's listener goes
    // with its component.
    void AddLoadedListener(Component& owner, std::function<void(const std::string&, int)> listener);
    std::function<void(const std::string&, int)> onLoaded;  // the platform's own listener

    // Called by the world after each frame's start step, and at the end of each frame.
    void AfterStartStep();
    void EndOfFrame();

  private:
    int CheckIndex(int index) const;
    void PlaceScene(int index);
    void TellListeners();
    struct Listener {
        ObjectRef object;
        const Component* owner;
        std::function<void(const std::string&, int)> call;
    };

    World& world_;
    std::vector<Entry> scenes_;
    std::filesystem::path appObjects_;
    std::filesystem::path dataRoot_;  // the build list's folder; scene files stay inside it
    std::string activeName_;
    int activeIndex_ = -1;
    int pendingIndex_ = -1;
    bool firstSceneUntold_ = false;  // the app's first scene, until its first frame's start step
    struct Async {
        int index;
        std::shared_ptr<AsyncLoad> load;
    };
    std::vector<Async> async_;
    std::vector<Listener> listeners_;
};

}  // namespace engine
