#pragma once
// The texts of the connection state and the two elements that show them:
// AnimatedEllipsisText, whose trailing ellipsis is three dots fading in one
// after another, and TitleOverlaySwitcher, which swaps one title for another
// with a short cross-fade and slide. A missing state counts as connected.

#include "base/feed.h"
#include "content/model_enums.h"
#include "widgets/theme/theme_text.h"
#include "widgets/theme/widgets_metrics.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace tolm {

class AppLocalizations;

// The title the chat list header shows in place of its wordmark; none when
// connected.
std::optional<QString> connectionTitle(const AppLocalizations& l10n, std::optional<ConnectionStatus> status);
// The same state in lower case, for status lines; none when connected.
std::optional<QString> connectionStatusLine(const AppLocalizations& l10n, std::optional<ConnectionStatus> status);
// The element key of a state's title: "connection-" and the state's name.
QString connectionTitleKey(ConnectionStatus status);

// The stem of a text ending in "…" or "..."; none for any other text.
std::optional<QString> ellipsisStem(const QString& text);
// The alpha factor (0..1) of dot 0..2 at ms into the 1700 ms cycle.
double ellipsisDotAlpha(int dot, double ms);
// The switcher's accelerate-decelerate curve.
double overlayCurve(double t);

class AnimatedEllipsisText : public QWidget {
    Q_OBJECT
public:
    AnimatedEllipsisText(QString text, TextStyle style, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    bool animating() const { return frames_.active(); }
    double cycleMs() const { return cycle_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    QString text_;
    TextStyle style_;
    double cycle_ = 0;
    Subscription frames_;
};

class TitleOverlaySwitcher : public QWidget {
    Q_OBJECT
public:
    explicit TitleOverlaySwitcher(QWidget* parent = nullptr);
    ~TitleOverlaySwitcher() override;

    // Takes title; known tells that its source has delivered a first value.
    void setTitle(QWidget* title, bool known);

    QWidget* shown() const { return shown_; }
    QWidget* outgoing() const { return outgoing_; }
    bool running() const { return frames_.active(); }
    // How many transitions have started (for tests of collapsing changes).
    int transitions() const { return transitions_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static bool sameTitle(const QWidget* a, const QWidget* b);
    void switchIfNeeded(QWidget* next);
    void place();
    void finish();
    void drop(QWidget* title);

    QPointer<QWidget> shown_;
    QPointer<QWidget> outgoing_;
    QPointer<QWidget> latest_;
    bool known_ = false;
    double elapsed_ = kWidgetsMetrics.titleSwitchMs;
    int transitions_ = 0;
    Subscription frames_;
};

} // namespace tolm
