/*
 * Checks what a network's row in settings says and when it appears, from the last bridge status
 * and an optional error. Small builders make logins and reachable views, and a simple phone mask
 * is handed to the function under test. One table runs each view through English and Russian
 * strings, and a second test covers visibility.
 */
#include "features/settings/settings_networks.h"

#include "l10n/app_localizations.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tolm::settings_networks_test {

BridgeLogin loginOf(QString id, QString name, QString phone) {
    BridgeLogin l;
    l.id = std::move(id);
    l.name = std::move(name);
    l.phone = std::move(phone);
    return l;
}

// Always marks the status reachable, so viewOf({}) is a bridge that answered with no logins,
// unlike BridgeView{}, the case with no status yet.
BridgeView viewOf(std::vector<BridgeLogin> logins, std::optional<ChatError> error = std::nullopt) {
    BridgeStatus status;
    status.reachable = true;
    status.logins = std::move(logins);
    return BridgeView{status, error};
}

// An empty phone gives an empty string, not a bare prefix; +79123456789 keeps its last four digits
// and becomes "+7 ••• 6789".
QString masked(const QString& phone) { return phone.isEmpty() ? QString() : QStringLiteral("+7 ••• ") + phone.right(4); }

TEST(SettingsNetworksTest, ValuesOfTheNetworkRows) {
    const auto en = AppLocalizations::forLocale(QLocale(QLocale::English));
    const auto ru = AppLocalizations::forLocale(QLocale(QLocale::Russian));
    const BridgeLogin ann = loginOf("1", "Ann", "+79123456789");
    const BridgeLogin noPhone = loginOf("2", "Bob", "");
    std::vector<BridgeLogin> five;
    // Two and five logins are both needed because Russian counts them with different plural forms:
    // "2 аккаунта" but "5 аккаунтов".
    for (int i = 0; i < 5; ++i) five.push_back(loginOf(QString::number(i), "P", ""));
    struct Case {
        const char* what;
        BridgeView view;
        QString english;
        QString russian;
    };
    // The error rows fix the precedence: a network or unavailable error hides even a kept login,
    // while signInRejected leaves the login's value in place.
    const Case cases[] = {
        {"no status yet", BridgeView{}, "Not connected", "Не подключён"},
        {"no login", viewOf({}), "Not connected", "Не подключён"},
        {"one login", viewOf({ann}), "+7 ••• 6789", "+7 ••• 6789"},
        {"one login without phone", viewOf({noPhone}), "Bob", "Bob"},
        {"two logins", viewOf({ann, noPhone}), "2 accounts", "2 аккаунта"},
        {"five logins", viewOf(five), "5 accounts", "5 аккаунтов"},
        {"network failure over a kept status", viewOf({ann}, ChatError::network), "No connection", "Нет соединения"},
        {"bridge unavailable", viewOf({ann}, ChatError::telegramUnavailable), "No connection", "Нет соединения"},
        {"whatsapp unavailable", viewOf({}, ChatError::whatsappUnavailable), "No connection", "Нет соединения"},
        {"instagram unavailable", viewOf({}, ChatError::instagramUnavailable), "No connection", "Нет соединения"},
        {"another failure keeps the value", viewOf({ann}, ChatError::signInRejected), "+7 ••• 6789", "+7 ••• 6789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(settingsNetworkValue(en, c.view, masked), c.english);
        EXPECT_EQ(settingsNetworkValue(ru, c.view, masked), c.russian);
    }
}

TEST(SettingsNetworksTest, ARowShowsOnlyOnceItsBridgeAnswered) {
    EXPECT_FALSE(settingsNetworkShown(BridgeView{}));
    // Having a status object is not enough: a default one has not been marked reachable, so the
    // row stays hidden.
    EXPECT_FALSE(settingsNetworkShown(BridgeView{BridgeStatus{}, std::nullopt})) << "the empty status: not reachable";
    EXPECT_TRUE(settingsNetworkShown(viewOf({})));
    EXPECT_TRUE(settingsNetworkShown(viewOf({}, ChatError::network))) << "a later failure keeps the row";
}

} // namespace tolm::settings_networks_test
