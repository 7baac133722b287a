// A main menu on a headless display over a small story database: settings, texts in both languages,
// a chat type with menu colours, cross-promotion records and their pictures in the asset store, and
// hooks that record what the menu asks of the rest of the app.
//
// The views run on the display harness's clock and loop (the run context is pointed at it); database
// completions still arrive on the run's own loop, which run.drain() empties.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/AssetManager.h"
#include "engine/ui/Button.h"
#include "support/DisplayHarness.h"
#include "support/StoryFixture.h"
#include "velna/net/AdsModel.h"
#include "velna/view/ViewServices.h"
#include "velna/view/components/header/menu/MainMenu.h"

namespace velna::testing {

// A cross-promotion record as the table holds it: pictures "img<id>" and "ban<id>".
nlohmann::json adRecord(int id);

struct MenuOptions {
    nlohmann::json settings = nlohmann::json::object();  // over sound 1, music 1, language "de", push_auth ""
    int ads = 0;                                         // records with db_id 1..ads
    std::set<std::string> missingPictures;               // picture names not put into the store
    int width = 640, height = 1136;
    bool anchorHook = false;  // pass anchor as the header would
    MainMenu::Anchor anchor{};
};

struct MenuFixture {
    explicit MenuFixture(MenuOptions options = {});
    ~MenuFixture();

    // Opens (or closes) through toggle and lets the animations finish.
    void toggleAndSettle();
    engine::ui::ToggleButton& pairButton(const std::string& name);
    std::string setting(const std::string& name) { return run.engine->settings->getString(name); }

    MenuOptions options;
    StoryRun run;
    test_support::DisplayHarness h;
    TempDir pictureDir;
    engine::assets::AssetManager store;
    ViewServices views;
    std::unique_ptr<AdsModel> ads;

    // What the menu asked for, in order: "click", "startChatSounds", "reload", ...
    std::vector<std::string> calls;
    std::vector<std::string> opened;
    struct Popup {
        std::string text, title, mode;
        std::function<void(bool)> answer;
    };
    std::vector<Popup> popups;
    std::vector<bool> pushAnswers;

    MainMenu* menu = nullptr;
};

}  // namespace velna::testing
