// Small services the chat list and its entries share: playing an interface sound while sound is on,
// and asking the node model to mark messages read when a message comes into view.
#pragma once

#include <cstdint>
#include <string>

#include "velna/AppContext.h"
#include "velna/view/ViewServices.h"

namespace velna {

// True while the app is in front and the player has sound switched on.
bool chatSoundActive(const AppContext& app);

// Plays the named sound of the asset store when sound is active; nothing otherwise.
void playChatSound(const AppContext& app, ViewServices& views, const std::string& name);

// Marks the node's message and every finished unread text and picture read, if the node is still
// unread. Returns whether the node model was asked.
bool markMessageRead(AppContext& app, int64_t nodeId);

}  // namespace velna
