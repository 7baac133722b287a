// Opening and closing of the full-screen viewer; see PictureShow.h.
#include "velna/view/components/chat/media/PictureShow.h"

#include "engine/display/Picture.h"
#include "engine/ui/Button.h"
#include "velna/Config.h"
#include "velna/model/StoryValue.h"
#include "velna/view/components/chat/media/ChatPicture.h"

namespace velna {

using engine::display::Picture;

PictureShow::PictureShow(AppContext& app, ViewServices& views, nlohmann::json pictureData, float startX, float startY,
                         float shownWidth, float shownHeight)
    : MainView(app, views),
      m_data(std::move(pictureData)),
      m_startX(startX),
      m_startY(startY),
      m_shownW(shownWidth),
      m_shownH(shownHeight) {}

PictureShow::~PictureShow() = default;

// m_built keeps a second arrival on the stage from adding the children twice.
void PictureShow::onAddedToStage() {
    if (!m_built) build();
}

void PictureShow::onRemovedFromStage() {
    // Both tweens move children of this viewer, and the closing one also calls back into it, so
    // neither may run on once it has left the stage.
    m_backdropFade.cancel();
    m_pictureTween.cancel();
}

// Fits a picture of w by h into the stage and leaves the result in the m_target fields, measured
// along the picture's own sides before any turn. On a 1080 x 1920 stage a 1000 x 1500 picture
// first gets height 1920 and width 1280; that is 200 too wide, so it ends at 1080 x 1720.
void PictureShow::computeTarget(float w, float h) {
    const float W = static_cast<float>(app.config->stageWidth);
    const float H = static_cast<float>(app.config->stageHeight);
    const std::string scaleType = story::payloadText(m_data, "scale_type");
    m_targetRotation = 0;
    // The excess is taken off the other side as it is, not in proportion.
    if (w < h) {
        m_targetH = H;
        m_targetW = H * w / h;
        if (m_targetW > W) {
            // m_targetW must still hold the overflowing width here; setting it to W first would
            // make the difference zero.
            m_targetH -= m_targetW - W;
            m_targetW = W;
        }
    } else if (scaleType == "vertical") {
        m_targetW = W;
        m_targetH = W * h / w;
        if (m_targetH > H) {
            m_targetW -= m_targetH - H;
            m_targetH = H;
        }
    } else {
        // Turned so that the long side runs along the screen's height.
        m_targetRotation = kTurn;
        // Width is measured against the stage height and height against the stage width, because
        // the turn swaps them on screen. A 1600 x 900 picture on 1080 x 1920 gets exactly 1920 x
        // 1080. Square pictures come here too unless they are "vertical": 1000 x 1000 starts at
        // 1920 x 1920 and ends at 1080 x 1080.
        m_targetW = H;
        m_targetH = H * h / w;
        if (m_targetH > W) {
            m_targetW -= m_targetH - W;
            m_targetH = W;
        }
    }
}

void PictureShow::build() {
    m_built = true;
    const float W = static_cast<float>(app.config->stageWidth);
    const float H = static_cast<float>(app.config->stageHeight);

    m_backdrop = addNew<Picture>(texture("trans"));
    m_backdrop->setName("picture_show_backdrop");
    // A missing or zero-sized texture leaves the scale alone instead of dividing by zero.
    if (auto t = m_backdrop->texture(); t && t->width() > 0 && t->height() > 0) {
        m_backdrop->setScaleX(W / t->width());
        m_backdrop->setScaleY(H / t->height());
    }
    m_backdrop->setAlpha(0);

    std::string filename = story::payloadText(m_data, "filename");
    m_picture = addNew<Picture>(ChatPicture::pictureTexture(app, views, filename, "wald"));
    m_picture->setName("picture_show_picture");

    // Added after the backdrop and the picture so that it lies over both and receives the tap.
    m_closeArea = addNew<engine::ui::Button>();
    m_closeArea->setName("picture_show_close");
    m_closeArea->setSize(W, H);
    m_closeTap = m_closeArea->triggered().connect([this] { close(); });

    auto t = m_picture->texture();
    // m_ownW stays 0 on this path, which close() takes as the sign to finish without a tween.
    if (!t || t->width() <= 0 || t->height() <= 0) return;  // nothing to show; a tap still closes
    m_ownW = t->width();
    m_ownH = t->height();
    computeTarget(m_ownW, m_ownH);

    // With the pivot in the middle, position, scale and turn all refer to the picture's centre,
    // which is also how the start point is given.
    m_picture->setPivotX(m_ownW / 2);
    m_picture->setPivotY(m_ownH / 2);
    // Starts at the size shown before: 300 shown of 1200 own pixels gives 0.25. A shown size of
    // zero or less starts at the picture's own size.
    m_picture->setScaleX(m_shownW > 0 ? m_shownW / m_ownW : 1);
    m_picture->setScaleY(m_shownH > 0 ? m_shownH / m_ownH : 1);
    if (hasStart())
        m_picture->setPosition(m_startX, m_startY);
    else
        m_picture->setPosition(W / 2, H / 2);

    if (!views.juggler) return;
    m_backdropFade = views.juggler->tween(*m_backdrop, 0.2, {.alpha = kBackdropAlpha});
    m_pictureTween = views.juggler->tween(*m_picture, 0.3,
                                          {.x = W / 2, .y = H / 2, .scaleX = m_targetW / m_ownW,
                                           .scaleY = m_targetH / m_ownH, .rotation = m_targetRotation});
}

void PictureShow::close() {
    // Lets finish run for the first call only; a further tap or call during the shrinking changes
    // nothing.
    if (m_closing) return;
    m_closing = true;
    // The button exists only after build(), so the viewer must have been on the stage before
    // close() is called.
    m_closeArea->setTouchable(false);
    auto finish = [this] {
        setVisible(false);
        auto done = std::move(m_onClosed);
        if (done) done();
        // Last: leaving the parent destroys this viewer.
        if (auto* p = parent()) p->removeChild(this);
    };
    if (!views.juggler || m_ownW <= 0) {
        finish();
        return;
    }
    // Lasts as long as the picture's tween, since that one alone carries finish, and finish takes
    // the backdrop away with the viewer.
    m_backdropFade = views.juggler->tween(*m_backdrop, 0.3, {.alpha = 0.f});
    engine::anim::TweenProps back{.scaleX = m_shownW > 0 ? m_shownW / m_ownW : 1,
                                  .scaleY = m_shownH > 0 ? m_shownH / m_ownH : 1,
                                  .rotation = 0.f,
                                  .onComplete = finish};
    back.alpha = 0.f;
    // Without a start point x and y stay unset, and the picture shrinks where it stands.
    if (hasStart()) back.x = m_startX, back.y = m_startY;
    m_pictureTween = views.juggler->tween(*m_picture, 0.3, back);
}

}  // namespace velna
