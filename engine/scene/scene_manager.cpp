/*
 * Reads the list of scenes and swaps the world's contents from one scene to another. Requests made
 * during a frame only fill a single pending slot or join the asynchronous queue; the end of the
 * frame turns at most one of them into a load. Start-up and later loads share the same placing
 * step and differ in when the component listeners are told.
 */
#include "engine/scene/scene_manager.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/scene_assembly.hpp"
#include "engine/core/world.hpp"
#include "engine/data/codec.hpp"
#include "engine/data/loader.hpp"
#include "engine/system/regular_file.hpp"

namespace engine {

namespace {
constexpr std::size_t kMaxBuildListBytes = 1 << 20;
}  // namespace

void SceneManager::LoadBuildList(const std::filesystem::path& file) {
    std::string text;
    try {
        text = ReadRegularFile(file, kMaxBuildListBytes);
    } catch (const FileReadError& e) {
        throw SceneError(file.string() + ": can't read the build list (" + e.what() + ")");
    }
    nlohmann::json list;
    try {
        list = ParseJson(text);
    } catch (const nlohmann::json::exception& e) {
        throw SceneError(file.string() + ": not valid JSON: " + e.what());
    }
    // The build list's folder is the game's data: every file it names lies inside it.
    const auto root = file.parent_path();
    const auto named = [&](const nlohmann::json& name) {
        auto inside = DataFile(root, root, name.get<std::string>());
        if (!inside) {
            throw SceneError(file.string() + ": '" + name.get<std::string>() +
                             "' is not a file inside the game's data");
        }
        return *inside;
    };
    // Types are tested before any `get`, whose own exception would escape as a JSON error instead
    // of a SceneError, since the try block above covers only parsing.
    if (!list.is_object() || !list.contains("scenes") || !list["scenes"].is_array())
        throw SceneError(file.string() + ": expected {\"scenes\": [...]}");
    // Results gather in locals and reach the members only after the last check, so a list that
    // throws halfway leaves the previous one in place.
    std::vector<Entry> scenes;
    for (const auto& s : list["scenes"]) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() ||
            !s.contains("file") || !s["file"].is_string())
            throw SceneError(file.string() + ": every scene needs a \"name\" and a \"file\"");
        scenes.push_back({s["name"].get<std::string>(), named(s["file"])});
    }
    std::filesystem::path appObjects;
    if (list.contains("appObjects")) {
        if (!list["appObjects"].is_string())
            throw SceneError(file.string() + ": \"appObjects\" must name a file");
        appObjects = named(list["appObjects"]);
    }
    scenes_ = std::move(scenes);
    appObjects_ = std::move(appObjects);
    dataRoot_ = root;
}

void SceneManager::StartApp(int index) {
    CheckIndex(index);
    if (!appObjects_.empty()) LoadKeptObjectsFile(world_, appObjects_, dataRoot_);
    PlaceScene(index);
    if (onLoaded) onLoaded(activeName_, activeIndex_);
    // Leaves the component listeners to AfterStartStep; only `onLoaded` has heard of the scene so
    // far.
    firstSceneUntold_ = true;
}

void SceneManager::AfterStartStep() {
    if (!firstSceneUntold_) return;
    firstSceneUntold_ = false;
    TellListeners();
}

// With duplicate names the first entry wins, so a later one can be reached only by its index.
int SceneManager::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        if (scenes_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int SceneManager::CheckIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(scenes_.size()))
        throw SceneError("Scene with build index " + std::to_string(index) +
                         " is not in the build list");
    return index;
}

void SceneManager::LoadScene(std::string_view name) {
    const int index = IndexOf(name);
    if (index < 0) throw SceneError("Scene '" + std::string(name) + "' is not in the build list");
    // Overwrites an earlier request, so the last one made in a frame is the one loaded.
    pendingIndex_ = index;
}

void SceneManager::LoadScene(int index) {
    pendingIndex_ = CheckIndex(index);
}

std::shared_ptr<AsyncLoad> SceneManager::LoadSceneAsync(std::string_view name) {
    const int index = IndexOf(name);
    if (index < 0) throw SceneError("Scene '" + std::string(name) + "' is not in the build list");
    return LoadSceneAsync(index);
}

std::shared_ptr<AsyncLoad> SceneManager::LoadSceneAsync(int index) {
    auto load = std::make_shared<AsyncLoad>();
    // A bad index throws before anything is queued. The caller and the queue share the same
    // AsyncLoad, which is how a change to `allowSceneActivation` reaches EndOfFrame.
    async_.push_back({CheckIndex(index), load});
    return load;
}

void SceneManager::LoadSceneNow(int index) {
    PlaceScene(index);
    // Cleared because the listeners are told right here; otherwise AfterStartStep would tell them
    // of this scene a second time.
    firstSceneUntold_ = false;
    TellListeners();
    if (onLoaded) onLoaded(activeName_, activeIndex_);
}

void SceneManager::PlaceScene(int index) {
    // Checked before clearing, so a bad index throws while the current scene is still whole.
    CheckIndex(index);
    SceneAssembly::ClearScene(world_);
    LoadSceneFile(world_, scenes_[static_cast<std::size_t>(index)].file, dataRoot_);
    activeIndex_ = index;
    activeName_ = scenes_[static_cast<std::size_t>(index)].name;
}

void SceneManager::TellListeners() {
    // Listeners may add listeners; hear the ones present now.
    std::erase_if(listeners_, [](const Listener& l) { return !l.object; });
    const auto listeners = listeners_;
    for (const auto& l : listeners) {
        // Tested again for each call, because a listener earlier in this pass may have destroyed
        // the object of a later one.
        if (l.object && !l.owner->destroyed()) l.call(activeName_, activeIndex_);
    }
}

void SceneManager::AddLoadedListener(Component& owner,
                                     std::function<void(const std::string&, int)> listener) {
    listeners_.push_back({owner.gameObject().ref(), &owner, std::move(listener)});
}

void SceneManager::EndOfFrame() {
    // Asynchronous loads read their scene over a few frames, then activate like a normal load.
    constexpr float kProgressPerFrame = 0.3f;
    for (auto& a : async_) {
        // Progress goes 0.3, 0.6, 0.9 over three frames, so activation comes at the fourth at the
        // earliest. A load that is ready also waits while the pending slot is taken: of two ready
        // together, the first queued goes now and the other at a later frame's end.
        if (a.load->progress < 0.9f) {
            a.load->progress = std::min(0.9f, a.load->progress + kProgressPerFrame);
        } else if (a.load->allowSceneActivation && pendingIndex_ < 0) {
            pendingIndex_ = a.index;
            a.load->progress = 1.0f;
            a.load->isDone = true;
        }
    }
    std::erase_if(async_, [](const Async& a) { return a.load->isDone; });
    if (pendingIndex_ >= 0) {
        const int index = pendingIndex_;
        // Emptied before loading, so that a LoadScene called by a listener during the load stays
        // pending for the next frame's end instead of being wiped.
        pendingIndex_ = -1;
        LoadSceneNow(index);
    }
}

}  // namespace engine
