#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class World;
class GameObject;

// A scene file that can't be used. The message names the file, the object and the field.
class DataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a scene file into the active scene of `world`:
//
//   {"include": ["file", ...], "templates": [object, ...], "objects": [object, ...]}
//   object: {"name": "...", "tag": "...", "active": true, "id": "...", "position": [x, y, z],
//            "scale": [x, y, z], "components": [{"type": "Name", field: value, ...}, ...],
//            "children": [object, ...]}
//
// A reference to an object is "#id" (an object's "id" in the same file) or a path of names from a
// root of the file ("Canvas/GamePanel"). "include" names files (relative to this one, and inside
// the game's data folder `root`: no absolute paths, no ".." out of it) that hold only
// "templates", shared by several scenes; their ids are the scene's too. Templates live as long
// as their scene; scene objects are woken in hierarchy order once every field of every object is
// set.
// Only regular files are read: a folder, a device or a named pipe is refused. `root` defaults to
// the file's own folder.
void LoadSceneFile(World& world, const std::filesystem::path& file,
                   const std::filesystem::path& root = {});

// Reads the objects of a file straight into the set kept across scene loads (the app-wide objects
// that a start creates before its first scene).
void LoadKeptObjectsFile(World& world, const std::filesystem::path& file,
                         const std::filesystem::path& root = {});

// Builds objects from an already parsed document, for tests and benchmarks that build scenes in
// code. `label` stands for the file name in messages.
void LoadSceneJson(World& world, const nlohmann::json& document, const std::string& label,
                   const std::filesystem::path& folder = {},
                   const std::filesystem::path& root = {});

// A file that scene data names (`name`, relative to `folder`), or nothing when it would lie
// outside `root`: an absolute name, or one whose ".." climbs out of it.
std::optional<std::filesystem::path> DataFile(const std::filesystem::path& root,
                                              const std::filesystem::path& folder,
                                              const std::string& name);

}  // namespace engine
