#pragma once
// What the WhatsApp and Instagram account tests run over: the scripted
// network logins (and the bridge's status), a fake clock, a fixed country
// list, and the settle that lets the answers in flight arrive.

#include "data/countries.h"
#include "features/accounts/scripted_logins.h"
#include "support/fake_clock.h"

#include <QCoreApplication>

#include <memory>

namespace tolm::test::scripted {

struct LoginRig {
    Service service;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();

    // The service as a page takes it; the rig keeps it alive.
    std::shared_ptr<ChatService> chat() { return {&service, [](ChatService*) {}}; }
    Logins& logins() { return service.logins; }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

struct AccountRig : LoginRig {
    Bridge bridge;
};

// Russia (the main one) and the United Kingdom.
inline Countries sampleCountries() {
    Country ru;
    ru.iso = QStringLiteral("RU");
    ru.code = QStringLiteral("7");
    ru.en = QStringLiteral("Russia");
    ru.ru = QStringLiteral("Россия");
    ru.pattern = QStringLiteral("XXX XXX XX XX");
    ru.main = true;
    Country gb;
    gb.iso = QStringLiteral("GB");
    gb.code = QStringLiteral("44");
    gb.en = QStringLiteral("United Kingdom");
    gb.ru = QStringLiteral("Великобритания");
    gb.pattern = QStringLiteral("XXXX XXXXXX");
    return {ru, gb};
}

} // namespace tolm::test::scripted
