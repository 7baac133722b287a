// Text and tap of a social choice; see SocialItem.h.
#include "velna/view/components/chat/media/SocialItem.h"

namespace velna {

SocialItem::SocialItem(AppContext& app, ViewServices& views, std::string type, float width, std::string background)
    : OptionBubble(app, views, width, std::move(background)), m_type(std::move(type)) {}

SocialItem::~SocialItem() = default;

void SocialItem::build() {
    OptionBubble::build();
    m_tap = tapped().connect([this] { m_selected.emit(nlohmann::json{{"type", m_type}, {"text", text()}}); });
    setBubbleText(transl("social_" + m_type));
}

}  // namespace velna
