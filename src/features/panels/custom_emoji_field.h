#pragma once
// Custom emoji inside the composer's text field: each stands as one object
// character drawn as the emoji's still picture (else its alt text), and
// reads as its own placeholder unit, so the text that is sent carries one
// unit per custom emoji and the map from units to emoji goes with it.

#include "content/message_markup.h"
#include "data/composer_memory.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QTextObjectInterface>

#include <map>
#include <memory>

class QTextEdit;
class QTextCursor;

namespace tolm {

class StickerArt;
struct Sticker;

// The sticker that draws a custom emoji's still picture.
Sticker customEmojiStill(const RecentCustomEmoji& emoji);

class CustomEmojiField : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int kObjectType = QTextFormat::UserObject + 39;
    static constexpr int kUnitProperty = QTextFormat::UserProperty + 39;
    // Placeholders come from the private use area, one per distinct emoji.
    static constexpr char16_t kFirstUnit = 0xE000;
    static constexpr char16_t kLastUnit = 0xF8FF;

    explicit CustomEmojiField(QTextEdit* field);

    // Puts count copies of the emoji over the cursor's selection, the
    // cursor after them. False when no placeholder is left.
    bool insert(QTextCursor& cursor, const RecentCustomEmoji& emoji, int count = 1);
    // The field's plain text with each custom emoji as its placeholder.
    QString text() const;
    // The placeholders standing in the text, each with its emoji.
    EmojiMap emojiIn(const QString& text) const;
    bool empty() const { return written_.empty(); }
    // Offsets in [from, to) holding custom emoji, with their placeholder.
    std::map<int, char16_t> objectsIn(int from, int to) const;
    // Makes the offsets objects again (after a format reset).
    void restore(const std::map<int, char16_t>& objects);
    const RecentCustomEmoji* emojiOf(char16_t unit) const;
    // The placeholders standing in the text, for a draft.
    std::map<QChar, CustomEmoji> writtenIn(const QString& text) const;
    // The placeholder of an emoji read back from a draft (0 when none is left).
    char16_t unitOf(const CustomEmoji& emoji);
    // Makes every placeholder unit in the field an object again.
    void objectify();

    void setArt(std::shared_ptr<StickerArt> art);

    QSizeF intrinsicSize(QTextDocument* doc, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int position,
                    const QTextFormat& format) override;

private:
    char16_t unitFor(const RecentCustomEmoji& emoji);

    QPointer<QTextEdit> field_;
    std::map<char16_t, RecentCustomEmoji> written_;
    std::shared_ptr<StickerArt> art_;
};

} // namespace tolm
