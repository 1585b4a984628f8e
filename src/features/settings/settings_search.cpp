/*
 * Offers a search over the titles of the settings and opens the page a result belongs to. A fixed
 * table of message keys is turned into translated entries by settingsIndex, which drops those
 * whose condition or page is missing, and searchSettings keeps the entries that match every word
 * asked. The screen passes typed text to setQuery, and each new query goes through flags,
 * settingsIndex and searchSettings again before the result list is replaced. The index is not kept
 * between queries, so language and bridge state are as fresh as the last rebuild.
 */
#include "features/settings/settings_search.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "data/providers.h"
#include "features/settings/data_storage_screen.h"
#include "features/settings/settings_networks.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/glyphs.h"
#include "widgets/search_pill.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace tolm {

namespace {

// What must hold for an entry to be listed; entryHolds maps each value to a flag of
// SettingsIndexFlags.
enum class EntryCondition { always, phone, telegram, whatsapp, instagram };

// An aggregate whose last two fields have defaults, so most table rows give just a title and a
// page. A row that sets shown has to write its condition as well, as the Wi-Fi row does with
// C::always.
struct IndexItem {
    const char* title;  // message key: the text the page shows
    SettingsPage page;
    EntryCondition condition = EntryCondition::always;
    // A title that depends on more than the language; it wins over the key.
    QString (*shown)(const AppLocalizations&) = nullptr;
};

// head is an entry of its own and also the path shown under each of its items.
struct IndexSection {
    IndexItem head;
    std::vector<IndexItem> items;
};

// The index in its order: each section, then the settings on its page.
const std::vector<IndexSection>& indexSections() {
    using P = SettingsPage;
    using C = EntryCondition;
    // Built once and shared. It holds message keys and function pointers but no translated text,
    // so it stays right when the language changes. A condition on a head covers its whole section,
    // while one on an item, such as C::phone, covers that item alone.
    static const std::vector<IndexSection> sections{
        {{"settingsAccount", P::profile}, {{"usernameTitle", P::username}, {"profileAbout", P::profile}}},
        {{"settingsChatSettings", P::appearance},
         {{"settingsMessageTextSize", P::appearance},
          {"settingsChangeChatBackground", P::chatWallpaper},
          {"settingsMessageCorners", P::appearance},
          {"settingsTheme", P::appearance},
          {"settingsThemeScheduled", P::appearance},
          {"settingsChatList", P::appearance},
          {"settingsChatListSwipeGesture", P::appearance},
          {"settingsLargeEmoji", P::appearance},
          {"settingsSendByEnter", P::appearance},
          {"settingsRaiseToListen", P::appearance, C::phone}}},
        {{"settingsPrivacy", P::privacy},
         {{"blockTitle", P::blockedUsers},
          {"privacyLastSeen", P::lastSeen},
          {"privacyGroups", P::groupInvites}}},
        {{"notifyTitle", P::notifications},
         {{"notifyPrivate", P::notifyPrivate},
          {"notifyGroups", P::notifyGroups},
          {"notifyChannels", P::notifyChannels},
          {"notifyInApp", P::notifications},
          {"notifyPermission", P::notifications},
          {"notifyDelivery", P::notifications},
          {"notifyStayConnected", P::notifications},
          {"notifyResetAll", P::notifications}}},
        {{"settingsDataAndStorage", P::dataStorage},
         {{"storageStorageUsage", P::dataStorage},
          {"storageClearCache", P::dataStorage},
          {"storageKeepMedia", P::dataStorage},
          {"storageMaximumCacheSize", P::dataStorage},
          {"storageAutomaticMediaDownload", P::dataStorage},
          {"storageWhenUsingMobileData", P::autoDownloadMobile},
          {"storageWifiRule", P::autoDownloadWifi, C::always,
           [](const AppLocalizations& l10n) { return autoDownloadRuleTitle(l10n, NetworkKind::wifi); }},
          {"storageAutoPlayMedia", P::dataStorage}}},
        {{"settingsPowerSaving", P::power},
         {{"powerLowPowerMode", P::power},
          {"powerAnimatedStickers", P::power},
          {"powerAnimatedEmoji", P::power},
          {"powerAnimationsInChats", P::power},
          {"powerAnimatedSpoiler", P::power},
          {"powerBlur", P::power},
          {"powerAutoplayVideos", P::power},
          {"powerAutoplayGifs", P::power}}},
        {{"settingsFolders", P::folders}, {}},
        {{"settingsDevices", P::devices}, {}},
        {{"settingsLanguage", P::language}, {}},
        {{"telegramTitle", P::telegram, C::telegram}, {{"telegramNotifications", P::telegram, C::telegram}}},
        {{"whatsappTitle", P::whatsapp, C::whatsapp}, {{"whatsappNotifications", P::whatsapp, C::whatsapp}}},
        {{"instagramTitle", P::instagram, C::instagram}, {{"instagramNotifications", P::instagram, C::instagram}}},
    };
    return sections;
}

bool entryHolds(EntryCondition condition, const SettingsIndexFlags& flags) {
    switch (condition) {
    case EntryCondition::always: return true;
    case EntryCondition::phone: return flags.phone;
    case EntryCondition::telegram: return flags.telegram;
    case EntryCondition::whatsapp: return flags.whatsapp;
    case EntryCondition::instagram: return flags.instagram;
    }
    // Reached only by a value outside the enumerators, which hides the entry.
    return false;
}

// Used on both the query and the titles, so a word typed with either letter finds the other. The
// result is only compared; the shown titles keep their own spelling.
QString plainSettingsText(const QString& text) {
    QString out = text.toLower();
    out.replace(QChar(0x0451), QChar(0x0435));  // ё -> е
    return out;
}

QColor settingsSearchBackIcon(const Theme& theme) { return theme.colors.headerIcon; }

} // namespace

// The result keeps the table's order, each head before its items, and searchSettings preserves it.
std::vector<SettingsEntry> settingsIndex(const AppLocalizations& l10n, const SettingsIndexFlags& flags) {
    auto title = [&l10n](const IndexItem& item) { return item.shown ? item.shown(l10n) : l10n.text(item.title); };
    std::vector<SettingsEntry> out;
    for (const IndexSection& section : indexSections()) {
        // A failed head condition drops the items too, whatever their own conditions say.
        if (!entryHolds(section.head.condition, flags)) continue;
        // Translated even when the head is not listed, because its items still carry it as their
        // path. If the profile page is not built but the username page is, the username entry
        // appears alone with the account title as its path.
        const QString head = title(section.head);
        if (!flags.builtOnly || settingsPageBuilt(section.head.page)) out.push_back({head, {}, section.head.page});
        for (const IndexItem& item : section.items) {
            if (!entryHolds(item.condition, flags)) continue;
            // Each item is tested by its own page, which can differ from the head's page.
            if (flags.builtOnly && !settingsPageBuilt(item.page)) continue;
            out.push_back({title(item), {head}, item.page});
        }
    }
    return out;
}

// Hyphens and punctuation separate words, so "Wi-Fi" becomes "wi" and "fi". Leading and repeated
// separators give no empty words, and a text made only of separators gives an empty list.
QStringList settingsWords(const QString& text) {
    static const QRegularExpression between(QStringLiteral("[\\s,.:«»\"()\\-]+"));
    return plainSettingsText(text).split(between, Qt::SkipEmptyParts);
}

// Each asked word must begin some word of the title, in any order. For the title "Message text
// size", the query "si text" matches, as "size" starts with "si"; "ext" does not, because it
// begins no word. Two asked words may match the same title word.
std::vector<SettingsEntry> searchSettings(const std::vector<SettingsEntry>& entries, const QString& query) {
    const QStringList asked = settingsWords(query);
    std::vector<SettingsEntry> out;
    // Without this, an empty list of words would pass the test below for each entry and return the
    // whole index.
    if (asked.isEmpty()) return out;
    for (const SettingsEntry& entry : entries) {
        const QStringList words = settingsWords(entry.title);
        bool all = true;
        for (const QString& q : asked) {
            bool some = false;
            for (const QString& w : words)
                if (w.startsWith(q)) {
                    some = true;
                    break;
                }
            if (!some) {
                all = false;
                break;
            }
        }
        if (all) out.push_back(entry);
    }
    return out;
}

SettingsSearchUses settingsSearchUses(ProviderContainer& container) {
    SettingsSearchUses uses;
    uses.desktop = watched(container, desktopProvider);
    uses.bridges = settingsBridges(container);
    uses.openPage = settingsPageOpener(container);
    return uses;
}

// Builds the bar once; only the part below it is replaced later. The closing rebuild runs with an
// empty query and gives the column its first, empty list.
SettingsSearchScreen::SettingsSearchScreen(SettingsSearchUses uses, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("settings-search-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    setScaledFixedHeight(bar, 56);
    auto* line = new QHBoxLayout(bar);
    setScaledMargins(bar, line, QMarginsF(4, 8, 12, 8));
    setScaledSpacing(bar, line, 4);
    auto* back = new GlyphButton(Glyph::arrow_back, settingsSearchBackIcon, bar);
    back->setObjectName(QStringLiteral("settings-search-back"));
    setScaledFixedSize(back, QSizeF(40, 40));
    connect(back, &QToolButton::clicked, this, [this] { PageStack::popPageOf(this); });
    line->addWidget(back);
    pill_ = new SearchPill(AppLocalizations::of(this).text("settingsSearchSettings"), nullptr, bar);
    pill_->field()->setObjectName(QStringLiteral("settings-search-field"));
    pill_->setClearKey(QStringLiteral("settings-search-clear"));
    pill_->setFill(Theme::of(this).colors.searchField);
    pill_->setOnChanged([this](const QString& text) { setQuery(text); });
    line->addWidget(pill_, 1);
    column->addWidget(bar);
    rebuild();
}

SettingsSearchScreen::~SettingsSearchScreen() = default;

QLineEdit* SettingsSearchScreen::field() const { return pill_->field(); }

// Runs each time the page is shown, so coming back to it focuses the field again. The focus waits
// for the event loop, after the show event is handled, and the field is the timer's context, so a
// destroyed field gets no call.
void SettingsSearchScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focused as soon as the page opens.
    QTimer::singleShot(0, pill_->field(), [field = pill_->field()] { field->setFocus(Qt::OtherFocusReason); });
}

// The colour is read at each paint, so the next repaint uses the theme then in force.
void SettingsSearchScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::of(this).colors.groupedBackground);
}

// Called with typed text, which the field already holds, but it also takes a query from code and
// then puts it in the field.
void SettingsSearchScreen::setQuery(const QString& query) {
    if (pill_->field()->text() != query) {
        // Keeps setText from reporting the change back through setOnChanged while this call is
        // still under way.
        const QSignalBlocker quiet(pill_->field());
        pill_->field()->setText(query);
    }
    // Compared after the field is updated, so the field and the query agree even when there is
    // nothing to search again.
    if (query == query_) return;
    query_ = query;
    rebuild();
}

// Read anew at each rebuild, so a bridge that starts to answer is found from the next changed
// query on. builtOnly is left at its default.
SettingsIndexFlags SettingsSearchScreen::flags() const {
    SettingsIndexFlags flags;
    flags.phone = !uses_.desktop();
    auto reachable = [this](ChatNetwork network) {
        auto controller = uses_.bridges.of(network);
        // The same test that lets a network's row into the settings screen's card.
        return controller && settingsNetworkShown(controller->view());
    };
    flags.telegram = reachable(ChatNetwork::telegram);
    flags.whatsapp = reachable(ChatNetwork::whatsapp);
    flags.instagram = reachable(ChatNetwork::instagram);
    return flags;
}

void SettingsSearchScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    found_ = searchSettings(settingsIndex(l10n, flags()), query_);
    // Null only on the first rebuild, from the constructor.
    if (body_) {
        // Out of the column at once, so the new results take its place.
        layout()->removeWidget(body_);
        // Deletion waits for the event loop, and until then the old list is still a child of this
        // widget and would be drawn without the hide.
        body_->hide();
        body_->deleteLater();
    }
    auto* list = new GroupedList(this);
    body_ = list;
    const Theme& theme = Theme::of(this);
    // Tests the text, not the words. A query of spaces shows nothing, while "-" is not blank but
    // gives no words, so it falls to the "no results" label.
    if (query_.trimmed().isEmpty()) {
        // Nothing until there is a word to look for.
    } else if (found_.empty()) {
        auto* none = list->add(pageLabel(AppLocalizations::of(this).text("settingsNoResultsFound"),
                                         theme.text.sectionNote, theme.text.sectionNote.colorOr(theme.colors.textSecondary),
                                         Qt::AlignHCenter, QMargins(21, 48, 21, 16), list));
        none->setObjectName(QStringLiteral("settings-none"));
    } else {
        auto* top = new QWidget(list);
        setScaledFixedHeight(top, 8);
        list->add(top);
        auto* card = list->add(new SectionCard(21, list));
        card->setObjectName(QStringLiteral("settings-found"));
        int n = 0;
        for (const SettingsEntry& entry : found_) {
            std::optional<QString> subtitle;
            // settingsIndex gives a head an empty path and an item a path of one title, so heads
            // have no subtitle and items show their section.
            if (!entry.path.isEmpty()) subtitle = entry.path.join(QStringLiteral(" > "));
            auto* row = card->add(new SettingsRowFrame(entry.title, subtitle, 20));
            // Numbered by place in the results, from "settings-found-0", so the same setting can
            // get another number under another query.
            row->setObjectName(QStringLiteral("settings-found-%1").arg(n++));
            // Copied because found_ is replaced by the next search, and the tap handler must not
            // refer into it.
            const SettingsPage page = entry.page;
            row->setOnTap([this, page] { uses_.openPage(this, page); });
        }
        auto* bottom = new QWidget(list);
        setScaledFixedHeight(bottom, 16);
        list->add(bottom);
    }
    // The cast relies on the constructor having given this widget a QVBoxLayout. The stretch of 1
    // gives the list the height the bar leaves.
    static_cast<QVBoxLayout*>(layout())->addWidget(list, 1);
}

// Follows openSettingsPage: pushed on the stack that holds from, with the stack as parent, or
// opened as a section where there is no stack.
void openSettingsSearch(QWidget* from, ProviderContainer& container) {
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(new SettingsSearchScreen(settingsSearchUses(container), stack), QStringLiteral("settings-search"));
        return;
    }
    openSection(from, container,
                [&container](QWidget* parent) { return new SettingsSearchScreen(settingsSearchUses(container), parent); });
}

} // namespace tolm
