/*
 * Turns scene JSON into live objects in two phases, so that a reference may point to an object
 * defined later. Builder first creates the whole tree under the world's template holder,
 * collecting ids and setting component data aside; LoadFields then fills the components through
 * the registry, resolves references with FileRefs and validates the result. Only after that does
 * LoadDocument hand over the templates and move the roots to their destination. The JSON must stay
 * alive and in place until LoadFields is done, because component data is held by pointer.
 */
#include "engine/data/loader.hpp"

#include <list>
#include <map>
#include <set>

#include "engine/core/scene_assembly.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/system/regular_file.hpp"

namespace engine {

namespace {

// A component that exists but has no fields set yet. `component` is owned by its object and `data`
// points into the parsed JSON, so both must outlast LoadFields; the path is a copy for error
// messages.
struct PendingComponent {
    Component* component;
    const Json* data;
    std::string objectPath;
};

class FileRefs : public RefResolver {
  public:
    FileRefs(const std::vector<GameObject*>& roots, const std::map<std::string, GameObject*>& ids)
        : roots_(roots), ids_(ids) {}

    // The first character decides: "#door" looks up the id "door", anything else is a path of
    // names. A root whose own name starts with '#' therefore can't be reached by path. A failed
    // lookup throws instead of returning null, and LoadFields adds the object and field to the
    // message.
    GameObject* Resolve(const std::string& reference) const override {
        if (!reference.empty() && reference[0] == '#') {
            auto it = ids_.find(reference.substr(1));
            if (it == ids_.end()) throw CodecError("no object with id '" + reference + "'");
            return it->second;
        }
        if (auto* found = FindFromRoots(roots_, reference)) return found;
        throw CodecError("no object at '" + reference + "'");
    }

  private:
    const std::vector<GameObject*>& roots_;
    const std::map<std::string, GameObject*>& ids_;
};

// One Builder serves a scene file and its includes, so they share ids_: an id may appear once
// across them all, and objects can refer to each other across files. Call Build for every root
// before LoadFields.
class Builder {
  public:
    Builder(World& world, std::string label) : world_(world), label_(std::move(label)) {}

    // Callers rely on this not returning: AddComponent, for one, dereferences `type` right after
    // the check that calls it.
    [[noreturn]] void Fail(const std::string& objectPath, const std::string& what) const {
        throw DataError(label_ + ": object '" + objectPath + "': " + what);
    }

    // Creates a parent before its children and recurses once per generation. A generation takes
    // two JSON levels, the object and its "children" list, so the 200 levels ParseJson allows keep
    // the recursion for a parsed file under 100 deep.
    GameObject* Build(const Json& data, GameObject* parent, const std::string& parentPath) {
        if (!data.is_object()) {
            throw DataError(label_ + ": under '" + parentPath + "': an object must be {...}");
        }
        // Checked before value() below, which throws the JSON library's own type error for a name
        // that is no string; that error would carry neither the label nor the path.
        if (data.contains("name") && !data["name"].is_string()) {
            throw DataError(label_ + ": under '" + parentPath +
                            "': field 'name': expected a string, not " +
                            detail::Describe(data["name"]));
        }
        const std::string name = data.value("name", std::string());
        // A child "Title" of "Canvas" gets the path "Canvas/Title"; a root's path is just its
        // name.
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        if (name.empty()) Fail(path, "field 'name': every object needs a name");
        static const std::set<std::string> known = {"name",       "tag",      "active",
                                                    "id",         "position", "scale",
                                                    "components", "children", "comment"};
        // Refusing unknown keys turns a misspelt field into an error instead of a silently ignored
        // setting.
        for (const auto& [key, value] : data.items()) {
            if (!known.contains(key)) Fail(path, "field '" + key + "': unknown object field");
        }
        auto* object = world_.CreateObject(name, parent);
        // Only roots are recorded, as freeing a root is meant to take its children along. Names
        // can't be empty, so an empty parent path occurs for roots alone. Recording comes before
        // the steps that can still fail, so a half-built root is cleaned up too.
        if (parentPath.empty()) built_.push_back(object);
        try {
            static const FileRefs none({}, {});
            if (data.contains("tag")) {
                std::string tag;
                Codec<std::string>::Load(data["tag"], none, tag);
                object->setTag(tag);
            }
            if (data.contains("active")) {
                bool active = true;
                Codec<bool>::Load(data["active"], none, active);
                object->SetActive(active);
            }
            if (data.contains("position")) {
                Vec3 p;
                Codec<Vec3>::Load(data["position"], none, p);
                object->setLocalPosition(p);
            }
            if (data.contains("scale")) {
                Vec3 s;
                Codec<Vec3>::Load(data["scale"], none, s);
                object->setLocalScale(s);
            }
        } catch (const CodecError& e) {
            Fail(path, e.what());
        }
        if (data.contains("id")) {
            if (!data["id"].is_string()) Fail(path, "field 'id': expected a string");
            // emplace keeps the first entry and reports false for a repeated id, so a duplicate is
            // refused rather than redirecting earlier references.
            if (!ids_.emplace(data["id"].get<std::string>(), object).second)
                Fail(path,
                     "field 'id': the id '" + data["id"].get<std::string>() + "' is used twice");
        }
        if (data.contains("components")) {
            const auto& components = data["components"];
            if (!components.is_array()) Fail(path, "field 'components': expected a list");
            for (const auto& c : components)
                AddComponent(*object, c, path);
        }
        if (data.contains("children")) {
            const auto& children = data["children"];
            if (!children.is_array()) Fail(path, "field 'children': expected a list");
            for (const auto& child : children)
                Build(child, object, path);
        }
        return object;
    }

    // Creates the component with its defaults, gives it to the object and queues its data. Field
    // values aren't read here, because the objects they refer to may not exist yet.
    void AddComponent(GameObject& object, const Json& data, const std::string& path) {
        if (!data.is_object() || !data.contains("type") || !data["type"].is_string())
            Fail(path, "field 'components': each component needs a \"type\"");
        const auto typeName = data["type"].get<std::string>();
        const auto* type = Registry::Global().Find(typeName);
        if (!type) Fail(path, "field 'components': unknown component type '" + typeName + "'");
        auto component = Registry::Global().Create(*type);
        auto* raw = object.AddComponent(std::move(component));
        pending_.push_back({raw, &data, path});
    }

    // Needs the complete set of roots and ids, so it runs once, after the last Build. Errors read
    // like "level.json: object 'Canvas/Title': field 'Text.fontSize': ...".
    void LoadFields(const std::vector<GameObject*>& roots) {
        const FileRefs refs(roots, ids_);
        for (const auto& p : pending_) {
            const auto* type = p.component->type();
            // The JSON library keeps object keys sorted, so fields are set in alphabetical order
            // and not in the order of the file. Checks that involve several fields belong in
            // validate.
            for (const auto& [key, value] : p.data->items()) {
                if (key == "type" || key == "comment") continue;
                const auto* field = type->field(key);
                const std::string where = "field '" + type->name + "." + key + "': ";
                if (!field) {
                    // Lets a type that registers no "enabled" field still be switched on or off
                    // from data. A value that is no boolean falls through and is refused as an
                    // unknown field.
                    if (key == "enabled" && value.is_boolean()) {
                        p.component->enabled = value.get<bool>();
                        continue;
                    }
                    Fail(p.objectPath, where + "unknown field");
                }
                try {
                    field->load(*p.component, value, refs);
                } catch (const FieldError& e) {
                    Fail(p.objectPath, where + e.what());
                } catch (const CodecError& e) {
                    Fail(p.objectPath, where + e.what());
                }
            }
        }
        // A second pass, so that a validator runs only when the fields of every component are set.
        for (const auto& p : pending_) {
            const auto* type = p.component->type();
            if (!type->validate) continue;
            try {
                type->validate(*p.component);
            } catch (const FieldError& e) {
                Fail(p.objectPath, "field '" + type->name + "." + e.field() + "': " + e.what());
            }
        }
    }

    // Every root built so far, for the clean-up of a refused file.
    const std::vector<GameObject*>& built() const { return built_; }

  private:
    World& world_;
    std::string label_;
    std::vector<GameObject*> built_;
    std::map<std::string, GameObject*> ids_;
    std::vector<PendingComponent> pending_;
};

// Called for its check: an absent key passes, a value that is no array throws. The loops over
// these keys rely on it, since iterating a JSON object or a plain value would also yield elements.
std::vector<GameObject*> ListOf(const Json& document, const char* key, const std::string& label) {
    if (!document.contains(key)) return {};
    if (!document[key].is_array()) throw DataError(label + ": \"" + key + "\" must be a list");
    return {};
}

}  // namespace

namespace {

// Where a scene file's includes are looked for: its own folder, inside the game's data folder.
struct DataFolders {
    std::filesystem::path root;
    std::filesystem::path folder;
};

// Far above any scene the game has (the Level is 140 KB), far below what would hurt.
constexpr std::size_t kMaxSceneFileBytes = 16 << 20;

Json ReadJsonFile(const std::filesystem::path& file) {
    std::string text;
    try {
        text = ReadRegularFile(file, kMaxSceneFileBytes);
    } catch (const FileReadError& e) {
        throw DataError(file.string() + ": can't read the scene file (" + e.what() + ")");
    }
    try {
        // Malformed text and text nested too deep both throw types derived from Json::exception,
        // so both end up as a DataError with the file name.
        return ParseJson(text);
    } catch (const Json::exception& e) {
        throw DataError(file.filename().string() + ": not valid JSON: " + e.what());
    }
}

// Templates shared by several scenes live in files of their own; a scene file names them in its
// "include" list and refers to their objects by id like to its own.
void BuildIncludedTemplates(const Json& document, const DataFolders& folders,
                            const std::string& label, Builder& builder, GameObject& staging,
                            std::vector<GameObject*>& templates, std::list<Json>& documents) {
    if (!document.contains("include")) return;
    const auto& include = document["include"];
    if (!include.is_array()) throw DataError(label + ": \"include\" must be a list of files");
    for (const auto& name : include) {
        if (!name.is_string()) throw DataError(label + ": \"include\" must be a list of files");
        const auto file = DataFile(folders.root, folders.folder, name.get<std::string>());
        if (!file) {
            throw DataError(label + ": include '" + name.get<std::string>() +
                            "' is not a file inside the game's data");
        }
        // Kept until the fields are loaded: the builder reads the components' data from it.
        const Json& included = documents.emplace_back(ReadJsonFile(*file));
        const std::string includedLabel = name.get<std::string>();
        // An include can't include further files, so there are no cycles to guard against.
        if (!included.is_object() || included.contains("objects") || included.contains("include"))
            throw DataError(includedLabel + ": an included file holds only \"templates\"");
        ListOf(included, "templates", includedLabel);
        if (!included.contains("templates")) continue;
        for (const auto& t : included["templates"])
            templates.push_back(builder.Build(t, &staging, ""));
    }
}

void LoadDocument(World& world, const Json& document, const std::string& label,
                  const DataFolders& folders, GameObject& destination) {
    // The shape of the document is checked before anything is created, so these errors have
    // nothing to undo.
    if (!document.is_object()) throw DataError(label + ": a scene file must be {...}");
    for (const auto& [key, value] : document.items()) {
        if (key != "objects" && key != "templates" && key != "include" && key != "comment")
            throw DataError(label + ": unknown top-level field '" + key + "'");
    }
    ListOf(document, "objects", label);
    ListOf(document, "templates", label);

    // Everything is built inactive under the template holder first, so that no creation step runs
    // before every reference of the file is set. Templates stay there and go with their scene.
    Builder builder(world, label);
    std::vector<GameObject*> roots;
    std::vector<GameObject*> templates;
    auto& staging = world.templateRoot();
    // A list, because adding a file must not move the earlier documents: the builder holds
    // pointers into them.
    std::list<Json> included;
    try {
        BuildIncludedTemplates(document, folders, label, builder, staging, templates, included);
        if (document.contains("templates")) {
            for (const auto& t : document["templates"])
                templates.push_back(builder.Build(t, &staging, ""));
        }
        if (document.contains("objects")) {
            for (const auto& o : document["objects"])
                roots.push_back(builder.Build(o, &staging, ""));
        }
        // Paths are resolved from the templates as well as the objects, so either can be named by
        // a reference.
        std::vector<GameObject*> all = roots;
        all.insert(all.end(), templates.begin(), templates.end());
        builder.LoadFields(all);
    } catch (...) {
        // A refused file leaves nothing behind.
        for (auto* o : builder.built())
            SceneAssembly::FreeNow(world, *o);
        throw;
    }
    // Reached only when every field has loaded and validated, so a refused file hands nothing
    // over.
    for (auto* t : templates)
        SceneAssembly::AddSceneTemplate(world, *t);
    SceneAssembly::MoveRoots(world, roots, destination);
}

}  // namespace

// Compares paths as text and doesn't look at the disk, so a result says nothing about whether the
// file exists. With root "data" and folder "data/scenes", "../shared/a.json" becomes
// "data/shared/a.json" and is accepted; "../../a.json" becomes "a.json", which is "../a.json" seen
// from the root, and is refused.
std::optional<std::filesystem::path> DataFile(const std::filesystem::path& root,
                                              const std::filesystem::path& folder,
                                              const std::string& name) {
    const std::filesystem::path relative(name);
    // The root name is tested separately because on Windows "C:a.json" has one without being
    // absolute, and joining it could discard `folder`.
    if (name.empty() || relative.is_absolute() || relative.has_root_name()) return std::nullopt;
    const auto inside = [](const std::filesystem::path& rel) {
        return !rel.empty() && *rel.begin() != "..";
    };
    const auto normalRoot = root.lexically_normal();
    const auto file = (folder / relative).lexically_normal();
    if (!inside(file.lexically_relative(normalRoot))) return std::nullopt;
    return file;
}

void LoadSceneJson(World& world, const Json& document, const std::string& label,
                   const std::filesystem::path& folder, const std::filesystem::path& root) {
    LoadDocument(world, document, label, {root.empty() ? folder : root, folder}, world.sceneRoot());
}

void LoadSceneFile(World& world, const std::filesystem::path& file,
                   const std::filesystem::path& root) {
    // The parsed document is a temporary that lives until this call returns, which is long enough
    // for the pointers the builder keeps into it.
    LoadDocument(world, ReadJsonFile(file), file.filename().string(),
                 {root.empty() ? file.parent_path() : root, file.parent_path()}, world.sceneRoot());
}

// Differs from LoadSceneFile only in where the root objects end up; templates in the file are
// still registered as scene templates.
void LoadKeptObjectsFile(World& world, const std::filesystem::path& file,
                         const std::filesystem::path& root) {
    LoadDocument(world, ReadJsonFile(file), file.filename().string(),
                 {root.empty() ? file.parent_path() : root, file.parent_path()}, world.keptRoot());
}

}  // namespace engine
