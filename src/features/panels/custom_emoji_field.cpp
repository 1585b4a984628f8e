/*
 * Keeps custom emoji in a QTextEdit as object replacement characters whose format carries a
 * private-use unit, with written_ mapping that unit back to its emoji. Inserting and objectify()
 * write such characters, objectsIn() finds them again by format, and text() puts the units in
 * their place. The document's layout calls back for the size and drawing of the objects. Entries
 * in written_ are not removed, so a unit keeps its meaning for the life of the object, even once
 * its emoji is gone from the field.
 */
#include "features/panels/custom_emoji_field.h"

#include "content/stickers.h"
#include "features/stickers/sticker_art.h"
#include "widgets/theme/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace tolm {

Sticker customEmojiStill(const RecentCustomEmoji& emoji) {
    Sticker still;
    still.id = emoji.id;
    still.mxc = emoji.still.isEmpty() ? emoji.emoji.address : emoji.still;
    still.emoji = emoji.emoji.alt;
    still.pack = emoji.pack;
    still.repaint = emoji.repaint;
    return still;
}

CustomEmojiField::CustomEmojiField(QTextEdit* field) : QObject(field), field_(field) {
    field_->document()->documentLayout()->registerHandler(kObjectType, this);
    // Text typed after a custom emoji is text, not another object.
    connect(field_, &QTextEdit::cursorPositionChanged, this, [this] {
        // With a selection the format would go onto the selected emoji.
        if (!field_ || field_->textCursor().hasSelection() ||
            field_->currentCharFormat().objectType() != kObjectType)
            return;
        // Font and colour stay; the object type and the unit go. Typed text takes the format in
        // front of the cursor, so both would otherwise carry over to it.
        QTextCharFormat plain = field_->currentCharFormat();
        plain.setObjectType(QTextFormat::NoObject);
        plain.clearProperty(kUnitProperty);
        field_->setCurrentCharFormat(plain);
    });
}

void CustomEmojiField::setArt(std::shared_ptr<StickerArt> art) {
    art_ = std::move(art);
    if (art_ && field_)
        connect(art_.get(), &StickerArt::changed, field_->viewport(), qOverload<>(&QWidget::update));
}

// Matches on the emoji alone, so the same emoji with another pack or still gets the unit, and the
// stored entry, of the first. A new emoji takes the lowest free unit: 0xE000, then 0xE001, for
// 6,400 at most.
char16_t CustomEmojiField::unitFor(const RecentCustomEmoji& emoji) {
    for (const auto& [unit, written] : written_)
        if (written.emoji == emoji.emoji) return unit;
    for (char16_t unit = kFirstUnit; unit <= kLastUnit; ++unit) {
        if (written_.count(unit)) continue;
        written_.emplace(unit, emoji);
        return unit;
    }
    return 0;
}

bool CustomEmojiField::insert(QTextCursor& cursor, const RecentCustomEmoji& emoji, int count) {
    const char16_t unit = unitFor(emoji);
    if (!unit || count < 1) return false;
    QTextCharFormat object;
    object.setObjectType(kObjectType);
    object.setProperty(kUnitProperty, int(unit));
    object.setToolTip(emoji.emoji.alt);
    // One edit block, so that undo takes back the removed selection and the insertion together.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.insertText(QString(count, QChar::ObjectReplacementCharacter), object);
    cursor.endEditBlock();
    return true;
}

std::map<int, char16_t> CustomEmojiField::objectsIn(int from, int to) const {
    std::map<int, char16_t> out;
    if (!field_ || written_.empty()) return out;
    const QTextDocument* doc = field_->document();
    // The first block is the one around from and may start before it, hence the range test per
    // character below.
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != kObjectType) continue;
            const auto unit = char16_t(format.intProperty(kUnitProperty));
            // Neighbouring copies share one format and can lie in one fragment: three copies at 5
            // give the offsets 5, 6 and 7.
            for (int i = 0; i < fragment.length(); ++i) {
                const int at = fragment.position() + i;
                if (at >= from && at < to && doc->characterAt(at) == QChar::ObjectReplacementCharacter)
                    out.emplace(at, unit);
            }
        }
    }
    return out;
}

// The offsets must come from the same text: a character added or removed since objectsIn() would
// put the format on its neighbour. Merging leaves the other properties of the character alone.
void CustomEmojiField::restore(const std::map<int, char16_t>& objects) {
    if (!field_ || objects.empty()) return;
    QTextCursor edit(field_->document());
    for (const auto& [at, unit] : objects) {
        edit.setPosition(at);
        edit.setPosition(at + 1, QTextCursor::KeepAnchor);
        QTextCharFormat object;
        object.setObjectType(kObjectType);
        object.setProperty(kUnitProperty, int(unit));
        edit.mergeCharFormat(object);
    }
}

QString CustomEmojiField::text() const {
    if (!field_) return {};
    QString out = field_->toPlainText();
    if (written_.empty()) return out;
    // Document positions index the plain text directly, since a block's end is one newline there.
    // One character replaces one, so later offsets hold.
    for (const auto& [at, unit] : objectsIn(0, int(out.size())))
        if (at < out.size()) out[at] = QChar(unit);
    return out;
}

EmojiMap CustomEmojiField::emojiIn(const QString& text) const {
    EmojiMap out;
    for (const auto& [unit, emoji] : written_)
        if (text.contains(QChar(unit))) out.emplace(QString(QChar(unit)), emoji.emoji);
    return out;
}

std::map<QChar, CustomEmoji> CustomEmojiField::writtenIn(const QString& text) const {
    std::map<QChar, CustomEmoji> out;
    for (const auto& [unit, emoji] : written_)
        if (text.contains(QChar(unit))) out.emplace(QChar(unit), emoji.emoji);
    return out;
}

// Pack and repaint are not known here and stay at their defaults; an emoji already written keeps
// its fuller entry.
char16_t CustomEmojiField::unitOf(const CustomEmoji& emoji) {
    RecentCustomEmoji read;
    read.emoji = emoji;
    read.still = emoji.address;
    return unitFor(read);
}

// Units without an entry in written_ stay plain text, so unitOf() has to run for a draft's emoji
// first. A second call finds no units left and changes nothing.
void CustomEmojiField::objectify() {
    if (!field_ || written_.empty()) return;
    const QString text = field_->toPlainText();
    std::map<int, char16_t> objects;
    for (int i = 0; i < int(text.size()); ++i)
        if (written_.count(text.at(i).unicode())) objects.emplace(i, text.at(i).unicode());
    if (objects.empty()) return;
    // The unit becomes the object character the layout draws.
    QTextCursor edit(field_->document());
    edit.beginEditBlock();
    for (const auto& [at, unit] : objects) {
        edit.setPosition(at);
        edit.setPosition(at + 1, QTextCursor::KeepAnchor);
        // Starts from the replaced character's own format, which keeps its font.
        QTextCharFormat object = edit.charFormat();
        object.setObjectType(kObjectType);
        object.setProperty(kUnitProperty, int(unit));
        edit.insertText(QString(QChar::ObjectReplacementCharacter), object);
    }
    edit.endEditBlock();
}

// The pointer stays good while this object lives: map nodes do not move and no entry is erased.
const RecentCustomEmoji* CustomEmojiField::emojiOf(char16_t unit) const {
    auto found = written_.find(unit);
    return found == written_.end() ? nullptr : &found->second;
}

QSizeF CustomEmojiField::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
    const QFontMetricsF metrics(format.toCharFormat().font());
    const qreal side = metrics.height();
    return QSizeF(side, side);
}

void CustomEmojiField::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                  const QTextFormat& format) {
    const RecentCustomEmoji* emoji = emojiOf(char16_t(format.intProperty(kUnitProperty)));
    // A unit without an entry keeps its square in the line but draws nothing.
    if (!emoji || !field_) return;
    const Theme& theme = Theme::of(field_);
    if (art_) {
        art_->paint(*painter, customEmojiStill(*emoji), rect, theme,
                    emoji->repaint ? std::optional<QColor>(theme.colors.text) : std::nullopt);
        return;
    }
    painter->drawText(rect, Qt::AlignCenter, emoji->emoji.alt);
}

} // namespace tolm
