#pragma once
// The view of one message's formatted text: paints the cached layout of
// FormattedText, selects with the mouse (across bold, links, quotes, ...),
// opens links, mentions, hashtags and bot commands through the caller's
// callbacks, copies inline code, and opens covered spoilers with a growing
// circle.

#include "base/clock.h"
#include "base/feed.h"
#include "widgets/formatted_text.h"
#include "widgets/link_opener.h"

#include <QObject>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>


namespace tolm {

class AppLocalizations;

// Keys (message event ids) of the spoilers revealed in this run; every view
// of the same message shows it revealed. Never stored.
class SpoilerReveals : public QObject {
    Q_OBJECT
public:
    bool contains(const QString& key) const { return keys_.contains(key); }
    void reveal(const QString& key);
    // The run-wide set.
    static SpoilerReveals& shared();

Q_SIGNALS:
    void revealed(const QString& key);

private:
    QSet<QString> keys_;
};

// What the chat around the text does with taps; an absent callback does
// nothing (a message shown outside a chat).
struct TextTaps {
    std::function<void(const QString& username)> onUsername;
    std::function<void(const QString& hashtag)> onHashtag;
    std::function<void(const QString& command)> onCommand;
    std::function<void(const QString& userId, const QString& linkText)> onUserLink;
};

// Texts of the link question and its failure, from the shared texts.
struct LinkTexts {
    QString question = QStringLiteral("Open this link?");
    QString action = QStringLiteral("Open");
    QString failed = QStringLiteral("Could not open the link");
    QString copied = QStringLiteral("Text copied to clipboard.");

    static LinkTexts of(const AppLocalizations& l10n);
};

class FormattedTextView : public QWidget {
    Q_OBJECT
public:
    explicit FormattedTextView(QWidget* parent = nullptr);
    ~FormattedTextView() override;

    void setText(FormattedText text);
    const FormattedText& text() const { return *text_; }
    // The message's event id: spoiler reveals are remembered under it.
    void setMessageKey(const QString& key);
    void setTaps(TextTaps taps) { taps_ = std::move(taps); }
    void setLinkOpener(std::shared_ptr<LinkOpener> opener) { opener_ = std::move(opener); }
    // Asked before a link that hides its address or has an unusual scheme
    // opens; the default shows a question box.
    void setConfirm(ConfirmLink confirm) { confirm_ = std::move(confirm); }
    void setSpoilerReveals(SpoilerReveals* reveals);
    // By default the texts of the widget's language.
    void setLinkTexts(LinkTexts texts) { texts_ = std::move(texts); }
    // A web link whose text hides its address shows that address in a
    // tooltip after the pointer rests on it for a second.
    static constexpr std::chrono::milliseconds kTooltipDelay{1000};
    std::optional<QUrl> tooltipLink() const { return tooltip_; }
    void setHighlight(std::optional<std::pair<int, int>> lit);

    bool revealed() const;
    int selectionStart() const { return selStart_; }
    int selectionEnd() const { return selEnd_; }
    void setSelection(int start, int end);
    QString selectedText() const;
    std::optional<QUrl> hoveredLink() const { return hovered_; }
    bool rippleRunning() const;

    // Acts as a click at a point (also what a mouse click does).
    void clickAt(QPointF point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

Q_SIGNALS:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void openLink(const QUrl& link, bool middle, Qt::KeyboardModifiers modifiers);
    void startReveal(QPointF centre);
    void updateDustTimer();
    void frame(double ms);
    void finishReveal();
    void setHovered(std::optional<QUrl> link, QPointF pos = {});
    LinkTexts linkTexts() const;
    FormattedText& laidOut() const;

    std::unique_ptr<FormattedText> text_;
    QString messageKey_;
    bool revealedHere_ = false;
    TextTaps taps_;
    std::shared_ptr<LinkOpener> opener_;
    ConfirmLink confirm_;
    std::optional<LinkTexts> texts_;
    SpoilerReveals* reveals_ = nullptr;
    QMetaObject::Connection revealsConnection_;
    std::optional<std::pair<int, int>> lit_;

    int selStart_ = 0;
    int selEnd_ = 0;
    int anchor_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPos_;
    TextHit pressHit_;
    std::optional<QUrl> hovered_;
    std::optional<QUrl> tooltip_;
    std::unique_ptr<TimerHandle> tooltipTimer_;

    // Motion on the shared ticker: the dust while a spoiler is covered, the
    // growing circle while one opens.
    Subscription frames_;
    double dustSeconds_ = 0;
    double sinceDustFrame_ = 0;
    std::optional<double> rippleElapsed_;  // ms, while the circle grows
    int rippleDuration_ = 0;
    QPointF rippleCentre_;
    double rippleRadius_ = 0;
};

} // namespace tolm
