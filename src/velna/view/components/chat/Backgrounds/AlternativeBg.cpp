// Loading, brightness and release of a still background; see AlternativeBg.h.
#include "velna/view/components/chat/Backgrounds/AlternativeBg.h"

#include "engine/assets/AssetManager.h"
#include "engine/display/Picture.h"
#include "velna/Config.h"

namespace velna {

// Going on the stage starts the work: the picture is built at once if its texture is already
// there, otherwise when the load queue has finished. The flags m_built, m_loading and m_failed
// keep a later call from starting the work again, so a failure is final for this object.
// setBrightness and build share m_pending, which lets a brightness arrive before or after the
// picture.
AlternativeBg::AlternativeBg(AppContext& app, ViewServices& views, std::string currentBg)
    : ChatBackground(app, views), m_currentBg(std::move(currentBg)) {
    setName("alternative_bg");
}

AlternativeBg::~AlternativeBg() { *m_alive = false; }

// The name becomes part of two file paths, so separators and ".." are refused wherever they stand:
// "forest" passes, while "a..b" and the empty name do not.
bool AlternativeBg::safeName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

void AlternativeBg::onAddedToStage() {
    if (m_built || m_loading || m_failed) return;
    if (!safeName(m_currentBg)) {
        m_failed = true;
        return;
    }
    if (texture(m_currentBg)) {
        build();
        return;
    }
    if (!views.assets) {
        m_failed = true;
        return;
    }
    // The installed picture and a downloaded one under the same name; missing files are skipped and
    // the one added last (the download) wins.
    m_loading = true;
    views.assets->enqueue((app.config->appDir / "assets" / "graphics" / "content" / "bgs" / (m_currentBg + ".jpg")).string());
    views.assets->enqueue((app.config->storageDir / "assets" / "files" / (m_currentBg + ".jpg")).string());
    std::weak_ptr<bool> alive = m_alive;
    views.assets->loadQueue([this, alive](double progress) {
        // The load can outlast this object; its weak pointer then no longer locks, and the
        // callback returns before touching a member.
        if (progress < 1 || !alive.lock()) return;
        m_loading = false;
        if (m_built) return;
        if (texture(m_currentBg))
            build();
        else
            m_failed = true;
    });
}

void AlternativeBg::onRemovedFromStage() {
    if (views.assets && m_built) views.assets->removeTexture(m_currentBg);
}

void AlternativeBg::build() {
    m_built = true;
    auto* image = addNew<engine::display::Picture>(texture(m_currentBg));
    image->setName("bg_picture");
    placeImage(*image);
    attachFilter();
    // A waiting value wins over the stored setting even when it is 0, because the optional is
    // tested and not the number.
    double wanted = m_pending ? *m_pending : storedBrightness();
    m_pending.reset();
    setBrightness(wanted);
}

void AlternativeBg::setBrightness(double value) {
    if (!m_built) {
        m_pending = value;
        return;
    }
    animateBrightness(value);
}

}  // namespace velna
