#pragma once

#include <cstddef>

#include "engine/core/component.hpp"
#include "engine/physics/physics.hpp"
#include "gameplay/known_component.hpp"

namespace engine {
class Animator;
class Image;
class Registry;
}  // namespace engine

namespace game {

// Balloon type codes, fixed when a balloon is created.
enum BaloonType : int {
    kPlain = 0,
    kToy = 1,
    kInnerBaloons = 2,
    kAddTime = 3,
    kLoseTime = 4,
    kBomb = 5,
    kDoublePoints = 6,  // only ever set by scene data; the roll never gives it
};

// The root of every balloon: rolls the balloon's type on creation, shapes the balloon to match and
// moves it by its own speed in the late step of every frame.
class Baloon : public engine::Component {
  public:
    // Read by every balloon's late step: next to the component's own flags, which the frame
    // reads just before.
    float movingSpeed = 0;
    engine::ObjectRef toyObjectHolder;
    engine::ObjectRef particleHolder;
    int baloonType = kPlain;

    // The toy's parts that its fall and its removal out of view read, found once per toy. Not
    // data: a copy finds its own again.
    KnownComponent<engine::Animator> toyAnimator;
    KnownComponent<engine::Collider2D> toyCollider;
    KnownComponent<engine::Image> toyPicture;  // on the toy's first part

    void Awake() override;
    void LateUpdate() override;

    // The type that a roll of `r` (0 to 59) gives a balloon.
    static int TypeForRoll(int r);

  private:
    void RollBaloon();
    void RollInnerBaloon();
    void AttachRandomToy();
    // Whether the balloon's parent is the controller's holder of freed toys.
    bool UnderToysHolder() const;
    void RemoveIfStrandedOutOfView();

    // A whole number of cache lines: the scene memory hands out blocks of one size side by side
    // from line-aligned slabs, so every balloon then starts a line, and the late step of a still
    // one finds its speed on the line that holds its flags (otherwise one balloon in four reads
    // a second line for it).
    [[maybe_unused]] std::byte lineFill_[16] = {};
};

// Gives the balloon picture on its object a random sprite from the controller's pictures.
class BaloonImageChanger : public engine::Component {
  public:
    void Awake() override;
};

// A trigger zone beyond the play field that removes every balloon entering it.
class BaloonsDestroyer : public engine::Component {
  public:
    void OnTriggerEnter2D(engine::Collider2D& other) override;
};

void RegisterBaloons(engine::Registry& registry);

}  // namespace game
