// Fixture of the chat list and entry tests: a headless display (DisplayHarness), a context with
// screen metrics and a clock formatter in UTC, and the real generated fonts and skin pictures, loaded
// once per test program through the asset store with a recording renderer as texture factory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetManager.h"
#include "engine/display/Quad.h"
#include "support/DisplayHarness.h"
#include "velna/Config.h"
#include "velna/utils/date/DateUtil.h"
#include "velna/view/ChatFlow.h"
#include "velna/view/components/chat/ChatListEntry.h"

namespace chat_test {

// The asset store shared by every test of the program; fonts register themselves globally.
engine::assets::AssetManager* sharedAssets();
// How many sounds of the shared store are playing (they never end: its clock stands still).
size_t soundsPlayed();

class ChatViewTest : public ::testing::Test {
protected:
    explicit ChatViewTest(int width = 640, int height = 1136) : h(width, height) {
        config.updateMetrics(width, height);
        ctx.config = &config;
        ctx.loop = &h.loop;
        dateUtil = std::make_unique<velna::DateUtil>(ctx, [](int64_t) { return 0; });
        ctx.dateUtil = dateUtil.get();
        views.stage = &h.stage;
        views.juggler = &h.juggler;
        views.assets = sharedAssets();
    }
    void SetUp() override {
        if (!views.assets) GTEST_SKIP() << "generated assets not found";
    }

    // Puts a view on the stage and returns it.
    template <typename T>
    T* onStage(std::unique_ptr<T> view) {
        return h.stage.addChild(std::move(view));
    }

    static velna::ChatEntry entry(const std::string& kind, const std::string& text, int gap = 30,
                                  bool tail = true, bool live = false) {
        velna::ChatEntry e;
        e.kind = kind;
        e.text = text;
        e.gap = gap;
        e.tail = tail;
        e.sound = live;
        e.nodeId = 7;
        e.time = (9 * 60 + 41) * 60'000LL;  // 09:41 UTC on the first day of the epoch
        return e;
    }

    test_support::DisplayHarness h;
    velna::Config config;
    velna::AppContext ctx;
    std::unique_ptr<velna::DateUtil> dateUtil;
    velna::ViewServices views;
};

// A list entry of fixed height and any type, recording what the list asks of it.
class FixedEntry : public velna::ChatListEntry {
public:
    FixedEntry(velna::AppContext& app, velna::ViewServices& views, int id, float height, float gap,
               std::string type = "message", std::vector<int>* disposed = nullptr)
        : ChatListEntry(app, views), id(id), m_type(std::move(type)), m_disposed(disposed) {
        setGap(gap);
        addNew<engine::display::Quad>(50.f, height);
        setName("fixed_" + std::to_string(id));
    }
    std::string type() const override { return m_type; }
    void show() override {
        ++shows;
        ChatListEntry::show();
    }
    void dispose() override {
        if (m_disposed) m_disposed->push_back(id);
    }
    int id;
    int shows = 0;

protected:
    void onAddedToStage() override { hide(); }

private:
    std::string m_type;
    std::vector<int>* m_disposed;
};

}  // namespace chat_test
