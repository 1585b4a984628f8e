/*
 * Checks the sentence telegramServiceText makes from a TelegramService and its options, mostly in
 * English and Russian side by side. The first test builds its lines with the function line and
 * passes no options; most later ones chain setters on Line and hand the results to check. Who
 * acted can come from the line's actor or people, or from the sender in the options, and many
 * cases exist to fix which of these wins. The user is marked by flags, not found by comparing ids.
 */
#include "widgets/texts/service_text.h"
#include "data/bridges/bridge.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace tolm;

namespace {

using K = TelegramServiceKind;

// The id comes first, then the shown name. The name is what the texts print; the id appears only
// when the name is empty, as in the "@x:s" case below.
const TelegramServicePerson kAnna{QStringLiteral("@anna:s"), QStringLiteral("Anna")};
const TelegramServicePerson kBob{QStringLiteral("@bob:s"), QStringLiteral("Bob")};
const TelegramServicePerson kMe{QStringLiteral("@me:s"), QStringLiteral("Me")};

// mine says that the user acted, me that the user is the target. Neither is worked out from kMe,
// so a case about the user has to set the flags itself; kMe without them would be printed as "Me".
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
    // Most kinds are tried with the user acting and with someone else acting, and added and
    // removed also with the user as target, since each needs its own sentence. Joins by link and
    // leaves have no actor: the person in people is the one who moved. The space at the end of
    // "Team " has to survive, so a name is put in without trimming.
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
        // A std::string compares with the const char* by content, and gtest prints both readably
        // when they differ.
        EXPECT_EQ(telegramServiceText(en, c.service).toStdString(), c.english);
        EXPECT_EQ(telegramServiceText(ru, c.service).toStdString(), c.russian);
    }
}

namespace service_text_cases {
namespace {

// A service line built field by field.
struct Line {
    // Public because each chain ends in .s, which takes the finished line out. The setters return
    // a reference to a temporary Line that lives only to the end of the full expression, so keep
    // the service and not the Line&.
    TelegramService s;
    // Telegram is the default network, so a case names one only when its wording depends on
    // another.
    explicit Line(K kind, ChatNetwork network = ChatNetwork::telegram) {
        s.kind = kind;
        s.network = network;
    }
    // Sets mine along with the actor, so leaving the second argument out marks the actor as
    // someone else. A line on which this is never called has no actor, and the sender in the
    // options counts instead.
    Line& actor(TelegramServicePerson p, bool mine = false) { s.actor = std::move(p); s.mine = mine; return *this; }
    // The flag is independent of the list: with kMe in the list but me left false, the text shows
    // the name "Me" and not "you".
    Line& people(std::vector<TelegramServicePerson> p, bool me = false) { s.people = std::move(p); s.targetIsMe = me; return *this; }
    // The literals are UTF-8, which matters for the emoji in the pin cases.
    Line& text(const char* t) { s.text = QString::fromUtf8(t); return *this; }
    // Passing false is not the same as not calling it: for topicEdited, closed(false) reads
    // "reopened topic", while a line with only a text reads "renamed topic".
    Line& closed(bool c) { s.closed = c; return *this; }
    Line& count(std::int64_t c) { s.count = c; return *this; }
    Line& channel() { s.channel = true; return *this; }
    Line& quiz() { s.quiz = true; return *this; }
    Line& outgoing() { s.outgoing = true; return *this; }
    Line& video() { s.video = true; return *this; }
    Line& media(TelegramMedia m) { s.media = m; return *this; }
    // Whole seconds. For the auto-delete timer, seconds(0) reads the same as no duration: the
    // timer is disabled.
    Line& seconds(std::int64_t d) { s.duration = std::chrono::seconds(d); return *this; }
    Line& album(int images, int videos) { s.imageCount = images; s.videoCount = videos; return *this; }
    // Kept apart from people: the video chat invitation takes its guests from here, and
    // invitedIsMe turns a guest into "you".
    Line& invited(std::vector<TelegramServicePerson> p, bool me = false) { s.invited = std::move(p); s.invitedIsMe = me; return *this; }
    Line& callEnd(TelegramCallEnd e) { s.callEnd = e; return *this; }
};

// Filled by position, so the order of the fields matters. An empty {} as the second value means
// default options: no sender, not the user, and the long form.
struct Case {
    TelegramService service;
    ServiceTextOptions options;
    const char* english;
    const char* russian;
};

// Runs each case in both languages with the same options, so a rule about who is named is tested
// against both sets of sentences.
void check(const std::vector<Case>& cases) {
    const auto en = AppLocalizations::forLanguageTag(u"en");
    const auto ru = AppLocalizations::forLanguageTag(u"ru");
    for (const auto& c : cases) {
        EXPECT_EQ(telegramServiceText(en, c.service, c.options).toStdString(), c.english);
        EXPECT_EQ(telegramServiceText(ru, c.service, c.options).toStdString(), c.russian);
    }
}

// The event's own sender, given by the caller when the line has no actor.
ServiceTextOptions sentBy(const char* sender, bool mine = false, bool shortForm = false) {
    // mine here means that the sender is the user. It gives "You" only where the line brings no
    // actor or people that take precedence; the name passed along is then not shown.
    ServiceTextOptions o;
    o.sender = QString::fromUtf8(sender);
    o.mine = mine;
    o.shortForm = shortForm;
    return o;
}

// The chat-list form. A sender is set on purpose: "Topic closed" has to come out without Zoe,
// although the long form with the same sender reads "Zoe closed topic".
const ServiceTextOptions kShort = sentBy("Zoe", false, true);

} // namespace

TEST(ServiceTextTest, MembershipLinesChooseWhoBySenderOrTargets) {
    // The role of people depends on the kind. For joined they are the ones who came, so Anna and
    // Bob replace a sender marked as the user. For added and removed they are the targets, so the
    // sender stays the one who acted: with no actor and mine set, removing Bob reads "You removed
    // Bob".
    check({
        // Without targets the sender is who, and mine makes it the user.
        {Line(K::joined).s, sentBy("Zoe"), "Zoe joined the group", "Zoe теперь в группе"},
        {Line(K::joined).s, sentBy("Zoe", true), "You joined this group", "Вы вступили в группу"},
        {Line(K::joined).people({kAnna, kBob}).s, sentBy("Zoe", true), "Anna, Bob joined the group",
         "Anna, Bob теперь в группе"},
        {Line(K::joinedByRequest).people({kMe}, true).s, {}, "Your request to join the group was approved",
         "Ваша заявка на вступление в группу принята"},
        {Line(K::joinedByRequest).people({kBob}).s, {}, "Bob was accepted into the group",
         "Bob был(а) принят(а) в группу"},
        // The actor replaces the caller's sender and mine flag.
        {Line(K::added).actor(kAnna).people({kBob}).s, sentBy("Zoe", true), "Anna added Bob", "Anna добавил(а) Bob"},
        // With the user among two targets both are listed.
        {Line(K::added).actor(kAnna).people({kMe, kBob}).s, {}, "Anna added Me, Bob", "Anna добавил(а) Me, Bob"},
        {Line(K::removed).people({kBob}).s, sentBy("Zoe", true), "You removed Bob", "Вы исключили Bob"},
    });
}

TEST(ServiceTextTest, ChannelAndTopicLines) {
    // For name and photo changes a missing actor is what selects the channel wording, even without
    // channel() and with a sender given: Zoe is not named. The same kinds with an actor read as a
    // group's in GroupLinesReadInBothLanguages. Creation has three forms here: channel() gives
    // "Channel created", a text without a sender gives "Group created" without showing that text,
    // and a sender alone is named as the creator.
    check({
        {Line(K::titleChanged).text("News").s, sentBy("Zoe"), "Channel name changed to News",
         "Название канала изменено на News"},
        {Line(K::photoChanged).s, sentBy("Zoe", true), "Channel photo changed", "Фотография канала обновлена"},
        {Line(K::photoRemoved).s, {}, "Channel photo removed", "Фотография канала удалена"},
        {Line(K::groupCreated).channel().s, {}, "Channel created", "Канал создан"},
        {Line(K::groupCreated).text("Team").s, {}, "Group created", "Группа создана"},
        {Line(K::groupCreated).s, sentBy("Zoe"), "Zoe created the group", "Zoe создал(а) группу"},
        {Line(K::upgraded).s, {}, "This group was upgraded to a supergroup", "Эта группа стала супергруппой"},
        // The topic's name shows only in the chat-list form.
        {Line(K::topicCreated).text("Plans").s, kShort, "Plans was created", "Тема Plans создана"},
        {Line(K::topicCreated).text("Plans").s, sentBy("Zoe"), "Topic was created", "Тема создана"},
        {Line(K::topicCreated).s, kShort, "Topic was created", "Тема создана"},
        {Line(K::topicEdited).closed(true).s, sentBy("Zoe"), "Zoe closed topic", "Zoe закрыл(а) тему"},
        {Line(K::topicEdited).closed(true).s, kShort, "Topic closed", "Тема закрыта"},
        {Line(K::topicEdited).closed(false).s, sentBy("Zoe"), "Zoe reopened topic", "Zoe возобновил(а) тему"},
        {Line(K::topicEdited).closed(false).s, kShort, "Topic reopened", "Тема снова активна"},
        {Line(K::topicEdited).text("Q3").s, sentBy("Zoe"), "Zoe renamed topic to Q3", "Zoe переименовал(а) тему в Q3"},
        {Line(K::topicEdited).text("Q3").s, kShort, "Topic renamed", "Тема переименована"},
    });
}

TEST(ServiceTextTest, BoostsUseCountedWordingFromTwo) {
    // Counts 0 and 1 share the sentence without a number; from 2 on the number is shown. Russian
    // needs separate plural forms, so 2 takes "голоса" and 5 takes "раз", and the sentence for the
    // user is built differently from the one for others.
    check({
        {Line(K::boost).count(0).s, sentBy("Zoe"), "Zoe boosted the group", "Zoe проголосовал(а) за группу"},
        {Line(K::boost).count(1).s, sentBy("Zoe", true), "You boosted the group", "Вы проголосовали за группу"},
        {Line(K::boost).count(2).s, sentBy("Zoe"), "Zoe boosted the group 2 times", "Группа получила 2 голоса от: Zoe"},
        {Line(K::boost).count(5).s, sentBy("Zoe", true), "You boosted the group 5 times",
         "Вы проголосовали за группу 5 раз"},
    });
}

TEST(ServiceTextTest, PinsAndKeeps) {
    // An empty text gives "a message"; otherwise the text is quoted, with straight quotes in
    // English and «» in Russian. The letters a to t are exactly 20 and stay whole; adding u makes
    // 21 and brings the cut. Each emoji takes two UTF-16 units, so 21 of them are 42 units: a cut
    // by QString length at 20 would leave ten. Pinning also differs from other kinds in that an
    // actor marked as the user is still named, while a sender marked so becomes "You".
    check({
        // A pin with an actor names the actor, also when it is the user.
        {Line(K::pinned).actor(kMe, true).text("hello").s, {}, "Me pinned \"hello\"", "Me закрепил(а) «hello»"},
        {Line(K::pinned).actor(kAnna).s, {}, "Anna pinned a message", "Anna закрепил(а) сообщение"},
        {Line(K::pinned).s, sentBy("Zoe", true), "You pinned a message", "Вы закрепили сообщение"},
        {Line(K::pinned).s, sentBy("Zoe"), "Zoe pinned a message", "Zoe закрепил(а) сообщение"},
        // 20 code points stay; 21 are cut to 20 and three full stops.
        {Line(K::pinned).actor(kAnna).text("abcdefghijklmnopqrst").s, {}, "Anna pinned \"abcdefghijklmnopqrst\"",
         "Anna закрепил(а) «abcdefghijklmnopqrst»"},
        {Line(K::pinned).actor(kAnna).text("abcdefghijklmnopqrstu").s, {}, "Anna pinned \"abcdefghijklmnopqrst...\"",
         "Anna закрепил(а) «abcdefghijklmnopqrst...»"},
        // Code points, not UTF-16 units: 21 emoji are cut after the 20th whole one.
        {Line(K::pinned).actor(kAnna).text("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀").s, {},
         "Anna pinned \"😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀...\"",
         "Anna закрепил(а) «😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀...»"},
        {Line(K::unpinned).s, sentBy("Zoe", true), "You unpinned a message", "Вы открепили сообщение"},
        {Line(K::unpinned).s, sentBy("Zoe"), "Zoe unpinned a message", "Zoe открепил(а) сообщение"},
        {Line(K::kept).s, sentBy("Zoe", true), "You kept a message", "Вы сохранили сообщение"},
        {Line(K::kept).s, sentBy("Zoe"), "Zoe kept a message", "Zoe сохранил(а) сообщение"},
        {Line(K::unkept).s, sentBy("Zoe", true), "You unkept a message", "Вы отменили сохранение сообщения"},
        {Line(K::unkept).s, sentBy("Zoe"), "Zoe unkept a message", "Zoe отменил(а) сохранение сообщения"},
        {Line(K::historySent).s, sentBy("Zoe", true), "You shared message history", "Вы отправили историю сообщений"},
        {Line(K::historySent).s, sentBy("Zoe"), "Zoe shared message history", "Zoe отправил(а) историю сообщений"},
    });
}

TEST(ServiceTextTest, AutoDeletePeriods) {
    // A period is split into at most two units in these cases: 30 * 86400 seconds are 30 days,
    // which is 4 weeks (28 days) and 2 days, while 86400 and 3600 give a single "1 day" and "1
    // hour". No duration and a duration of 0 both mean the timer was turned off. The impersonal
    // channel sentence needs channel() and no actor.
    check({
        {Line(K::autoDelete).channel().s, {}, "Messages in this channel will no longer be automatically deleted",
         "Сообщения в этом канале больше не будут автоматически удаляться"},
        {Line(K::autoDelete).channel().seconds(86400).s, {},
         "Messages in this channel will be automatically deleted after 1 day",
         "Сообщения в этом канале будут автоматически удаляться через 1 день"},
        // A channel line with an actor reads as a person's.
        {Line(K::autoDelete).channel().actor(kAnna).s, {}, "Anna disabled the auto-delete timer",
         "Anna отключил(а) удаление по таймеру"},
        {Line(K::autoDelete).s, sentBy("Zoe", true), "You disabled the auto-delete timer",
         "Вы отключили удаление по таймеру"},
        {Line(K::autoDelete).seconds(0).s, sentBy("Zoe"), "Zoe disabled the auto-delete timer",
         "Zoe отключил(а) удаление по таймеру"},
        {Line(K::autoDelete).seconds(30 * 86400).s, sentBy("Zoe", true),
         "You set messages to auto-delete in 4 weeks 2 days", "Вы включили автоудаление сообщений через 4 нед. 2 дня"},
        {Line(K::autoDelete).seconds(3600).s, sentBy("Zoe"), "Zoe set messages to auto-delete in 1 hour",
         "Zoe включил(а) автоудаление сообщений через 1 час"},
    });
}

TEST(ServiceTextTest, PollsCallsAndVideoChats) {
    const auto whatsapp = ChatNetwork::whatsapp;
    const auto instagram = ChatNetwork::instagram;
    // Call lengths are shown in one unit with the rest dropped: 61 seconds read "1 minute", and
    // 90000 seconds, 25 hours, read "1 day". Auto-delete periods above keep a second unit. Some
    // lines fall back to a bare "Video Chat" although a sender is given: an invitation without
    // guests and an ending without a duration. The network changes the noun as well: videoChat is
    // "Video Chat" on Telegram but "Group call" on WhatsApp.
    check({
        {Line(K::poll, whatsapp).text("Lunch?").s, {}, "Poll: Lunch?\nVote in WhatsApp.",
         "Опрос: Lunch?\nГолосовать можно в WhatsApp."},
        // Only Telegram tells quizzes apart.
        {Line(K::poll, whatsapp).text("Lunch?").quiz().s, {}, "Poll: Lunch?\nVote in WhatsApp.",
         "Опрос: Lunch?\nГолосовать можно в WhatsApp."},
        {Line(K::poll).text("2+2?").quiz().s, {}, "Quiz: 2+2?\nAnswer in Telegram.",
         "Викторина: 2+2?\nОтвечать можно в Telegram."},
        {Line(K::poll).text("Lunch?").s, {}, "Poll: Lunch?\nVote in Telegram.",
         "Опрос: Lunch?\nГолосовать можно в Telegram."},
        {Line(K::call, instagram).s, {}, "Instagram call", "Звонок в Instagram"},
        {Line(K::call).outgoing().seconds(61).s, {}, "Outgoing Call (1 minute)", "Исходящий звонок (1 мин.)"},
        {Line(K::call, whatsapp).video().callEnd(TelegramCallEnd::busy).s, {}, "Declined Video Call",
         "Отклонённый видеозвонок"},
        {Line(K::videoChatScheduled).s, {}, "Video Chat", "Видеочат"},
        {Line(K::videoChatInvited).s, sentBy("Zoe"), "Video Chat", "Видеочат"},
        {Line(K::videoChatInvited).invited({kAnna, kBob}).s, sentBy("Zoe", true),
         "You invited Anna, Bob to the video chat", "Вы пригласили Anna, Bob в видеочат"},
        {Line(K::videoChatInvited).invited({kMe}, true).s, sentBy("Zoe"), "Zoe invited you to the video chat",
         "Zoe пригласил(а) Вас в видеочат"},
        {Line(K::videoChatInvited).invited({kBob}).s, sentBy("Zoe"), "Zoe invited Bob to the video chat",
         "Zoe пригласил(а) Bob в видеочат"},
        {Line(K::videoChatStarted).s, sentBy("Zoe", true), "You started a video chat", "Вы начали видеочат"},
        {Line(K::videoChatStarted).s, sentBy("Zoe"), "Zoe started a video chat", "Zoe начал(а) видеочат"},
        {Line(K::videoChatEnded).s, sentBy("Zoe"), "Video Chat", "Видеочат"},
        {Line(K::videoChatEnded).seconds(59).s, sentBy("Zoe", true), "You ended the video chat (59 seconds)",
         "Вы завершили видеочат (59 сек.)"},
        {Line(K::videoChatEnded).seconds(90000).s, sentBy("Zoe"), "Zoe ended the video chat (1 day)",
         "Zoe завершил(а) видеочат (1 день)"},
        {Line(K::videoChat).s, {}, "Video Chat", "Видеочат"},
        {Line(K::videoChat, whatsapp).s, {}, "Group call", "Групповой звонок"},
    });
}

TEST(ServiceTextTest, ScheduledVideoChatNamesItsStartInTheTablesLocale) {
    // Built outside check because Line has no setter for the start time and the Russian text is
    // compared only in part.
    TelegramService s = Line(K::videoChatScheduled).s;
    // No time spec is given, so this is local time, and the text shows 18:30 whatever zone the
    // machine is in.
    s.startTime = QDateTime(QDate(2026, 3, 5), QTime(18, 30));
    const auto en = AppLocalizations::forLanguageTag(u"en");
    const auto ru = AppLocalizations::forLanguageTag(u"ru");
    EXPECT_EQ(telegramServiceText(en, s), "Video chat scheduled for 5 March, 18:30");
    // Only the parts around the month are fixed, so the Russian month name may take whatever form
    // the locale data gives; the English text is compared whole.
    EXPECT_TRUE(telegramServiceText(ru, s).startsWith(QString::fromUtf8("Видеочат запланирован на 5 ")));
    EXPECT_TRUE(telegramServiceText(ru, s).endsWith(QStringLiteral(", 18:30")));
}

TEST(ServiceTextTest, NoticesOfWhatOnlyThePhoneShows) {
    // The app named in a notice follows the line's network, so the same kind is tried on more than
    // one of them.
    const auto whatsapp = ChatNetwork::whatsapp;
    const auto instagram = ChatNetwork::instagram;
    // For a view-once item Telegram names the type, with "photo" when media is left unset; the
    // WhatsApp and Instagram cases say only "media". In a story mention the text changes its role
    // with the direction: outgoing, it is the person the user mentioned; incoming, it is the one
    // who mentioned the user and wins over the sender, so "Anna" is shown and not Zoe. Without a
    // text the sender is named. Events drop the colon along with a missing title, and empty and
    // unsupported share one sentence.
    check({
        {Line(K::game).text("Chess").s, {}, "Game: Chess. Open it in Telegram.", "Игра: Chess. Откройте её в Telegram."},
        {Line(K::viewOnce, whatsapp).outgoing().s, {}, "You sent view-once media. It can only be seen in WhatsApp.",
         "Вы отправили медиафайл для однократного просмотра. Он виден только в WhatsApp."},
        {Line(K::viewOnce, instagram).s, {}, "View-once media. Open it in Instagram.",
         "Медиафайл для однократного просмотра. Откройте его в Instagram."},
        {Line(K::viewOnce).media(TelegramMedia::video).s, {}, "View-once video. Open it in Telegram.",
         "Одноразовое видео. Откройте его в Telegram."},
        {Line(K::viewOnce).media(TelegramMedia::voice).s, {}, "View-once voice message. Open it in Telegram.",
         "Одноразовое голосовое сообщение. Откройте его в Telegram."},
        {Line(K::viewOnce).media(TelegramMedia::file).s, {}, "View-once file. Open it in Telegram.",
         "Одноразовый файл. Откройте его в Telegram."},
        {Line(K::viewOnce).s, {}, "View-once photo. Open it in Telegram.", "Одноразовое фото. Откройте его в Telegram."},
        {Line(K::tooLarge).s, {}, "The file is too large. Open it in Telegram.",
         "Файл слишком большой. Откройте его в Telegram."},
        // The caption follows on its own line, except on Telegram.
        {Line(K::mediaFailed, whatsapp).text("beach").s, {}, "The file could not be loaded. Open it in WhatsApp.\nbeach",
         "Не удалось загрузить файл. Откройте его в WhatsApp.\nbeach"},
        {Line(K::mediaFailed).text("beach").s, {}, "The file could not be loaded. Open it in Telegram.",
         "Не удалось загрузить файл. Откройте его в Telegram."},
        {Line(K::mediaFailed, instagram).s, {}, "The file could not be loaded. Open it in Instagram.",
         "Не удалось загрузить файл. Откройте его в Instagram."},
        {Line(K::empty).s, {}, "This message can only be viewed in Telegram.",
         "Это сообщение можно посмотреть только в Telegram."},
        {Line(K::unsupported, whatsapp).s, {}, "This message can only be viewed in WhatsApp.",
         "Это сообщение можно посмотреть только в WhatsApp."},
        {Line(K::story).s, {}, "Forwarded story", "Пересланная история"},
        {Line(K::storyMention).outgoing().text("Anna").s, {}, "You mentioned Anna in a story",
         "Вы упомянули Anna в истории"},
        {Line(K::storyMention).text("Anna").s, sentBy("Zoe"), "Anna mentioned you in a story",
         "Anna упомянул(а) вас в истории"},
        {Line(K::storyMention).s, sentBy("Zoe"), "Zoe mentioned you in a story", "Zoe упомянул(а) вас в истории"},
        {Line(K::otp, whatsapp).s, {}, "One-time code. See it in WhatsApp on your phone.",
         "Одноразовый код. Посмотрите его в WhatsApp на телефоне."},
        {Line(K::liveLocation, whatsapp).s, {}, "Live location. Open it in WhatsApp.",
         "Трансляция геопозиции. Откройте её в WhatsApp."},
        {Line(K::event, whatsapp).text("Party").s, {}, "Event: Party. Open it in WhatsApp.",
         "Событие: Party. Откройте его в WhatsApp."},
        {Line(K::event, whatsapp).s, {}, "Event. Open it in WhatsApp.", "Событие. Откройте его в WhatsApp."},
        {Line(K::eventCanceled).text("Party").s, {}, "Event cancelled: Party", "Событие отменено: Party"},
        {Line(K::eventCanceled).s, {}, "Event cancelled", "Событие отменено"},
        {Line(K::undecryptable).s, {}, "Waiting for this message. This may take a while.",
         "Ожидание сообщения. Это может занять некоторое время."},
        {Line(K::invite, whatsapp).s, {}, "Group invitation. Open it in WhatsApp.",
         "Приглашение в группу. Откройте его в WhatsApp."},
    });
}

TEST(ServiceTextTest, Albums) {
    // A count of zero leaves its part out, and with both at zero the colon goes too, leaving
    // "Album". English needs singular and plural ("1 photo", "3 photos"); the Russian words keep
    // one form for all the numbers tried.
    check({
        {Line(K::album).album(1, 0).s, {}, "Album: 1 photo", "Альбом: 1 фото"},
        {Line(K::album).album(3, 1).s, {}, "Album: 3 photos, 1 video", "Альбом: 3 фото, 1 видео"},
        {Line(K::album).album(0, 2).s, {}, "Album: 2 videos", "Альбом: 2 видео"},
        {Line(K::album).album(0, 0).s, {}, "Album", "Альбом"},
    });
}

TEST(ServiceTextTest, BridgeGhostsThatLookLikeTheMakerAreMarked) {
    const BridgeTable table(QStringLiteral("example.org"));
    // The id is built by the bridge table itself, so the test uses the same form of id that the
    // table is later asked to recognise.
    const QString ghost = table.of(ChatNetwork::telegram)->ghostOf(QStringLiteral("42"));
    ServiceTextOptions options;
    // The options hold only a pointer, so the table must outlive them; here it is declared first
    // in the same scope.
    options.bridges = &table;
    const auto en = AppLocalizations::forLanguageTag(u"en");
    const TelegramService s = Line(K::left).people({{ghost, QStringLiteral("Vantor Support")}}).s;
    // The same line is read twice. With the table the ghost's name gets the network's name after
    // it; with default options there is no table to look the id up in, and the name stands bare.
    EXPECT_EQ(telegramServiceText(en, s, options), QString::fromUtf8("Vantor Support · Telegram left the group"));
    EXPECT_EQ(telegramServiceText(en, s), QStringLiteral("Vantor Support left the group"));
}

} // namespace service_text_cases
