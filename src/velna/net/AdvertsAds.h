// The ad service: on phones it sets up the ad network with its mediation partners and the tracking
// consent prompt; the game shows the player no advertisement. The desktop has no ad network, so here
// the set-up does nothing and the service reports itself unsupported, as the set-up's failure handling
// allows. Made once, at the first chat build, and kept for the whole process.
#pragma once

namespace velna {

class AdvertsAds {
public:
    AdvertsAds();
    bool supported() const { return m_supported; }
    // True once a set-up was attempted (never on the desktop).
    bool setUpStarted() const { return m_setUpStarted; }

private:
    bool m_supported = false;
    bool m_setUpStarted = false;
};

}  // namespace velna
