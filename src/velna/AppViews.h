// What the root asks of the presentation: the loading view and preloader, the chat screen, the header
// and overlays behind ChatServices, the first-start screen and the root's fade. The windowed game
// implements it with real views; the headless driver with a recorder that reports every step.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "velna/AppContext.h"
#include "velna/control/ChatHost.h"

namespace velna {

class App;
class ChatFlow;
class ChatScreen;

class AppViews {
public:
    virtual ~AppViews() = default;
    virtual LoadingSink& loading() = 0;
    virtual ChatServices& chatServices() = 0;
    // The first loading stage (fonts, spinners, backdrops) is in.
    virtual void firstStageLoaded() {}
    virtual void showPreloader() {}
    virtual void setPreloaderProgress(double) {}
    virtual void hidePreloader() {}
    // The run's views (default view, header, main menu, popup) are built; App is running.
    virtual void runStarted(App&) {}
    // A reload or a stop drops the run's views.
    virtual void runEnded() {}
    // Builds the chat screen of this run; attachFlow connects it to its logic once that exists.
    virtual std::unique_ptr<ChatScreen> createChatScreen() = 0;
    virtual void attachFlow(ChatScreen&, ChatFlow&) {}
    // The first-start screen; done runs when it has finished (not when the game was stopped).
    virtual void showStartScreen(std::function<void()> done) = 0;
    // The database could not be opened: the chat cannot start.
    virtual void showFatalError(const std::string& message, const std::string& advice) = 0;
    // Fades the root to alpha over seconds after delay; done runs at the end.
    virtual void fadeRoot(double alpha, double seconds, double delay, std::function<void()> done) {
        if (done) done();
    }
    // A fade of the root that is running starts again from its beginning (its start alpha, its
    // delay), keeping its completion; nothing happens when none runs. The app does this on its
    // return to the foreground. True when a fade was started anew.
    virtual bool restartFade() { return false; }
    virtual double rootAlpha() const { return 1; }
    virtual double headerAlpha() const { return 1; }
    virtual bool rendering() const { return true; }
};

}  // namespace velna
