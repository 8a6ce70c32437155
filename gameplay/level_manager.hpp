#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/data/registry.hpp"
#include "engine/sequence/sequence.hpp"
#include "engine/ui/ui.hpp"
#include "gameplay/baloon_particle.hpp"
#include "gameplay/timer.hpp"

namespace game {

// The controller of one game in the Level scene: tuning, the references the other gameplay parts
// need, the score and the shared game state. It spawns the balloons and keeps the score label.
class LevelManager : public engine::Component {
  public:
    float minBaloonSpawnTime = 0.35f;
    float maxBaloonSpewnTime = 0.9f;
    float minBaloonSpeed = 300;
    float maxBaloonSpeed = 520;
    float fallingSpeed = 700;
    int pointsScored = 0;
    engine::Ref<engine::Text> pointsTextHolder;
    engine::ObjectRef baloonPrefab;
    engine::ObjectRef baloonsHolder;
    engine::ObjectRef toysHolder;
    static bool gamePaused;
    std::vector<engine::ObjectRef> baloonParticlesPool;
    std::vector<engine::ObjectRef> bombParticlesPool;
    std::vector<engine::ObjectRef> addTimeAnimationsPool;
    std::vector<engine::ObjectRef> loseTimeAnimationsPool;
    std::vector<engine::ObjectRef> addPointsAnimationsPool;
    std::vector<engine::ObjectRef> listOfToys;
    engine::Sprite addTimeSprite;
    engine::Sprite loseTimeSprite;
    engine::Sprite bombSprite;
    engine::Sprite doublePointsSprite;
    float addTimeAmount = 5;
    float substractTimeAmount = 5;
    float gameTimeOrig = 60;
    float gameTime = 60;
    engine::Ref<Timer> timer;
    static bool gameOver;
    engine::ObjectRef gameOverPopup;
    engine::ObjectRef pausePopup;
    int pointsMultiplier = 1;
    float doublePointsDuration = 10;
    float doublePointsStartTime = 0;
    static bool doublePointsActive;
    engine::ObjectRef doubleCoinsIndicator;
    engine::ObjectRef gamePanel;
    std::vector<engine::Sprite> baloonImages;
    engine::ObjectRef pauseButtonHolder;
    engine::ObjectRef timerHolder;
    engine::ObjectRef pointsHolder;
    engine::ObjectRef cloudBlocker;
    engine::ObjectRef watchVideoPanelHolder;
    static bool alreadyContinuedWithVideo;
    static bool videoReady;
    static engine::Ref<LevelManager> levelManager;

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;

    // Stopping and resuming a game: the pause popup, a continue after the game is over, a
    // restart and the way home.
    void PauseGame();
    void ContinueGame();
    void RestartGame();
    void HomeButtonPressed();
    void ContinueGameAfterVideoIsWatched();

    // Adds `points` times the multiplier to the score and shows it.
    void ScorePoint(int points);
    // While one is held, the score label is written when the last hold ends instead of at every
    // point: a blast scores thousands of times in one touch, and nothing reads the label
    // before the touch is handled.
    class ScoreLabelHold {
      public:
        explicit ScoreLabelHold(LevelManager* controller);
        ~ScoreLabelHold();
        ScoreLabelHold(const ScoreLabelHold&) = delete;
        ScoreLabelHold& operator=(const ScoreLabelHold&) = delete;

      private:
        engine::Ref<LevelManager> controller_;
    };
    // Double points: started by the double-points balloon, ended by the expiry test that every
    // touch handler runs each frame.
    void StartDoublePoints();
    void CheckDoublePointsExpiry();

    engine::Sequence SpawnBaloon();

    // Feedback from the effect pools at a place in the balloons' frame; a request that finds every
    // element of its pool busy is dropped.
    // A blast asks thousands of times in one touch, mostly of a pool it already found full: that
    // answer is given here, without a call.
    void PlayParticleOnPosition(engine::Vec3 position) {
        Request(kBurstPool, baloonParticlesPool, position, 0);
    }
    void PlayBombParticleOnPosition(engine::Vec3 position) {
        Request(kBombBurstPool, bombParticlesPool, position, 0);
    }
    void PlayAddTimeOnPosition(engine::Vec3 position) {
        Request(kAddTimePool, addTimeAnimationsPool, position, 0);
    }
    void PlayLoseTimeOnPosition(engine::Vec3 position) {
        Request(kLoseTimePool, loseTimeAnimationsPool, position, 0);
    }
    void PlayAddPointOnPosition(engine::Vec3 position, int points) {
        Request(kPointsPool, addPointsAnimationsPool, position, points);
    }
    // Whether a burst and a points text asked for now would both be dropped: a blast's repeat
    // pops, once they find so, only score until something else happens.
    bool DropsBurstsAndPoints() const {
        return SeenFull(kBurstPool, baloonParticlesPool) &&
               SeenFull(kPointsPool, addPointsAnimationsPool);
    }

  private:
    // A pool element with its feedback component, found once rather than on every request.
    struct PooledElement {
        engine::ObjectRef element;
        engine::Ref<BaloonParticle> particle;

        static PooledElement Of(const engine::ObjectRef& element);
    };
    enum Pool { kBurstPool, kBombBurstPool, kAddTimePool, kLoseTimePool, kPointsPool, kPoolCount };
    // Where the last walk of a pool ended: the elements before it were busy then, and stay so
    // until one turns idle or data is written into components, so the many pops of one blast or
    // one ten-finger touch each go on from there instead of walking the pool again; a pool found
    // with every element busy is not walked at all. Together with the elements found at hand this
    // is the pool's list of idle elements, in the order a walk from the first would find them.
    struct PoolScan {
        const LevelManager* seenBy = nullptr;  // a copy of the controller looks for itself
        std::uint64_t idleTurns = 0;
        std::uint64_t fieldWrites = 0;
        std::size_t from = 0;  // the pool's size when every element was busy
    };

    const std::vector<engine::ObjectRef>& Elements(Pool pool) const {
        return pool == kBurstPool       ? baloonParticlesPool
               : pool == kPointsPool    ? addPointsAnimationsPool
               : pool == kBombBurstPool ? bombParticlesPool
               : pool == kAddTimePool   ? addTimeAnimationsPool
                                        : loseTimeAnimationsPool;
    }
    // Whether no element turned idle and no data was written since this controller's last walk.
    bool StillAsWalked(const PoolScan& scan) const {
        return scan.seenBy == this && scan.idleTurns == BaloonParticle::idleTurns() &&
               scan.fieldWrites == engine::FieldInfo::writes();
    }
    // Whether the pool's elements and their busy flags are as the last walk left them.
    bool Unchanged(Pool pool, const std::vector<engine::ObjectRef>& elements) const {
        return StillAsWalked(poolScans_[pool]) && pooledElements_[pool].size() == elements.size();
    }
    // Whether the last walk of the pool found every element busy, and nothing has changed since.
    // The walk left as many elements known as the pool had, so the size read here stands for
    // both: a refusal reads the scan's line and the two counters alone.
    bool SeenFull(Pool pool, const std::vector<engine::ObjectRef>& elements) const {
        const auto& scan = poolScans_[pool];
        return scan.from == elements.size() && StillAsWalked(scan);
    }
    void Request(Pool pool, const std::vector<engine::ObjectRef>& elements,
                 const engine::Vec3& position, int points) {
        if (!SeenFull(pool, elements)) PlayFromPool(pool, position, points);
    }
    void PlayFromPool(Pool pool, const engine::Vec3& position, int points);
    // The first idle element of the pool, at `index`; null when all are busy.
    BaloonParticle* TakeIdle(Pool pool, std::size_t& index);
    // Finds every pool's elements' feedback components, so that the first pops of a game find
    // them at hand.
    void LearnPools();
    void WriteScoreLabel();

    engine::Sequence Unpause();
    engine::Sequence Restart();
    engine::Sequence ContinueCoroutine();

    std::function<void()> InterstitialClosed;
    std::array<std::vector<PooledElement>, kPoolCount> pooledElements_;
    std::array<PoolScan, kPoolCount> poolScans_;
    int scoreLabelHolds_ = 0;
    bool scoreLabelStale_ = false;
};

void RegisterLevelManager(engine::Registry& registry);

}  // namespace game
