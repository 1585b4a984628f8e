#pragma once
// The emoji button's icon on the phone bar: the face that pressing the
// button brings (a smile, a sticker, a GIF sign or a keyboard), drawn from a
// small Lottie morph stopped at its first frame, and the morph from the old
// face to the new one played once when the face changes.

#include "base/feed.h"

#include "widgets/theme/composer_metrics.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace tolm {

class AnimationTicker;

enum class EmojiButtonState { smile, sticker, gif, keyboard };

// The morph from one face to another; none between sticker and GIF.
std::optional<QString> emojiButtonTransition(EmojiButtonState from, EmojiButtonState to);
// The face at rest: the first morph that starts at it, at its first frame.
QString emojiButtonStill(EmojiButtonState face);
// Every morph that starts at the face, in table order.
std::vector<QString> emojiButtonTransitionsFrom(EmojiButtonState face);

struct EmojiIconLayer {
    QString asset;
    bool shown = false;
    bool playing = false;
    bool operator==(const EmojiIconLayer&) const = default;
};

class EmojiButtonIcon : public QWidget {
    Q_OBJECT
public:
    // ticker: null takes the one of the widget's scope.
    EmojiButtonIcon(EmojiButtonState face, QColor color, QWidget* parent = nullptr, AnimationTicker* ticker = nullptr);

    EmojiButtonState face() const { return face_; }
    void setFace(EmojiButtonState face);
    void setColor(QColor color);
    // The morph that plays; none at rest.
    const std::optional<QString>& playing() const { return playing_; }
    // The stack as it is drawn now: the shown layers, and at rest the hidden
    // morphs that may come next, so that they are ready when they do.
    std::vector<EmojiIconLayer> layers() const;

    QSize sizeHint() const override { return {kComposerMetrics.emojiButton.size, kComposerMetrics.emojiButton.size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void stop();

    // The frame last drawn, tinted; rendered again only when the frame, the
    // size or the colour changes.
    struct Drawn {
        QString asset;
        int frame = -1;
        QSize pixels;
        qreal dpr = 0;
        QColor color;
        QPixmap pixmap;
    };

    EmojiButtonState face_;
    QColor color_;
    Drawn drawn_;
    AnimationTicker* ticker_;
    std::optional<QString> playing_;
    double playedMs_ = 0;
    Subscription tick_;
};

} // namespace tolm
