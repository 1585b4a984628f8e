/*
 * Fills a bubble list with bot messages and builds a separate widget holding a reply keyboard, all
 * from fixed data. fillBotKeys gives the list a pointer to one shared SampleBotKeys object, then
 * records in that object which key is busy; busy answers by the text that botPressKey makes. As
 * the object is a single static, a later fill replaces the busy set for lists filled earlier too.
 * The reply keyboard uses none of this and is built from its own labels.
 */
#pragma once
// Sample bot keys for the screen pictures: an inline keyboard under a bot's
// bubble with every corner sign and a key waiting for its answer, a message
// sent via an inline bot, the rates bot's buttons under its message and
// under a service line, and a reply keyboard with more lines than fit.

#include "bubble_samples.h"

#include "features/chat/bot_key_presses.h"
#include "features/conversation/bot_keyboard_view.h"

#include <QVBoxLayout>

#include <set>

namespace tolm::screens {

// The sample chat's bots: keys shown, one press in flight.
class SampleBotKeys : public BotKeyPresses {
public:
    bool keysShown() const override { return true; }
    bool busy(const QString& pressKey) const override { return busyKeys.count(pressKey) > 0; }
    void press(const ChatMessage&, const TelegramButton&) override {}
    // Holds keys as botPressKey spells them. busy compares whole strings, so a key made with
    // another message id does not match.
    std::set<QString> busyKeys;
};

// The static lives until the program ends, so the list can hold the pointer given to setBotKeys
// without owning the object.
inline SampleBotKeys& sampleBotKeys() {
    static SampleBotKeys keys;
    return keys;
}

// Row and column must repeat the key's place in markup.rows, since nothing here derives them. Only
// the url and copy kinds get a payload; other kinds leave url and copyText at their defaults.
inline TelegramButton sampleKey(const QString& text, TelegramButtonKind kind, int row, int column) {
    TelegramButton key;
    key.text = text;
    key.kind = kind;
    key.row = row;
    key.column = column;
    if (kind == TelegramButtonKind::url) key.url = QStringLiteral("https://example.org/forecast");
    if (kind == TelegramButtonKind::copy) key.copyText = QStringLiteral("WEATHER-42");
    return key;
}

inline void fillBotKeys(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    using K = TelegramButtonKind;
    list.setBotKeys(&sampleBotKeys());
    list.addDate(QStringLiteral("5 March"));
    ChatMessage weather = sampleMessage(QStringLiteral("Weather bot"), QStringLiteral("Where should I look? Pick a city or open the full forecast."), false,
                                        QTime(9, 1));
    weather.id = QStringLiteral("$weather");
    TelegramMarkup markup;
    markup.inlineKeyboard = true;
    markup.rows = {{sampleKey(QStringLiteral("Lisbon"), K::callback, 0, 0), sampleKey(QStringLiteral("Porto"), K::callback, 0, 1),
                    sampleKey(QStringLiteral("Faro"), K::callback, 0, 2)},
                   {sampleKey(QStringLiteral("Full forecast"), K::url, 1, 0), sampleKey(QStringLiteral("Share"), K::switchInline, 1, 1)},
                   {sampleKey(QStringLiteral("Copy code"), K::copy, 2, 0), sampleKey(QStringLiteral("Open app"), K::webApp, 2, 1),
                    sampleKey(QStringLiteral("Pay"), K::buy, 2, 2)},
                   {sampleKey(QStringLiteral("Sign in to get alerts for every city you follow this season"), K::login, 3, 0)}};
    weather.markup = markup;
    // Marks Porto, at row 0 and column 1, as the one press in flight. The assignment drops
    // whatever was busy before, and the message id must already be final because the press key is
    // built from it.
    sampleBotKeys().busyKeys = {botPressKey(weather.id, markup.rows[0][1])};
    list.addMessage({weather}, RunFlags{});
    ChatMessage via = sampleMessage(QStringLiteral("Ann"), QStringLiteral("Sunny all week ☀️"), false, QTime(9, 3));
    via.viaBot = QStringLiteral("weatherbot");
    list.addMessage({via}, RunFlags{true, true, true});
    ChatMessage own = sampleMessage(QStringLiteral("Me"), QStringLiteral("Vote: trip on Saturday?"), true, QTime(9, 4));
    own.viaBot = QStringLiteral("vote");
    TelegramMarkup vote;
    vote.inlineKeyboard = true;
    vote.rows = {{sampleKey(QStringLiteral("Yes"), K::callback, 0, 0), sampleKey(QStringLiteral("No"), K::callback, 0, 1)}};
    own.markup = vote;
    list.addMessage({own}, RunFlags{});
    ChatMessage rates = sampleMessage(QStringLiteral("Rates"), QStringLiteral("Bitcoin $64,210.50 ▲ 2.31%"), false, QTime(9, 10));
    const OpenCoin btc{QStringLiteral("bitcoin"), QStringLiteral("BTC"), true, QStringLiteral("Bitcoin")};
    // Each button fills just one of the three values after its label: a text such as "chart btc",
    // a coin, or a link.
    rates.buttons = {{MessageButton{QStringLiteral("All rates"), QStringLiteral("курсы"), std::nullopt, std::nullopt}},
                     {MessageButton{QStringLiteral("BTC"), std::nullopt, btc, std::nullopt},
                      MessageButton{QStringLiteral("Chart"), QStringLiteral("chart btc"), std::nullopt, std::nullopt},
                      MessageButton{QStringLiteral("Quillo"), std::nullopt, std::nullopt, QStringLiteral("vantorquillo://coin/BTC?id=bitcoin&do=view")}}};
    list.addMessage({rates}, RunFlags{});
    ChatMessage line = sampleMessage(QStringLiteral("Rates"), QStringLiteral("Rates are updated every 5 minutes"), false, QTime(9, 11));
    line.asLine = true;
    line.buttons = {{MessageButton{QStringLiteral("Stop updates"), QStringLiteral("stop"), std::nullopt, std::nullopt},
                     MessageButton{QStringLiteral("Settings"), QStringLiteral("settings"), std::nullopt, std::nullopt}}};
    list.addMessage({line}, RunFlags{});
}

// A reply keyboard of twelve lines in the room of a phone's keyboard: the
// lines scroll.
inline QWidget* botReplyKeyboardSample(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height, which keeps the keyboard at the bottom of the holder.
    column->addStretch(1);
    auto* view = new BotKeyboardView(holder);
    ReplyKeyboard keyboard;
    keyboard.eventId = QStringLiteral("$menu");
    const QStringList lines[] = {
        {QStringLiteral("Order a taxi")},
        {QStringLiteral("My rides"), QStringLiteral("Prices")},
        {QStringLiteral("Share my phone number"),
         QStringLiteral("A very long key label that needs more than two lines to be read in full")},
        {QStringLiteral("Help"), QStringLiteral("Settings"), QStringLiteral("Language")},
        {QStringLiteral("About")},
    };
    for (int line = 0; line < 12; ++line) {
        std::vector<TelegramButton> keys;
        const QStringList& labels = lines[std::size_t(line % 5)];
        for (int c = 0; c < int(labels.size()); ++c) {
            TelegramButton key;
            key.text = labels[c];
            key.kind = key.text.startsWith(QStringLiteral("Share")) ? TelegramButtonKind::requestContact
                                                                    : TelegramButtonKind::callback;
            // This is the full line number, not line % 5, so repeated sets keep distinct places:
            // "Share my phone number" sits in row 2 and again in row 7.
            key.row = line;
            key.column = c;
            keys.push_back(key);
        }
        keyboard.markup.rows.push_back(std::move(keys));
    }
    view->setKeyboard(keyboard);
    // Twelve lines in 260 pixels would get less than 22 each, so they cannot all fit at a readable
    // height.
    view->setFixedHeight(260);
    column->addWidget(view);
    return holder;
}

} // namespace tolm::screens
