/*
 * Runs the state of one game: it sets the clock and the shared flags, spawns balloons, keeps the
 * score and plays feedback from pools of reusable elements. Awake resets the state before Start
 * looks up the pools' components and begins the spawning, a coroutine that starts its own
 * successor. Points go through the multiplier, which double points raise, and reach the label at
 * once or when the last hold on it ends. Feedback requests go through a remembered walk of each
 * pool, valid while two global counters stand still. The end of the file checks a controller's
 * data and registers its members by name.
 */
#include "gameplay/level_manager.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/random/random.hpp"

namespace game {

using engine::Random;
using engine::Vec3;

// Static, so they outlive a controller: Awake puts the flags back for a new game, except
// videoReady, which it leaves as it stands.
bool LevelManager::gamePaused = false;
bool LevelManager::gameOver = false;
bool LevelManager::doublePointsActive = false;
bool LevelManager::alreadyContinuedWithVideo = false;
bool LevelManager::videoReady = false;
engine::Ref<LevelManager> LevelManager::levelManager;

void LevelManager::Awake() {
    pointsScored = 0;
    pointsMultiplier = 1;
    // The field holds a positive speed until here and a negative one afterwards: 700 becomes -700.
    // A second run on the same component would turn it positive again.
    fallingSpeed = -fallingSpeed;

    if (auto* t = timer.get()) {
        // Splits the seconds of gameTime for the countdown: 90 gives 1 minute and 30 seconds, 60
        // gives 1 and 0.
        t->minutes = std::floor(gameTime / 60);
        t->seconds = std::fmod(gameTime, 60.0f);
    }

    doublePointsActive = false;
    // Puts the start far enough back to count as run out: with a duration of 10 it is -11, so
    // start plus duration is -1, before any time counted from zero.
    doublePointsStartTime = -doublePointsDuration - 1;

    gamePaused = false;
    gameOver = false;
    alreadyContinuedWithVideo = false;
    levelManager = this;
}

void LevelManager::Start() {
    // Comes before the spawning, so the components are looked up before this controller's first
    // balloon exists.
    LearnPools();
    StartCoroutine("SpawnBaloon", SpawnBaloon());
}

// One run makes at most one balloon: it waits a random time, places the balloon at a random x
// between -3 and 3, then starts the next run. Without a template or a holder it returns early, and
// that ends the whole chain.
engine::Sequence LevelManager::SpawnBaloon() {
    const float wait = Random::Global().Range(minBaloonSpawnTime, maxBaloonSpewnTime);
    co_await engine::WaitForSeconds(wait);

    const float x = Random::Global().Range(-3.0f, 3.0f);
    auto* prefab = baloonPrefab.get();
    if (!prefab) co_return;
    const Vec3 spawnPoint{x, -6, 90};
    auto* baloon = gameObject().world().Instantiate(*prefab, spawnPoint);

    auto* holder = baloonsHolder.get();
    if (!holder) co_return;
    baloon->SetParent(holder, true);
    // Set after the parenting, so that the local scale is 1 under the holder whatever the change
    // of parent made of it.
    baloon->setLocalScale({1, 1, 1});
    // Balloons are drawn in the order of their places: a new one goes behind all the others.
    baloon->SetAsFirstSibling();

    // Uses the name that Restart passes to StopCoroutine; under another name the chain would go on
    // through a restart.
    StartCoroutine("SpawnBaloon", SpawnBaloon());
}

// The multiplier applies to the points of this call, not to the total: 50 points at multiplier 2
// add 100. The score itself changes at once even while the label is held.
void LevelManager::ScorePoint(int points) {
    // Wrapping 32-bit arithmetic, done unsigned so that an absurd score never overflows.
    pointsScored =
        static_cast<int>(static_cast<unsigned>(pointsScored) +
                         static_cast<unsigned>(points) * static_cast<unsigned>(pointsMultiplier));
    if (scoreLabelHolds_ > 0) {
        scoreLabelStale_ = true;
    } else {
        WriteScoreLabel();
    }
}

// Clears the stale mark first, so a later release of a hold does not write the same score again.
// Sixteen characters are enough for a 32-bit score, whose longest form, with its sign, takes
// eleven. to_chars adds no terminator, hence the text is assigned by its two ends.
void LevelManager::WriteScoreLabel() {
    scoreLabelStale_ = false;
    if (auto* label = pointsTextHolder.get()) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, pointsScored).ptr;
        label->text.assign(digits, end);
    }
}

// Holds nest by counting. A null controller is accepted and makes a hold that does nothing.
LevelManager::ScoreLabelHold::ScoreLabelHold(LevelManager* controller) : controller_(controller) {
    if (controller) ++controller->scoreLabelHolds_;
}

LevelManager::ScoreLabelHold::~ScoreLabelHold() {
    auto* m = controller_.get();
    // With two nested holds the inner one takes the count from 2 to 1 and returns; the outer one
    // reaches 0 and goes on to the label, which is written if points came in meanwhile.
    if (!m || --m->scoreLabelHolds_ > 0) return;
    if (m->scoreLabelStale_) m->WriteScoreLabel();
}

// A second call while double points run starts their time afresh. The multiplier is set to 2
// rather than doubled, so it does not grow to 4.
void LevelManager::StartDoublePoints() {
    doublePointsActive = true;
    doublePointsStartTime = static_cast<float>(engine::Time::Now().time());
    pointsMultiplier = 2;
    if (auto* indicator = doubleCoinsIndicator.get(); indicator && !indicator->activeSelf())
        indicator->SetActive(true);
}

void LevelManager::CheckDoublePointsExpiry() {
    if (!doublePointsActive) return;
    // Still running at the exact end: started at 30 with a duration of 10, the bonus lasts through
    // 40 and ends at the first check after it.
    if (static_cast<double>(doublePointsStartTime + doublePointsDuration) >=
        engine::Time::Now().time())
        return;
    doublePointsActive = false;
    pointsMultiplier = 1;
    if (auto* indicator = doubleCoinsIndicator.get()) indicator->SetActive(false);
}

// An empty element gives an entry with a null component, which TakeIdle then skips.
LevelManager::PooledElement LevelManager::PooledElement::Of(const engine::ObjectRef& element) {
    auto* object = element.get();
    return {element, object ? object->GetComponent<BaloonParticle>() : nullptr};
}

// The first idle element of a pool; null when all are busy. The walk is the pool's own order;
// each element's component is looked up again only when another object has taken its place.
BaloonParticle* LevelManager::TakeIdle(Pool pool, std::size_t& index) {
    const auto& elements = Elements(pool);
    auto& known = pooledElements_[pool];
    auto& scan = poolScans_[pool];
    // Must be worked out before the scan is overwritten below, since it compares the counters
    // stored by the previous walk with the present ones.
    const bool unchanged = Unchanged(pool, elements);
    // The last walk reached the end and nothing has changed since, so every element is still busy.
    if (unchanged && scan.from == elements.size()) return nullptr;
    const std::size_t start = unchanged ? scan.from : 0;
    if (known.size() != elements.size()) known.resize(elements.size());
    // Records the walk as if it will find every element busy; the loop moves `from` back when it
    // meets an idle one. With five elements of which the first two are busy, `from` goes from 5 to
    // 2.
    scan = {this, BaloonParticle::idleTurns(), engine::FieldInfo::writes(), elements.size()};
    for (std::size_t i = start; i < elements.size(); ++i) {
        auto& entry = known[i];
        // Compares objects by position, so a pool whose entries were swapped or replaced gets
        // fresh lookups just where they differ.
        if (!(entry.element == elements[i])) entry = PooledElement::Of(elements[i]);
        auto* particle = entry.particle.get();
        if (!particle) {
            // Its feedback went since it was found: the object may have been given another.
            if (auto* object = elements[i].get())
                particle = (entry.particle = object->GetComponent<BaloonParticle>()).get();
        }
        if (!particle || particle->active) continue;
        scan.from = i;  // it may be left idle by its caller: looked at again next time
        index = i;
        return particle;
    }
    return nullptr;
}

// Moves the element into place before its animation starts. `points` matters to the points pool
// alone; the other requests pass 0.
void LevelManager::PlayFromPool(Pool pool, const Vec3& position, int points) {
    std::size_t index = 0;
    auto* p = TakeIdle(pool, index);
    if (!p) return;
    p->gameObject().setLocalPosition(position);
    switch (pool) {
        case kBurstPool:
        case kBombBurstPool:
            p->PlayBaloonParticle();
            break;
        case kAddTimePool:
            p->PlayAddTimeAnimation();
            break;
        case kLoseTimePool:
            p->PlayLoseTimeAnimation();
            break;
        case kPointsPool:
            p->PlayAddPointAnimation(points);
            break;
        // The count of the pools, not a pool: listed so that the switch covers the whole enum.
        case kPoolCount:
            break;
    }
    // Busy now, and nothing else turned idle or was written meanwhile: the next walk starts past
    // it instead of finding it busy first.
    auto& scan = poolScans_[pool];
    // An element that its animation did not make active stays at `from` and is offered again. The
    // other two tests leave the scan alone if it was moved or went out of date while the animation
    // started.
    if (p->active && scan.from == index && Unchanged(pool, Elements(pool))) scan.from = index + 1;
}

// Fills the components but not the scans. On a new controller their `seenBy` is still null, so the
// first request to each pool walks it from element 0.
void LevelManager::LearnPools() {
    for (std::size_t pool = 0; pool < kPoolCount; ++pool) {
        const auto& elements = Elements(static_cast<Pool>(pool));
        auto& known = pooledElements_[pool];
        known.resize(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i)
            known[i] = PooledElement::Of(elements[i]);
    }
}

namespace {

using engine::FieldError;
using engine::GameObject;

// Checks the template's shape in the order that makes each step possible: the count of children
// comes first because children 1 and 2 are used below without a null test.
void CheckBaloonTemplate(const GameObject* prefab) {
    if (!prefab) throw FieldError("baloonPrefab", "the balloon template is missing");
    if (prefab->childCount() < 3)
        throw FieldError("baloonPrefab",
                         "the balloon template needs a body, an inner-balloon group and an icon "
                         "as its first three children");
    const auto* group = prefab->child(1);
    if (!group->child(0) || group->child(0)->name() != "MoreBaloons")
        throw FieldError("baloonPrefab",
                         "child 1 of the balloon template must hold \"MoreBaloons\" as its "
                         "child 0");
    if (!prefab->child(2)->GetComponent<engine::Image>())
        throw FieldError("baloonPrefab",
                         "the icon (child 2) of the balloon template needs an Image");
}

// Throws at the first problem found, naming the field at fault, so data with several mistakes
// reports them one at a time.
void CheckLevelManager(const LevelManager& m) {
    CheckBaloonTemplate(m.baloonPrefab.get());
    if (!m.baloonsHolder) throw FieldError("baloonsHolder", "must be set");
    if (!m.toysHolder) throw FieldError("toysHolder", "must be set");
    if (!m.timer) throw FieldError("timer", "must be set");
    if (m.listOfToys.empty()) throw FieldError("listOfToys", "needs at least one toy");
    for (const auto& toy : m.listOfToys) {
        if (!toy) throw FieldError("listOfToys", "holds an empty entry");
    }
    if (m.baloonImages.empty()) throw FieldError("baloonImages", "needs at least one picture");
    // Pairs each pool with its field name, so that one loop can check them all and still name the
    // right one.
    const std::pair<const char*, const std::vector<engine::ObjectRef>*> pools[] = {
        {"baloonParticlesPool", &m.baloonParticlesPool},
        {"bombParticlesPool", &m.bombParticlesPool},
        {"addTimeAnimationsPool", &m.addTimeAnimationsPool},
        {"loseTimeAnimationsPool", &m.loseTimeAnimationsPool},
        {"addPointsAnimationsPool", &m.addPointsAnimationsPool}};
    for (const auto& [name, pool] : pools) {
        if (pool->empty()) throw FieldError(name, "the pool needs at least one element");
        for (const auto& element : *pool) {
            if (!element || !element->GetComponent<BaloonParticle>())
                throw FieldError(name, "every element of the pool needs a BaloonParticle");
        }
    }
    // Written as "not above zero" so that NaN is refused along with zero and negative values.
    if (!(m.gameTime > 0) || !(m.gameTimeOrig > 0))
        throw FieldError("gameTime", "gameTime and gameTimeOrig must be positive");
    // Equal bounds pass and give a fixed wait between balloons.
    if (m.minBaloonSpawnTime > m.maxBaloonSpewnTime)
        throw FieldError("minBaloonSpawnTime", "must not be above maxBaloonSpewnTime");
    if (!(m.minBaloonSpeed > 0) || m.minBaloonSpeed > m.maxBaloonSpeed)
        throw FieldError("minBaloonSpeed", "must be positive and not above maxBaloonSpeed");
}

}  // namespace

// Ties each member to a name, as data, a shared static or a callable operation, and attaches the
// check above. The names repeat the members' spelling, odd ones included. The pool scans and label
// holds are working state and are not registered.
void RegisterLevelManager(engine::Registry& r) {
    engine::TypeBuilder<LevelManager>(r, "LevelManager")
        .Field("minBaloonSpawnTime", &LevelManager::minBaloonSpawnTime)
        .Field("maxBaloonSpewnTime", &LevelManager::maxBaloonSpewnTime)
        .Field("minBaloonSpeed", &LevelManager::minBaloonSpeed)
        .Field("maxBaloonSpeed", &LevelManager::maxBaloonSpeed)
        .Field("fallingSpeed", &LevelManager::fallingSpeed)
        .Field("pointsScored", &LevelManager::pointsScored)
        .Field("pointsTextHolder", &LevelManager::pointsTextHolder)
        .Field("baloonPrefab", &LevelManager::baloonPrefab)
        .Field("baloonsHolder", &LevelManager::baloonsHolder)
        .Field("toysHolder", &LevelManager::toysHolder)
        .Field("baloonParticlesPool", &LevelManager::baloonParticlesPool)
        .Field("bombParticlesPool", &LevelManager::bombParticlesPool)
        .Field("addTimeAnimationsPool", &LevelManager::addTimeAnimationsPool)
        .Field("loseTimeAnimationsPool", &LevelManager::loseTimeAnimationsPool)
        .Field("addPointsAnimationsPool", &LevelManager::addPointsAnimationsPool)
        .Field("listOfToys", &LevelManager::listOfToys)
        .Field("addTimeSprite", &LevelManager::addTimeSprite)
        .Field("loseTimeSprite", &LevelManager::loseTimeSprite)
        .Field("bombSprite", &LevelManager::bombSprite)
        .Field("doublePointsSprite", &LevelManager::doublePointsSprite)
        .Field("addTimeAmount", &LevelManager::addTimeAmount)
        .Field("substractTimeAmount", &LevelManager::substractTimeAmount)
        .Field("gameTimeOrig", &LevelManager::gameTimeOrig)
        .Field("gameTime", &LevelManager::gameTime)
        .Field("timer", &LevelManager::timer)
        .Field("gameOverPopup", &LevelManager::gameOverPopup)
        .Field("pausePopup", &LevelManager::pausePopup)
        .Field("pointsMultiplier", &LevelManager::pointsMultiplier)
        .Field("doublePointsDuration", &LevelManager::doublePointsDuration)
        .Field("doublePointsStartTime", &LevelManager::doublePointsStartTime)
        .Field("doubleCoinsIndicator", &LevelManager::doubleCoinsIndicator)
        .Field("gamePanel", &LevelManager::gamePanel)
        .Field("baloonImages", &LevelManager::baloonImages)
        .Field("pauseButtonHolder", &LevelManager::pauseButtonHolder)
        .Field("timerHolder", &LevelManager::timerHolder)
        .Field("pointsHolder", &LevelManager::pointsHolder)
        .Field("cloudBlocker", &LevelManager::cloudBlocker)
        .Field("watchVideoPanelHolder", &LevelManager::watchVideoPanelHolder)
        .Static("gamePaused", &LevelManager::gamePaused)
        .Static("gameOver", &LevelManager::gameOver)
        .Static("doublePointsActive", &LevelManager::doublePointsActive)
        .Static("alreadyContinuedWithVideo", &LevelManager::alreadyContinuedWithVideo)
        .Static("videoReady", &LevelManager::videoReady)
        .Static("levelManager", &LevelManager::levelManager)
        .Op("ScorePoint", &LevelManager::ScorePoint)
        .Op("StartDoublePoints", &LevelManager::StartDoublePoints)
        .Op("CheckDoublePointsExpiry", &LevelManager::CheckDoublePointsExpiry)
        .Op("PlayParticleOnPosition", &LevelManager::PlayParticleOnPosition)
        .Op("PlayBombParticleOnPosition", &LevelManager::PlayBombParticleOnPosition)
        .Op("PlayAddTimeOnPosition", &LevelManager::PlayAddTimeOnPosition)
        .Op("PlayLoseTimeOnPosition", &LevelManager::PlayLoseTimeOnPosition)
        .Op("PlayAddPointOnPosition", &LevelManager::PlayAddPointOnPosition)
        .Op("PauseGame", &LevelManager::PauseGame)
        .Op("ContinueGame", &LevelManager::ContinueGame)
        .Op("RestartGame", &LevelManager::RestartGame)
        .Op("HomeButtonPressed", &LevelManager::HomeButtonPressed)
        .Op("ContinueGameAfterVideoIsWatched", &LevelManager::ContinueGameAfterVideoIsWatched)
        .Validate(CheckLevelManager);
}

}  // namespace game
