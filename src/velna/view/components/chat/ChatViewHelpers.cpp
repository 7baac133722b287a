/*
 * Lets interface sounds through only while the app is active and the "sound" setting equals 1, and
 * passes a node to the node model only while its record is unread.
 */
#include "velna/view/components/chat/ChatViewHelpers.h"

#include "engine/assets/AssetManager.h"
#include "velna/model/NodesModel.h"
#include "velna/model/SettingsModel.h"

namespace velna {

bool chatSoundActive(const AppContext& app) {
    return app.appActive && app.settingsModel && app.settingsModel->getInt("sound") == 1;
}

void playChatSound(const AppContext& app, ViewServices& views, const std::string& name) {
    if (!views.assets || !chatSoundActive(app)) return;
    views.assets->playSound(name);
}

bool markMessageRead(AppContext& app, int64_t nodeId) {
    if (!app.nodesModel) return false;
    NodeRecord* node = app.nodesModel->getNodeById(nodeId);
    // An unknown id and an already read node both answer false.
    if (!node || node->read != 0) return false;
    app.nodesModel->setMessageRead(*node);
    return true;
}

}  // namespace velna
