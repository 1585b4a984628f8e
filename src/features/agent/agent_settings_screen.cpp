/*
 * Puts the agent's preferences into three editable fields, loads them on the first show and writes
 * them back when the check button is clicked. The constructor builds the widgets locked; load()
 * fills and unlocks them, and save() starts saveNow(), which sends the trimmed text and then
 * displays the service's answer. loaded_ and saving_ decide what is enabled and whether the
 * scaffold looks busy, so a change to either has to be followed by refresh(). Both requests run in
 * tasks_, and a ChatException from them is shown to the user.
 */
#include "features/agent/agent_settings_screen.h"

#include "data/chat_exception.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/glyphs.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/agent_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace tolm {

namespace {

QColor agentSettingsIcon(const Theme& t) { return t.colors.headerIcon; }

// Changes only three roles in a copy of the field's own palette, so the other colours stay as they
// were.
void agentSettingsField(QWidget* field, const Theme& theme) {
    field->setFont(theme.text.fieldText.font());
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, theme.colors.card);
    pal.setColor(QPalette::Text, theme.colors.text);
    pal.setColor(QPalette::PlaceholderText, theme.colors.hint);
    field->setPalette(pal);
}

} // namespace

AgentSettingsScreen::AgentSettingsScreen(Uses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("agent-settings"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    const auto& m = kAgentMetrics;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(l10n.text("agentSettingsTitle"), this);
    scaffold_->setCanGoBack(true);
    // If no page could be popped, going back just hides the screen.
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] {
        if (!PageStack::popPageOf(this)) hide();
    });
    save_ = new GlyphButton(Glyph::check, &agentSettingsIcon, scaffold_);
    save_->setObjectName(QStringLiteral("agent-settings-save"));
    save_->setToolTip(l10n.text("agentSettingsSave"));
    connect(save_, &QToolButton::clicked, this, [this] { save(); });
    scaffold_->addAction(save_);
    column->addWidget(scaffold_);

    auto* list = new GroupedList(scaffold_);
    // Each call appends a header and then a card holding the field, so the order of the calls
    // below is the order on screen.
    const auto section = [&](const QString& header, QWidget* field) {
        list->add(new SectionHeader(header, list->content()));
        auto* card = list->add(new SectionCard(std::nullopt, list->content()));
        card->add(field);
    };
    name_ = new QLineEdit(list->content());
    name_->setObjectName(QStringLiteral("agent-settings-name"));
    name_->setPlaceholderText(l10n.text("agentSettingsNameHint"));
    name_->setMaxLength(m.agentNameMax);
    name_->setFrame(false);
    agentSettingsField(name_, theme);
    section(l10n.text("agentSettingsName"), name_);
    address_ = new QLineEdit(list->content());
    address_->setObjectName(QStringLiteral("agent-settings-address"));
    address_->setPlaceholderText(l10n.text("agentSettingsAddress"));
    address_->setMaxLength(m.addressMax);
    address_->setFrame(false);
    agentSettingsField(address_, theme);
    section(l10n.text("agentSettingsAddress"), address_);
    interests_ = new QPlainTextEdit(list->content());
    interests_->setObjectName(QStringLiteral("agent-settings-interests"));
    interests_->setPlaceholderText(l10n.text("agentSettingsInterestsHint"));
    interests_->setFrameShape(QFrame::NoFrame);
    agentSettingsField(interests_, theme);
    const auto grow = [this] {
        // The limit is kept; the field grows from one line to eight.
        const QString text = interests_->toPlainText();
        // setPlainText() emits textChanged again, so this handler runs nested; that pass finds the
        // text exactly at the limit and stops there. Replacing the text also sends the cursor to
        // the start, hence the move to the end.
        if (text.size() > kAgentMetrics.interestsMax) {
            interests_->setPlainText(text.left(kAgentMetrics.interestsMax));
            interests_->moveCursor(QTextCursor::End);
        }
        // A plain text document reports its height in lines, not pixels. One spare line is added:
        // with a line spacing of 20, three lines give 20 * 3 + 20 = 80 pixels, and an empty field
        // gives 40.
        const double line = QFontMetricsF(interests_->font()).lineSpacing();
        const int lines = std::clamp(static_cast<int>(interests_->document()->size().height()), 1,
                                     kAgentMetrics.interestsMaxLines);
        interests_->setFixedHeight(static_cast<int>(std::ceil(line * lines + line)));
    };
    connect(interests_, &QPlainTextEdit::textChanged, this, grow);
    // Sets the first height, as textChanged has not fired yet.
    grow();
    section(l10n.text("agentSettingsInterests"), interests_);
    list->add(new SectionNote(l10n.text("agentSettingsNote"), list->content()));
    scaffold_->setBody(list);
    refresh();
}

// Show events repeat whenever the widget is shown again; started_ lets only the first one load.
void AgentSettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    tasks_.spawn(load());
}

// The fields depend on loaded_ alone, while the button is also off during a save.
void AgentSettingsScreen::refresh() {
    name_->setEnabled(loaded_);
    address_->setEnabled(loaded_);
    interests_->setEnabled(loaded_);
    save_->setEnabled(loaded_ && !saving_);
    scaffold_->setBusy(saving_ || !loaded_);
}

void AgentSettingsScreen::showValues(const AgentPreferences& p) {
    name_->setText(p.agentName);
    address_->setText(p.userAddress);
    interests_->setPlainText(p.interests);
}

QCoro::Task<void> AgentSettingsScreen::load() {
    // Without this callback loaded_ stays false, so the fields stay disabled and save() does
    // nothing.
    if (!uses_.preferences) co_return;
    try {
        const AgentPreferences p = co_await tasks_.run(uses_.preferences());
        showValues(p);
        loaded_ = true;
        refresh();
    } catch (const TaskCancelled&) {
        // Cancellation is passed on, not reported as an error.
        throw;
    } catch (const ChatException& e) {
        // No retry here: leaving and coming back loads again.
        showChatError(this, e);
    }
}

// Saving before the load would overwrite the stored values with empty fields. A QCoro task runs at
// once up to its first suspension, so saving_ is already set when this returns and a second click
// is ignored.
void AgentSettingsScreen::save() {
    if (!loaded_ || saving_ || !uses_.save) return;
    tasks_.spawn(saveNow());
}

QCoro::Task<void> AgentSettingsScreen::saveNow() {
    saving_ = true;
    refresh();
    AgentPreferences p;
    // A name of only spaces is sent as an empty string.
    p.agentName = name_->text().trimmed();
    p.userAddress = address_->text().trimmed();
    p.interests = interests_->toPlainText().trimmed();
    try {
        const AgentPreferences answer = co_await tasks_.run(uses_.save(p));
        // Shows what the service kept, which may differ from what was typed.
        showValues(answer);
        showSnack(this, AppLocalizations::of(this).text("agentSettingsSaved"));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        showChatError(this, e);
    }
    // Reached after success and after a ChatException, so the user can try again with the text
    // still in place.
    saving_ = false;
    refresh();
}

} // namespace tolm
