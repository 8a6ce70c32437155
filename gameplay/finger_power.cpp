#include "gameplay/finger_power.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/random/random.hpp"
#include "engine/ui/ui.hpp"
#include "gameplay/baloon.hpp"
#include "gameplay/level_manager.hpp"
#include "screens/sound_manager.hpp"

namespace game {

using engine::Collider2D;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

LevelManager* Controller() {
    return LevelManager::levelManager.get();
}

Baloon* BaloonOf(const GameObject& root) {
    return root.GetComponent<Baloon>();
}

engine::Animator* AnimatorOf(const GameObject* object) {
    return object ? object->GetComponent<engine::Animator>() : nullptr;
}

// Child `index` of a balloon's root, as `child` answers it; the first and the last are at hand
// without walking the parts in between (a toy is the last of three once its balloon has taken
// its shape).
GameObject* PartAt(const GameObject& root, int index) {
    if (index == 0) return root.firstChild();
    if (index == root.childCount() - 1) return root.lastChild();
    return root.child(index);
}

// The part of a popped balloon that its inner-balloon release works on: the first child that is
// not the body. The body's removal (0.1 s) and the release (0.17 s) can come due in one long
// frame, and then either may resume first: the body may still be child 0, due for removal or not.
GameObject* FirstPartBesideTheBody(const GameObject& root) {
    for (auto* c = root.firstChild(); c; c = c->nextSibling()) {
        if (!c->destroyPending() && c->tag() != "PointBaloon") return c;
    }
    return nullptr;
}

void Sound(const char* name) {
    SoundManager::PlaySound(name);
}

// Within blast reach: closer than the radius in the holders' plane (at exactly the radius, not).
// A blast asks this of thousands of places; only those within a unit or so of the edge need the
// root, and the answer is the root's for every place (the root only grows with its argument).
bool WithinReach(float ax, float ay, float bx, float by) {
    constexpr float kRadius = FingerPower::kBlastRadius;
    constexpr float kSurelyInside = (kRadius - 1) * (kRadius - 1);
    constexpr float kSurelyOutside = (kRadius + 1) * (kRadius + 1);
    const float dx = ax - bx;
    const float dy = ay - by;
    const float squared = dx * dx + dy * dy;
    if (squared < kSurelyInside) return true;
    if (squared > kSurelyOutside) return false;
    return std::sqrt(squared) < kRadius;
}

// Whether a place may lie within blast reach of another: false only where WithinReach is false.
// Written without branches for a pass over every place of the field.
bool MayBeWithinReach(float ax, float ay, float bx, float by) {
    constexpr float kRadius = FingerPower::kBlastRadius;
    constexpr float kSurelyOutside = (kRadius + 1) * (kRadius + 1);
    const float dx = ax - bx;
    const float dy = ay - by;
    return dx * dx + dy * dy <= kSurelyOutside;
}

// A place that is within no reach.
constexpr float kNowhere = std::numeric_limits<float>::quiet_NaN();

// A toy hangs from its balloon, the balloon's parts beside it, until it is freed. Popped while it
// hangs, it loses its balloon and scores one; popped once free, it is caught whole for three.
bool HangsFromItsBalloon(const GameObject& toy) {
    return toy.childCount() >= 3;
}
GameObject* ToyRemoval(GameObject& toy, bool hanging) {
    return hanging ? toy.firstChild() : &toy;
}
const char* ToyPopLine(bool hanging) {
    return hanging ? "Samo balon kod igrackice" : "Igrackica";
}
int ToyPoints(bool hanging) {
    return hanging ? 1 : 3;
}

}  // namespace

void FingerPower::Awake() {
    listOfBombs.clear();
    listOfHits.clear();
}

void FingerPower::Update() {
    const auto& input = engine::Input::Now();
    const int index = touchIndex();
    if (input.touchCount() > index) {
        const auto* touch = input.GetTouch(index);
        if (touch && touch->phase == engine::TouchPhase::Began && !LevelManager::gamePaused &&
            !LevelManager::gameOver && !engine::UiSelection::Selected()) {
            Click({touch->position.x, touch->position.y, 0});
        }
    }
    if (auto* controller = Controller()) controller->CheckDoublePointsExpiry();
}

void FingerPower::Click(Vec3 clickPosition) {
    auto* camera = engine::Camera::main();
    if (!camera) return;
    struct Touching {
        FingerPower& self;
        explicit Touching(FingerPower& s) : self(s) { self.touching_ = true; }
        ~Touching() {
            self.touching_ = self.blasted_ = self.fieldListed_ = self.movesNoted_ = false;
            self.removalsThisTouch_.Clear();
            self.toyStepsThisTouch_.Clear();
        }
    } touching(*this);
    const LevelManager::ScoreLabelHold hold(Controller());
    const Vec3 world = camera->ScreenToWorldPoint({clickPosition.x, clickPosition.y, 0});
    const Vec2 point{world.x, world.y};
    if (pierce) {
        ClickAll(point);
    } else {
        ClickFirst(point);
    }
}

void FingerPower::ClickAll(Vec2 point) {
    gameObject().world().physics().OverlapPointAll(point, hits_);
    // A cloud first under the finger shields everything below it.
    if (hits_.empty() || hits_.front()->gameObject().CompareTag("Cloud")) return;
    // The hits are collected once; each pop sees what the earlier ones left. The list leaves the
    // member while the pops run, so that a touch made from inside one gathers its own, and its
    // storage comes back after: a touch asks the heap for nothing once the first has grown it.
    std::vector<Collider2D*> hits = std::exchange(hits_, {});
    for (auto* collider : hits) {
        auto& hit = collider->gameObject();
        auto* root = hit.parent();
        if (!root) continue;
        if (root->CompareTag("Baloon")) {
            if (hit.CompareTag("PointToy")) {
                // A toy still tied to its balloon (body, icon, toy) can't be caught yet.
                if (root->childCount() == 2) {
                    collider->enabled = false;
                    ToyCatchBaloon(*root, *collider);
                }
            } else if (hit.CompareTag("PointBaloon")) {
                collider->enabled = false;
                BodyPopBaloon(*root);
            }
        } else if (root->CompareTag("InnerBaloon")) {
            // Inner balloons ride inside their group until the release.
            auto* container = root->parent();
            if (container && container->name() == "MoreBaloons") continue;
            if (hit.CompareTag("PointToy")) {
                if (root->childCount() == 2) ToyCatchInnerBaloon(*root, *collider);
            } else if (hit.CompareTag("PointBaloon")) {
                BodyPopInnerBaloon(*root);
            }
        }
    }
    if (hits.capacity() > hits_.capacity()) hits_ = std::move(hits);
}

void FingerPower::ClickFirst(Vec2 point) {
    auto* collider = gameObject().world().physics().OverlapPoint(point);
    if (!collider) return;
    // Whatever was hit, a cloud included, is never hit again.
    collider->enabled = false;
    auto& hit = collider->gameObject();
    auto* root = hit.parent();
    if (!root) return;
    const bool baloon = root->CompareTag("Baloon");
    if (!baloon && !root->CompareTag("InnerBaloon")) return;
    if (hit.CompareTag("PointToy")) {
        ToyCatchSingle(*root);
    } else if (hit.CompareTag("PointBaloon")) {
        if (baloon) {
            BodyPopBaloonSingle(*root);
        } else {
            BodyPopInnerBaloonSingle(*root);
        }
    }
}

void FingerPower::ClearAdditionalLists() {
    listOfBombs.clear();
}

// --- Shared steps ---------------------------------------------------------------------------

void FingerPower::DelayedRemoval(GameObject* object) {
    if (!object) return;
    // A handler that is switched off starts nothing and says so, every time it is asked.
    if (blasted_ && CanStartRemovals()) {
        rememberedRemoval_ = object;
        if (!removalsThisTouch_.Insert(object->id())) return;
    }
    StartDestroyAfter("DestroyObjectAfterDelay", *object, kRemovalDelay);
}

void FingerPower::MoveUnderToys(GameObject& root) {
    MoveUnderToys(root, Controller()->toysHolder.get());
}

namespace {

constexpr std::string_view kFalling = "FallingObjectActive";

}  // namespace

void FingerPower::ToyStep(GameObject& root, Baloon* baloon) {
    // Nothing in a touch changes what this step sets but the step itself: taken again for a toy
    // that a later bomb of the touch reaches, it would only set the same again.
    if (blasted_ && toyStepsThisTouch_.Contains(root.id())) return;
    if (root.childCount() < 3) return;
    auto* toy = PartAt(root, 2);
    if (!baloon) return;
    if (auto* animator = baloon->toyAnimator.Of(toy)) {
        baloon->movingSpeed = 0;
        animator->Play(kFalling, 0, 0);
        // An animator without the state says so at every Play: that one is asked every time.
        if (blasted_ && (animator->states.empty() || animator->HasState(kFalling)))
            toyStepsThisTouch_.Insert(root.id());
        return;
    }
    baloon->movingSpeed = Controller()->fallingSpeed;
    auto* picture = baloon->toyPicture.Of(toy->firstChild());
    if (picture) picture->color = engine::Color{1, 1, 1, 1};
    if (blasted_) toyStepsThisTouch_.Insert(root.id());
}

void FingerPower::StartDoublePoints(GameObject&) {
    auto* controller = Controller();
    LevelManager::doublePointsActive = true;
    controller->ScorePoint(1);  // at the multiplier in force before this pop
    controller->StartDoublePoints();
}

bool FingerPower::BurstIntoInnerBaloons(GameObject& root, bool showPoints) {
    auto* group = root.child(1);
    auto* spread = AnimatorOf(group ? group->firstChild() : nullptr);
    if (!spread) return false;
    auto* m = Controller();
    spread->Play("BaloonsSpread", 0, 0);
    m->ScorePoint(1);
    if (showPoints) m->PlayAddPointOnPosition(root.localPosition(), 1);
    StartCoroutine("ChangeParentForInnerBallonsToBaloonsHolder",
                   ChangeParentForInnerBallonsToBaloonsHolder(root.ref()));
    DelayedRemoval(root.firstChild());
    return true;
}

void FingerPower::MoveTheClock(GameObject& root, bool gained, bool showText) {
    auto* m = Controller();
    if (showText) {
        if (gained) {
            m->PlayAddTimeOnPosition(root.localPosition());
        } else {
            m->PlayLoseTimeOnPosition(root.localPosition());
        }
    }
    if (auto* timer = m->timer.get())
        timer->AddTime(gained ? m->addTimeAmount : -m->substractTimeAmount);
    DelayedRemoval(&root);
}

engine::Sequence FingerPower::ChangeParentForInnerBallonsToBaloonsHolder(engine::ObjectRef baloon) {
    co_await engine::WaitForSeconds(kReleaseDelay);
    // By now the body is removed (or its removal is due in this frame): the first other part is
    // the group, holding the container.
    auto* root = baloon.get();
    if (!root) co_return;
    auto* group = FirstPartBesideTheBody(*root);
    auto* container = group ? group->firstChild() : nullptr;
    if (!container) co_return;
    if (auto* animator = AnimatorOf(container)) {
        // Hold the spread pose.
        animator->StopPlayback();
        animator->enabled = false;
    }
    std::vector<GameObject*> inner;
    for (auto* c = container->firstChild(); c; c = c->nextSibling()) {
        if (BaloonOf(*c)) inner.push_back(c);
    }
    auto* controller = Controller();
    auto* holder = controller ? controller->baloonsHolder.get() : nullptr;
    if (!holder) co_return;
    for (auto* c : inner) {
        c->SetParent(holder, true);
        BaloonOf(*c)->movingSpeed =
            engine::Random::Global().Range(controller->minBaloonSpeed, controller->maxBaloonSpeed);
    }
    root->world().Destroy(root);
}

// --- Pops by touch, many at once ------------------------------------------------------------

void FingerPower::BodyPopBaloon(GameObject& root) {
    auto* baloon = BaloonOf(root);
    auto* m = Controller();
    if (!baloon || !m) return;
    switch (baloon->baloonType) {
        case kPlain:
            m->ScorePoint(1);
            Sound("BaloonPop");
            m->PlayAddPointOnPosition(root.localPosition(), 1);
            DelayedRemoval(&root);
            break;
        case kToy:
            MoveUnderToys(root);
            ToyStep(root, baloon);
            m->ScorePoint(1);
            m->PlayAddPointOnPosition(root.localPosition(), 1);
            Sound("BaloonPop");
            DelayedRemoval(root.firstChild());
            break;
        case kInnerBaloons:
            if (!BurstIntoInnerBaloons(root, true)) return;
            Sound("BaloonPop");
            break;
        case kAddTime:
            Sound("PlusSec");
            MoveTheClock(root, true, true);
            break;
        case kLoseTime:
            Sound("MinusSec");
            MoveTheClock(root, false, true);
            break;
        case kBomb:
            Sound("BombSound");
            if (auto* panel = AnimatorOf(m->gamePanel.get())) panel->Play("Bomb", 0, 0);
            BombChain(root);
            DelayedRemoval(&root);
            break;
        case kDoublePoints:
            StartDoublePoints(root);
            DelayedRemoval(&root);
            break;
        default:
            // An unknown balloon only bursts, and rises on with its body switched off.
            break;
    }
    m->PlayParticleOnPosition(root.localPosition());
}

void FingerPower::ToyCatchBaloon(GameObject& root, Collider2D& toy) {
    auto* m = Controller();
    if (!m) return;
    m->ScorePoint(3);
    Sound("ToyPop");
    // A toy with its own animation shows its feedback where the toy stands.
    Vec3 place = root.localPosition();
    if (AnimatorOf(&toy.gameObject())) place = place + toy.gameObject().localPosition();
    m->PlayParticleOnPosition(place);
    m->PlayAddPointOnPosition(place, 3);
    root.world().Destroy(&root);
}

void FingerPower::BodyPopInnerBaloon(GameObject& root) {
    auto* baloon = BaloonOf(root);
    auto* m = Controller();
    if (!baloon || !m) return;
    if (baloon->baloonType == kToy) {
        MoveUnderToys(root);
        const Vec3 p = root.localPosition();
        root.setLocalPosition({p.x, p.y, 0});
        ToyStep(root, baloon);
        m->ScorePoint(1);
        m->PlayAddPointOnPosition(root.localPosition(), 1);
        Sound("BaloonPop");
        DelayedRemoval(root.firstChild());
    } else if (baloon->baloonType == kPlain) {
        m->ScorePoint(1);
        m->PlayAddPointOnPosition(root.localPosition(), 1);
        Sound("BaloonPop");
        DelayedRemoval(&root);
    }
    m->PlayParticleOnPosition(root.localPosition());
}

void FingerPower::ToyCatchInnerBaloon(GameObject& root, Collider2D& toy) {
    auto* m = Controller();
    if (!m) return;
    m->ScorePoint(3);
    Vec3 place = root.localPosition();
    if (AnimatorOf(&toy.gameObject())) place = place + toy.gameObject().localPosition();
    m->PlayAddPointOnPosition(place, 3);
    m->PlayParticleOnPosition(place);
    Sound("ToyPop");
    root.world().Destroy(&root);
}

// --- Pops by touch, first thing only --------------------------------------------------------
// The parts are addressed where the balloon template puts them (body 0, group or icon 1, toy 2),
// as for the pops above.

void FingerPower::LetToyFall(GameObject& root, GameObject& toy) {
    auto* baloon = BaloonOf(root);
    if (!baloon) return;
    if (auto* animator = AnimatorOf(&toy)) {
        baloon->movingSpeed = 0;
        animator->Play("FallingObjectActive", 0, 0);
    } else {
        baloon->movingSpeed = Controller()->fallingSpeed;
    }
}

void FingerPower::BodyPopBaloonSingle(GameObject& root) {
    auto* baloon = BaloonOf(root);
    auto* m = Controller();
    if (!baloon || !m) return;
    switch (baloon->baloonType) {
        case kPlain:
            m->ScorePoint(1);
            Sound("BaloonPop");
            DelayedRemoval(&root);
            break;
        case kToy: {
            MoveUnderToys(root);
            auto* toy = root.child(2);
            if (!toy) return;
            LetToyFall(root, *toy);
            m->ScorePoint(1);
            Sound("BaloonPop");
            DelayedRemoval(root.firstChild());
            break;
        }
        case kInnerBaloons:
            if (!BurstIntoInnerBaloons(root, false)) return;
            Sound("BaloonPop");
            break;
        case kAddTime:
            m->ScorePoint(1);
            Sound("PlusSec");
            MoveTheClock(root, true, false);
            break;
        case kLoseTime:
            m->ScorePoint(1);
            Sound("MinusSec");
            MoveTheClock(root, false, false);
            break;
        case kBomb:
            m->ScorePoint(1);
            Sound("BombSound");
            BombChain(root);
            DelayedRemoval(&root);
            break;
        default:
            BodyPopBaloon(root);  // double points and unknown codes pop as with many at once
            return;
    }
    m->PlayParticleOnPosition(root.localPosition());
}

void FingerPower::BodyPopInnerBaloonSingle(GameObject& root) {
    auto* baloon = BaloonOf(root);
    auto* m = Controller();
    if (!baloon || !m) return;
    if (baloon->baloonType == kToy) {
        MoveUnderToys(root);
        const Vec3 p = root.localPosition();
        root.setLocalPosition({p.x, p.y, 0});
        auto* toy = root.child(2);
        if (!toy) return;
        LetToyFall(root, *toy);
        m->ScorePoint(1);
        Sound("BaloonPop");
        DelayedRemoval(root.firstChild());
    } else if (baloon->baloonType == kPlain) {
        m->ScorePoint(1);
        Sound("BaloonPop");
        DelayedRemoval(&root);
    }
    m->PlayParticleOnPosition(root.localPosition());
}

void FingerPower::ToyCatchSingle(GameObject& root) {
    auto* m = Controller();
    if (!m) return;
    m->ScorePoint(3);
    root.world().Destroy(&root);
}

// --- The bomb blast ---------------------------------------------------------------------------

void FingerPower::ListField(GameObject& baloons, GameObject& toys) {
    // Every balloon and toy once, in holder and sibling order, with its place.
    blastCandidates_.clear();
    blastPlaces_.clear();
    // Grown once to the field's size instead of doubling through it in a fresh handler.
    const auto things = static_cast<std::size_t>(baloons.childCount() + toys.childCount());
    blastCandidates_.reserve(things);
    blastPlaces_.reserve(things);
    for (auto* t = baloons.firstChild(); t; t = t->nextSibling()) {
        const auto& p = t->localPosition();
        blastCandidates_.push_back({t, nullptr, p.x, p.y, nullptr});
        blastPlaces_.push_back({p.x, p.y, true});
    }
    blastBaloonsEnd_ = blastCandidates_.size();
    // A small field is looked at place by place: the copies would cost more than they save.
    placesApart_ = things > ReachGrid::kLookAtEveryUpTo;
    baloonXs_.resize(placesApart_ ? blastBaloonsEnd_ : 0);
    baloonYs_.resize(baloonXs_.size());
    for (std::size_t i = 0; i < baloonXs_.size(); ++i) {
        baloonXs_[i] = blastPlaces_[i].x;
        baloonYs_[i] = blastPlaces_[i].y;
    }
    for (auto* t = toys.firstChild(); t; t = t->nextSibling()) {
        const auto& p = t->localPosition();
        blastCandidates_.push_back({t, nullptr, p.x, p.y, nullptr});
        blastPlaces_.push_back({p.x, p.y, true});
    }
    reach_.Build(std::move(blastPlaces_), kBlastRadius);  // hands back its last storage
    listedBaloons_ = &baloons;
    listedToys_ = &toys;
    NoteHolders();
    // Each thing's removal and toy step is remembered once at most, and each moves once at most
    // to the toys holder: no growing in mid-blast.
    if (movedToToys_.size() < blastCandidates_.size()) movedToToys_.resize(blastCandidates_.size());
    removalsThisTouch_.Reserve(blastCandidates_.size());
    toyStepsThisTouch_.Reserve(blastCandidates_.size());
}

bool FingerPower::FollowField(GameObject& baloons, GameObject& toys) {
    if (&baloons != listedBaloons_ || &toys != listedToys_) return false;
    const auto same = [](const GameObject& t, const BlastCandidate& c) {
        return t.localPosition().x == c.x && t.localPosition().y == c.y;
    };
    // What an earlier blast's pops change is toys leaving the balloons holder for the end of
    // the toys holder; each holder's other things must stand as listed, in the same order.
    leftForToys_.clear();
    const std::size_t listed = blastCandidates_.size();
    for (auto* holder : {&baloons, &toys}) {
        const bool first = holder == &baloons;
        auto* t = holder->firstChild();
        for (std::size_t i = first ? 0 : blastBaloonsEnd_; i < (first ? blastBaloonsEnd_ : listed);
             ++i) {
            auto& c = blastCandidates_[i];
            if (!c.object) continue;
            if (c.object == t) {
                if (!same(*t, c)) return false;
                t = t->nextSibling();
                continue;
            }
            // Not where it was listed: it must have left the holder (it is nowhere else in it,
            // since what comes before has been matched one by one).
            if (c.object->parent() == holder) return false;
            if (c.object->parent() == &toys) leftForToys_.push_back(c);
            reach_.Forget(static_cast<std::uint32_t>(i));
            c.object = nullptr;
            if (first && placesApart_) baloonXs_[i] = kNowhere;
        }
        if (!first) {
            // What joined the toys holder's end comes last, in its order there.
            std::size_t carried = 0;
            for (; t; t = t->nextSibling()) {
                const auto& p = t->localPosition();
                if (!reach_.Add(p.x, p.y)) return false;
                // A toy the earlier blast freed keeps what was found of it, when it comes in the
                // order it left.
                BlastCandidate joined{t, nullptr, p.x, p.y, nullptr};
                if (carried < leftForToys_.size() && leftForToys_[carried].object == t) {
                    joined.baloon = leftForToys_[carried].baloon;
                    joined.removing = leftForToys_[carried++].removing;
                }
                blastCandidates_.push_back(joined);
            }
        } else if (t) {
            return false;  // something joined the balloons holder
        }
    }
    reach_.Restore();
    NoteHolders();
    return true;
}

bool FingerPower::FollowOwnMoves() {
    // The counts say that as many things left the balloons holder and joined the toys holder's
    // end as there are moves noted, and nothing else: the things there must be those noted, in
    // the order noted, each one listed in the balloons holder.
    const auto* t = listedToys_->lastChild();
    for (std::size_t k = movesToToys_; k-- > 0; t = t->previousSibling()) {
        const auto i = movedToToys_[k];
        if (i >= blastBaloonsEnd_ || !t || blastCandidates_[i].object != t) return false;
    }
    // What FollowField finds: each moved thing gone from its place and come last, in the order
    // it joined the toys holder, keeping what was found of it.
    for (std::size_t k = 0; k < movesToToys_; ++k) {
        const auto i = movedToToys_[k];
        auto& c = blastCandidates_[i];
        const auto& p = c.object->localPosition();
        BlastCandidate joined{c.object, c.baloon, p.x, p.y, c.removing};
        c.object = nullptr;
        if (placesApart_) baloonXs_[i] = kNowhere;
        if (!reach_.Move(i, p.x, p.y)) return false;
        blastCandidates_.push_back(joined);
    }
    reach_.Restore();
    NoteHolders();
    return true;
}

void FingerPower::BombChain(GameObject& bomb) {
    auto* m = Controller();
    auto* baloons = m ? m->baloonsHolder.get() : nullptr;
    auto* toys = m ? m->toysHolder.get() : nullptr;
    if (!baloons || !toys) return;
    blasted_ = touching_;
    bool followed = false;
    if (followFieldInTouch && fieldListed_ && touching_) {
        // A moved thing that the grid cannot hold where it stands now asks for a fresh listing.
        followed =
            movesNoted_ && baloons == listedBaloons_ && toys == listedToys_ && HoldersAsNoted()
                ? FollowOwnMoves()
                : FollowField(*baloons, *toys);
    }
    if (!followed) ListField(*baloons, *toys);
    fieldListed_ = touching_;
    const float bombX = bomb.localPosition().x;
    const float bombY = bomb.localPosition().y;

    // The bombs that go off: the popped one and every bomb within its own reach. None of them is
    // reached by the blast.
    listOfBombs.push_back(bomb.ref());
    const std::size_t listed = blastBaloonsEnd_;
    bool bombFound = false;
    const auto consider = [&](std::size_t i) {
        auto& c = blastCandidates_[i];
        if (!c.object) return;
        if (c.object == &bomb) {
            reach_.Leave(static_cast<std::uint32_t>(i));
            bombFound = true;
            return;
        }
        // The place first: only a thing within reach has its balloon read. A balloon found stays
        // the one its object answers for the touch: a destroyed component is marked so only when
        // the frame ends, and one added comes after it.
        if (!WithinReach(c.x, c.y, bombX, bombY)) return;
        auto* b = c.baloon ? c.baloon : (c.baloon = BaloonOf(*c.object));
        if (b && b->baloonType == kBomb) {
            listOfBombs.push_back(c.object->ref());
            reach_.Leave(static_cast<std::uint32_t>(i));
        }
    };
    if (!placesApart_) {
        for (std::size_t i = 0; i < listed; ++i)
            consider(i);
    } else {
        // First every place that may be within reach, the places side by side; then those alone.
        mayReach_.resize(listed + 8);
        const float* xs = baloonXs_.data();
        const float* ys = baloonYs_.data();
        std::uint8_t* may = mayReach_.data();
        for (std::size_t i = 0; i < listed; ++i)
            may[i] = MayBeWithinReach(xs[i], ys[i], bombX, bombY) ? 1 : 0;
        std::fill(may + listed, may + listed + 8, std::uint8_t{0});
        for (std::size_t at = 0; at < listed; at += 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, may + at, sizeof bytes);
            // Each answer is a byte of 0 or 1: a bit for each place that may be within reach.
            for (; bytes != 0; bytes &= bytes - 1)
                consider(at + static_cast<std::size_t>(std::countr_zero(bytes)) / 8);
        }
    }
    // The bomb stands where it was listed, within its own reach, unless its place is no number.
    if (!bombFound && bomb.parent() == baloons) {
        for (std::size_t i = 0; i < listed; ++i) {
            if (blastCandidates_[i].object == &bomb) reach_.Leave(static_cast<std::uint32_t>(i));
        }
    }
    if (bomb.parent() == toys) {
        for (std::size_t i = blastBaloonsEnd_; i < blastCandidates_.size(); ++i) {
            if (blastCandidates_[i].object == &bomb) reach_.Leave(static_cast<std::uint32_t>(i));
        }
    }

    // Everything within reach of any of them, each once, in the order found: for each bomb in
    // turn, what it reaches that no bomb before it did, in holder and sibling order.
    reached_.clear();
    const auto within = [](float ax, float ay, float bx, float by) {
        return WithinReach(ax, ay, bx, by);
    };
    for (std::size_t j = 0; j < listOfBombs.size(); ++j) {
        auto* center = listOfBombs[j].get();
        if (!center) continue;
        reach_.Take(center->localPosition().x, center->localPosition().y, within, reached_);
    }

    // Nothing is removed before the frame ends: every thing reached is still there to pop.
    // Once a repeat pop has found both feedback pools full and the handler able to start
    // removals, the plain balloons popped again after it only score (their burst and points text
    // would be dropped), and a bomb reached again does nothing (its burst would be dropped), until
    // a pop of another kind runs what might change that.
    // Nothing runs between those pops, so their points are scored together, before whatever
    // comes next: scoring n points at once is scoring one n times.
    bool onlyScores = false;
    int scored = 0;
    for (const auto i : reached_) {
        auto& c = blastCandidates_[i];
        if (onlyScores && c.baloon) {
            const int type = c.baloon->baloonType;
            if (type == kPlain && c.removing == c.object) {
                ++scored;
                continue;
            }
            if (type == kBomb) {
                if (blasted_) c.removing = nullptr;
                continue;
            }
            if (type == kToy && RepeatToyWhileDropping(c, *m, toys, scored, onlyScores, i))
                continue;
        }
        if (scored > 0) m->ScorePoint(std::exchange(scored, 0));
        onlyScores = false;
        m->PlayParticleOnPosition(c.object->localPosition());
        auto* b = c.baloon ? c.baloon : (c.baloon = BaloonOf(*c.object));
        if (!b) continue;
        popping_ = i;
        if (c.removing && PopAgain(c, *b, *m, toys)) {
            onlyScores = repeatsOnlyScore && m->DropsBurstsAndPoints() && CanStartRemovals();
            continue;
        }
        rememberedRemoval_ = nullptr;
        PopReached(*c.object, *b, *m, toys);
        if (blasted_) c.removing = rememberedRemoval_;
    }
    if (scored > 0) m->ScorePoint(scored);
    for (const auto& ref : listOfBombs) {
        auto* b = ref.get();
        if (!b) continue;
        if (pierce) {
            m->PlayBombParticleOnPosition(b->localPosition());
        } else {
            m->PlayParticleOnPosition(b->localPosition());
        }
        b->world().Destroy(b);
    }
    ClearAdditionalLists();
}

void FingerPower::ClickOnBaloonWithoutRaycast(GameObject* target) {
    auto* m = Controller();
    if (!m) return;
    if (auto* baloon = target ? BaloonOf(*target) : nullptr)
        PopReached(*target, *baloon, *m, m->toysHolder.get());
}

bool FingerPower::RepeatToyWhileDropping(BlastCandidate& c, LevelManager& m, GameObject* toys,
                                         int& scored, bool& onlyScores, std::uint32_t index) {
    // As PopAgain for a toy already under the toys holder whose step and removal the touch has
    // taken, while bursts and points texts are dropped: its burst and points text would be
    // dropped too, so what is left is its log line and its points.
    auto& x = *c.object;
    if (!c.removing || x.parent() != toys) return false;
    const bool hanging = HangsFromItsBalloon(x);
    if (c.removing != ToyRemoval(x, hanging) || !toyStepsThisTouch_.Contains(x.id())) return false;
    // Whoever hears the line may read the score or change what a point is worth.
    if (scored > 0) m.ScorePoint(std::exchange(scored, 0));
    popping_ = index;
    engine::Log::Line(ToyPopLine(hanging));
    const int points = ToyPoints(hanging);
    if (m.DropsBurstsAndPoints() && CanStartRemovals()) {
        scored += points;  // nothing runs before the next pop's turn: scored with it
        return true;
    }
    // The listener freed a pool or switched the handler off: the rest as PopAgain does it.
    m.ScorePoint(points);
    m.PlayAddPointOnPosition(x.localPosition(), points);
    if (!CanStartRemovals()) DelayedRemoval(ToyRemoval(x, hanging));
    onlyScores = m.DropsBurstsAndPoints() && CanStartRemovals();
    return true;
}

bool FingerPower::PopAgain(BlastCandidate& c, Baloon& baloon, LevelManager& m, GameObject* toys) {
    // The removal is skipped only while the handler can start it: otherwise it is asked for,
    // and says so, every time.
    if (!CanStartRemovals()) return false;
    auto& x = *c.object;
    if (baloon.baloonType == kPlain) {
        if (c.removing != &x) return false;
        m.ScorePoint(1);
        m.PlayAddPointOnPosition(x.localPosition(), 1);
        return true;
    }
    if (baloon.baloonType != kToy) return false;
    // As PopReached: the toy step is taken once a touch, and the removal is the body's while the
    // toy hangs from its balloon, the toy's own once it is free.
    const bool hanging = HangsFromItsBalloon(x);
    if (c.removing != ToyRemoval(x, hanging) || !toyStepsThisTouch_.Contains(x.id())) return false;
    MoveUnderToys(x, toys);
    engine::Log::Line(ToyPopLine(hanging));
    m.ScorePoint(ToyPoints(hanging));
    m.PlayAddPointOnPosition(x.localPosition(), ToyPoints(hanging));
    // Whoever hears the log line may have switched the handler off meanwhile: the removal is
    // then asked for, and says so, as PopReached would.
    if (!CanStartRemovals()) DelayedRemoval(ToyRemoval(x, hanging));
    return true;
}

// `toys` is the controller's toys holder, looked up once for a whole blast.
void FingerPower::PopReached(GameObject& x, Baloon& baloon, LevelManager& lm, GameObject* toys) {
    auto* m = &lm;
    switch (baloon.baloonType) {
        case kPlain:
            m->ScorePoint(1);
            m->PlayAddPointOnPosition(x.localPosition(), 1);
            DelayedRemoval(&x);
            break;
        case kToy:
            MoveUnderToys(x, toys);
            ToyStep(x, &baloon);
            {
                const bool hanging = HangsFromItsBalloon(x);
                engine::Log::Line(ToyPopLine(hanging));
                m->ScorePoint(ToyPoints(hanging));
                m->PlayAddPointOnPosition(x.localPosition(), ToyPoints(hanging));
                DelayedRemoval(ToyRemoval(x, hanging));
            }
            break;
        case kInnerBaloons:
            BurstIntoInnerBaloons(x, true);
            break;
        case kAddTime:
            MoveTheClock(x, true, true);
            break;
        case kLoseTime:
            MoveTheClock(x, false, true);
            break;
        case kDoublePoints:
            StartDoublePoints(x);
            DelayedRemoval(&x);
            break;
        default:
            // A bomb reached only through another bomb stays and rises on.
            break;
    }
}

namespace {

template <class Handler>
void RegisterHandler(engine::Registry& r, const char* name) {
    engine::TypeBuilder<Handler>(r, name)
        .Field("pierce", &Handler::pierce)
        .Op("Click", &Handler::Click)
        .Op("ClearAdditionalLists", &Handler::ClearAdditionalLists)
        .Op("ClickOnBaloonWithoutRaycast", &Handler::ClickOnBaloonWithoutRaycast);
}

}  // namespace

void RegisterFingerPower(engine::Registry& r) {
    RegisterHandler<FingerPower>(r, "FingerPower");
    RegisterHandler<FingerPower1>(r, "FingerPower1");
    RegisterHandler<FingerPower2>(r, "FingerPower2");
    RegisterHandler<FingerPower3>(r, "FingerPower3");
    RegisterHandler<FingerPower4>(r, "FingerPower4");
    RegisterHandler<FingerPower5>(r, "FingerPower5");
    RegisterHandler<FingerPower6>(r, "FingerPower6");
    RegisterHandler<FingerPower7>(r, "FingerPower7");
    RegisterHandler<FingerPower8>(r, "FingerPower8");
    RegisterHandler<FingerPower9>(r, "FingerPower9");
}

}  // namespace game
