#include "gameplay/baloon.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/random/random.hpp"
#include "engine/ui/ui.hpp"
#include "gameplay/level_manager.hpp"

namespace game {

using engine::Random;

static_assert(sizeof(void*) != 8 || sizeof(Baloon) % 64 == 0,
              "a balloon is a whole number of cache lines (see lineFill_)");

int Baloon::TypeForRoll(int r) {
    switch (r) {
        case 4:
        case 25:
        case 43:
            return kLoseTime;
        case 5:
        case 28:
        case 41:
            return kInnerBaloons;
        case 17:
            return kBomb;
        case 27:
            return kAddTime;
        default:
            return r >= 35 && r % 2 == 0 ? kToy : kPlain;
    }
}

void Baloon::Awake() {
    if (gameObject().CompareTag("Baloon")) {
        RollBaloon();
    } else if (gameObject().CompareTag("InnerBaloon")) {
        RollInnerBaloon();
    }
}

void Baloon::RollBaloon() {
    auto* controller = LevelManager::levelManager.get();
    if (!controller) return;
    baloonType = TypeForRoll(Random::Global().Range(0, 60));

    auto& self = gameObject();
    if (baloonType != kInnerBaloons) {
        // Removal takes effect at the end of the frame; the icon and a toy move up a place then.
        self.world().Destroy(self.child(1));
    }
    if (baloonType == kToy) AttachRandomToy();
    if (baloonType == kAddTime || baloonType == kLoseTime || baloonType == kBomb) {
        auto* icon = self.child(2) ? self.child(2)->GetComponent<engine::Image>() : nullptr;
        if (icon) {
            icon->sprite = baloonType == kAddTime    ? controller->addTimeSprite
                           : baloonType == kLoseTime ? controller->loseTimeSprite
                                                     : controller->bombSprite;
            icon->color = engine::Color{1, 1, 1, 1};
        }
    }
    movingSpeed = Random::Global().Range(controller->minBaloonSpeed, controller->maxBaloonSpeed);
}

void Baloon::RollInnerBaloon() {
    baloonType = Random::Global().Range(0, 2);
    if (baloonType == kToy) AttachRandomToy();
}

void Baloon::AttachRandomToy() {
    auto* controller = LevelManager::levelManager.get();
    if (!controller || controller->listOfToys.empty()) return;
    const auto& toys = controller->listOfToys;
    const int pick = Random::Global().Range(0, static_cast<int>(toys.size()));
    auto* toy = toys[static_cast<std::size_t>(pick)].get();
    if (!toy) return;
    auto& self = gameObject();
    auto* copy = self.world().Instantiate(*toy, &self);
    copy->setLocalScale({1, 1, 1});
    copy->setLocalPosition({0, 0, 0});
    // What the toy's fall and its removal out of view will read, found while the balloon is made
    // rather than in the frame of a blast.
    toyAnimator.Of(copy);
    toyCollider.Of(copy);
    toyPicture.Of(copy->firstChild());
}

// Every still balloon asks this every frame, and almost none is a freed toy: the holder is told
// apart by its parent's serial, without resolving the controller's reference to it. Inline in the
// late step, which reads the parent link from the same line as the position.
inline bool Baloon::UnderToysHolder() const {
    const auto* controller = LevelManager::levelManager.get();
    if (!controller) return false;
    const auto* parent = gameObject().parent();
    const auto& holder = controller->toysHolder;
    return parent ? parent->id() == holder.serial() : holder.get() == nullptr;
}

void Baloon::LateUpdate() {
    auto& self = gameObject();
    auto position = self.localPosition();
    position.y += movingSpeed * engine::Time::Now().deltaTime();
    self.setLocalPosition(position);
    if (movingSpeed == 0 && UnderToysHolder()) [[unlikely]]
        RemoveIfStrandedOutOfView();
}

// A freed toy that plays its own animation stands with its root where its balloon was popped; the
// animation may leave it anywhere, short of the removal zones. Once it has stopped moving out of
// sight it can never come back into play: it goes, or a later blast would score it in empty air.
void Baloon::RemoveIfStrandedOutOfView() {
    auto& self = gameObject();
    for (auto* part = self.firstChild(); part; part = part->nextSibling()) {
        if (!part->CompareTag("PointToy")) continue;
        auto* animator = toyAnimator.Of(part);
        auto* collider = toyCollider.Of(part);
        if (!collider || (animator && !animator->AtRest())) return;
        // Asked only now: the toys a blast has just freed are still falling.
        auto* camera = engine::Camera::main();
        if (!camera) return;
        const engine::Vec3 eye = camera->gameObject().position();
        const float halfHeight = camera->orthographicSize;
        const float halfWidth = halfHeight * camera->aspect();
        const bool outOfView =
            collider->maxY() < eye.y - halfHeight || collider->minY() > eye.y + halfHeight ||
            collider->maxX() < eye.x - halfWidth || collider->minX() > eye.x + halfWidth;
        if (outOfView) self.world().Destroy(&self);
        return;
    }
}

void BaloonImageChanger::Awake() {
    auto* controller = LevelManager::levelManager.get();
    auto* image = gameObject().GetComponent<engine::Image>();
    if (!controller || !image || controller->baloonImages.empty()) return;
    const auto& pictures = controller->baloonImages;
    const int pick = Random::Global().Range(0, static_cast<int>(pictures.size()));
    image->sprite = pictures[static_cast<std::size_t>(pick)];
}

void BaloonsDestroyer::OnTriggerEnter2D(engine::Collider2D& other) {
    auto* root = other.gameObject().parent();
    if (root && (root->CompareTag("Baloon") || root->CompareTag("InnerBaloon"))) {
        root->world().Destroy(root);
    }
}

void RegisterBaloons(engine::Registry& r) {
    engine::TypeBuilder<Baloon>(r, "Baloon")
        .Field("toyObjectHolder", &Baloon::toyObjectHolder)
        .Field("movingSpeed", &Baloon::movingSpeed)
        .Field("particleHolder", &Baloon::particleHolder)
        .Field("baloonType", &Baloon::baloonType);
    engine::TypeBuilder<BaloonImageChanger>(r, "BaloonImageChanger");
    engine::TypeBuilder<BaloonsDestroyer>(r, "BaloonsDestroyer");
}

}  // namespace game
