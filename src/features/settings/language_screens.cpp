/*
 * Builds two choice pages whose ticks follow the stored settings rather than the taps themselves.
 * A tap only calls the controller; the page's listener on the settings sees the changed field,
 * schedules a rebuild, and the rebuild makes a fresh list from the current settings with the tick
 * in its new place. Both pages share the helpers for frame, tile, spacing and note, so they differ
 * only in the fields they watch and the rows they add. Bursts of changes are folded into one
 * rebuild by a pending flag and a zero timer, and the scroll position is carried from the old list
 * to the new one.
 */
#include "features/settings/language_screens.h"
#include "widgets/scaled_size.h"

#include "data/identity.h"
#include "data/settings_controller.h"
#include "features/settings/settings_pages.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/settings_row.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace tolm {

namespace {

// Each code is used as it stands: it goes into the element key, is stored as translateTo by a tap,
// and is compared with the stored value by plain equality. A changed spelling, say "zh" for
// "zh-CN", would therefore leave users who stored the old one with no ticked row.
constexpr const char* kTranslationTargets[] = {"en", "ru", "uk", "de", "fr", "es", "it", "pt", "tr", "pl", "cs", "sr", "kk", "uz", "az", "hy", "ka", "he", "ar", "zh-CN", "ja", "ko", "hi", "vi", "th", "id", "nl", "sv", "fi", "el", "ro", "hu", "bg", "be"};

// Adds one tile to the card and wires it. The key names the tile itself, while checkKey names its
// check mark, so all tiles of a group can share one checkKey. The tile is drawn with the given
// selected state; moving the tick is left to the next rebuild.
ChoiceTile* languageChoice(SectionCard* card, const QString& key, const QString& checkKey, const QString& title,
                           bool selected, std::function<void()> onTap) {
    auto* tile = card->add(new ChoiceTile(title, selected));
    tile->setObjectName(key);
    tile->setCheckKey(checkKey);
    tile->setOnTap(std::move(onTap));
    return tile;
}

// Fills the page with a titled scaffold that reaches its edges. The page is both the captured
// pointer and the context object of the connection, so Qt drops the connection when the page is
// destroyed and the handler never runs with a dead pointer.
GroupedScaffold* languagePageFrame(QWidget* page, const QString& title) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new GroupedScaffold(title, page);
    QObject::connect(scaffold, &GroupedScaffold::backRequested, page, [page] { PageStack::popPageOf(page); });
    column->addWidget(scaffold);
    return scaffold;
}

QWidget* languageTopSpace(QWidget* parent) {
    auto* space = new QWidget(parent);
    setScaledFixedHeight(space, 12);
    return space;
}

// The note under a choice card: 21 at the sides, 8 above and 16 below.
QWidget* languageNote(QWidget* parent, const QString& text) {
    const Theme& theme = Theme::of(parent);
    return pageLabel(text, theme.text.sectionNote, theme.text.sectionNote.colorOr(theme.colors.textSecondary),
                     Qt::AlignLeft, QMargins(21, 8, 21, 16), parent);
}

} // namespace

// The span looks into a constant array of static lifetime, so callers may keep it.
std::span<const char* const> translationTargets() { return kTranslationTargets; }

std::span<const QString> quickReactions() {
    // Built once, on the first call, and never changed, so the returned span stays valid for later
    // callers. The size must agree with the entries: one more fails to compile, while one fewer
    // leaves an empty string at the end and so a blank tile. An entry may hold several code
    // points, such as U+2764 U+FE0F U+200D U+1F525, which is a single emoji in five UTF-16 units.
    // It is matched to the stored setting unit by unit, so dropping U+FE0F would break the match.
    static const std::array<QString, 73> reactions{
        QStringLiteral("\U0001F44D"),
        QStringLiteral("\U0001F44E"),
        QStringLiteral("\U00002764\U0000FE0F"),
        QStringLiteral("\U0001F525"),
        QStringLiteral("\U0001F970"),
        QStringLiteral("\U0001F44F"),
        QStringLiteral("\U0001F601"),
        QStringLiteral("\U0001F914"),
        QStringLiteral("\U0001F92F"),
        QStringLiteral("\U0001F631"),
        QStringLiteral("\U0001F92C"),
        QStringLiteral("\U0001F622"),
        QStringLiteral("\U0001F389"),
        QStringLiteral("\U0001F929"),
        QStringLiteral("\U0001F92E"),
        QStringLiteral("\U0001F4A9"),
        QStringLiteral("\U0001F64F"),
        QStringLiteral("\U0001F44C"),
        QStringLiteral("\U0001F54A"),
        QStringLiteral("\U0001F921"),
        QStringLiteral("\U0001F971"),
        QStringLiteral("\U0001F974"),
        QStringLiteral("\U0001F60D"),
        QStringLiteral("\U0001F433"),
        QStringLiteral("\U00002764\U0000FE0F\U0000200D\U0001F525"),
        QStringLiteral("\U0001F31A"),
        QStringLiteral("\U0001F32D"),
        QStringLiteral("\U0001F4AF"),
        QStringLiteral("\U0001F923"),
        QStringLiteral("\U000026A1"),
        QStringLiteral("\U0001F34C"),
        QStringLiteral("\U0001F3C6"),
        QStringLiteral("\U0001F494"),
        QStringLiteral("\U0001F928"),
        QStringLiteral("\U0001F610"),
        QStringLiteral("\U0001F353"),
        QStringLiteral("\U0001F37E"),
        QStringLiteral("\U0001F48B"),
        QStringLiteral("\U0001F595"),
        QStringLiteral("\U0001F608"),
        QStringLiteral("\U0001F634"),
        QStringLiteral("\U0001F62D"),
        QStringLiteral("\U0001F913"),
        QStringLiteral("\U0001F47B"),
        QStringLiteral("\U0001F468\U0000200D\U0001F4BB"),
        QStringLiteral("\U0001F440"),
        QStringLiteral("\U0001F383"),
        QStringLiteral("\U0001F648"),
        QStringLiteral("\U0001F607"),
        QStringLiteral("\U0001F628"),
        QStringLiteral("\U0001F91D"),
        QStringLiteral("\U0000270D"),
        QStringLiteral("\U0001F917"),
        QStringLiteral("\U0001FAE1"),
        QStringLiteral("\U0001F385"),
        QStringLiteral("\U0001F384"),
        QStringLiteral("\U00002603"),
        QStringLiteral("\U0001F485"),
        QStringLiteral("\U0001F92A"),
        QStringLiteral("\U0001F5FF"),
        QStringLiteral("\U0001F192"),
        QStringLiteral("\U0001F498"),
        QStringLiteral("\U0001F649"),
        QStringLiteral("\U0001F984"),
        QStringLiteral("\U0001F618"),
        QStringLiteral("\U0001F48A"),
        QStringLiteral("\U0001F64A"),
        QStringLiteral("\U0001F60E"),
        QStringLiteral("\U0001F47E"),
        QStringLiteral("\U0001F937\U0000200D\U00002642"),
        QStringLiteral("\U0001F937"),
        QStringLiteral("\U0001F937\U0000200D\U00002640"),
        QStringLiteral("\U0001F621")};
    return reactions;
}

// The remembered pair is filled before listening starts, so the first notification already has
// something to compare with. The closing rebuild gives the page its first list at once instead of
// waiting for the timer.
LanguageScreen::LanguageScreen(AppSettingsUses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("language-screen"));
    scaffold_ = languagePageFrame(this, AppLocalizations::of(this).text("settingsLanguage"));
    // Holds the values last acted on. It sits behind a shared pointer so that the handler can
    // update it from one call to the next; a change of quickReaction, for instance, leaves both
    // values equal and ends there.
    auto shown = std::make_shared<std::pair<AppLanguage, QString>>();
    const AppSettings now = uses_.settings();
    *shown = {now.language, now.translateTo};
    watch_ = uses_.settings.listen([this, shown](const AppSettings& s) {
        // Only the two fields of this page build it again.
        if (shown->first == s.language && shown->second == s.translateTo) return;
        *shown = {s.language, s.translateTo};
        scheduleRebuild();
    });
    rebuild();
}

LanguageScreen::~LanguageScreen() = default;

void LanguageScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        // The title belongs to the scaffold, which outlives the rebuilds, so it has to be renewed
        // here. The row texts are fixed when their tiles are made and need the new list.
        scaffold_->setTitle(AppLocalizations::of(this).text("settingsLanguage"));
        scheduleRebuild();
    }
}

// Lets any number of calls before the next turn of the event loop cause one rebuild. If a tap on a
// language brings both a settings notification and a LanguageChange event, the second call finds
// pending_ set and returns. The delay also keeps a tile's list from being replaced while that
// tile's tap handler is still running. With this as the timer's context, a page destroyed
// meanwhile is not called.
void LanguageScreen::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change arriving during it can schedule another one.
        pending_ = false;
        rebuild();
    });
}

// Makes the whole list anew and swaps it in, keeping the scroll offset. On the first run there is
// no earlier list, so the cast gives null and the offset is 0. The count in builds_ includes that
// first run and is therefore 1 after construction.
void LanguageScreen::rebuild() {
    ++builds_;
    auto* old = qobject_cast<GroupedList*>(scaffold_->body());
    const int scrolled = old ? old->verticalScrollBar()->value() : 0;
    const AppSettings settings = uses_.settings();
    auto controller = uses_.control;
    auto* list = new GroupedList(scaffold_);
    list->add(languageTopSpace(list));
    auto* languages = list->add(new SectionCard(21, list));
    // The two named languages are written in their own tongue and read the same under every
    // interface language; only the system entry is translated.
    const std::pair<AppLanguage, QString> choices[] = {
        {AppLanguage::system, AppLocalizations::of(this).text("settingsSystemDefault")},
        {AppLanguage::ru, QStringLiteral("Русский")},
        {AppLanguage::en, QStringLiteral("English")},
    };
    for (const auto& [language, title] : choices) {
        // The handler captures this copy, since the choices array is gone once the rebuild
        // returns.
        const AppLanguage value = language;
        languageChoice(languages, QStringLiteral("language-") + appLanguageName(value), QStringLiteral("chosen"), title,
                       settings.language == value, [controller, value] { controller->setLanguage(value); });
    }
    list->add(new SectionHeader(AppLocalizations::of(this).text("settingsTranslateMyMessagesTo")));
    auto* targets = list->add(new SectionCard(21, list));
    // The target names are asked for in the interface language, which is why a language change
    // must rebuild these rows too.
    const QLocale ui(AppLocalizations::of(this).localeName());
    for (const char* target : kTranslationTargets) {
        const QString code = QString::fromLatin1(target);
        languageChoice(targets, QStringLiteral("translate-to-") + code, QStringLiteral("translate-to-chosen"),
                       languageName(ui, code), settings.translateTo == code,
                       [controller, code] { controller->setTranslateTo(code); });
    }
    list->add(languageNote(list, AppLocalizations::of(this).text("settingsHoldTheSendButton")));
    scaffold_->setBody(list);
    // A scroll bar clamps a value to its current range, so the offset is restored only after the
    // list is filled and placed. Set on an empty list, an offset of 300 could be cut to 0.
    list->verticalScrollBar()->setValue(scrolled);
}

QuickReactionScreen::QuickReactionScreen(AppSettingsUses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("quick-reaction-screen"));
    scaffold_ = languagePageFrame(this, AppLocalizations::of(this).text("settingsQuickReaction"));
    auto shown = std::make_shared<QString>(uses_.settings().quickReaction);
    // Only a different emoji leads to a rebuild; a language change, for example, is ignored by
    // this handler.
    watch_ = uses_.settings.listen([this, shown](const AppSettings& s) {
        if (*shown == s.quickReaction) return;
        *shown = s.quickReaction;
        scheduleRebuild();
    });
    rebuild();
}

QuickReactionScreen::~QuickReactionScreen() = default;

// Works like its namesake in LanguageScreen: three calls in one turn of the event loop give one
// rebuild, run after the handlers that asked for it have returned.
void QuickReactionScreen::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        rebuild();
    });
}

void QuickReactionScreen::rebuild() {
    ++builds_;
    auto* old = qobject_cast<GroupedList*>(scaffold_->body());
    const int scrolled = old ? old->verticalScrollBar()->value() : 0;
    // Read afresh at each build, so after several quick taps the tick lands on the last stored
    // emoji. A stored value that is not in the table leaves every tile unticked.
    const QString chosen = uses_.settings().quickReaction;
    auto controller = uses_.control;
    auto* list = new GroupedList(scaffold_);
    list->add(languageTopSpace(list));
    auto* card = list->add(new SectionCard(21, list));
    for (const QString& emoji : quickReactions())
        languageChoice(card, QStringLiteral("quick-reaction-") + emoji, QStringLiteral("quick-reaction-chosen"), emoji,
                       emoji == chosen, [controller, emoji] { controller->setQuickReaction(emoji); });
    list->add(languageNote(list, AppLocalizations::of(this).text("settingsADoubleTapOn")));
    scaffold_->setBody(list);
    list->verticalScrollBar()->setValue(scrolled);
}

// The factory captures nothing and takes the container as an argument, so creating this object at
// program start builds no page and reads no setting.
const SettingsPageRegistration kSettingsLanguagePage{
    SettingsPage::language,
    [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new LanguageScreen(appSettingsUses(container), parent);
    }};
const SettingsPageRegistration kSettingsQuickReactionPage{
    SettingsPage::quickReaction,
    [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new QuickReactionScreen(appSettingsUses(container), parent);
    }};

} // namespace tolm
