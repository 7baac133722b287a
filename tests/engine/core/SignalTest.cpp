/*
 * Checks that handlers of signals and named events are called only while their connection lasts,
 * including when connections change during an emission.
 */
#include <gtest/gtest.h>

#include "engine/core/EventDispatcher.h"
#include "engine/core/Signal.h"

using namespace engine::core;

TEST(Signal, ConnectionLifetimeDecidesDelivery) {
    Signal<int> sig;
    int sum = 0;
    auto c1 = sig.connect([&](int v) { sum += v; });
    {
        auto c2 = sig.connect([&](int v) { sum += 100 * v; });
        sig.emit(1);
    }
    sig.emit(2);
    // The first emit reaches both slots (1 + 100); the second finds only c1 and adds 2.
    EXPECT_EQ(sum, 1 + 100 + 2);
}

TEST(Signal, SlotsMayDisconnectThemselvesAndOthersDuringEmission) {
    Signal<> sig;
    std::vector<std::string> calls;
    Connection b;
    Connection a = sig.connect([&] {
        calls.push_back("a");
        a.disconnect();
        b.disconnect();
    });
    b = sig.connect([&] { calls.push_back("b"); });
    Connection late;
    auto c = sig.connect([&] {
        calls.push_back("c");
        if (!late.connected()) late = sig.connect([&] { calls.push_back("late"); });
    });
    sig.emit();
    sig.emit();
    // In the first emit a cuts off b before its turn, and late, connected by c, isn't called until
    // the second.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "c", "late"}));
}

TEST(Signal, ConnectionOutlivingItsSignalIsHarmless) {
    Connection c;
    {
        Signal<> sig;
        c = sig.connect([] {});
    }
    c.disconnect();
    SUCCEED();
}

TEST(EventDispatcher, NamedEventsCarryTheirData) {
    EventDispatcher d;
    nlohmann::json got;
    auto c = d.addEventListener("modelWasInitiated", [&](const nlohmann::json& j) { got = j; });
    d.dispatchEvent("other", 1);
    // An event of another name leaves the listener uncalled, so got is still null.
    EXPECT_TRUE(got.is_null());
    d.dispatchEvent("modelWasInitiated", {{"model", "nodes"}});
    EXPECT_EQ(got["model"], "nodes");
    EXPECT_TRUE(d.hasEventListener("modelWasInitiated"));
    c.disconnect();
    EXPECT_FALSE(d.hasEventListener("modelWasInitiated"));
}
