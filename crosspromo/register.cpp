#include "crosspromo/register.hpp"

#include "crosspromo/cross_promotion.hpp"
#include "crosspromo/interstitial.hpp"
#include "crosspromo/occasions.hpp"
#include "crosspromo/offer_wall.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/scroll_view.hpp"

namespace game {

void RegisterCrossPromotionAll(engine::Registry& registry) {
    // The engine's raw image and list widgets have no other user yet.
    engine::RegisterRawImage(registry);
    engine::RegisterScrollViews(registry);
    RegisterCrossPromotion(registry);
    RegisterOfferWall(registry);
    RegisterInterstitial(registry);
    RegisterOccasions(registry);
}

}  // namespace game
