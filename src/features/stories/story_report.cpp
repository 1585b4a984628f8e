/*
 * Runs the reporting of a story as a dialogue with the bridge: reportStory sends a request, and
 * the answer either ends it or asks for a choice of reason or for words. Each question is put in a
 * dialog whose result goes into the next request, so the option and the comment carried between
 * rounds are the only state. A dialog that yields no value ends the report silently. The widget
 * the dialogs open over may die during a wait, so it is checked again before it is used.
 */
#include "features/stories/story_report.h"

#include "data/chat_exception.h"
#include "features/stories/story_route_off.h"
#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/story_overlay_metrics.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace tolm {

namespace {

const StoryReportMetrics& kReportM = kStoryOverlayMetrics.report;

// A reason: its text and a chevron at the end.
class ReportOptionRow : public QPushButton {
public:
    // The text is kept here and not handed to QPushButton, as paintEvent draws the whole row. The
    // base button therefore knows no text, which is why the accessible name and the minimum height
    // are set by hand.
    ReportOptionRow(const QString& text, QWidget* parent) : QPushButton(parent), text_(text) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        setMinimumHeight(48);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        // Focus lights the row as hover does, so that it can be found from the keyboard.
        if (underMouse() || isDown() || hasFocus()) p.fillRect(rect(), theme.colors.rowHover);
        const QColor color = theme.text.menuItem.colorOr(theme.colors.menuText);
        p.setFont(theme.text.menuItem.font());
        p.setPen(color);
        const double chevron = 24;
        // Text and chevron share the width without overlap: in a row 300 wide with a side of 16
        // the text gets 300 - 32 - 24 = 244, from 16 to 260, and the chevron starts at 260.
        p.drawText(QRectF(kReportM.side, 0, width() - 2 * kReportM.side - chevron, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text_);
        paintGlyph(p, QRectF(width() - kReportM.side - chevron, 0, chevron, height()), Glyph::chevron_right,
                   theme.colors.menuIcon, chevron);
    }

private:
    QString text_;
};

} // namespace

// Asks for the words of a report. With optional set, empty words may be sent; otherwise the button
// stays disabled until there is something other than white space.
StoryReportWords::StoryReportWords(bool optional, QWidget* parent) : ThemedDialog(parent), optional_(optional) {
    setObjectName(QStringLiteral("story-report-comment"));
    const AppLocalizations l10n = AppLocalizations::of(parent);
    setTitle(l10n.text("storyReportTitle"));
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, static_cast<int>(kReportM.fieldAbove), 0, 0);
    column->setSpacing(static_cast<int>(kReportM.buttonAbove));
    field_ = new QPlainTextEdit(body);
    field_->setObjectName(QStringLiteral("story-report-words"));
    field_->setPlaceholderText(l10n.text("storyReportDescription"));
    const int line = field_->fontMetrics().lineSpacing();
    // Both bounds count text lines plus 12 pixels: at a line spacing of 20, three lines make 72.
    field_->setMinimumHeight(line * kReportM.commentMinLines + 12);
    field_->setMaximumHeight(line * kReportM.commentMostLines + 12);
    column->addWidget(field_);
    counter_ = new QLabel(body);
    counter_->setObjectName(QStringLiteral("story-report-counter"));
    counter_->setAlignment(Qt::AlignRight);
    column->addWidget(counter_);
    send_ = new DialogButton(l10n.text("storyReportSend"), false, body);
    send_->setObjectName(QStringLiteral("story-report-send"));
    column->addWidget(send_);
    setContent(body);
    auto follow = [this] {
        QString text = field_->toPlainText();
        if (text.size() > kReportM.commentMost) {
            qsizetype cut = kReportM.commentMost;
            // The limit counts UTF-16 units, so it can fall inside a pair. If the last unit kept
            // is a high surrogate, its other half is already beyond the cut, and one unit less is
            // kept rather than half a character.
            if (text.at(cut - 1).isHighSurrogate()) --cut;
            // Without the blocker setPlainText would emit textChanged and run this handler again
            // from within itself.
            QSignalBlocker block(field_);
            field_->setPlainText(text.left(cut));
            // setPlainText puts the cursor at the start; typing should go on at the end.
            field_->moveCursor(QTextCursor::End);
            text = field_->toPlainText();
        }
        counter_->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kReportM.commentMost));
        send_->setEnabled(optional_ || !text.trimmed().isEmpty());
    };
    connect(field_, &QPlainTextEdit::textChanged, this, follow);
    connect(send_, &QPushButton::clicked, this, [this] {
        if (!optional_ && field_->toPlainText().trimmed().isEmpty()) return;
        // Optional words left empty are stored as an empty string, not as none: reportStory takes
        // none for a cancelled report.
        sent_ = field_->toPlainText().trimmed();
        accept();
    });
    // Nothing has changed the text yet, so the counter and the button get their first state here.
    follow();
    field_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<std::optional<QString>> askStoryReportOption(QWidget* over, StoryReport question) {
    const AppLocalizations l10n = AppLocalizations::of(over);
    auto* dialog = new ThemedDialog(over);
    dialog->setObjectName(QStringLiteral("story-report-options"));
    dialog->setTitle(question.title.value_or(l10n.text("storyReportTitle")));
    auto* body = new QWidget(dialog);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, static_cast<int>(kReportM.titleBelow), 0, 0);
    column->setSpacing(0);
    // Shared by the rows' handlers and the reader of the result, so it doesn't depend on this
    // function's frame. It stays none when no row is clicked.
    auto chosen = std::make_shared<std::optional<QString>>();
    for (const StoryReportOption& option : question.options) {
        auto* row = new ReportOptionRow(option.text, body);
        row->setObjectName(QStringLiteral("story-report-") + option.option);
        column->addWidget(row);
        QObject::connect(row, &QPushButton::clicked, dialog, [dialog, chosen, code = option.option] {
            *chosen = code;
            // The choice is stored before the dialog closes, so it is there when the result is
            // read.
            dialog->accept();
        });
    }
    dialog->setContent(body);
    auto waiting = openAndWait(dialog, [chosen](ThemedDialog&) { return *chosen; }, std::optional<QString>{});
    co_return co_await std::move(waiting);
}

QCoro::Task<std::optional<QString>> askStoryReportComment(QWidget* over, bool optional) {
    auto* dialog = new StoryReportWords(optional, over);
    auto waiting = openAndWait(dialog, [](StoryReportWords& d) { return d.sent(); }, std::optional<QString>{});
    co_return co_await std::move(waiting);
}

QCoro::Task<void> reportStory(QWidget* over, GroupRef<TelegramStoryOps> stories, std::shared_ptr<StoryRoutesOff> off,
                              std::optional<QString> account, TelegramStoryPeer peer, TelegramStory story) {
    QPointer<QWidget> guard = over;
    if (!over) co_return;
    // With no shared record a fresh one serves this call, so the error path needs no null check.
    if (!off) off = std::make_shared<StoryRoutesOff>();
    const AppLocalizations l10n = AppLocalizations::of(over);
    std::optional<QString> option;
    std::optional<QString> comment;
    // Bounds the requests, not the questions: with a limit of 3 there are at most three requests
    // and two questions between them. The first request carries neither option nor comment.
    for (int asked = 0; asked < kReportM.mostRequests; ++asked) {
        std::optional<StoryReport> answer;
        try {
            auto reporting = stories->telegramReportStory(peer.peer, story.id, account, comment, option);
            answer = co_await std::move(reporting);
        } catch (const ChatException& error) {
            // When absent() returns true the failure is not shown; other chat errors are, provided
            // the widget still lives.
            if (!off->absent(StoryRoute::report, error.error()) && guard) showChatError(guard, error);
            co_return;
        }
        if (!answer || !guard) co_return;
        if (answer->kind == StoryReport::Kind::done) {
            SnackHost::of(guard)->replace(l10n.text("storyReportSent"), QStringLiteral("story-reported"));
            co_return;
        }
        // After the last request nothing more is sent, so nothing is asked.
        if (asked + 1 >= kReportM.mostRequests) co_return;
        if (answer->kind == StoryReport::Kind::choose) {
            auto asking = askStoryReportOption(guard, *answer);
            const std::optional<QString> picked = co_await std::move(asking);
            // Words given to an earlier question don't go along with a newly picked reason.
            comment.reset();
            if (!picked || !guard) co_return;
            option = picked;
        } else {
            auto asking = askStoryReportComment(guard, answer->optional);
            const std::optional<QString> words = co_await std::move(asking);
            if (!words || !guard) co_return;
            comment = words;
            // The option comes from the answer that asked for the words, replacing the one picked
            // before, so the next request carries both together.
            option = answer->option;
        }
    }
}

} // namespace tolm
