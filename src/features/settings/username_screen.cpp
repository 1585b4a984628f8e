/*
 * Shows the page on which the account's directory name is loaded, edited, checked and saved. The
 * constructor starts loadIdentity(), and build() shows a busy ring or an error until loaded_ holds
 * a value, then the field with its status line. Each text change runs through typed(), which
 * applies the local rules at once and leaves the directory's answer to a delayed check(). Saving
 * goes through save() and saving(), with busy_ keeping a second one out. What must survive a
 * rebuild is kept in members, because build() makes new widgets each time it runs.
 */
#include "features/settings/username_screen.h"
#include "data/ops/directory_ops.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "base/registry/registry.h"
#include "data/identity.h"
#include "features/settings/own_identity.h"
#include "data/providers.h"
#include "features/settings/account_texts.h"
#include "features/settings/settings_pages.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/glyphs.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tolm {

// The position of a part decides its weight: odd ones follow an opening marker. "a **b** c" splits
// into "a ", "b" and " c", so only "b", at index 1, is bold. Empty parts are skipped but still
// counted, which keeps "**b**" right: its parts are "", "b" and "".
std::vector<std::pair<QString, bool>> boldMarked(const QString& text) {
    std::vector<std::pair<QString, bool>> runs;
    const QStringList parts = text.split(QStringLiteral("**"));
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!parts[i].isEmpty()) runs.emplace_back(parts[i], i % 2 == 1);
    return runs;
}

namespace {

QString usernameHelpHtml(const QString& text) {
    QString html;
    for (const auto& [part, bold] : boldMarked(text)) {
        // Escaping has to come before the tags are added, or the tags themselves would be escaped
        // and shown as text. Line breaks become <br> because rich text folds a plain newline into
        // a blank.
        QString escaped = part.toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html += bold ? QStringLiteral("<span style=\"font-weight:500\">") + escaped + QStringLiteral("</span>") : escaped;
    }
    return html;
}

// Lower-cases each edit unless that changes its length, so the cursor stays valid.
void lowerCaseUsernameEdit(QLineEdit* field) {
    const QString text = field->text();
    const QString lower = text.toLower();
    // A few letters grow when lowered: "İ" becomes two code units, and the saved cursor position
    // would then point at another place. Such text is left as typed.
    if (lower == text || lower.size() != text.size()) return;
    const int cursor = field->cursorPosition();
    // setText() emits textChanged but not textEdited, so this does not call itself, while typed()
    // still sees the lowered text. It also moves the cursor to the end, hence the saved position.
    field->setText(lower);
    field->setCursorPosition(cursor);
}

} // namespace

// uses_ is declared before clock_ and so is initialised first; clock_ must read from the member,
// since the parameter has been moved from by then.
UsernameScreen::UsernameScreen(UsernameUses uses, QWidget* parent)
    : AccountPage(QStringLiteral("username"), parent), uses_(std::move(uses)), clock_(uses_.clock) {
    saveButton_ = new GlyphButton(Glyph::check, [](const Theme& t) { return t.colors.accent; }, this);
    saveButton_->setObjectName(QStringLiteral("username-save"));
    saveButton_->setToolTip(AppLocalizations::of(this).text("usernameSave"));
    // Stays off until loadIdentity() knows the present name, which save() needs for its
    // comparison.
    saveButton_->setEnabled(false);
    connect(saveButton_, &QToolButton::clicked, this, [this] { save(); });
    scaffold()->addAction(saveButton_);
    rebuild();
    tasks_.spawn(loadIdentity());
}

UsernameScreen::~UsernameScreen() = default;

QString UsernameScreen::title() const { return AppLocalizations::of(this).text("usernameTitle"); }

QCoro::Task<void> UsernameScreen::loadIdentity() {
    if (!uses_.directory.offered(ChatGroup::directory)) co_return;
    try {
        auto asking = uses_.directory->getOwnIdentity();
        const UserIdentity identity = co_await tasks_.run(std::move(asking));
        // An account without a name gives an empty string, not an unset loaded_. Unset means "not
        // known yet" and keeps the field from being built.
        loaded_ = identity.username.value_or(QString());
    } catch (const ChatException& error) {
        loadError_ = error.error();
    }
    saveButton_->setEnabled(loaded_.has_value() && !busy_);
    // Must come after loaded_ or loadError_ is set, since build() chooses its content by them, and
    // before the field is filled below, since no field exists until then.
    rebuild();
    if (field_ && loaded_) {
        // Starting puts the name in the field; that is no typing.
        const QSignalBlocker quiet(field_.data());
        field_->setText(*loaded_);
        field_->setFocus();
    }
}

void UsernameScreen::build(GroupedList& list) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    if (!loaded_) {
        if (loadError_) {
            list.add(new SectionNote(chatErrorText(l10n, *loadError_)))->setObjectName(QStringLiteral("username-error"));
        } else {
            list.add(new BusyRing)->setObjectName(QStringLiteral("username-loading"));
        }
        return;
    }
    list.add(new SectionHeader(l10n.text("usernameHeader")));
    auto* card = list.add(new SectionCard());
    auto* row = card->add(new QWidget);
    setScaledFixedHeight(row, 50);
    auto* line = new QHBoxLayout(row);
    setScaledMargins(row, line, QMarginsF(21, 0, 20, 0));
    setScaledSpacing(row, line, 2);
    auto* at = new QLabel(QStringLiteral("@"), row);
    at->setFont(theme.text.rowTitle.font());
    at->setStyleSheet(QStringLiteral("color: %1").arg(theme.colors.textSecondary.name()));
    line->addWidget(at);
    auto* field = new QLineEdit(row);
    field->setObjectName(QStringLiteral("username-field"));
    field->setPlaceholderText(l10n.text("usernameHint"));
    field->setFrame(false);
    field->setFont(theme.text.rowTitle.font());
    field->setStyleSheet(QStringLiteral("background: transparent; color: %1").arg(theme.colors.text.name()));
    // Carries the typed text over from the earlier field if that still exists. It is done before
    // the signals are connected, so copying does not count as typing and starts no new check.
    if (field_) field->setText(field_->text());
    connect(field, &QLineEdit::textEdited, this, [field] { lowerCaseUsernameEdit(field); });
    // textChanged also fires for text set by code, so the verdict follows the lowered text as well
    // as the keystrokes.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { typed(text); });
    connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
    line->addWidget(field, 1);
    field_ = field;

    auto* status = list.add(new QLabel);
    status->setObjectName(QStringLiteral("username-status"));
    // Scales a design length to whole pixels, with halves rounded up: at a scale of 1.25, 10
    // becomes 12.5 and then 13, and 21 becomes 26.25 and then 26.
    const auto px = [k = theme.metrics.scale](double v) { return int(std::lround(v * k)); };
    status->setContentsMargins(px(21), px(10), px(21), 0);
    status->setWordWrap(true);
    status->setFont(theme.text.sectionNote.font());
    status_ = status;
    // Puts the stored verdict on the new label, or hides the label when there is none. status_
    // must already point at it.
    setVerdict(verdict_);
    auto* help = list.add(new QLabel(usernameHelpHtml(l10n.text("usernameHelp"))));
    help->setObjectName(QStringLiteral("username-help"));
    help->setTextFormat(Qt::RichText);
    help->setWordWrap(true);
    help->setContentsMargins(px(21), px(8), px(21), px(16));
    help->setFont(theme.text.sectionNote.font());
    help->setStyleSheet(QStringLiteral("color: %1").arg(theme.colors.textSecondary.name()));
}

// The verdict is stored even when there is no label, so that a later build() can show it.
void UsernameScreen::setVerdict(std::optional<std::pair<QString, UsernameVerdict>> verdict) {
    verdict_ = std::move(verdict);
    if (!status_) return;
    status_->setVisible(verdict_.has_value());
    if (!verdict_) return;
    const Theme& theme = Theme::of(this);
    const QColor color = verdict_->second == UsernameVerdict::checking    ? theme.colors.textSecondary
                         : verdict_->second == UsernameVerdict::available ? theme.colors.success
                                                                          : theme.colors.danger;
    status_->setText(verdict_->first);
    status_->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
}

// The old timer and pending_ go first, whatever the new text is. An answer still under way for
// "anna" then finds pending_ empty or holding "annab" and is not shown.
void UsernameScreen::typed(const QString& text) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    timer_.reset();
    pending_.reset();
    const QString name = normalizeUsername(text);
    // An empty field is no mistake: saving it removes the name, so no verdict is shown.
    if (name.isEmpty()) {
        setVerdict(std::nullopt);
        return;
    }
    if (const auto problem = usernameProblem(name)) {
        setVerdict(std::pair{usernameProblemText(l10n, *problem), UsernameVerdict::refused});
        return;
    }
    // The account's present name counts as available without a question to the directory.
    if (loaded_ && name == *loaded_) {
        setVerdict(std::pair{l10n.textWith("usernameAvailable", {{"name", name}}), UsernameVerdict::available});
        return;
    }
    setVerdict(std::pair{l10n.text("usernameChecking"), UsernameVerdict::checking});
    pending_ = name;
    timer_ = clock_->startTimer(std::chrono::milliseconds(300), [this, name] { tasks_.spawn(check(name)); });
}

// The name is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first co_await.
QCoro::Task<void> UsernameScreen::check(QString name) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    std::pair<QString, UsernameVerdict> verdict;
    try {
        auto asking = uses_.directory->checkUsername(name);
        const UsernameAvailability answer = co_await tasks_.run(std::move(asking));
        switch (answer) {
        case UsernameAvailability::available:
            verdict = {l10n.textWith("usernameAvailable", {{"name", name}}), UsernameVerdict::available};
            break;
        case UsernameAvailability::invalid: verdict = {l10n.text("usernameInvalid"), UsernameVerdict::refused}; break;
        // A reserved name reads as taken to the user; the two answers share one text.
        case UsernameAvailability::reserved:
        case UsernameAvailability::taken: verdict = {l10n.text("usernameTaken"), UsernameVerdict::refused}; break;
        }
    } catch (const ChatException& error) {
        verdict = {chatErrorText(l10n, error.error()), UsernameVerdict::refused};
    }
    // An answer for a name typed past is dropped.
    if (pending_ == name) setVerdict(verdict);
}

// Reached from the button and from Enter. Disabling the button does not stop Enter, so busy_ is
// tested here too.
void UsernameScreen::save() {
    if (busy_ || !loaded_) return;
    const QString name = normalizeUsername(field_ ? field_->text() : QString());
    // Nothing to send, yet the page closes as after a save and onSaved is told.
    if (name == *loaded_) {
        close();
        return;
    }
    // The rules are skipped for an empty name, which stands for removal. A check still running is
    // not waited for: the directory decides when the name is sent.
    if (!name.isEmpty())
        if (const auto problem = usernameProblem(name)) {
            setVerdict(std::pair{usernameProblemText(AppLocalizations::of(this), *problem), UsernameVerdict::refused});
            return;
        }
    tasks_.spawn(saving(name));
}

QCoro::Task<void> UsernameScreen::saving(QString name) {
    // A QCoro task runs at once up to its first suspension, so busy_ is set before save() returns
    // and a second Enter finds it.
    busy_ = true;
    saveButton_->setEnabled(false);
    scaffold()->setBusy(true);
    bool saved = false;
    try {
        auto sending = uses_.directory->setUsername(name);
        co_await tasks_.run(std::move(sending));
        saved = true;
        if (uses_.identityChanged) uses_.identityChanged();
    } catch (const TaskCancelled&) {
        // A cancelled task leaves here, so the lines after the try no longer touch the page.
        throw;
    } catch (const ChatException& error) {
        if (error.error() == ChatError::usernameTaken || error.error() == ChatError::usernameInvalid) {
            // The directory's refusal shows under the field; the account keeps its name.
            timer_.reset();
            // Without this, a late answer from check() for the same name could replace the
            // refusal.
            pending_.reset();
            setVerdict(std::pair{chatErrorText(AppLocalizations::of(this), error.error()), UsernameVerdict::refused});
        } else if (isVisible()) {
            showChatError(this, error);
        }
    }
    // Reached after success and after a failure; on failure the field keeps its text for another
    // try.
    busy_ = false;
    saveButton_->setEnabled(true);
    scaffold()->setBusy(false);
    if (saved) close();
}

void UsernameScreen::close() {
    // Copied first because leaving may destroy the page, and onSaved with it. After that call only
    // the local copy is used, no member.
    auto told = onSaved;
    leaveAccountPage(this);
    if (told) told();
}

UsernameUses usernameUsesOf(ProviderContainer& container) {
    UsernameUses uses;
    uses.directory = groupRef(container.read(chatServiceOrNoneProvider), &ChatService::directory);
    uses.clock = container.read(clockProvider);
    // Holds the container by reference, so the container must outlive the page. Invalidating the
    // provider makes the identity be read anew.
    uses.identityChanged = [&container] { container.invalidate(ownIdentityProvider); };
    return uses;
}

void openUsername(QWidget* from, ProviderContainer& container) {
    pushAccountPage(
        from, container,
        [&container](QWidget* parent) { return new UsernameScreen(usernameUsesOf(container), parent); },
        QStringLiteral("username"));
}

namespace {
const SettingsPageRegistration kSettingsUsernamePage{
    SettingsPage::username,
    [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new UsernameScreen(usernameUsesOf(c), parent); }};
} // namespace

} // namespace tolm
