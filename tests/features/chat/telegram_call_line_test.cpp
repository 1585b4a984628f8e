/*
 * Builds bridged call messages, lays each out as a row and searches the result for any way to call
 * back. The search goes both by the names of the laid rectangles and by what a hit at each one's
 * centre would do.
 */
#include "features/chat/kind_bodies.h"
#include "features/chat/message_row.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

namespace tolm::bubble {
namespace {

// A bridged call line: the bridge wrote it, and such a call cannot be placed
// from here, so the row must never offer to call back.
ChatMessage bridgedCallLine(ChatNetwork network, bool outgoing, std::optional<TelegramCallEnd> end) {
    ChatMessage m;
    m.id = QStringLiteral("$tgcall");
    m.senderId = QStringLiteral("@telegram_4242:vantor.chat");
    m.senderName = QStringLiteral("Anna");
    m.time = QDateTime(QDate(2026, 3, 5), QTime(12, 0));
    // The direction is stored both here and in the service line, and the two are kept equal.
    m.isMine = outgoing;
    m.kind = MessageKind::telegramService;
    TelegramService line;
    line.kind = TelegramServiceKind::call;
    line.network = network;
    line.outgoing = outgoing;
    line.callEnd = end;
    m.service = line;
    return m;
}

TEST(BridgedCallLine, NeverOffersToCallBack) {
    // The context keeps only a pointer to this copy, so it must outlive the rows laid out with it.
    const Theme theme = Theme::light(true);
    RowContext ctx;
    ctx.theme = &theme;
    ctx.window = {1200, 800};
    const struct {
        ChatNetwork network;
        bool outgoing;
        std::optional<TelegramCallEnd> end;
    } cases[] = {
        {ChatNetwork::telegram, false, TelegramCallEnd::missed},
        {ChatNetwork::telegram, true, TelegramCallEnd::busy},
        {ChatNetwork::telegram, false, std::nullopt},
        {ChatNetwork::whatsapp, false, TelegramCallEnd::missed},
    };
    for (const auto& c : cases) {
        // The first and third cases give the same number, as they differ only in how the call
        // ended.
        SCOPED_TRACE(int(c.network) * 10 + int(c.outgoing));
        const ChatMessage m = bridgedCallLine(c.network, c.outgoing, c.end);
        EXPECT_FALSE(isOwnCallNote(m));
        MessageRow row({m}, RunFlags{});
        EXPECT_GT(row.resizeGetHeight(800, ctx), 0);
        // With no rectangles the loop below would check nothing and still pass.
        EXPECT_FALSE(row.layout().rects.empty());
        for (const auto& [name, rect] : row.layout().rects) {
            EXPECT_FALSE(name.startsWith(u"call-log")) << name.toStdString();
            EXPECT_NE(row.targetAt(rect.center()).scope, RowScope::callBack) << name.toStdString();
        }
    }
}

} // namespace
} // namespace tolm::bubble
