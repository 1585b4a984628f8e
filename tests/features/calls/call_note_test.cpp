// Call notes of the own network in a chat's timeline: their texts per
// outcome and the tap that calls back.
#include "features/chat/message_row.h"
#include "features/chat/row_target.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/call_text.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

namespace tolm::bubble {
namespace {

// An empty end gives the plain incoming or outgoing title. The sender is the same whatever mine
// says, so mine and outgoing alone tell an own note from a received one.
ChatMessage noteMessage(bool mine, bool outgoing, std::optional<TelegramCallEnd> end, bool video,
                        std::optional<std::chrono::seconds> duration = std::nullopt) {
    ChatMessage m;
    m.id = QStringLiteral("$call1");
    m.senderId = QStringLiteral("@anna:vantor.chat");
    m.senderName = QStringLiteral("Anna");
    m.time = QDateTime(QDate(2026, 3, 5), QTime(9, 5));
    m.isMine = mine;
    m.kind = MessageKind::telegramService;
    TelegramService line;
    line.kind = TelegramServiceKind::call;
    line.network = ChatNetwork::vantor;
    line.outgoing = outgoing;
    line.callEnd = end;
    line.video = video;
    line.duration = duration;
    m.service = line;
    return m;
}

TEST(CallNote, TitlesOfEachOutcome) {
    struct Case {
        bool outgoing;
        std::optional<TelegramCallEnd> end;
        bool video;
        const char* english;
        const char* russian;
    };
    // The same end reads differently by direction: missed is "Cancelled" for the caller and
    // "Missed" for the one called, while busy is "Declined" only on the incoming side. The Russian
    // titles set video apart for a declined call alone; the other video rows repeat the voice
    // wording.
    const Case cases[] = {
        {true, TelegramCallEnd::missed, false, "Cancelled Call", "Отменённый звонок"},
        {true, TelegramCallEnd::missed, true, "Cancelled Video Call", "Отменённый звонок"},
        {true, TelegramCallEnd::busy, false, "Outgoing Call", "Исходящий звонок"},
        {true, std::nullopt, true, "Outgoing Video Call", "Исходящий звонок"},
        {false, TelegramCallEnd::missed, false, "Missed Call", "Пропущенный звонок"},
        {false, TelegramCallEnd::busy, false, "Declined Call", "Отклонённый звонок"},
        {false, TelegramCallEnd::busy, true, "Declined Video Call", "Отклонённый видеозвонок"},
        {false, std::nullopt, false, "Incoming Call", "Входящий звонок"},
        {false, std::nullopt, true, "Incoming Video Call", "Входящий звонок"},
    };
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    const AppLocalizations ru = AppLocalizations::forLanguageTag(u"ru");
    for (const Case& c : cases) {
        const ChatMessage m = noteMessage(c.outgoing, c.outgoing, c.end, c.video);
        // The expected texts hold Cyrillic letters, so they must be read as UTF-8; a Latin-1
        // conversion would garble them.
        EXPECT_EQ(callTitle(en, *m.service), QString::fromUtf8(c.english));
        EXPECT_EQ(callTitle(ru, *m.service), QString::fromUtf8(c.russian)) << c.english;
    }
}

TEST(CallNote, DurationWording) {
    const AppLocalizations en = AppLocalizations::forLanguageTag(u"en");
    // A larger unit starts only past its limit: 60 seconds are still seconds and 3600 are still
    // "60 minutes". At 61 the odd second is dropped, giving "1 minute"; 3660 splits into an hour
    // and a minute; 7200 leaves no minutes, so that part is omitted.
    const std::pair<int, const char*> cases[] = {
        {1, "1 second"}, {60, "60 seconds"}, {61, "1 minute"}, {3600, "60 minutes"}, {3660, "1 hour, 1 minute"},
        {7200, "2 hours"},
    };
    for (const auto& [s, text] : cases) EXPECT_EQ(callDuration(en, std::chrono::seconds(s)), QLatin1String(text)) << s;
}

TEST(CallNote, ATapAnywhereOnTheNoteCallsBack) {
    const Theme& theme = Theme::light(true);
    RowContext ctx;
    // The context holds a plain pointer, so the theme has to live as long as the rows laid out
    // with it.
    ctx.theme = &theme;
    ctx.window = {1200, 800};
    struct Case {
        const char* name;
        ChatMessage message;
        QString value;
    };
    const Case cases[] = {
        {"a missed voice call", noteMessage(false, false, TelegramCallEnd::missed, false), QString()},
        {"an own video call", noteMessage(true, true, std::nullopt, true, std::chrono::seconds(75)),
         QStringLiteral("video")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRow row({c.message}, RunFlags{});
        // The layout must be made before rect() and targetAt() are used, since both work from the
        // positions it computes.
        row.resizeGetHeight(800, ctx);
        // Title, time and icon are separate parts of the note. The centre of each must lead to the
        // same call back, so no part of it is dead to a tap.
        for (const char* piece : {"call-log-title", "call-log-time", "call-log-icon"}) {
            const RowTarget hit = row.targetAt(row.layout().rect(QLatin1String(piece)).center());
            EXPECT_EQ(hit.scope, RowScope::callBack) << piece;
            EXPECT_EQ(hit.value, c.value) << piece;
            EXPECT_EQ(hit.eventId, QStringLiteral("$call1"));
        }
    }
    // A bridged network's call line is no call note: no call back.
    ChatMessage bridged = noteMessage(false, false, TelegramCallEnd::missed, false);
    // Just the network is changed, so the missing title can have no other cause than the bridge.
    bridged.service->network = ChatNetwork::telegram;
    MessageRow row({bridged}, RunFlags{});
    row.resizeGetHeight(800, ctx);
    EXPECT_FALSE(row.layout().has(QStringLiteral("call-log-title")));
}

} // namespace
} // namespace tolm::bubble
