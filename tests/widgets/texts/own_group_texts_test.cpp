// The lines an own room shows for its state events, as a group and as a
// channel, in both languages.
#include "data/own_group_lines.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/service_text.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

using namespace tolm;
using nlohmann::json;

namespace {

const QString kMe = QStringLiteral("@me:s");
const QString kAnna = QStringLiteral("@anna:s");
const QString kBoris = QStringLiteral("@boris:s");

// Milliseconds; ev adds its atMs to this, and the same value goes to ownGroupLines, so the
// creation event lies exactly on it.
constexpr std::int64_t kT0 = 1'700'000'000'000;

// Without prev the event has no previous content at all, which is different from an empty object.
// The state key stays empty for events about the room itself; member passes the person there.
GroupStateEvent ev(const char* id, const char* type, const QString& sender, std::int64_t atMs, json content,
                   std::optional<json> prev = std::nullopt, const QString& stateKey = QString()) {
    GroupStateEvent e;
    e.eventId = QString::fromLatin1(id);
    e.type = QString::fromLatin1(type);
    e.sender = sender;
    e.stateKey = stateKey;
    e.content = std::move(content);
    e.previousContent = std::move(prev);
    e.time = kT0 + atMs;
    return e;
}

// The sender and the state key are separate people: they are equal when someone joins or leaves on
// their own, and differ when Anna invites Boris. A null old membership leaves the previous content
// unset.
GroupStateEvent member(const char* id, const QString& by, const QString& who, std::int64_t at, const char* now,
                       const char* old = nullptr) {
    std::optional<json> prev;
    if (old) prev = json{{"membership", old}};
    return ev(id, "m.room.member", by, at, {{"membership", now}}, prev, who);
}

// Anna makes a public room, names and pictures it; the user joins it on
// their own and leaves again; Anna adds Boris and takes the picture away.
std::vector<GroupStateEvent> history() {
    // Events are in time order, the first two at the same moment. Removing the picture is an
    // avatar event with empty content whose previous content still has the url.
    return {
        ev("$create", "m.room.create", kAnna, 0, {{"creator", kAnna.toStdString()}}),
        member("$anna", kAnna, kAnna, 0, "join"),
        ev("$name", "m.room.name", kAnna, 20'000, {{"name", "News 2"}}, json{{"name", "News"}}),
        ev("$photo", "m.room.avatar", kAnna, 30'000, {{"url", "mxc://s/a"}}),
        member("$join", kMe, kMe, 40'000, "join"),
        member("$add", kAnna, kBoris, 50'000, "invite"),
        member("$left", kMe, kMe, 60'000, "leave", "join"),
        ev("$nophoto", "m.room.avatar", kAnna, 70'000, json::object(), json{{"url", "mxc://s/a"}}),
    };
}

QStringList shown(const AppLocalizations& l10n, bool channel) {
    const auto nameOf = [](const QString& id) {
        return id == kAnna ? QStringLiteral("Anna") : id == kBoris ? QStringLiteral("Boris") : QStringLiteral("Me");
    };
    QStringList out;
    for (const OwnGroupLine& l : ownGroupLines(history(), kT0, kAnna, kMe, nameOf, true, channel)) {
        ServiceTextOptions options;
        // Anna is given as sender for each line, even for the user's own join and leave. Those
        // still read "You", so that has to come from the line itself and not from these options.
        options.sender = QStringLiteral("Anna");
        out << telegramServiceText(l10n, l.line, options);
    }
    return out;
}

TEST(OwnGroupTexts, AGroupNamesItsPeopleAChannelSpeaksForItself) {
    // Holds the localizations by reference, so en and ru must be declared before the cases and
    // outlive them.
    const AppLocalizations en = AppLocalizations::forLocale(QLocale(QLocale::English));
    const AppLocalizations ru = AppLocalizations::forLocale(QLocale(QLocale::Russian));
    struct Case {
        const char* what;
        const AppLocalizations& l10n;
        bool channel;
        QStringList texts;
    };
    // The eight events give seven group lines, because Anna's own join at the moment of creation
    // gets none. The channel shows four: creation, name, photo and photo removal.
    const Case cases[] = {
        {"group, English", en, false,
         {"Anna created the group", "Anna changed the group name to News 2", "Anna changed the group photo",
          "You joined the group via invite link", "Anna added Boris", "You left the group",
          "Anna removed the group photo"}},
        {"group, Russian", ru, false,
         {"Anna создал(а) группу", "Anna изменил(а) название группы на News 2", "Anna изменил(а) фото группы",
          "Вы вступили в группу по ссылке-приглашению", "Anna добавил(а) Boris", "Вы покинули группу",
          "Anna удалил(а) фото группы"}},
        // Who subscribes or leaves is not announced in a channel.
        {"channel, English", en, true,
         {"Channel created", "Channel name changed to News 2", "Channel photo changed", "Channel photo removed"}},
        {"channel, Russian", ru, true,
         {"Канал создан", "Название канала изменено на News 2", "Фотография канала обновлена",
          "Фотография канала удалена"}},
    };
    // Whole lists are compared, so a missing, extra or reordered line fails as well as a wrong
    // wording.
    for (const Case& c : cases) EXPECT_EQ(shown(c.l10n, c.channel), c.texts) << c.what;
}

} // namespace
