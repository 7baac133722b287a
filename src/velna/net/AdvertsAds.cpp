#include "velna/net/AdvertsAds.h"

namespace velna {

// No ad extension exists on the desktop: every step of the set-up is skipped, and the game runs on
// without an ad network.
AdvertsAds::AdvertsAds() = default;

}  // namespace velna
