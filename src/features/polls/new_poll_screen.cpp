/*
 * Edits a poll or quiz in a draft and sends it to the chat. The draft is the source of truth: the
 * fields and switches write into it, and refresh then brings the widgets in line with it. Each
 * option has an id that ties it to its row of widgets, since indexes shift when a row is removed.
 * create lets the draft decide between waiting, asking for the right answer and sending. busy_,
 * closed_ and asking_ keep sending, closing and the discard question from running into each other.
 */
#include "features/polls/new_poll_screen.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/telegram_bot_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "data/telegram/telegram_bot_answers.h"
#include "features/polls/polls_off.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/glyph_font.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/poll_editor_metrics.h"
#include "widgets/theme/theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

// ---- the draft

void NewPollDraft::add() {
    // At the limit nothing is added, so a caller that reads the last option afterwards has to test
    // canAdd itself.
    if (!canAdd()) return;
    options.push_back(Option{nextId++, QString()});
}

// Removing the marked option also drops the mark, so it cannot point at an id that is gone. The
// list never ends up empty: the last option is replaced by a blank one with a fresh id.
void NewPollDraft::remove(int id) {
    std::erase_if(options, [id](const Option& o) { return o.id == id; });
    if (correct == id) correct.reset();
    if (options.empty()) options.push_back(Option{nextId++, QString()});
}

// Quiz and multiple answers exclude each other, so switching one on switches the other off.
// Switching one off leaves the other as it is. The mark and the explanation stay in the draft, and
// a quiz switched back on finds them again.
void NewPollDraft::setQuiz(bool on) {
    quiz = on;
    if (on) multiple = false;
}

void NewPollDraft::setMultiple(bool on) {
    multiple = on;
    if (on) quiz = false;
}

void NewPollDraft::mark(int id) {
    // An id that is no longer listed is ignored, which keeps the mark on an existing option.
    if (std::any_of(options.begin(), options.end(), [id](const Option& o) { return o.id == id; })) correct = id;
}

NewPoll NewPollDraft::poll() const {
    NewPoll p;
    p.question = question;
    for (const Option& o : options) p.answers.push_back(o.text);
    p.anonymous = anonymous;
    p.multiple = multiple;
    p.quiz = quiz;
    // The draft marks the right answer by id, the poll by index. With the ids 3, 5 and 8 and the
    // mark on 5, correct becomes 1. Without a mark no id compares equal and it stays unset.
    for (std::size_t i = 0; i < options.size(); ++i)
        if (correct == options[i].id) p.correct = int(i);
    // Left out of a plain poll, though the draft keeps the text.
    p.explanation = quiz ? explanation : QString();
    return p;
}

// Tells what a press on the create button should do. A poll that is not ready is tested again with
// its quiz parts and switches set back to plain. If that version is ready, question and answers
// are fine and the quiz part is what holds it up, so the user is asked for the correct option.
// Otherwise the press waits.
NewPollDraft::Create NewPollDraft::create() const {
    const NewPoll p = poll();
    if (p.ready()) return Create::send;
    NewPoll plain = p;
    plain.quiz = false;
    plain.multiple = false;
    plain.correct.reset();
    plain.anonymous = true;
    plain.explanation.clear();
    return quiz && plain.ready() ? Create::askCorrect : Create::wait;
}

// Tells whether the page may close without the discard question. Text made of spaces alone counts
// as empty.
bool NewPollDraft::blank() const {
    if (!question.trimmed().isEmpty()) return false;
    return std::all_of(options.begin(), options.end(), [](const Option& o) { return o.text.trimmed().isEmpty(); });
}

// The characters left in a field, or nothing while there is still plenty of room, which hides the
// counter. If counterRoom were 0.1, a limit of 300 would show the counter from 30 left downwards.
// Lengths are counted in code points, so an emoji stored as a surrogate pair takes one place, not
// two.
std::optional<int> pollFieldRoom(const QString& text, int limit) {
    const int room = limit - NewPoll::codePoints(text);
    if (room > int(limit * kPollEditorMetrics.counterRoom)) return std::nullopt;
    return room;
}

// Cuts by the same unit as the room is counted in, so a surrogate pair is not split.
QString pollFieldCut(const QString& text, int limit) { return firstCodePoints(text, limit); }

// ---- the page

namespace {

// A field padded above and below its text only, so its text starts where
// the rows' labels do ("Add an Option...").
class PollFieldEdit final : public QPlainTextEdit {
public:
    // The document's own margin applies to all four sides, so it is set to 0 and the padding goes
    // to the viewport instead. setViewportMargins is protected in Qt, which is why this takes a
    // subclass.
    void padVertically(int pad) {
        document()->setDocumentMargin(0);
        setViewportMargins(0, pad, 0, pad);
    }
};

} // namespace

// The widgets of one option. A new row carries only its id; refresh creates the widgets when it
// first meets the row, so the pointers are null until then. The widgets belong to their Qt
// parents, not to this struct.
struct NewPollScreen::OptionRow {
    int id = 0;
    QWidget* row = nullptr;
    QToolButton* correct = nullptr;
    QPlainTextEdit* field = nullptr;
    QLabel* counter = nullptr;
    QToolButton* remove = nullptr;
    QWidget* gap = nullptr;
};

NewPollScreen::NewPollScreen(Uses uses, QString chatId, std::optional<QString> replyTo, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), replyTo_(std::move(replyTo)) {
    setObjectName(QStringLiteral("new-poll"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(QString(), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &NewPollScreen::leave);
    column->addWidget(scaffold_);
    createButton_ = new QToolButton(scaffold_);
    createButton_->setObjectName(QStringLiteral("new-poll-create"));
    createButton_->setAutoRaise(true);
    createButton_->setCursor(Qt::PointingHandCursor);
    // refresh fades the button through this effect instead of disabling it, so that a press on an
    // unfinished quiz still arrives and can be answered.
    createButton_->setGraphicsEffect(new QGraphicsOpacityEffect(createButton_));
    connect(createButton_, &QToolButton::clicked, this, &NewPollScreen::create);
    scaffold_->addAction(createButton_);
    auto* gap = new QWidget(scaffold_);
    gap->setFixedWidth(scaledPixels(this, kPollEditorMetrics.createGap));
    scaffold_->addAction(gap);
    // Before the subscription and the task below, because both may call refresh, which uses the
    // widgets made here.
    build();
    // A channel has no anonymous switch: its polls are anonymous.
    if (uses_.chatList) {
        chats_ = uses_.chatList->watchChats();
        if (chats_)
            chatsSub_ = chats_->listen([this](const ChatRows& rows) {
                for (const auto& row : rows)
                    if (row && row->id == chatId_ && row->isBroadcast && !channel_) {
                        channel_ = true;
                        draft_.anonymous = true;
                        refresh();
                    }
            });
    }
    // A second way to learn that the chat is a channel, for when the chat rows do not tell.
    // Whichever answer comes first wins, and the other finds channel_ set.
    if (uses_.groups)
        tasks_.spawn([](NewPollScreen* self) -> QCoro::Task<> {
            std::optional<TelegramChatInfo> info;
            try {
                auto asking = self->tasks_.run(self->uses_.groups->telegramChatInfo(self->chatId_, std::nullopt));
                info = co_await std::move(asking);
            } catch (const ChatException&) {
                co_return;  // the switch stays
            }
            if (info && info->kind == TelegramChatKind::channel && !self->channel_) {
                self->channel_ = true;
                self->draft_.anonymous = true;
                self->refresh();
            }
        }(this));
}

NewPollScreen::~NewPollScreen() {
    // Stopped by hand while the members are still there, so no callback or resumed task meets a
    // half-destroyed page.
    chatsSub_.cancel();
    tasks_.cancel();
}

// Sets the height to the text's lines, at least one and at most the given number; beyond that the
// text scrolls inside the field.
void NewPollScreen::fitField(QPlainTextEdit* field, int lines) {
    const QFontMetrics metrics(field->font());
    // The document of a QPlainTextEdit measures its height in lines, not pixels. Six lines with a
    // most of 4 give 4; with a line spacing of 20 and a pad of 10 the field is then 4 * 20 + 2 *
    // 10 + 2 = 102 pixels high.
    const int shown = std::clamp(int(field->document()->size().height()), 1, lines);
    field->setFixedHeight(shown * metrics.lineSpacing() + 2 * scaledPixels(this, kPollEditorMetrics.fieldPad) + 2);
}

// Makes a text field that grows with its text, stops at the limit and writes into the draft. The
// field has no parent yet; the caller has to put it into a layout, which gives it one.
QPlainTextEdit* NewPollScreen::makeField(const QString& key, const QString& hint, int limit, int lines) {
    auto* field = new PollFieldEdit;
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    field->setFrameShape(QFrame::NoFrame);
    // The card's fill and hairlines show through the field.
    QPalette clear = field->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(clear);
    field->viewport()->setAutoFillBackground(false);
    // Tab moves on to the next control instead of going into the text.
    field->setTabChangesFocus(true);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->padVertically(scaledPixels(this, kPollEditorMetrics.fieldPad));
    fitField(field, lines);
    connect(field, &QPlainTextEdit::textChanged, this, [this, field, limit, lines] {
        // Typing stops at the field's limit.
        const QString text = field->toPlainText();
        const QString cut = pollFieldCut(text, limit);
        if (cut != text) {
            // setPlainText would emit textChanged and enter this handler again. It also resets the
            // cursor, hence the move to the end.
            const QSignalBlocker quiet(field);
            field->setPlainText(cut);
            field->moveCursor(QTextCursor::End);
        }
        fitField(field, lines);
        // The field is recognised by its pointer, and an option's text finds its way through the
        // row's id. The draft gets the cut text, so it stays within the limit.
        if (field == question_) draft_.question = cut;
        else if (field == solution_) draft_.explanation = cut;
        else
            for (const auto& r : rows_)
                if (r->field == field) {
                    for (NewPollDraft::Option& o : draft_.options)
                        if (o.id == r->id) o.text = cut;
                }
        refresh();
    });
    return field;
}

// Builds the fixed parts of the page once. The option rows are left to refresh, which also sets
// the texts, values and visibility that depend on the draft.
void NewPollScreen::build() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* list = new GroupedList;
    list->add(new SectionHeader(l10n.text("newPollQuestion")));
    auto* questionCard = list->add(new SectionCard);
    auto* questionLine = questionCard->add(new QWidget);
    auto* ql = new QHBoxLayout(questionLine);
    setScaledMargins(questionLine, ql, QMarginsF(kPollEditorMetrics.rowSide, 0, kPollEditorMetrics.rowSide, 0));
    question_ = makeField(QStringLiteral("new-poll-question"), l10n.text("newPollQuestionHint"), NewPoll::kQuestionLimit,
                          kPollEditorMetrics.questionLines);
    ql->addWidget(question_, 1);
    questionCounter_ = new QLabel;
    questionCounter_->setObjectName(QStringLiteral("new-poll-counter-question"));
    ql->addWidget(questionCounter_);

    list->add(new SectionHeader(l10n.text("newPollOptions")));
    auto* card = list->add(new SectionCard(kPollEditorMetrics.rowSide));
    // An empty holder whose column refresh fills; the add row sits below it in the same card, so
    // new options appear above it.
    optionsCard_ = card->add(new QWidget);
    auto* rowsColumn = new QVBoxLayout(optionsCard_);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    auto* add = card->add(new SettingsRow(l10n.text("newPollAdd")));
    add->setObjectName(QStringLiteral("new-poll-add"));
    add->setTitleColor(Theme::of(this).colors.bubbleInLink);
    add->setFixedHeight(scaledPixels(this, kPollEditorMetrics.addRowHeight));
    add->setOnTap([this] { addOption(); });
    addRow_ = add;
    optionsNote_ = list->add(new SectionNote(QString()));

    list->add(new SectionHeader(l10n.text("newPollSettings")));
    auto* settings = list->add(new SectionCard(kPollEditorMetrics.rowSide));
    anonymousRow_ = settings->add(new SwitchRow(l10n.text("newPollAnonymous"), std::nullopt, draft_.anonymous));
    anonymousRow_->setObjectName(QStringLiteral("new-poll-anonymous"));
    anonymousRow_->setOnChanged([this](bool on) {
        draft_.anonymous = on;
        refresh();
    });
    multipleRow_ = settings->add(new SwitchRow(l10n.text("newPollMultiple"), std::nullopt, draft_.multiple));
    multipleRow_->setObjectName(QStringLiteral("new-poll-multiple"));
    multipleRow_->setOnChanged([this](bool on) {
        // Goes through the setter because it may switch quiz off as well; refresh then shows both
        // switches as they are.
        draft_.setMultiple(on);
        refresh();
    });
    quizRow_ = settings->add(new SwitchRow(l10n.text("newPollQuiz"), std::nullopt, draft_.quiz));
    quizRow_->setObjectName(QStringLiteral("new-poll-quiz"));
    quizRow_->setOnChanged([this](bool on) {
        draft_.setQuiz(on);
        refresh();
    });
    list->add(new SectionNote(l10n.text("newPollQuizNote")));

    // Header, card and note share one parent, so refresh can show or hide the whole explanation
    // with one call.
    solutionBlock_ = list->add(new QWidget);
    auto* block = new QVBoxLayout(solutionBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(0);
    block->addWidget(new SectionHeader(l10n.text("pollExplanation")));
    auto* solutionCard = new SectionCard;
    block->addWidget(solutionCard);
    auto* solutionLine = solutionCard->add(new QWidget);
    auto* sl = new QHBoxLayout(solutionLine);
    setScaledMargins(solutionLine, sl, QMarginsF(kPollEditorMetrics.rowSide, 0, kPollEditorMetrics.rowSide, 0));
    solution_ = makeField(QStringLiteral("new-poll-solution"), l10n.text("newPollSolutionHint"),
                          NewPoll::kExplanationLimit, kPollEditorMetrics.solutionLines);
    sl->addWidget(solution_, 1);
    solutionCounter_ = new QLabel;
    solutionCounter_->setObjectName(QStringLiteral("new-poll-counter-solution"));
    sl->addWidget(solutionCounter_);
    block->addWidget(new SectionNote(l10n.text("newPollSolutionNote")));
    scaffold_->setBody(list);

    // The first, empty option.
    rows_.clear();
    auto row = std::make_unique<OptionRow>();
    // front() relies on the draft holding at least one option.
    row->id = draft_.options.front().id;
    rows_.push_back(std::move(row));
    // Comes last, since it touches every widget made above and creates the first row's own.
    refresh();
}

void NewPollScreen::addOption() {
    // Tested before the draft is changed: add would do nothing at the limit, and the row made
    // below would then repeat the last option's id.
    if (busy_ || !draft_.canAdd()) return;
    draft_.add();
    auto row = std::make_unique<OptionRow>();
    row->id = draft_.options.back().id;
    rows_.push_back(std::move(row));
    refresh();
    // Possible only after refresh, which creates the field.
    if (rows_.back()->field) rows_.back()->field->setFocus();
}

// Takes an option out of the draft and its row off the page. The last one stays: the draft would
// replace it with a new id for which no row exists. Deleting is deferred because the call comes
// from a button inside that very row.
void NewPollScreen::removeOption(int id) {
    if (busy_ || draft_.options.size() < 2) return;
    draft_.remove(id);
    const auto it = std::find_if(rows_.begin(), rows_.end(), [id](const auto& r) { return r->id == id; });
    if (it != rows_.end()) {
        // Out at once; its field goes after the frame that removed the row.
        (*it)->row->hide();
        (*it)->row->deleteLater();
        rows_.erase(it);
    }
    refresh();
}

// Brings the whole page in line with the draft and the busy state. It can run at any time after
// build and is called on each keystroke, so it leaves the text of the fields alone; rewriting that
// would move the cursor.
void NewPollScreen::refresh() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    const ThemeColors& tc = theme.colors;
    const PollEditorMetrics& m = kPollEditorMetrics;
    scaffold_->setTitle(l10n.text(draft_.quiz ? "newPollQuizTitle" : "newPollTitle"));
    scaffold_->setBusy(busy_);
    createButton_->setText(l10n.text("newPollCreate").toUpper());
    createButton_->setEnabled(!busy_);
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(createButton_->graphicsEffect()))
        effect->setOpacity(draft_.poll().ready() ? 1.0 : m.halfOpacity);
    // Shows the room left only when pollFieldRoom gives a number. At 0 the number takes on the
    // danger colour.
    const auto counter = [&](QLabel* label, const QString& text, int limit) {
        const std::optional<int> room = pollFieldRoom(text, limit);
        label->setVisible(room.has_value());
        if (!room) return;
        label->setText(QString::number(*room));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *room > 0 ? tc.textSecondary : tc.danger);
        label->setPalette(palette);
    };
    counter(questionCounter_, draft_.question, NewPoll::kQuestionLimit);
    question_->setEnabled(!busy_);
    auto* column = static_cast<QVBoxLayout*>(optionsCard_->layout());
    const bool several = draft_.options.size() >= 2;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        OptionRow& r = *rows_[i];
        // The widgets are made once per row and then reused. Options are only added at the end, so
        // appending the row to the column keeps the order of rows_.
        if (!r.row) {
            r.row = new QWidget(optionsCard_);
            auto* line = new QHBoxLayout(r.row);
            line->setContentsMargins(0, 0, 0, 0);
            r.correct = new QToolButton(r.row);
            r.correct->setAutoRaise(true);
            r.correct->setFixedSize(scaledPixels(this, m.correctToggle), scaledPixels(this, m.correctToggle));
            // The click handlers keep the id, not the index or the row, because the index shifts
            // and the row's storage goes when options are removed.
            const int id = r.id;
            connect(r.correct, &QToolButton::clicked, this, [this, id] {
                if (busy_) return;
                draft_.mark(id);
                refresh();
            });
            line->addWidget(r.correct);
            r.field = makeField(QString(), l10n.text("newPollOptionHint"), NewPoll::kAnswerLimit, m.optionLines);
            line->addWidget(r.field, 1);
            r.counter = new QLabel(r.row);
            line->addWidget(r.counter);
            r.remove = new GlyphButton(Glyph::close, [](const Theme& t) { return t.colors.textSecondary; }, r.row,
                                       m.removeGlyph);
            r.remove->setToolTip(l10n.text("newPollRemove"));
            connect(r.remove, &QToolButton::clicked, this, [this, id] { removeOption(id); });
            line->addWidget(r.remove);
            r.gap = new QWidget(r.row);
            r.gap->setFixedWidth(scaledPixels(this, m.removeGap));
            line->addWidget(r.gap);
            column->addWidget(r.row);
        }
        // The names follow the current position and are set anew each time. After the second of
        // three rows is removed, the third is renamed from new-poll-option-2 to new-poll-option-1.
        const QString at = QString::number(i);
        r.field->setObjectName(QStringLiteral("new-poll-option-") + at);
        r.correct->setObjectName(QStringLiteral("new-poll-correct-") + at);
        r.remove->setObjectName(QStringLiteral("new-poll-remove-") + at);
        r.counter->setObjectName(QStringLiteral("new-poll-counter-option-") + at);
        r.row->layout()->setContentsMargins(scaledPixels(this, draft_.quiz ? m.rowSideQuiz : m.rowSide), 0, 0, 0);
        r.correct->setVisible(draft_.quiz);
        // Without a mark the comparison is false for each row, so all circles are empty.
        const bool marked = draft_.correct == r.id;
        setButtonGlyph(r.correct, marked ? Glyph::check_circle : Glyph::radio_button_unchecked, m.correctToggle);
        QPalette palette = r.correct->palette();
        palette.setColor(QPalette::ButtonText, marked ? tc.success : tc.textSecondary);
        r.correct->setPalette(palette);
        r.remove->setVisible(several);
        // Keeps some space at the right edge while the remove button is hidden.
        r.gap->setVisible(!several);
        // Looked up by id rather than by index, the way rows and options are tied together
        // everywhere.
        const auto text = std::find_if(draft_.options.begin(), draft_.options.end(),
                                       [&](const NewPollDraft::Option& o) { return o.id == r.id; });
        counter(r.counter, text == draft_.options.end() ? QString() : text->text, NewPoll::kAnswerLimit);
        r.field->setEnabled(!busy_);
        r.correct->setEnabled(!busy_);
        r.remove->setEnabled(!busy_);
    }
    addRow_->setVisible(draft_.canAdd());
    addRow_->setEnabled(!busy_);
    const int left = int(NewPoll::kMostAnswers - draft_.options.size());
    optionsNote_->setText(left <= 0 ? l10n.text("newPollMaximum") : l10n.plural("newPollCanAdd", left));
    // In a channel the switch disappears; anonymous was already set when the channel was
    // recognised.
    anonymousRow_->setVisible(!channel_);
    anonymousRow_->setValue(draft_.anonymous);
    multipleRow_->setValue(draft_.multiple);
    quizRow_->setValue(draft_.quiz);
    for (SwitchRow* row : {anonymousRow_, multipleRow_, quizRow_}) row->setEnabled(!busy_);
    solutionBlock_->setVisible(draft_.quiz);
    solution_->setEnabled(!busy_);
    counter(solutionCounter_, draft_.explanation, NewPoll::kExplanationLimit);
}

// Answers a press on the create button. A poll with question or answers missing gives no message;
// the faded button is the only sign.
void NewPollScreen::create() {
    if (busy_ || closed_) return;
    switch (draft_.create()) {
    case NewPollDraft::Create::wait: return;
    case NewPollDraft::Create::askCorrect:
    {
        // It replaces the snack showing.
        SnackHost* host = SnackHost::of(this);
        if (host->current()) host->next();
        host->show(AppLocalizations::of(this).text("newPollChooseCorrect"));
        return;
    }
    case NewPollDraft::Create::send: break;
    }
    // Set before the task starts, so a second press cannot send the poll twice; refresh locks the
    // fields meanwhile.
    busy_ = true;
    refresh();
    // The poll is a snapshot taken from the draft here, and the coroutine owns it.
    tasks_.spawn(send(draft_.poll()));
}

QCoro::Task<void> NewPollScreen::send(NewPoll poll) {
    // Turns null if the page is destroyed during the wait; the failure branch tests it before
    // touching any member.
    QPointer<NewPollScreen> self = this;
    try {
        auto sending = tasks_.run(uses_.bots->telegramCreatePoll(chatId_, std::move(poll), replyTo_));
        co_await std::move(sending);
    } catch (const ChatException& e) {
        // The user may leave while the poll is being sent, as leave does not ask then. A failure
        // that comes later is dropped.
        if (!self || closed_) co_return;
        if (e.error() == ChatError::telegramNoRoute) {
            // The bridge cannot make polls here: none are offered for the run.
            if (uses_.pollsOff) uses_.pollsOff->add(chatId_);
            close();
            co_return;
        }
        // After other failures the page is unlocked with the draft intact, so the user can try
        // again.
        busy_ = false;
        refresh();
        showChatError(this, e);
        co_return;
    }
    // The poll message comes into the chat through the sync.
    close();
}

void NewPollScreen::close() {
    if (closed_) return;
    // Set before the signal, so a handler that calls close again returns at once and closed is
    // emitted only once.
    closed_ = true;
    Q_EMIT closed();
    // A page that is not in a page stack has nothing to be popped from and is hidden instead.
    if (!PageStack::popPageOf(this)) hide();
}

// Handles the back button. While a poll is being sent, or with nothing written, the page closes
// without a question; asking_ keeps a second press from opening a second dialog.
void NewPollScreen::leave() {
    if (closed_ || asking_) return;
    if (busy_ || draft_.blank()) {
        close();
        return;
    }
    tasks_.spawn(askLeave());
}

QCoro::Task<void> NewPollScreen::askLeave() {
    asking_ = true;
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("new-poll-discard");
    options.destructive = true;
    options.detail = l10n.text("newPollDiscardText");
    auto asking = tasks_.run(confirm(this, l10n.text("newPollDiscard"), l10n.text("newPollDiscardTitle"), options));
    const bool discard = co_await std::move(asking);
    // Reset for either answer, so that a user who keeps the draft is asked again on the next back
    // press.
    asking_ = false;
    if (discard) close();
}

// Opens the page in the stack around the given widget, or as a section when there is no stack.
void openNewPoll(QWidget* from, ProviderContainer& container, const QString& chatId,
                 const std::optional<QString>& replyTo) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    NewPollScreen::Uses uses;
    uses.bots = groupRef<TelegramBotOps>(service, &ChatService::telegramBots);
    uses.groups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.pollsOff = container.read(telegramPollsOffProvider);
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(new NewPollScreen(std::move(uses), chatId, replyTo), QStringLiteral("new-poll"), chatId);
        return;
    }
    // Captured by value because the factory may run after this function has returned. It copies
    // uses instead of moving them, since captures are const in a lambda that is not mutable.
    openSection(from, container, [uses, chatId, replyTo](QWidget* parent) -> QWidget* {
        return new NewPollScreen(uses, chatId, replyTo, parent);
    });
}

} // namespace tolm
