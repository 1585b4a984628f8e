#pragma once
// The keys under a message's bubble: a bot's inline keyboard, or the rates
// bot's buttons when no inline keyboard shows. Laid out once per width into
// key rectangles that the row paints and hit-tests; the keys are painted,
// not widgets. Bad input stays bounded: lines, keys a line and label
// lengths are capped before anything is measured.

#include "data/models.h"
#include "data/rates.h"
#include "data/telegram_bots.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace tolm {

class BotKeyPresses;
struct TextStyle;
struct Theme;

namespace bubble {

// The small sign in a key's top right corner, by what a press does.
enum class KeySign { none, leaves, reply, webApp, card };
KeySign inlineKeySign(TelegramButtonKind kind);

// A message draws its inline keyboard when it has an inline markup with a
// line and the chat's bots take key presses (presses given, keys shown).
bool inlineKeysShow(const ChatMessage& message, const BotKeyPresses* presses);
// The rates bot's buttons draw when the message has one and no inline
// keyboard shows for it.
bool messageButtonsShow(const ChatMessage& message, const BotKeyPresses* presses);

// What a rates bot's button can do; the conversation gives them.
struct MessageButtonActions {
    std::function<void(const QString& command)> command;  // sent as a plain message
    std::function<void(const OpenCoin& coin)> openCoin;
    std::function<void(const QString& url)> openLink;
};
// Runs the button's action: its command, its coin or its address, tested in
// that order; false when the action it needs is not given (nothing runs).
bool runMessageButton(const MessageButtonActions& actions, const MessageButton& button);

// The element key of a rates bot's button: "bot-button-" and the command,
// "bot-button-open-" and the coin id, or "bot-button-url-" and the address.
QString botButtonKey(const MessageButton& button);

struct LaidKey {
    QString name;     // "tg-button-<row>-<column>", or botButtonKey
    QRectF rect;      // from the panel's top left
    QString label;    // one line, elided to its room
    QRectF labelRect;
    std::size_t line = 0;   // the key in the message: rows[line][index]
    std::size_t index = 0;
    KeySign sign = KeySign::none;
    bool copy = false;      // a copy sign before the label
    bool link = false;      // a rates button that opens an address
    bool operator==(const LaidKey&) const = default;
};

struct LaidKeys {
    bool telegram = true;   // an inline keyboard; else rates buttons
    double width = 0;
    double height = 0;
    std::vector<LaidKey> keys;
    bool operator==(const LaidKeys&) const = default;
};

// One line of a label: white space runs become one space, trimmed, at most
// limit code units kept.
QString keyLine(const QString& text, int limit);

// k: window pixels per app pixel; label: the style labels are measured in.
LaidKeys layInlineKeys(const TelegramMarkup& markup, double width, const TextStyle& label, double k);
LaidKeys layMessageButtons(const std::vector<std::vector<MessageButton>>& rows, double width,
                           const TextStyle& label, double k);
// The labels' widths line by line, for the width the keys want (the phone
// look grows the panel past a narrow bubble up to a limit).
std::vector<std::vector<double>> inlineLabelWidths(const TelegramMarkup& markup, const TextStyle& label);
std::vector<std::vector<double>> buttonLabelWidths(const std::vector<std::vector<MessageButton>>& rows,
                                                   const TextStyle& label);

// What a paint reads besides the layout: whether a key waits for its
// answer (its busy ring turns by spin, 0..1 of a turn).
struct KeyPaintState {
    std::function<bool(const LaidKey& key)> busy;
    double spin = 0;
};
// origin: where the panel stands in the painter's coordinates.
void paintKeys(QPainter& p, const LaidKeys& keys, QPointF origin, const Theme& theme, const KeyPaintState& state,
               double k);

} // namespace bubble
} // namespace tolm
