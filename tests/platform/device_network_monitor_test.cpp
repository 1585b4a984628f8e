/*
 * Drives DeviceNetworkMonitor with a fake connectivity service, to check how a list of links
 * becomes a network kind and an up or down answer. A watch first awaits check() and then follows
 * changes(), so tests call turn() after creating one to let the first answer through; later
 * changes are expected without another turn. The fake can change its links, fail a check or hold
 * it at a gate, which gives control over what happens while an answer is outstanding.
 */
#include "platform/device_network_monitor.h"

#include "support/gate.h"
#include "support/idle_loop.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolm::network_monitor_rig {

using L = LinkKind;

// A connectivity service the test drives.
class FakeConnectivity final : public Connectivity {
public:
    QCoro::Task<Links> check() override {
        // Counted before the gate, so a check that is still held already shows in the number.
        ++checks;
        if (held) {
            test::Gate gate = *held;  // the test opens it later
            co_await gate;
        }
        // fail and now are read after the gate, so a test can still alter the outcome while the
        // check is suspended.
        if (fail) throw std::runtime_error("no service");
        Links copy = now;  // co_return of a member would move it out
        co_return copy;
    }
    Subscription changes(std::function<void(const Links&)> onChange) override {
        return stream.listen(std::move(onChange));
    }
    void change(Links links) {
        // Stored before the listeners are told, so a check made in response sees the new links.
        now = links;
        stream.emit(links);
    }
    Links now{L::wifi};
    bool fail = false;
    std::optional<test::Gate> held;  // set: check waits until it opens
    int checks = 0;
    EventStream<Links> stream;
};

// Lets what the monitor set going run out.
void turn() { EXPECT_TRUE(test::runUntilIdle()); }

TEST(DeviceNetworkMonitorTest, KindOfLinks) {
    struct Case {
        Links links;
        NetworkKind kind;
        bool available;
    };
    // Wi-Fi wins over mobile, and mobile over a VPN. A VPN alone, Ethernet, Bluetooth and other
    // links count as wifi, while none and an empty list both mean no network.
    const Case cases[] = {
        {{L::wifi, L::mobile}, NetworkKind::wifi, true},
        {{L::mobile, L::vpn}, NetworkKind::mobile, true},
        {{L::vpn}, NetworkKind::wifi, true},
        {{L::ethernet}, NetworkKind::wifi, true},
        {{L::bluetooth, L::other}, NetworkKind::wifi, true},
        {{L::none}, NetworkKind::none, false},
        {{}, NetworkKind::none, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceNetworkMonitor::kindOf(c.links), c.kind);
        EXPECT_EQ(DeviceNetworkMonitor::available(c.links), c.available);
    }
}

TEST(DeviceNetworkMonitorTest, NetworkManagerTypes) {
    // Loopback maps to none and so does not count as a connection; a bridge becomes other, which
    // kindOf reports as wifi.
    const std::pair<const char*, LinkKind> cases[] = {
        {"802-11-wireless", L::wifi}, {"802-3-ethernet", L::ethernet}, {"gsm", L::mobile},
        {"cdma", L::mobile},          {"vpn", L::vpn},                 {"wireguard", L::vpn},
        {"bluetooth", L::bluetooth},  {"loopback", L::none},           {"bridge", L::other},
    };
    for (const auto& [type, kind] : cases) EXPECT_EQ(linkKindOfNetworkManagerType(QString::fromLatin1(type)), kind) << type;
}

TEST(DeviceNetworkMonitorTest, StreamsFollowTheReportedChanges) {
    auto service = std::make_shared<FakeConnectivity>();
    DeviceNetworkMonitor monitor(service);
    EXPECT_EQ(monitor.lastKind(), std::nullopt) << "nothing seen before any query";
    std::vector<NetworkKind> kinds;
    std::vector<bool> up;
    auto k = monitor.kind([&](NetworkKind kind) { kinds.push_back(kind); });
    auto a = monitor.availability([&](bool available) { up.push_back(available); });
    // Both watches receive the fake's starting value, wifi, in this turn, before the first change.
    turn();
    // Wi-Fi to Ethernet is a change of links but the same kind: told again.
    service->change({L::ethernet});
    service->change({L::ethernet});  // the same list: dropped
    service->change({L::mobile, L::vpn});
    service->change({});
    service->change({L::wifi});
    // Six lists reach the monitor, the starting one and five changes; the repeated Ethernet list
    // is dropped, which leaves five calls.
    EXPECT_EQ(kinds, (std::vector<NetworkKind>{NetworkKind::wifi, NetworkKind::wifi, NetworkKind::mobile,
                                               NetworkKind::none, NetworkKind::wifi}));
    EXPECT_EQ(up, (std::vector<bool>{true, true, true, false, true}));
    EXPECT_EQ(monitor.lastKind(), NetworkKind::wifi);
    k.cancel();
    service->change({L::mobile});
    EXPECT_EQ(kinds.size(), 5u) << "a cancelled watch hears nothing more";
    EXPECT_EQ(monitor.lastKind(), NetworkKind::wifi) << "availability leaves the last kind alone";
}

TEST(DeviceNetworkMonitorTest, FailuresOfTheService) {
    auto service = std::make_shared<FakeConnectivity>();
    service->fail = true;
    DeviceNetworkMonitor monitor(service);
    // prime asks once without a watch. When the check succeeds it sets lastKind, as the end of
    // this test shows with Ethernet giving wifi.
    QCoro::waitFor(monitor.prime());
    EXPECT_EQ(monitor.lastKind(), std::nullopt) << "prime swallows the failure";
    int errors = 0;
    std::vector<NetworkKind> kinds;
    auto k = monitor.kind([&](NetworkKind kind) { kinds.push_back(kind); }, [&](std::exception_ptr) { ++errors; });
    turn();
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(kinds.empty());
    service->fail = false;
    // The failed first check was reported once, but it did not end the watch, which went on to
    // follow changes.
    service->change({L::mobile});
    EXPECT_EQ(kinds, std::vector<NetworkKind>{NetworkKind::mobile}) << "later changes still arrive";

    service->now = {L::ethernet};
    QCoro::waitFor(monitor.prime());
    EXPECT_EQ(monitor.lastKind(), NetworkKind::wifi);
}

TEST(DeviceNetworkMonitorTest, AWatchDroppedBeforeTheFirstAnswerHearsNothing) {
    auto service = std::make_shared<FakeConnectivity>();
    service->held = test::Gate();
    // Copies of a gate act as one: opening this copy releases the check that waits on its own
    // copy.
    auto gate = *service->held;
    int told = 0;
    int errors = 0;
    {
        // The watch and then the monitor are destroyed at the end of this block while the check is
        // still suspended. The service lives on through the test's pointer, so the late answer
        // really does arrive.
        DeviceNetworkMonitor monitor(service);
        auto k = monitor.kind([&](NetworkKind) { ++told; }, [&](std::exception_ptr) { ++errors; });
        turn();
        EXPECT_EQ(service->checks, 1);
    }
    gate.open();
    turn();
    service->change({L::mobile});
    EXPECT_EQ(told, 0) << "neither the late answer nor a change reaches a dropped watch";
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(service->stream.hasListeners()) << "the dropped watch never subscribed to changes";
}

TEST(DeviceNetworkMonitorTest, AListenerMayDropItsWatchFromInsideACall) {
    struct Case {
        bool fail;
    };
    // The first round cancels from the answer callback, the second from the error callback, since
    // the first check can end either way.
    for (const Case c : {Case{false}, Case{true}}) {
        auto service = std::make_shared<FakeConnectivity>();
        service->fail = c.fail;
        DeviceNetworkMonitor monitor(service);
        Subscription watch;
        int calls = 0;
        auto drop = [&] {
            ++calls;
            watch.cancel();
        };
        // The gate holds the first result back until watch has been assigned; if a callback ran
        // before that, drop would cancel an empty Subscription and the real one would stay active.
        service->held = test::Gate();
        auto gate = *service->held;
        watch = monitor.availability([&](bool) { drop(); }, [&](std::exception_ptr) { drop(); });
        gate.open();
        turn();
        service->fail = false;
        service->change({L::mobile});
        EXPECT_EQ(calls, 1) << (c.fail ? "failing" : "answering");
        EXPECT_FALSE(service->stream.hasListeners());
    }
}

TEST(DeviceNetworkMonitorTest, TheAssumedNetworkIsWifiAndUp) {
    AssumedNetwork assumed;
    std::vector<NetworkKind> kinds;
    std::vector<bool> up;
    auto k = assumed.kind([&](NetworkKind kind) { kinds.push_back(kind); });
    auto a = assumed.availability([&](bool available) { up.push_back(available); });
    // No turn is needed: the assumed network gives its fixed answers during the call itself.
    EXPECT_EQ(kinds, std::vector<NetworkKind>{NetworkKind::wifi});
    EXPECT_EQ(up, std::vector<bool>{true});
}

} // namespace tolm::network_monitor_rig
