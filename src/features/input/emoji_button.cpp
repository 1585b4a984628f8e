/*
 * Finds the morph asset between two faces in a fixed table and draws the icon from it as a stack
 * of layers. A change of face looks up the morph from the old face and, with chat motion on,
 * listens to a ticker that adds up the played time and asks for repaints until the play time is
 * reached. Painting turns that time into a frame, tints it and keeps the last rendered picture, so
 * a repaint with nothing changed draws the kept one.
 */
#include "features/input/emoji_button.h"

#include "features/media/lottie_library.h"
#include "widgets/animation_ticker.h"
#include "widgets/power_saving.h"
#include "widgets/theme/composer_metrics.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace tolm {

namespace {

using S = EmojiButtonState;

struct Morph {
    S from;
    S to;
    const char* asset;
};

// The order of the rows matters: the first row that starts at a face also gives its picture at
// rest, so smile rests on smile_to_keyboard and keyboard on keyboard_to_sticker.
constexpr std::array<Morph, 10> kMorphs = {{
    {S::sticker, S::keyboard, "assets/lottie/sticker_to_keyboard.json"},
    {S::smile, S::keyboard, "assets/lottie/smile_to_keyboard.json"},
    {S::keyboard, S::sticker, "assets/lottie/keyboard_to_sticker.json"},
    {S::keyboard, S::gif, "assets/lottie/keyboard_to_gif.json"},
    {S::keyboard, S::smile, "assets/lottie/keyboard_to_smile.json"},
    {S::gif, S::keyboard, "assets/lottie/gif_to_keyboard.json"},
    {S::gif, S::smile, "assets/lottie/gif_to_smile.json"},
    {S::smile, S::gif, "assets/lottie/smile_to_gif.json"},
    {S::smile, S::sticker, "assets/lottie/smile_to_sticker.json"},
    {S::sticker, S::smile, "assets/lottie/sticker_to_smile.json"},
}};

// Each asset is read and parsed once for the whole app; they are small and
// every emoji button shares them. None when the bundle lacks it.
LottieRef compositionOf(const QString& asset) {
    static std::map<QString, LottieRef> parsed;
    auto it = parsed.find(asset);
    if (it == parsed.end()) {
        QFile file(QStringLiteral(":/") + asset);
        LottieRef composition;
        // An asset that does not open leaves the composition empty, and the empty one is stored
        // too, so later paints do not try the file again.
        if (file.open(QIODevice::ReadOnly)) composition = LottieComposition::parse(file.readAll());
        it = parsed.emplace(asset, std::move(composition)).first;
    }
    return it->second;
}

} // namespace

std::optional<QString> emojiButtonTransition(EmojiButtonState from, EmojiButtonState to) {
    for (const Morph& m : kMorphs)
        if (m.from == from && m.to == to) return QString::fromLatin1(m.asset);
    return std::nullopt;
}

// front() needs a list that is not empty, so each face must keep at least one row in kMorphs that
// starts at it.
QString emojiButtonStill(EmojiButtonState face) { return emojiButtonTransitionsFrom(face).front(); }

std::vector<QString> emojiButtonTransitionsFrom(EmojiButtonState face) {
    std::vector<QString> out;
    for (const Morph& m : kMorphs)
        if (m.from == face) out.push_back(QString::fromLatin1(m.asset));
    return out;
}

EmojiButtonIcon::EmojiButtonIcon(EmojiButtonState face, QColor color, QWidget* parent, AnimationTicker* ticker)
    : QWidget(parent), face_(face), color_(color), ticker_(ticker) {
    setFixedSize(kComposerMetrics.emojiButton.size, kComposerMetrics.emojiButton.size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EmojiButtonIcon::setColor(QColor color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void EmojiButtonIcon::setFace(EmojiButtonState face) {
    if (face == face_) return;
    const auto morph = emojiButtonTransition(face_, face);
    // The new face is set before the morph plays, so a further change during the morph looks up
    // its own morph from this face and starts again at 0 ms.
    face_ = face;
    // Sticker to GIF, for one, has no row in the table: the icon then jumps straight to the new
    // still picture.
    if (!morph || !PowerSavingScope::chatMotionOf(this)) {
        stop();
        update();
        return;
    }
    playing_ = morph;
    playedMs_ = 0;
    AnimationTicker& ticker = ticker_ ? *ticker_ : AnimationTicker::of(this);
    tick_ = ticker.listen([this](double elapsedMs) {
        playedMs_ += elapsedMs;
        if (playedMs_ >= kComposerMetrics.emojiButton.playMs) stop();
        update();
    });
    update();
}

void EmojiButtonIcon::stop() {
    playing_.reset();
    playedMs_ = 0;
    tick_ = {};
}

std::vector<EmojiIconLayer> EmojiButtonIcon::layers() const {
    const QString still = emojiButtonStill(face_);
    if (playing_) return {{still, false, false}, {*playing_, true, true}};
    std::vector<EmojiIconLayer> out{{still, true, false}};
    if (PowerSavingScope::chatMotionOf(this))
        for (const QString& next : emojiButtonTransitionsFrom(face_))
            if (next != still) out.push_back({next, false, false});
    return out;
}

void EmojiButtonIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(qRound(kComposerMetrics.emojiButton.size * dpr), qRound(kComposerMetrics.emojiButton.size * dpr));
    for (const EmojiIconLayer& layer : layers()) {
        // Hidden layers are loaded here too, so the next morph starts at once.
        const LottieRef composition = compositionOf(layer.asset);
        if (!composition || !layer.shown) continue;
        int frame = 0;
        if (layer.playing) {
            const double t = std::clamp(playedMs_ / kComposerMetrics.emojiButton.playMs, 0.0, 1.0);
            // The first frame is 0 and the last is frameCount() - 1: with 31 frames, half the play
            // time gives lround(0.5 * 30) = 15 and the full time gives 30, so the index stays in
            // range.
            frame = int(std::lround(t * (composition->frameCount() - 1)));
        }
        // One kept picture is enough because layers() marks a single layer as shown, either the
        // still or the playing morph.
        if (drawn_.asset != layer.asset || drawn_.frame != frame || drawn_.pixels != pixels || drawn_.dpr != dpr ||
            drawn_.color != color_) {
            QImage image = composition->render(frame, pixels);
            // The tint is the one colour; each layer keeps its shape and alpha.
            QPainter tint(&image);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(image.rect(), color_);
            tint.end();
            QPixmap pixmap = QPixmap::fromImage(std::move(image));
            pixmap.setDevicePixelRatio(dpr);
            drawn_ = Drawn{layer.asset, frame, pixels, dpr, color_, std::move(pixmap)};
        }
        p.drawPixmap(QPointF(0, 0), drawn_.pixmap);
    }
}

} // namespace tolm
