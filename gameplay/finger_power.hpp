#pragma once

#include <vector>

#include "engine/core/component.hpp"
#include "engine/physics/physics.hpp"
#include "engine/sequence/sequence.hpp"
#include "gameplay/reach_grid.hpp"
#include "gameplay/serial_set.hpp"

namespace engine {
class Registry;
}

namespace game {

class Baloon;
class LevelManager;

// The touch handler of one finger: a touch that lands while a game runs pops what lies under it.
// `FingerPower` serves touch 0; `FingerPower1` ... `FingerPower9` are the same handler for the
// other nine fingers. The pops, the delayed removals and the bomb blast are the handler's own
// steps.
class FingerPower : public engine::Component {
  public:
    bool pierce = true;  // true: a touch pops everything under it; false: only the first thing

    void Awake() override;
    void Update() override;

    // Resolves the hits under a screen position (pixels, z unused) and pops each of them.
    void Click(engine::Vec3 clickPosition);
    void ClearAdditionalLists();
    // The pop of a root reached by a bomb blast: no ray cast, no sound.
    void ClickOnBaloonWithoutRaycast(engine::GameObject* baloon);

    engine::Sequence ChangeParentForInnerBallonsToBaloonsHolder(engine::ObjectRef baloon);

    virtual int touchIndex() const { return 0; }

    // The later bombs of a touch follow the field the first one listed (true) or list it afresh
    // each (false: every blast on its own, the way the following is checked).
    static inline bool followFieldInTouch = true;
    // Once a blast's repeat pops find bursts and points texts dropped, they do only what is left
    // of them (true), or each goes through the whole repeat pop (false: the way that is checked).
    static inline bool repeatsOnlyScore = true;

    static constexpr float kBlastRadius = 500.0f;
    static constexpr float kRemovalDelay = 0.1f;
    static constexpr float kReleaseDelay = 0.17f;

  private:
    void ClickAll(engine::Vec2 point);
    void ClickFirst(engine::Vec2 point);

    // The pop cases.
    void BodyPopBaloon(engine::GameObject& root);
    void ToyCatchBaloon(engine::GameObject& root, engine::Collider2D& toy);
    void BodyPopInnerBaloon(engine::GameObject& root);
    void ToyCatchInnerBaloon(engine::GameObject& root, engine::Collider2D& toy);
    void BodyPopBaloonSingle(engine::GameObject& root);
    void BodyPopInnerBaloonSingle(engine::GameObject& root);
    void ToyCatchSingle(engine::GameObject& root);

    // Shared steps.
    void DelayedRemoval(engine::GameObject* object);
    void MoveUnderToys(engine::GameObject& root);
    void MoveUnderToys(engine::GameObject& root, engine::GameObject* toys) {
        // Already there: the move would change nothing.
        if (!toys || root.parent() == toys) return;
        if (movesNoted_) NoteMove();
        root.SetParent(toys, true);
    }
    // A move noted is taken for the move of the thing a blast popped last from the balloons
    // holder to the toys holder's end; FollowOwnMoves checks that it was.
    void NoteMove() {
        if (movesToToys_ < movedToToys_.size()) {
            movedToToys_[movesToToys_++] = popping_;
        } else {
            movesNoted_ = false;
        }
    }
    void ToyStep(engine::GameObject& root, Baloon* baloon);
    void LetToyFall(engine::GameObject& root, engine::GameObject& toy);
    // Spreads a balloon's inner balloons, scores it, frees them shortly and removes its body;
    // false when it has no container to spread.
    bool BurstIntoInnerBaloons(engine::GameObject& root, bool showPoints);
    // An add-time (gained) or lose-time balloon moves the countdown and goes.
    void MoveTheClock(engine::GameObject& root, bool gained, bool showText);
    void StartDoublePoints(engine::GameObject& root);
    void BombChain(engine::GameObject& bomb);
    // Lists every balloon and toy afresh and sorts them into the reach grid.
    void ListField(engine::GameObject& baloons, engine::GameObject& toys);
    // Brings the field listed earlier in this touch up to how it stands now; false when it has
    // changed in a way that only listing it afresh can follow.
    bool FollowField(engine::GameObject& baloons, engine::GameObject& toys);
    // The same without walking the holders, when their change counts say that nothing but moves
    // of things from the balloons holder to the toys holder's end has changed them
    // (HoldersAsNoted); false when the things there are not those noted, or when one cannot
    // join the grid where it stands.
    bool FollowOwnMoves();
    // Whether the holders' counts are what the field's listing and the moves noted since leave:
    // each move of a thing from the balloons holder to the toys holder's end is one step on
    // each, and anything else is at least one more on one of them (the counts only grow).
    bool HoldersAsNoted() const {
        const auto moves = static_cast<std::uint32_t>(movesToToys_);
        return listedBaloons_->childChanges() == notedChanges_[0] + moves &&
               listedToys_->childChanges() == notedChanges_[1] + moves;
    }
    void NoteHolders() {
        movesToToys_ = 0;
        notedChanges_[0] = listedBaloons_->childChanges();
        notedChanges_[1] = listedToys_->childChanges();
        movesNoted_ = true;
    }
    void PopReached(engine::GameObject& reached, Baloon& baloon, LevelManager& m,
                    engine::GameObject* toys);
    struct BlastCandidate;
    // The pop of a plain balloon or a toy that an earlier blast of the touch popped already, as
    // PopReached would do it; false, having done nothing, when it is not such a pop.
    bool PopAgain(BlastCandidate& c, Baloon& baloon, LevelManager& m, engine::GameObject* toys);
    // The same for a toy met while a blast's repeat pops only score (`onlyScores`), its points
    // added to `scored`; false, having done nothing, when it is not such a pop.
    bool RepeatToyWhileDropping(BlastCandidate& c, LevelManager& m, engine::GameObject* toys,
                                int& scored, bool& onlyScores, std::uint32_t index);
    // Whether a removal asked for now would start: a handler that is switched off or destroyed
    // starts none, and says so each time it is asked.
    bool CanStartRemovals() const { return gameObject().activeInHierarchy() && !destroyed(); }

    std::vector<engine::ObjectRef> listOfBombs;
    std::vector<engine::ObjectRef> listOfHits;
    std::vector<engine::Collider2D*> hits_;  // reused between touches

    // A balloon or toy as a blast sees it: packed, because every bomb that goes off looks at
    // every one of them.
    struct BlastCandidate {
        engine::GameObject* object;
        Baloon* baloon;  // once looked up
        float x, y;
        // What this touch has remembered starting the removal of when it popped this thing: a
        // repeat pop that would ask for the same removal again finds it here.
        engine::GameObject* removing = nullptr;
    };
    // The things by their place in the grid: those of the balloons holder first, in sibling
    // order, then the toys holder's; one that has left its holder since keeps its place with a
    // null object, and one that joined the toys holder's end comes last.
    std::vector<BlastCandidate> blastCandidates_;  // reused between blasts
    std::size_t blastBaloonsEnd_ = 0;              // where the toys holder's things begin
    // The places of the balloons holder's things once more, apart, for the first pass of the
    // look for bombs in reach that every blast takes over the whole field: plain arrays of
    // floats, so that it tests several at once. One that has left its holder stands at NaN,
    // within no reach.
    std::vector<float> baloonXs_, baloonYs_;
    std::vector<std::uint8_t> mayReach_;  // that pass's answers
    std::vector<ReachGrid::Place> blastPlaces_;
    ReachGrid reach_;
    std::vector<std::uint32_t> reached_;  // candidates, in the order the blast reaches them
    // The later bombs under a finger blast the field the first one listed: it is followed from
    // one blast to the next for the rest of the touch, and listed afresh in the next.
    bool fieldListed_ = false;
    engine::GameObject* listedBaloons_ = nullptr;
    engine::GameObject* listedToys_ = nullptr;
    std::vector<BlastCandidate> leftForToys_;  // things that left the balloons holder
    // While `movesNoted_` holds and the holders' counts say so (HoldersAsNoted), the holders
    // stand as listed (or as last followed) but for the things of the balloons holder that the
    // blasts' pops have moved to the toys holder's end, noted here in the order they went.
    // Anything else that changes them (a listener of a log line, a sound, a script, a pop that
    // is not a blast's) leaves the counts elsewhere, and the next blast walks the field.
    bool movesNoted_ = false;
    std::uint32_t notedChanges_[2] = {0, 0};  // the counts when listed or last followed
    std::vector<std::uint32_t> movedToToys_;  // the first `movesToToys_`, sized at the listing
    std::size_t movesToToys_ = 0;
    std::uint32_t popping_ = 0;  // the candidate a blast popped last

    // Once a bomb has gone off in the touch being handled, the things whose delayed removal the
    // touch has started. The bombs under one finger each reach much the same things, and each pop
    // of a thing asks for its removal again: a second removal, due at the same moment from the
    // same handler, would find it already gone, so it is not started.
    bool touching_ = false;
    bool blasted_ = false;
    SerialSet removalsThisTouch_;
    engine::GameObject* rememberedRemoval_ = nullptr;  // the last one remembered there
    // Likewise the toys whose step the touch has taken: another bomb reaching one again would
    // set the same speed and colour, or play the same state from its start on the pose the first
    // Play left, so the step is not taken again.
    SerialSet toyStepsThisTouch_;
};

// The handler of finger `Index`.
template <int Index>
class FingerPowerFor : public FingerPower {
  public:
    int touchIndex() const override { return Index; }
};

using FingerPower1 = FingerPowerFor<1>;
using FingerPower2 = FingerPowerFor<2>;
using FingerPower3 = FingerPowerFor<3>;
using FingerPower4 = FingerPowerFor<4>;
using FingerPower5 = FingerPowerFor<5>;
using FingerPower6 = FingerPowerFor<6>;
using FingerPower7 = FingerPowerFor<7>;
using FingerPower8 = FingerPowerFor<8>;
using FingerPower9 = FingerPowerFor<9>;

void RegisterFingerPower(engine::Registry& registry);

}  // namespace game
