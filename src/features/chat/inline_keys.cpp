/*
 * Lays out and paints the keys under a message: a bot's inline Telegram keyboard or the message's
 * own buttons. Both layouts cut the rows with cappedLines, share out each line's width and produce
 * LaidKeys measured from the block's own top left, which paintKeys draws at an origin. Layout and
 * painting must get the same label style and scale k, since paintKeys relies on the label places
 * measured before. The label width functions apply the same cuts, so their lines match the laid
 * ones.
 */
#include "features/chat/inline_keys.h"

#include "features/chat/bot_key_presses.h"
#include "widgets/glyph_font.h"
#include "widgets/theme/bot_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tolm::bubble {

namespace {

// A kept key and where it stands in the lines it came from.
template <typename Key>
struct KeptKey {
    // Points into the rows handed to cappedLines, so a kept key must not outlive them.
    const Key* key = nullptr;
    // Positions in the uncut markup: with an empty first line, the first key shown has row 1 and
    // index 0.
    std::size_t row = 0;
    std::size_t index = 0;
};

// The kept lines of a markup, each cut to the keys a line may hold; empty
// lines neither show nor count.
template <typename Key>
std::vector<std::vector<KeptKey<Key>>> cappedLines(const std::vector<std::vector<Key>>& rows, int mostRows,
                                                   int mostKeys) {
    std::vector<std::vector<KeptKey<Key>>> out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Counts kept lines, not source rows, so empty ones do not use up the limit.
        if (int(out.size()) >= mostRows) break;
        std::vector<KeptKey<Key>> line;
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            if (int(line.size()) >= mostKeys) break;
            line.push_back({&rows[r][i], r, i});
        }
        if (!line.empty()) out.push_back(std::move(line));
    }
    return out;
}

// Keys share a line's width equally, gap apart; never below 0 wide.
double keyWidthIn(double width, std::size_t keys, double gap) {
    // Three keys in 300 with a gap of 6 get (300 - 12) / 3 = 96 each. keys must not be 0, which
    // holds for lines from cappedLines, as it drops the empty ones.
    const double n = double(keys);
    return std::max(0.0, (width - (n - 1) * gap) / n);
}

QString elidedLine(const QFontMetricsF& metrics, const QString& text, double room) {
    return metrics.elidedText(text, Qt::ElideRight, std::max(0.0, room));
}

Glyph signGlyph(KeySign sign) {
    switch (sign) {
    case KeySign::leaves: return Glyph::call_made;
    case KeySign::reply: return Glyph::reply;
    case KeySign::webApp: return Glyph::web_asset;
    case KeySign::card: return Glyph::credit_card;
    case KeySign::none: break;
    }
    return Glyph::call_made;
}

} // namespace

// Kinds without a case show no corner sign; copy is marked beside its label instead, by
// layInlineKeys.
KeySign inlineKeySign(TelegramButtonKind kind) {
    switch (kind) {
    case TelegramButtonKind::url:
    case TelegramButtonKind::login: return KeySign::leaves;
    case TelegramButtonKind::switchInline: return KeySign::reply;
    case TelegramButtonKind::webApp: return KeySign::webApp;
    case TelegramButtonKind::buy: return KeySign::card;
    default: return KeySign::none;
    }
}

bool inlineKeysShow(const ChatMessage& message, const BotKeyPresses* presses) {
    if (!presses || !presses->keysShown() || !message.markup || !message.markup->inlineKeyboard) return false;
    return std::any_of(message.markup->rows.begin(), message.markup->rows.end(),
                       [](const auto& row) { return !row.empty(); });
}

// The inline keyboard takes precedence, so for one message the two kinds of keys do not show
// together.
bool messageButtonsShow(const ChatMessage& message, const BotKeyPresses* presses) {
    if (inlineKeysShow(message, presses)) return false;
    return std::any_of(message.buttons.begin(), message.buttons.end(), [](const auto& row) { return !row.empty(); });
}

// The first field set, in the order send, open, url, decides alone: when its handler is missing
// the result is false and the later fields are not tried.
bool runMessageButton(const MessageButtonActions& actions, const MessageButton& button) {
    if (button.send) {
        if (!actions.command) return false;
        actions.command(*button.send);
        return true;
    }
    if (button.open) {
        if (!actions.openCoin) return false;
        actions.openCoin(*button.open);
        return true;
    }
    if (button.url) {
        if (!actions.openLink) return false;
        actions.openLink(*button.url);
        return true;
    }
    return false;
}

// Tests the fields in the order runMessageButton does, so the key names the action a press would
// run. Buttons with the same target get the same key.
QString botButtonKey(const MessageButton& button) {
    if (button.send) return QStringLiteral("bot-button-") + *button.send;
    if (button.open) return QStringLiteral("bot-button-open-") + button.open->coin;
    if (button.url) return QStringLiteral("bot-button-url-") + *button.url;
    return QStringLiteral("bot-button-");
}

QString keyLine(const QString& text, int limit) {
    // Cut before the white space is folded, so a huge label costs no more
    // than its first part.
    QString line = text.left(std::max(0, limit) * 2).simplified();
    // Sizes count UTF-16 units. With a limit of 2, "a  bcd" is first cut to "a  b", folded to "a
    // b" and then truncated to "a" and a space.
    if (line.size() > limit) {
        line.truncate(std::max(0, limit));
        // Never half a surrogate pair at the cut.
        if (!line.isEmpty() && line.back().isHighSurrogate()) line.chop(1);
    }
    return line;
}

LaidKeys layInlineKeys(const TelegramMarkup& markup, double width, const TextStyle& label, double k) {
    const InlineKeyMetrics& m = kBotMetrics.inlineKeys;
    LaidKeys out;
    out.telegram = true;
    out.width = std::max(0.0, width);
    const QFontMetricsF metrics(label.font());
    const auto lines = cappedLines(markup.rows, m.mostRows, m.mostKeys);
    double y = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // The gap comes before each line, the first included: with a gap of 4 and a height of 40,
        // two lines start at 4 and 48 and the block ends at 88. Without lines the height is 0.
        y += m.rowGap * k;
        const double keyW = keyWidthIn(out.width, lines[l].size(), m.keyGap * k);
        for (std::size_t i = 0; i < lines[l].size(); ++i) {
            const TelegramButton& button = *lines[l][i].key;
            LaidKey key;
            // The name takes the button's own row and column, while line and index below are its
            // place in markup.rows.
            key.name = QStringLiteral("tg-button-%1-%2").arg(button.row).arg(button.column);
            key.rect = QRectF(double(i) * (keyW + m.keyGap * k), y, keyW, m.height * k);
            key.line = lines[l][i].row;
            key.index = lines[l][i].index;
            key.copy = button.kind == TelegramButtonKind::copy;
            key.sign = key.copy ? KeySign::none : inlineKeySign(button.kind);
            // Space before the label for the copy sign and its gap; paintKeys draws the sign
            // there.
            const double lead = key.copy ? (m.copySign + m.copyGap) * k : 0;
            const double room = std::max(0.0, keyW - 2 * m.labelSide * k - lead);
            key.label = elidedLine(metrics, keyLine(button.text, m.mostLabel), room);
            const double textW = std::min(room, metrics.horizontalAdvance(key.label));
            // Sign and label are centred as one: in a key from 0 to 200 with a lead of 20 and a
            // text of 60, the label starts at 100 - 40 + 20 = 80 and the pair covers 60 to 140.
            const double start = key.rect.center().x() - (textW + lead) / 2 + lead;
            key.labelRect = QRectF(start, key.rect.top(), textW, key.rect.height());
            out.keys.push_back(std::move(key));
        }
        y += m.height * k;
    }
    out.height = y;
    return out;
}

// Works as layInlineKeys does, but one gap serves both between keys and between lines, and no room
// is kept for a leading sign.
LaidKeys layMessageButtons(const std::vector<std::vector<MessageButton>>& rows, double width, const TextStyle& label,
                           double k) {
    const MessageButtonMetrics& m = kBotMetrics.messageButtons;
    LaidKeys out;
    out.telegram = false;
    out.width = std::max(0.0, width);
    const QFontMetricsF metrics(label.font());
    const auto lines = cappedLines(rows, m.mostRows, m.mostButtons);
    double y = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        y += m.gap * k;
        const double keyW = keyWidthIn(out.width, lines[l].size(), m.gap * k);
        for (std::size_t i = 0; i < lines[l].size(); ++i) {
            const MessageButton& button = *lines[l][i].key;
            LaidKey key;
            key.name = botButtonKey(button);
            key.rect = QRectF(double(i) * (keyW + m.gap * k), y, keyW, m.height * k);
            key.line = lines[l][i].row;
            key.index = lines[l][i].index;
            key.link = button.url.has_value();
            const double room = std::max(0.0, keyW - 2 * m.labelSide * k);
            key.label = elidedLine(metrics, keyLine(button.text, kBotMetrics.inlineKeys.mostLabel), room);
            const double textW = std::min(room, metrics.horizontalAdvance(key.label));
            key.labelRect = QRectF(key.rect.center().x() - textW / 2, key.rect.top(), textW, key.rect.height());
            out.keys.push_back(std::move(key));
        }
        y += m.height * k;
    }
    out.height = y;
    return out;
}

// Label widths after the length limit but before eliding to a key's room; side margins and the
// copy sign are not included.
std::vector<std::vector<double>> inlineLabelWidths(const TelegramMarkup& markup, const TextStyle& label) {
    const InlineKeyMetrics& m = kBotMetrics.inlineKeys;
    const QFontMetricsF metrics(label.font());
    std::vector<std::vector<double>> out;
    for (const auto& line : cappedLines(markup.rows, m.mostRows, m.mostKeys)) {
        std::vector<double> widths;
        for (const auto& kept : line)
            widths.push_back(metrics.horizontalAdvance(keyLine(kept.key->text, m.mostLabel)));
        out.push_back(std::move(widths));
    }
    return out;
}

// Takes the caps of layMessageButtons, so each width belongs to the key at the same place there.
std::vector<std::vector<double>> buttonLabelWidths(const std::vector<std::vector<MessageButton>>& rows,
                                                   const TextStyle& label) {
    const MessageButtonMetrics& m = kBotMetrics.messageButtons;
    const QFontMetricsF metrics(label.font());
    std::vector<std::vector<double>> out;
    for (const auto& line : cappedLines(rows, m.mostRows, m.mostButtons)) {
        std::vector<double> widths;
        for (const auto& kept : line)
            widths.push_back(metrics.horizontalAdvance(keyLine(kept.key->text, kBotMetrics.inlineKeys.mostLabel)));
        out.push_back(std::move(widths));
    }
    return out;
}

void paintKeys(QPainter& p, const LaidKeys& keys, QPointF origin, const Theme& theme, const KeyPaintState& state,
               double k) {
    const InlineKeyMetrics& im = kBotMetrics.inlineKeys;
    const MessageButtonMetrics& bm = kBotMetrics.messageButtons;
    const ThemeColors& tc = theme.colors;
    const QColor fill = keys.telegram ? tc.servicePill : tc.panelBackground;
    const QColor ink = keys.telegram ? tc.onServicePill : tc.text;
    const TextStyle label = keys.telegram
                                ? theme.text.datePill.withSize(im.labelSize * k).withWeight(im.labelWeight)
                                : theme.text.chatPreview;
    const double radius = (keys.telegram ? im.radius : bm.radius) * k;
    // Font, pen, brush and render hint all change below; the restore at the end hands the painter
    // back as it came.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(label.font());
    for (const LaidKey& key : keys.keys) {
        const QRectF r = key.rect.translated(origin);
        // keyWidthIn gives 0 when the gaps alone fill the line.
        if (r.width() <= 0) continue;
        // The previous key left its ink pen set, which would otherwise outline this one.
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, radius, radius);
        p.setPen(ink);
        const QRectF text = key.labelRect.translated(origin);
        // Left aligned, as labelRect already starts where the centred text begins.
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, key.label);
        if (key.copy) {
            const double side = im.copySign * k;
            paintGlyph(p, QRectF(text.left() - (im.copySign + im.copyGap) * k, r.center().y() - side / 2, side, side),
                       Glyph::content_copy, ink, side);
        }
        if (key.link) {
            const double side = bm.linkSign * k;
            paintGlyph(p, QRectF(r.right() - bm.linkInset * k - side, r.top() + bm.linkInset * k, side, side),
                       Glyph::call_made, ink, side);
        }
        const bool busy = keys.telegram && state.busy && state.busy(key);
        // The ring takes the corner where the sign would stand, so one or the other is drawn.
        if (busy) {
            const double side = im.progress * k;
            const QRectF ring(r.right() - im.cornerInset * k - side, r.top() + im.cornerInset * k, side, side);
            QPen pen(ink, im.progressStroke * k);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // QPainter counts angles in sixteenths of a degree, counter-clockwise: a spin of 0.25
            // gives -1440, a quarter turn clockwise, and the arc covers 270 degrees from there.
            const int start = int(std::lround(-state.spin * 360 * 16));
            p.drawArc(ring, start, 270 * 16);
        } else if (key.sign != KeySign::none) {
            const double side = im.cornerSign * k;
            paintGlyph(p, QRectF(r.right() - im.cornerInset * k - side, r.top() + im.cornerInset * k, side, side),
                       signGlyph(key.sign), ink, side);
        }
    }
    p.restore();
}

} // namespace tolm::bubble
