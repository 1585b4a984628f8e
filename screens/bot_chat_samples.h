/*
 * Puts parts of a Telegram bot chat, each with fixed data, into a widget ready to be shown. The
 * command panel, the START bar and the profile section read the bot's facts from one shared
 * in-memory store, where their samples write them under the same chat id before building the part;
 * the help cards and the start screen are given the facts directly. The started flag differs
 * between samples, so each one writes its own value first. Helper objects that the caller never
 * sees are deleted with their frame.
 */
#pragma once
// Pictures of a Telegram bot chat's own parts: the command panel over the
// composer, the START bar in the composer's place, and the bot's section of
// the chat info page.

#include "bubble_samples.h"
#include "support/not_built.h"
#include "data/telegram/bot_chat_store.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "features/bots/bot_start_screen.h"
#include "features/chat_info/bot_profile_section.h"
#include "features/conversation/bot_help_card.h"
#include "features/conversation/bot_command_panel.h"
#include "features/conversation/bot_start_bar.h"
#include "features/conversation/read_only_bar.h"
#include "widgets/theme/theme.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace tolm::screens {

inline ProviderContainer& botSampleContainer() {
    // Lives until the program ends and is shared by the samples, so an entry from one is still
    // there for the next. The cast gives overrideWithValue a pointer to BotChatStore, not to the
    // memory class.
    static ProviderContainer container{{botChatStoreProvider.overrideWithValue(
        std::static_pointer_cast<BotChatStore>(std::make_shared<MemoryBotChatStore>()))}};
    return container;
}

inline ChatSummaryPtr sampleBotChat() {
    auto chat = std::make_shared<ChatSummary>();
    chat->id = QStringLiteral("!helper:sample");
    chat->title = QStringLiteral("Weather Helper");
    chat->isDirect = true;
    chat->network = ChatNetwork::telegram;
    // The help cards and the start screen below use the same 5012.
    chat->partnerId = QStringLiteral("@telegram=_5012:sample");
    chat->canSend = true;
    return chat;
}

inline TelegramBotInfo sampleBotInfo(bool started) {
    TelegramBotInfo bot;
    bot.username = QStringLiteral("weather_helper_bot");
    bot.description = QStringLiteral("Forecasts for any city: send a place name, or share a location, and get the "
                                     "next three days hour by hour.");
    bot.privacyUrl = QStringLiteral("https://example.org/privacy");
    bot.started = started;
    // Six commands, so the panel has more rows than it can show whole; the last one has an empty
    // description.
    bot.commands = {{QStringLiteral("start"), QStringLiteral("Begin and pick your city")},
                    {QStringLiteral("today"), QStringLiteral("The forecast for today")},
                    {QStringLiteral("week"), QStringLiteral("Seven days ahead, one line a day")},
                    {QStringLiteral("alerts"), QStringLiteral("Storm and frost warnings for your city")},
                    {QStringLiteral("settings"), QStringLiteral("Units, language and the morning message")},
                    {QStringLiteral("help"), QString()}};
    return bot;
}

inline QWidget* sampleChatFrame(QWidget* parent) {
    QWidget* frame = chatBackgroundFrame(parent);
    // commandPanelSample places its panel at this height, so the two numbers must change together.
    frame->setMinimumHeight(320);
    return frame;
}

// "/" typed in a bot chat: every command of the bot, the fifth row cut.
inline QWidget* commandPanelSample(QWidget* parent) {
    const ChatSummaryPtr chat = sampleBotChat();
    BotChatsRef bots = botChatsRefOf(botSampleContainer());
    bots.store->put(chat->id, sampleBotInfo(true));
    auto* frame = sampleChatFrame(parent);
    ConversationCommands::Uses uses;
    uses.bots = bots;
    auto* commands = new ConversationCommands(std::move(uses), frame);
    // Ties the object's life to the frame, as the function hands out the frame alone and its
    // caller has no pointer to delete.
    QObject::connect(frame, &QObject::destroyed, [commands] { delete commands; });
    // The store is filled and the chat set before the slash is typed, so the text meets a chat
    // whose commands are known.
    commands->setChat(chat);
    commands->fieldChanged(QStringLiteral("/"), 1, true);
    const int width = Theme::of(parent).desktop ? 1200 : 390;
    // The strip is 1200 wide for the desktop look and 390 for the phone, and has no height: it
    // only marks the line at y 320 that the panel sits over.
    commands->place(QRect(0, 320, width, 0));
    return frame;
}

// A bot chat not started yet: START where the composer would be.
inline QWidget* botStartBarSample(QWidget* parent) {
    const ChatSummaryPtr chat = sampleBotChat();
    BotChatsRef bots = botChatsRefOf(botSampleContainer());
    bots.store->put(chat->id, sampleBotInfo(false));
    auto* frame = sampleChatFrame(parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height, which pushes the bar to the bottom.
    column->addStretch();
    BotStartBar::Uses uses;
    uses.start.botChats = bots;
    auto* bar = new BotStartBar(std::move(uses), frame);
    QObject::connect(frame, &QObject::destroyed, [bar] { delete bar; });
    column->addWidget(bar->bar());
    bar->refresh(chat, false);
    return frame;
}

// The bot's section of the info page: description, privacy, stop, commands.
inline QWidget* botProfileSample(QWidget* parent) {
    const ChatSummaryPtr chat = sampleBotChat();
    BotChatsRef bots = botChatsRefOf(botSampleContainer());
    bots.store->put(chat->id, sampleBotInfo(true));
    BotProfileSection::Uses uses;
    uses.start.botChats = bots;
    // Returns the same chat each time; the shared pointer is captured by value, so the chat
    // outlives this function.
    uses.chat = [chat] { return chat; };
    auto* page = new QWidget(parent);
    // A plain child widget paints no background of its own; with this set it is filled with the
    // Window colour changed below.
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, Theme::of(parent).colors.groupedBackground);
    page->setPalette(p);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 12);
    column->addWidget(new BotProfileSection(std::move(uses), chat->id, page));
    column->addStretch();
    return page;
}

// The help card of an empty bot chat, without and with the bot's picture.
inline QWidget* botHelpCardSample(QWidget* parent) {
    auto* frame = sampleChatFrame(parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(8, 16, 8, 16);
    column->setSpacing(16);
    // Neither this loader nor the one below captures anything, so a coroutine that outlives its
    // lambda has nothing to lose. An empty result means no picture.
    auto none = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    // The horizontal alignment keeps a card at its own width instead of stretching it over the
    // frame.
    column->addWidget(new BotHelpCard(sampleBotInfo(true), QStringLiteral("5012"), none, frame), 0, Qt::AlignHCenter);
    TelegramBotInfo pictured = sampleBotInfo(true);
    pictured.descriptionPhoto = true;
    auto picture = [](QString) -> QCoro::Task<std::optional<QByteArray>> {
        QImage image(640, 360, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, 360);
        sky.setColorAt(0, QColor(0x4f, 0x9d, 0xe8));
        sky.setColorAt(1, QColor(0xb8, 0xe0, 0xff));
        p.fillRect(image.rect(), sky);
        p.setBrush(QColor(0xff, 0xd4, 0x4f));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(480, 120), 60, 60);
        // The painter must finish before the image is saved.
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        co_return bytes;
    };
    column->addWidget(new BotHelpCard(pictured, QStringLiteral("5012"), picture, frame), 0, Qt::AlignHCenter);
    column->addStretch();
    return frame;
}

// The start screen of a bot the user has no chat with.
inline QWidget* botStartScreenSample(QWidget* parent) {
    BotStartLink bot;
    bot.link = QStringLiteral("https://t.me/weather_helper_bot");
    bot.title = QStringLiteral("Weather Helper");
    bot.peer = QStringLiteral("5012");
    bot.bot = sampleBotInfo(false);
    // Uses is left empty: what the sample supplies is all in bot, and nothing is written to the
    // store.
    return new BotStartScreen(BotStartScreen::Uses{}, bot, parent);
}

// A bot chat's menu button beside the "/" box of a group.
inline QWidget* botMenuButtonSample(QWidget* parent) {
    auto* frame = sampleChatFrame(parent);
    // Replaces the 320 set by sampleChatFrame, since this frame holds only three buttons.
    frame->setMinimumHeight(120);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    auto* closed = new BotMenuButton(frame);
    closed->setState(false, true, std::nullopt);
    auto* open = new BotMenuButton(frame);
    open->setState(true, false, std::nullopt);
    column->addWidget(closed, 0, Qt::AlignLeft);
    column->addWidget(open, 0, Qt::AlignLeft);
    column->addWidget(new BotFieldButton(frame), 0, Qt::AlignLeft);
    column->addStretch();
    return frame;
}

} // namespace tolm::screens
