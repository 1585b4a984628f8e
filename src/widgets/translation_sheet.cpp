/*
 * Shows a bottom sheet that waits for one translation and then displays either the text or an
 * error. showTranslationSheet builds the dialog, spawns askForTranslation in the caller's scope
 * and awaits the dialog's end; the request reaches the sheet only through a QPointer, so either
 * may finish first. The answer comes in through showTranslation or showFailure, which set state_,
 * swap the widget in the scroll area through setBody and call restyle. Object names are lookup
 * keys here: restyle finds the result labels and the close button by them, so a name changed in
 * one place loses its styling.
 */
#include "widgets/translation_sheet.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "data/chat_service_core.h"
#include "data/identity.h"
#include "data/ops/translation_ops.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <QCoroSignal>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tolm {
namespace {

// A turning arc while the answer is awaited; it listens to the frame
// ticker only while shown.
class WaitingArc : public QWidget {
public:
    explicit WaitingArc(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("translation-loading"));
        setScaledFixedSize(this, QSizeF(24, 24));
    }

protected:
    void showEvent(QShowEvent* event) override {
        frames_ = AnimationTicker::of(this).listen([this](double elapsedMs) {
            // 0.36 degrees per millisecond is one full turn a second; a 16 ms frame adds 5.76
            // degrees. fmod keeps the angle below 360 however long the wait lasts.
            angle_ = std::fmod(angle_ + elapsedMs * 0.36, 360.0);
            update();
        });
        QWidget::showEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        frames_ = {};
        QWidget::hideEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double k = interfaceScaleOf(this);
        QPen pen(Theme::of(this).colors.accent, 2.5 * k);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Inset by half the 2.5 pen width: the stroke is centred on the path, and its outer half
        // would otherwise be cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1.25 * k, 1.25 * k, -1.25 * k, -1.25 * k);
        // Qt takes arc angles in sixteenths of a degree and counts them anticlockwise, so the
        // negated start turns the arc clockwise. At angle_ 90 it starts at -1440; the span of 270
        // degrees leaves a quarter open.
        p.drawArc(box, int(-angle_ * 16), 270 * 16);
    }

private:
    double angle_ = 0;
    Subscription frames_;
};

QLabel* styledLabel(const QString& key, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    return label;
}

// Changes only the WindowText role on a copy of the label's palette, so its other colours stay as
// they were.
void paintLabel(QLabel* label, const TextStyle& style, const QColor& colour) {
    label->setFont(style.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

// The column runs from header through scroll area to close button. Only the scroll area has a
// stretch factor, so it takes the spare height and a long translation scrolls while title and
// button stay in view.
TranslationSheet::TranslationSheet(TranslationAsk ask, QWidget* parent) : QDialog(parent), ask_(std::move(ask)) {
    setObjectName(QStringLiteral("translation-sheet"));
    dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
    const auto l10n = AppLocalizations::of(parent ? parent : this);

    auto* column = new QVBoxLayout(this);
    setScaledMargins(this, column, QMarginsF(0, 0, 0, 8));
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    setScaledMargins(this, header, QMarginsF(22, 4 + 20, 22, 0));  // below the drag handle
    setScaledSpacing(this, header, 2);
    title_ = styledLabel(QStringLiteral("translation-title"), this);
    title_->setText(l10n.text("translationTitle"));
    header->addWidget(title_);
    languages_ = styledLabel(QStringLiteral("translation-languages"), this);
    header->addWidget(languages_);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inside = new QWidget;
    body_ = new QVBoxLayout(inside);
    setScaledMargins(this, body_, QMarginsF(22, 12, 22, 6));
    scroll->setWidget(inside);
    inside->setAutoFillBackground(false);  // setWidget turns it on
    // 44 for the content plus the 12 and 6 of the body's own margins, 62 in all before scaling.
    inside->setMinimumHeight(scaledPixels(this, 44 + 12 + 6));
    column->addWidget(scroll, 1);

    auto* closeRow = new QVBoxLayout;
    setScaledMargins(this, closeRow, QMarginsF(16, 8, 16, 8));
    auto* close = new QPushButton(l10n.text("translationClose"), this);
    close->setObjectName(QStringLiteral("translation-close"));
    setScaledFixedHeight(close, 48);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    closeRow->addWidget(close);
    column->addLayout(closeRow);

    // The source language is known only from the answer, so until then the line names the target
    // alone.
    setLanguages({});
    // Needs body_ and inside to exist already. From here on shown_ is set, which showTranslation
    // and showFailure rely on when they ask it for its parent.
    setBody(new WaitingArc(inside));
    setScaledMinimumWidth(this, 320);
    restyle();
}

// An empty from gives just the target's name, both while waiting and when the answer names no
// source; otherwise the line reads source, arrow, target.
void TranslationSheet::setLanguages(const QString& from) {
    const QString to = languageName(locale(), ask_.languageCode);
    languages_->setText(from.isEmpty() ? to : languageName(locale(), from) + QStringLiteral(" → ") + to);
}

// Takes the old widget out of the layout and hides it at once, because deleteLater leaves it alive
// until control is back in the event loop and it would show beside the new one.
void TranslationSheet::setBody(QWidget* body) {
    if (shown_) {
        body_->removeWidget(shown_);
        shown_->hide();
        shown_->deleteLater();
    }
    shown_ = body;
    // The small arc sits in the middle of the area; a text starts at its top.
    body_->addWidget(body, 0, dynamic_cast<WaitingArc*>(body) ? Qt::AlignCenter : Qt::AlignTop);
}

void TranslationSheet::showTranslation(const Translation& translation) {
    state_ = State::translated;
    setLanguages(translation.from);
    // The new label gets the parent of the widget it replaces, the scroll area's content, so this
    // has to be read before setBody moves shown_ on.
    auto* text = styledLabel(QStringLiteral("translation-text"), shown_->parentWidget());
    text->setText(translation.text);
    // A QLabel by default guesses from the content whether it is rich text; as plain text, a
    // translation containing tags shows them literally.
    text->setTextFormat(Qt::PlainText);
    // Selectable text brings the standard copy menu with it.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setBody(text);
    restyle();
}

void TranslationSheet::showFailure(ChatError error, std::optional<std::chrono::milliseconds> retryAfter) {
    state_ = State::failed;
    auto* text = styledLabel(QStringLiteral("translation-error"), shown_->parentWidget());
    text->setText(chatErrorText(AppLocalizations::of(parentWidget() ? parentWidget() : this), error, retryAfter));
    setBody(text);
    restyle();
}

// Runs at the end of the constructor, after each answer and on each show. The labels for text and
// error exist only in their own state, so they are looked up and passed over when absent.
void TranslationSheet::restyle() {
    const Theme& theme = Theme::of(this);
    paintLabel(title_, theme.text.dialogTitle, theme.text.dialogTitle.colorOr(theme.colors.dialogText));
    paintLabel(languages_, theme.text.rowSubtitle, theme.text.rowSubtitle.colorOr(theme.colors.textSecondary));
    if (auto* text = findChild<QLabel*>(QStringLiteral("translation-text")))
        paintLabel(text, theme.text.bubbleText.withSize(ask_.messageTextSize), theme.colors.menuText);
    if (auto* error = findChild<QLabel*>(QStringLiteral("translation-error")))
        paintLabel(error, theme.text.body, theme.colors.danger);
    if (auto* close = findChild<QPushButton*>(QStringLiteral("translation-close"))) {
        close->setFont(theme.text.buttonLabel.font());
        // HexArgb writes the alpha too, so a translucent theme colour keeps its transparency in
        // the style sheet.
        close->setStyleSheet(QStringLiteral("QPushButton#translation-close { background: %1; color: %2; border: none;"
                                            " border-radius: 8px; }")
                                 .arg(theme.colors.accent.name(QColor::HexArgb),
                                      theme.colors.onAccent.name(QColor::HexArgb)));
    }
}

void TranslationSheet::showEvent(QShowEvent* event) {
    // The theme is read again here, so a theme changed between construction and showing still
    // takes effect.
    restyle();
    QDialog::showEvent(event);
}

void TranslationSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

namespace {

// The parameters are values, not references, because they must live in the coroutine's frame while
// it is suspended; showTranslationSheet may have ended by the time the answer comes.
QCoro::Task<> askForTranslation(GroupRef<TranslationOps> translation, QPointer<TranslationSheet> sheet,
                                std::function<void(const Translation&)> onTranslated, TranslationAsk ask) {
    std::optional<Translation> done;
    // Stays as it is when there is no service or the exception is of another type; a ChatException
    // replaces it and may bring a waiting time.
    ChatError failed = ChatError::translationFailed;
    std::optional<std::chrono::milliseconds> retryAfter;
    try {
        // No service: the sheet shows the failure.
        if (translation) {
            auto translating = translation->translate(ask.text, ask.languageCode);
            done = co_await std::move(translating);
        }
    } catch (const ChatException& e) {
        failed = e.error();
        retryAfter = e.retryAfter();
    } catch (...) {
        // Anything else reads as a failed translation.
    }
    if (done) {
        // The callback runs whether or not the sheet still exists. The sheet is tested only
        // afterwards, so a callback that destroys it leads to no call on a dead object.
        if (onTranslated) onTranslated(*done);
        if (sheet) sheet->showTranslation(*done);
    } else if (sheet) {
        sheet->showFailure(failed, retryAfter);
    }
}

} // namespace

QCoro::Task<void> showTranslationSheet(QWidget* parent, GroupRef<TranslationOps> translation, TaskScope& requests,
                                       std::function<void(const Translation&)> onTranslated, TranslationAsk ask) {
    // The sheet gets a copy of ask, since the original is moved into the request below.
    auto* sheet = new TranslationSheet(ask, parent);
    // Spawned before the wait, so the request does not depend on the dialog being closed first.
    // The QPointer turns null once the sheet is deleted.
    requests.spawn(askForTranslation(std::move(translation), QPointer<TranslationSheet>(sheet),
                                     std::move(onTranslated), std::move(ask)));
    auto showing = openAndWait(sheet, [](TranslationSheet&) { return true; }, false);
    co_await std::move(showing);
}

} // namespace tolm
