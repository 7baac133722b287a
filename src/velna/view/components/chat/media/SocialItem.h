// One choice of the social offer ("bewertung", "facebook" or "weiter"): an answer bubble with the
// choice's text that raises "SocialItemSelected" with its type and text when tapped.
//
// Owned by the Social entry that lays it out.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "velna/view/components/chat/bottom/OptionBubble.h"

namespace velna {

class SocialItem : public OptionBubble {
public:
    static constexpr const char* EVENT_SELECTED = "SocialItemSelected";

    // type: the choice; width in screen pixels; background: the bubble's texture name.
    SocialItem(AppContext& app, ViewServices& views, std::string type, float width, std::string background);
    ~SocialItem() override;

    const std::string& itemType() const { return m_type; }
    // Raised by a tap with {type, text}.
    engine::core::Signal<const nlohmann::json&>& selected() { return m_selected; }

protected:
    void build() override;

private:
    std::string m_type;
    engine::core::Connection m_tap;
    engine::core::Signal<const nlohmann::json&> m_selected;
};

}  // namespace velna
