#pragma once
// The composer bar's motion and strips: the action button's swap between
// send and microphone (the new one grows in while the old one's picture
// shrinks out), and the strip above the field for a reply or an edit.

#include "base/feed.h"
#include "features/input/send_slot.h"
#include "widgets/theme/composer_metrics.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tolm {

class AnimationTicker;

double easeInOutSine(double t);

// The swap's clock: toward send over 220 ms with an ease-out-quint curve,
// back toward the microphone over 150 ms with an ease-in-out-sine curve. A
// key that flips again restarts from 0 with the new key's curve and time.
class ButtonSwapMotion {
public:
    static constexpr double kSmallest = 0.1;

    explicit ButtonSwapMotion(bool key = false) : key_(key) {}

    bool key() const { return key_; }
    bool swapping() const { return swapping_; }
    // A new key starts a swap; the same one changes nothing.
    void swapTo(bool key);
    void advance(double elapsedMs);
    double duration() const { return key_ ? kComposerMetrics.buttonSwap.toSendMs : kComposerMetrics.buttonSwap.toMicMs; }
    // The incoming button's progress through the curve; 1 at rest.
    double incoming() const;
    FadeScale coming() const { return {incoming(), false, kSmallest}; }
    FadeScale going() const { return {1 - incoming(), true, kSmallest}; }

private:
    bool key_;
    bool swapping_ = false;
    double elapsedMs_ = 0;
};

// Shows one of two buttons of one parent, swapping them with the motion
// above while chat motion is on: an overlay paints the leaving button's
// picture and the coming button's, which stays unseen until the swap ends.
class ButtonSwap : public QWidget {
    Q_OBJECT
public:
    // The buttons are borrowed (siblings of this overlay); ticker: null takes
    // the one of the widget's scope.
    ButtonSwap(QWidget* send, QWidget* mic, QWidget* parent, AnimationTicker* ticker = nullptr);

    void showSend(bool send);
    const ButtonSwapMotion& motion() const { return motion_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finish();
    static void paintLook(QPainter& p, const QPixmap& look, const QRect& at, const FadeScale& fade);

    QPointer<QWidget> send_;
    QPointer<QWidget> mic_;
    AnimationTicker* ticker_;
    ButtonSwapMotion motion_;
    bool placed_ = false;
    QPixmap leaving_;
    QPixmap coming_;
    QRect leavingAt_;
    Subscription tick_;
};

// The attach row beside the action button: it fades and shrinks away over
// 100 ms (ease-in-out-sine) while the bar would send, and comes back when
// it would not; gone, it takes no taps.
class AttachFade : public QObject {
    Q_OBJECT
public:
    static constexpr double kSmallest = 0.5;

    // attach is borrowed; ticker: null takes the one of the widget's scope.
    explicit AttachFade(QWidget* attach, AnimationTicker* ticker = nullptr);

    // allowed: the bar shows an attach row at all (not while editing or
    // recording); sending: the bar would send now.
    void set(bool allowed, bool sending);
    // 1 shown, 0 gone.
    double shown() const { return shown_; }
    FadeScale fade() const { return {easeInOutSine(shown_), sending_, kSmallest}; }

private:
    void apply();

    QPointer<QWidget> attach_;
    AnimationTicker* ticker_;
    bool allowed_ = true;
    bool sending_ = false;
    double shown_ = 1;
    Subscription tick_;
};

// A row above the field: an icon, a title over a line of text, and a close
// button. The keys are the name and the name with "-title", "-text",
// "-words" (only with onWordsTap) and "-close".
class ComposeStrip : public QWidget {
    Q_OBJECT
public:
    // icon: a glyph's text (glyphText) in the icon font.
    ComposeStrip(const QString& name, const QString& icon, bool mirrored, std::function<void()> onClose,
                 std::function<void()> onWordsTap = {}, QWidget* parent = nullptr);

    void setContent(const QString& title, const QString& text);
    void setIcon(const QString& icon, bool mirrored);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString icon_;
    QWidget* words_;
    QLabel* title_;
    QLabel* text_;
    QToolButton* close_;
    QString fullTitle_;
    QString fullText_;
    bool mirrored_ = false;
    std::function<void()> onWordsTap_;
};

} // namespace tolm
