#include "widgets/texts/service_text.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

using K = TelegramServiceKind;

const TelegramServicePerson kAnna{QStringLiteral("@anna:s"), QStringLiteral("Anna")};
const TelegramServicePerson kBob{QStringLiteral("@bob:s"), QStringLiteral("Bob")};
const TelegramServicePerson kMe{QStringLiteral("@me:s"), QStringLiteral("Me")};

TelegramService line(K kind, std::optional<TelegramServicePerson> actor, std::vector<TelegramServicePerson> people,
                     bool mine = false, bool me = false, QString text = {}) {
    TelegramService s;
    s.kind = kind;
    s.actor = std::move(actor);
    s.people = std::move(people);
    s.mine = mine;
    s.targetIsMe = me;
    s.text = std::move(text);
    return s;
}

} // namespace

TEST(ServiceTextTest, GroupLinesReadInBothLanguages) {
    struct Case {
        TelegramService service;
        const char* english;
        const char* russian;
    };
    const std::vector<Case> cases = {
        {line(K::groupCreated, kMe, {}, true), "You created the group", "Вы создали группу"},
        {line(K::groupCreated, kAnna, {}), "Anna created the group", "Anna создал(а) группу"},
        {line(K::added, kMe, {kAnna, kBob}, true), "You added Anna, Bob", "Вы добавили Anna, Bob"},
        {line(K::added, kAnna, {kMe}, false, true), "Anna added you", "Anna добавил(а) Вас"},
        {line(K::added, kAnna, {kBob}), "Anna added Bob", "Anna добавил(а) Bob"},
        // The own actor wins over the own target.
        {line(K::added, kMe, {kMe}, true, true), "You added Me", "Вы добавили Me"},
        {line(K::joinedByLink, std::nullopt, {kMe}, true, true), "You joined the group via invite link",
         "Вы вступили в группу по ссылке-приглашению"},
        {line(K::joinedByLink, std::nullopt, {kBob}), "Bob joined the group via invite link",
         "Bob вступил(а) в группу по ссылке-приглашению"},
        {line(K::left, std::nullopt, {kMe}, true, true), "You left the group", "Вы покинули группу"},
        {line(K::left, std::nullopt, {kBob}), "Bob left the group", "Bob покинул(а) группу"},
        {line(K::removed, kMe, {kBob}, true), "You removed Bob", "Вы исключили Bob"},
        {line(K::removed, kAnna, {kMe}, false, true), "Anna removed you", "Anna исключил(а) Вас"},
        {line(K::removed, kAnna, {kBob}), "Anna removed Bob", "Anna исключил(а) Bob"},
        {line(K::titleChanged, kMe, {}, true, false, QStringLiteral("Team ")), "You changed the group name to Team ",
         "Вы изменили название группы на Team "},
        // A name that looks like a placeholder stays as it is.
        {line(K::titleChanged, kAnna, {}, false, false, QStringLiteral("{actor}")),
         "Anna changed the group name to {actor}", "Anna изменил(а) название группы на {actor}"},
        {line(K::photoChanged, kMe, {}, true), "You changed the group photo", "Вы изменили фото группы"},
        {line(K::photoChanged, kAnna, {}), "Anna changed the group photo", "Anna изменил(а) фото группы"},
        {line(K::photoRemoved, kMe, {}, true), "You removed the group photo", "Вы удалили фотографию группы"},
        {line(K::photoRemoved, kAnna, {}), "Anna removed the group photo", "Anna удалил(а) фото группы"},
        // Without a shown name the id stands in.
        {line(K::left, std::nullopt, {TelegramServicePerson{QStringLiteral("@x:s"), {}}}), "@x:s left the group",
         "@x:s покинул(а) группу"},
    };
    const auto en = AppLocalizations::forLanguageTag(u"en");
    const auto ru = AppLocalizations::forLanguageTag(u"ru");
    for (const auto& c : cases) {
        EXPECT_EQ(telegramServiceText(en, c.service).toStdString(), c.english);
        EXPECT_EQ(telegramServiceText(ru, c.service).toStdString(), c.russian);
    }
}

TEST(ServiceTextTest, OtherKindsHaveNoGroupText) {
    const auto en = AppLocalizations::forLanguageTag(u"en");
    EXPECT_TRUE(telegramServiceText(en, line(K::pinned, kAnna, {})).isEmpty());
}
