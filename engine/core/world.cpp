#include "engine/core/world.hpp"

#include <charconv>

#include <algorithm>
#include <stdexcept>

#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/pointer.hpp"

namespace engine {

namespace {
World* g_current = nullptr;
std::uint64_t g_nextSerial = 1;  // object and component serials, unique for the whole process

class CopyRemap : public RefRemap {
  public:
    explicit CopyRemap(const std::vector<std::pair<const GameObject*, GameObject*>>& map)
        : map_(map) {}
    GameObject* Map(GameObject* original) const override {
        for (const auto& [from, to] : map_) {
            if (from == original) return to;
        }
        return original;
    }

  private:
    const std::vector<std::pair<const GameObject*, GameObject*>>& map_;
};
}  // namespace

World::World()
    : physics_(std::make_unique<PhysicsWorld>()),
      uiPointer_(std::make_unique<UiPointer>()),
      scenes_(std::make_unique<SceneManager>(*this)),
      log_(std::make_unique<Log>()) {
    previous_ = g_current;
    g_current = this;
    detail::g_slots = &slotTable_;
    auto makeHolder = [this](const char* name, bool active) {
        auto* holder = NewObject(name);
        holder->isRootHolder_ = true;
        holder->activeSelf_ = active;
        holder->activeInHierarchy_ = active;
        return holder;
    };
    sceneRoot_ = makeHolder("<scene>", true);
    keptRoot_ = makeHolder("<kept>", true);
    templateRoot_ = makeHolder("<templates>", false);
}

World::~World() {
    // Tear down while this world is still current, so destroy hooks and refs see it.
    g_current = this;
    detail::g_slots = &slotTable_;
    for (auto* holder : {sceneRoot_, keptRoot_, templateRoot_}) {
        while (auto* c = holder->firstChild())
            FreeTree(*c);
    }
    ReleaseFreed();
    slots_.clear();
    slotTable_.clear();
    g_current = previous_;
    detail::g_slots = previous_ ? &previous_->slotTable_ : nullptr;
}

World& World::current() {
    if (!g_current) throw std::logic_error("no world is running");
    return *g_current;
}

World* World::currentOrNull() {
    return g_current;
}

Time& Time::Now() {
    return World::current().time();
}

GameObject* World::NewObject(std::string name) {
    std::uint32_t slot = 0;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        slotTable_.emplace_back();
    }
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    object->slot_ = slot;
    object->serial_ = g_nextSerial++;
    auto* raw = object.get();
    slotTable_[slot] = {raw->serial_, raw};
    slots_[slot] = std::move(object);
    ++liveObjects_;
    return raw;
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    auto* object = NewObject(std::move(name));
    object->LinkLast(parent ? parent : sceneRoot_);
    object->RefreshActiveInHierarchy();
    return object;
}

void World::Register(Component& component) {
    component.serial_ = g_nextSerial++;
    if (component.hooks_ & kHookUpdate) Enlist(updaters_, component);
    if (component.hooks_ & kHookLateUpdate) Enlist(lateUpdaters_, component);
    if (component.hooks_ & kHookAppPause) appPauseListeners_.push_back(&component);
    if (auto* collider = ComponentCast<Collider2D>(&component)) {
        component.isCollider_ = true;
        ++component.owner_->colliderCount_;
        component.owner_->AddSubtreeColliders(1);
        physics_->Add(*collider);
    }
}

void World::Awake(Component& component) {
    if (component.awoken_ || component.destroyed_) return;
    component.awoken_ = true;
    component.Awake();
    if (!component.startQueued_ && !component.destroyed_) {
        component.startQueued_ = true;
        startQueue_.push_back(&component);
    }
}

void World::AwakeTree(GameObject& root) {
    if (!root.activeInHierarchy_) return;
    // Components may add children or destroy things while waking; walk a snapshot of the tree,
    // taken in hierarchy order. A component that copies a template while waking wakes that copy
    // here too, so each call keeps its own stretch of the snapshot.
    const std::size_t first = awakeOrder_.size();
    for (GameObject* o = &root; o;) {
        awakeOrder_.push_back(o);
        if (o->firstChild_) {
            o = o->firstChild_;
            continue;
        }
        while (o != &root && !o->nextSibling_)
            o = o->parent_;
        o = o == &root ? nullptr : o->nextSibling_;
    }
    const std::size_t end = awakeOrder_.size();
    for (std::size_t i = first; i < end; ++i) {
        auto* o = awakeOrder_[i];
        if (!o->activeInHierarchy_) continue;
        for (std::size_t c = 0; c < o->components_.size(); ++c)
            Awake(*o->components_[c]);
    }
    awakeOrder_.resize(first);
}

void World::OnBecameActive(GameObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Awake(*object.components_[i]);
    }
}

void World::OnBecameInactive(GameObject& object) {
    scheduler_.StopAllOf(object);
}

// Inline: a balloon is a dozen objects or so, copied several times a second.
[[gnu::always_inline]] inline GameObject* World::CopyObject(
    const GameObject& original, GameObject* parent,
    std::vector<std::pair<const GameObject*, GameObject*>>& map) {
    auto* copy = NewObject(original.name_);
    copy->tag_ = original.tag_;
    if (copy->tag_ == kMainCameraTag) NoteMainCameraTag(*copy, true);
    copy->activeSelf_ = original.activeSelf_;
    copy->localPosition_ = original.localPosition_;
    copy->localScale_ = original.localScale_;
    copy->LinkLast(parent);
    map.emplace_back(&original, copy);
    copy->components_.Reserve(static_cast<std::uint32_t>(original.components_.size()));
    for (const auto& c : original.components_) {
        if (c->destroyed_) continue;
        auto clone = Registry::Global().Clone(*c);
        clone->type_ = c->type_;
        clone->hooks_ = c->hooks_;
        clone->class_ = c->type_ ? c->type_->classId : c->class_;
        clone->owner_ = copy;
        auto* raw = clone.get();
        copy->components_.Add(std::move(clone), raw->class_);
        Register(*raw);
    }
    return copy;
}

GameObject* World::CopyTree(const GameObject& original, GameObject* parent,
                            std::vector<std::pair<const GameObject*, GameObject*>>& map) {
    // Hierarchy order, each object before its children; `copy` is the copy of `at`, and going up
    // in the original goes up in the copy, which has the same shape.
    auto* top = CopyObject(original, parent, map);
    const GameObject* at = &original;
    GameObject* copy = top;
    for (;;) {
        GameObject* under = copy;
        if (at->firstChild_) {
            at = at->firstChild_;
        } else {
            while (at != &original && !at->nextSibling_) {
                at = at->parent_;
                copy = copy->parent_;
            }
            if (at == &original) break;
            at = at->nextSibling_;
            under = copy->parent_;
        }
        copy = CopyObject(*at, under, map);
    }
    return top;
}

GameObject* World::Instantiate(const GameObject& original, GameObject* parent) {
    auto& map = copyMap_;
    map.clear();
    auto* copy = CopyTree(original, parent ? parent : sceneRoot_, map);
    const CopyRemap remap(map);
    for (const auto& [from, to] : map) {
        for (const auto& c : to->components_) {
            if (!c->type_) continue;
            for (const auto& field : c->type_->fields) {
                if (field.remap) field.remap(*c, remap);
            }
        }
    }
    // Activity flags first (the copy starts inactive in the hierarchy), then the creation steps.
    for (const auto& [from, to] : map) {
        const bool parentActive = to->parent_ ? to->parent_->activeInHierarchy_ : false;
        to->activeInHierarchy_ = to->activeSelf_ && parentActive;
    }
    AwakeTree(*copy);
    return copy;
}

GameObject* World::Instantiate(const GameObject& original, const Vec3& worldPosition) {
    // The creation steps see the copy already in place.
    auto& map = copyMap_;
    map.clear();
    auto* copy = CopyTree(original, sceneRoot_, map);
    copy->setLocalPosition(worldPosition);
    const CopyRemap remap(map);
    for (const auto& [from, to] : map) {
        for (const auto& c : to->components_) {
            if (!c->type_) continue;
            for (const auto& field : c->type_->fields) {
                if (field.remap) field.remap(*c, remap);
            }
        }
        const bool parentActive = to->parent_ ? to->parent_->activeInHierarchy_ : false;
        to->activeInHierarchy_ = to->activeSelf_ && parentActive;
    }
    AwakeTree(*copy);
    return copy;
}

void World::Destroy(GameObject* object) {
    if (!object || object->destroyPending_ || object->isRootHolder_) return;
    object->destroyPending_ = true;
    destroyQueue_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    componentDestroyQueue_.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject* root = object;
    while (root->parent())
        root = root->parent();
    root->SetParent(keptRoot_, true);
}

// Objects in hierarchy order, the scene's first, then the kept ones, skipping everything under an
// inactive object, until `visit` returns an object.
template <class Visit>
GameObject* World::FirstActive(Visit visit) const {
    // Pushed last to first so that the scene's first root comes off first, the kept ones after.
    std::vector<GameObject*> stack;
    for (auto* holder : {keptRoot_, sceneRoot_}) {
        for (auto* r = holder->lastChild_; r; r = r->prevSibling_)
            stack.push_back(r);
    }
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy_) continue;
        if (auto* found = visit(*o)) return found;
        for (auto* c = o->lastChild_; c; c = c->prevSibling_)
            stack.push_back(c);
    }
    return nullptr;
}

GameObject* World::Find(std::string_view path) const {
    // A name, or a path of names that may start at any object (not only a root), as the game's
    // lookups write them ("PopUps/PopUpRate" under "Canvas"). The first match in hierarchy order.
    const auto slash = path.find('/');
    const auto first = path.substr(0, slash);
    const auto rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    return FirstActive([&](GameObject& o) -> GameObject* {
        if (o.name_ != first) return nullptr;
        if (rest.empty()) return &o;
        auto* found = o.FindChild(rest);
        return found && found->activeInHierarchy_ ? found : nullptr;
    });
}

GameObject* World::FindByPath(std::string_view path) const {
    if (!path.empty() && path.front() == '#') {
        std::uint64_t id = 0;
        const char* end = path.data() + path.size();
        const auto [at, error] = std::from_chars(path.data() + 1, end, id);
        return error == std::errc{} && at == end ? FindById(id) : nullptr;
    }
    return FindFromRoots(Roots(), path);
}

GameObject* World::FindWithTag(std::string_view tag) const {
    if (tag == kMainCameraTag) return FirstActiveMainCamera();
    return FirstActive([&](GameObject& o) { return o.tag_ == tag ? &o : nullptr; });
}

std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> roots;
    for (auto* holder : {sceneRoot_, keptRoot_}) {
        for (auto* r = holder->firstChild_; r; r = r->nextSibling_)
            roots.push_back(r);
    }
    return roots;
}

GameObject* World::FindById(std::uint64_t id) const {
    for (const auto& slot : slots_) {
        if (slot && slot->serial_ == id && !slot->isRootHolder_) return slot.get();
    }
    return nullptr;
}

void World::StartPending() {
    // Components created during a start wait for the next frame's start step. The batch keeps
    // its memory from frame to frame, and so does the queue it is swapped with.
    startBatch_.swap(startQueue_);
    for (auto* c : startBatch_) {
        if (c->destroyed_) continue;
        if (!c->isActiveAndEnabled()) {
            // Started later, when it is first enabled and active at a start step.
            startQueue_.push_back(c);
            continue;
        }
        c->started_ = true;
        c->Start();
    }
    startBatch_.clear();
}

void World::RunUpdates(std::uint32_t hook) {
    // Components made by a step join the list's end and wait for the next frame; only the end of
    // the frame closes holes, so the places stay put through the walk.
    auto& list = (hook == kHookUpdate ? updaters_ : lateUpdaters_).entries;
    const std::size_t count = list.size();
    // Each component and its object lie somewhere on the heap: fetch a few ahead, the component
    // first and its object once the component is there, so that thousands of balloons do not
    // wait on memory one after the other.
    constexpr std::size_t kComponentsAhead = 16, kObjectsAhead = 8;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kComponentsAhead < list.size()) __builtin_prefetch(list[i + kComponentsAhead]);
        if (i + kObjectsAhead < list.size()) {
            if (const Component* ahead = list[i + kObjectsAhead]) __builtin_prefetch(ahead->owner_);
        }
        Component* c = list[i];
        // isActiveAndEnabled, spelled out: thousands of components a frame ask it.
        if (!c || !c->started_ || !c->enabled || c->destroyed_ || !c->owner_->activeInHierarchy_)
            continue;
        if (hook == kHookUpdate) {
            c->Update();
        } else {
            c->LateUpdate();
        }
    }
}

void World::DeliverAppPause() {
    for (const bool paused : pendingAppPause_) {
        const std::size_t count = appPauseListeners_.size();
        for (std::size_t i = 0; i < count; ++i) {
            Component* c = appPauseListeners_[i];
            if (c->awoken_ && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
        }
    }
    pendingAppPause_.clear();
}

void World::NoteMainCameraTag(GameObject& object, bool tagged) {
    if (tagged) {
        mainCameraTagged_.push_back(&object);
    } else {
        std::erase(mainCameraTagged_, &object);
    }
}

GameObject* World::FirstActiveMainCamera() const {
    GameObject* first = nullptr;
    for (auto* o : mainCameraTagged_) {
        if (o->activeInHierarchy_ && (!first || ComesFirst(*o, *first))) first = o;
    }
    return first;
}

// Whether `a` comes before `b` in hierarchy order (the scene's objects, then the kept ones).
bool World::ComesFirst(const GameObject& a, const GameObject& b) const {
    std::vector<const GameObject*> pathA, pathB;  // each from the object up to its holder
    for (const auto* o = &a; o; o = o->parent_)
        pathA.push_back(o);
    for (const auto* o = &b; o; o = o->parent_)
        pathB.push_back(o);
    if (pathA.back() != pathB.back()) return pathA.back() == sceneRoot_;
    auto i = pathA.size() - 1;
    auto j = pathB.size() - 1;
    while (i > 0 && j > 0 && pathA[i - 1] == pathB[j - 1]) {
        --i;
        --j;
    }
    if (i == 0) return true;  // `a` holds `b`
    if (j == 0) return false;
    for (const auto* s = pathA[i - 1]; s; s = s->nextSibling_) {
        if (s == pathB[j - 1]) return true;
    }
    return false;
}

// Inline: a balloon is a dozen objects or so, freed every few frames.
[[gnu::always_inline]] inline void World::FreeObject(GameObject& object) {
    scheduler_.StopAllOf(object);
    for (auto& entry : object.components_.entries()) {
        Component* c = entry.component.get();
        if (c->destroyed_) continue;
        if (c->awoken_) c->OnDestroy();
        c->destroyed_ = true;
        entry.destroyed = true;
        Strike(updaters_, *c);
        Strike(lateUpdaters_, *c);
        if (c->isCollider_) physics_->Remove(static_cast<Collider2D&>(*c));
    }
    object.Unlink();
    componentListsDirty_ = true;
    freeSlots_.push_back(object.slot_);
    slotTable_[object.slot_] = {};
    --liveObjects_;
    // The memory goes only after the frame's lists have dropped their pointers to it.
    graveyard_.push_back(std::move(slots_[object.slot_]));
}

void World::FreeTree(GameObject& top) {
    // Children go before their parent, first to last, and a child that a destroy hook adds under
    // an object on the way goes with it: what a recursion would do, with the objects on the way
    // down on a list of the world's instead of the call stack (a leaf, most of a balloon, goes at
    // once without it). A hook that frees a tree of its own works above this walk's part of the
    // list and leaves it as it found it.
    auto enter = [this](GameObject& object) {
        object.destroyPending_ = true;
        if (object.tag_ == kMainCameraTag) NoteMainCameraTag(object, false);
    };
    enter(top);
    if (!top.firstChild_) {
        FreeObject(top);
        return;
    }
    auto& below = freeWalk_;
    const std::size_t base = below.size();
    below.push_back(&top);
    while (below.size() > base) {
        GameObject* object = below.back();
        if (auto* c = object->firstChild_) {
            enter(*c);
            if (c->firstChild_) {
                below.push_back(c);
            } else {
                FreeObject(*c);
            }
            continue;
        }
        below.pop_back();
        FreeObject(*object);
    }
}

void World::ReleaseFreed() {
    CompactComponentLists();
    if (graveyard_.empty()) return;
    // Nothing queued may point into the memory about to go.
    std::erase_if(destroyQueue_, [this](GameObject* o) { return slots_[o->slot_].get() != o; });
    std::erase_if(componentDestroyQueue_, [](Component* c) { return c->destroyed_; });
    graveyard_.clear();
}

void World::ApplyDestroys() {
    // The batches keep their memory from frame to frame, and so do the queues they are swapped
    // with: removing balloons every frame allocates nothing here.
    while (!componentDestroyQueue_.empty()) {
        componentDestroyBatch_.swap(componentDestroyQueue_);
        for (auto* c : componentDestroyBatch_) {
            if (c->destroyed_) continue;
            scheduler_.StopAll(*c);
            if (c->awoken_) c->OnDestroy();
            c->destroyed_ = true;
            c->owner_->components_.MarkDestroyed(*c);
            Strike(updaters_, *c);
            Strike(lateUpdaters_, *c);
            if (c->isCollider_) {
                --c->owner_->colliderCount_;
                c->owner_->AddSubtreeColliders(-1);
                physics_->Remove(static_cast<Collider2D&>(*c));
            }
            componentListsDirty_ = true;
        }
        componentDestroyBatch_.clear();
    }
    while (!destroyQueue_.empty()) {
        destroyBatch_.swap(destroyQueue_);
        auto& queue = destroyBatch_;
        // An object queued for removal may sit under another one that goes too: free each once,
        // through its topmost queued ancestor (every flag is read before any is changed).
        auto& freedWithAncestor = freedWithAncestor_;
        freedWithAncestor.assign(queue.size(), 0);
        for (std::size_t i = 0; i < queue.size(); ++i) {
            for (auto* p = queue[i]->parent_; p && !freedWithAncestor[i]; p = p->parent_) {
                freedWithAncestor[i] = p->destroyPending_ ? 1 : 0;
            }
        }
        for (std::size_t i = 0; i < queue.size(); ++i) {
            if (!freedWithAncestor[i]) FreeTree(*queue[i]);
        }
        queue.clear();
    }
    ReleaseFreed();
}

void World::Enlist(StepList& list, Component& component) {
    component.*list.place = static_cast<std::int32_t>(list.entries.size());
    list.entries.push_back(&component);
}

void World::Strike(StepList& list, Component& component) {
    auto& place = component.*list.place;
    if (place < 0) return;
    list.entries[static_cast<std::size_t>(place)] = nullptr;
    place = -1;
    ++list.holes;
}

void World::CloseHoles(StepList& list) {
    if (list.holes == 0 || list.holes * 8 < list.entries.size()) return;
    // In order: the per-frame steps run in creation order.
    std::size_t kept = 0;
    for (Component* c : list.entries) {
        if (!c) continue;
        c->*list.place = static_cast<std::int32_t>(kept);
        list.entries[kept++] = c;
    }
    list.entries.resize(kept);
    list.holes = 0;
}

void World::CompactComponentLists() {
    CloseHoles(updaters_);
    CloseHoles(lateUpdaters_);
    if (!componentListsDirty_) return;
    componentListsDirty_ = false;
    auto gone = [](Component* c) { return c->destroyed_; };
    std::erase_if(appPauseListeners_, gone);
    std::erase_if(startQueue_, gone);
    // Components of freed objects were destroyed above, so no list holds a freed pointer; the
    // components themselves are gone with their objects.
}

void World::MoveRoots(const std::vector<GameObject*>& roots, GameObject& holder) {
    for (auto* root : roots) {
        root->Unlink();
        root->LinkLast(&holder);
    }
    std::vector<GameObject*> changed;
    for (auto* root : roots)
        root->UpdateActiveFlags(changed);
    NotifyActivityChanged(changed);
}

void World::NotifyActivityChanged(const std::vector<GameObject*>& changed) {
    // An object freed by an earlier hook of this walk is skipped.
    std::vector<ObjectRef> refs(changed.begin(), changed.end());
    for (const auto& ref : refs) {
        auto* object = ref.get();
        if (!object) continue;
        if (object->activeInHierarchy_) {
            OnBecameActive(*object);
        } else {
            OnBecameInactive(*object);
        }
    }
}

void World::ClearScene() {
    while (auto* c = sceneRoot_->firstChild_)
        FreeTree(*c);
    for (auto& t : sceneTemplates_) {
        if (auto* o = t.get()) FreeTree(*o);
    }
    sceneTemplates_.clear();
    ReleaseFreed();
}

void World::RunFrame(double unscaledDt) {
    const bool timed = static_cast<bool>(onPhase);
    auto phase = [&](FramePhase p) {
        if (timed) onPhase(p);
    };
    phase(FramePhase::Input);
    if (onFrameStart) onFrameStart();
    time_.BeginFrame(unscaledDt);
    input_.BeginFrame();      // 1. input
    uiPointer_->Step(*this);  //    buttons under the fingers
    DeliverAppPause();        //    and the app's trips to the background
    phase(FramePhase::Physics);
    physics_->Step();  // 2. colliders follow objects; trigger enters
    phase(FramePhase::Start);
    StartPending();  // 3. start
    scenes_->AfterStartStep();
    phase(FramePhase::Update);
    RunUpdates(kHookUpdate);  // 4. per-frame step
    phase(FramePhase::Sequences);
    scheduler_.ResumeTimed(time_);  // 5. sequences and delayed invokes
    phase(FramePhase::LateUpdate);
    RunUpdates(kHookLateUpdate);  // 6. late step
    phase(FramePhase::Render);
    if (onRender) onRender();  // 7. render
    phase(FramePhase::EndOfFrame);
    scheduler_.ResumeEndOfFrame(time_);  // 8. end-of-frame waits
    phase(FramePhase::Destroys);
    ApplyDestroys();  // 9. destroys, scene loads, preference commit
    phase(FramePhase::Loads);
    scenes_->EndOfFrame();
    if (prefs_) prefs_->EndFrame();
    phase(FramePhase::Clocks);
    time_.EndFrame();  // 10. clocks
    phase(FramePhase::Done);
    if (onFrameEnd) onFrameEnd();
}

// Component conveniences that reach the world.
void Component::StartCoroutine(std::string_view name, Sequence sequence) {
    owner_->world().scheduler().Start(*this, name, std::move(sequence));
}
void Component::StartCoroutine(Sequence sequence) {
    owner_->world().scheduler().Start(*this, "", std::move(sequence));
}
void Component::StartDestroyAfter(std::string_view name, GameObject& target, float seconds) {
    owner_->world().scheduler().StartDestroyAfter(*this, name, target.ref(), seconds);
}
void Component::StopCoroutine(std::string_view name) {
    owner_->world().scheduler().Stop(*this, name);
}
void Component::StopAllCoroutines() {
    owner_->world().scheduler().StopAll(*this);
}
void Component::Invoke(std::string_view operation, float delay) {
    auto& world = owner_->world();
    world.scheduler().Invoke(*this, operation, world.time().time() + static_cast<double>(delay));
}
void Component::CancelInvoke(std::string_view operation) {
    owner_->world().scheduler().CancelInvoke(*this, operation);
}

}  // namespace engine
