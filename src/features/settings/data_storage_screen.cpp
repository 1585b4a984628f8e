/*
 * Builds the storage page, with cache size, clearing, keep time, size limit, download rules and
 * autoplay, and the page of one network's download rule. Neither page edits its widgets in place:
 * a control writes through the settings controller, the settings watch reports the change, and a
 * rebuild queued on the event loop makes a new list from the record. The cache size is no setting,
 * so the storage page counts it by a coroutine and keeps it in a field that rebuilds read.
 * Clearing the cache, or changing the keep time or the limit, ends with a fresh count.
 */
#include "features/settings/data_storage_screen.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/media_ops.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "features/media/media_formats.h"
#include "features/settings/media_cache_keeper.h"
#include "features/settings/settings_glyphs.h"
#include "features/settings/settings_pages.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/settings_kit/sheet_row.h"
#include "widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tolm {

namespace {

// The order here is the order of rows in the sheet, and the chosen index leads back into the
// array. The two choosing coroutines loop to a literal 4, so a new value needs the array and its
// loop changed together.
constexpr KeepMedia kKeepValues[] = {KeepMedia::threeDays, KeepMedia::week, KeepMedia::month, KeepMedia::forever};
constexpr CacheLimit kLimitValues[] = {CacheLimit::gb1, CacheLimit::gb5, CacheLimit::gb20, CacheLimit::none};

// The Wi-Fi texts: with the wired network on Linux, where it shares the rule.
const char* wifiKey(const char* wifi, const char* wired, PlatformKind platform = platformKind) {
    return platform == PlatformKind::linuxDesktop ? wired : wifi;
}

// The network row: title, summary, a separator and the switch of the rule.
class NetworkRuleRow : public SettingsRowFrame {
public:
    // The row carries two separate actions: the switch reports to onSwitch, while a tap on the row
    // itself is set by the page and opens the rule's own page.
    NetworkRuleRow(const QString& title, const QString& summary, bool enabled, std::function<void(bool)> onSwitch)
        : SettingsRowFrame(title, summary, 14.5) {
        auto* end = new QWidget;
        auto* line = new QHBoxLayout(end);
        line->setContentsMargins(0, 0, 0, 0);
        setScaledSpacing(end, line, 6);
        auto* separator = new QWidget(end);
        setScaledFixedSize(separator, QSizeF(1, 22));
        // A plain QWidget paints no background by itself; with this flag the Window colour of the
        // palette becomes the line.
        separator->setAutoFillBackground(true);
        QPalette palette = separator->palette();
        palette.setColor(QPalette::Window, Theme::of(this).colors.divider);
        separator->setPalette(palette);
        line->addWidget(separator);
        switch_ = new VantorSwitch(enabled, end);
        switch_->setOnChanged(std::move(onSwitch));
        line->addWidget(switch_);
        // Separator 1, spacing 6 and switch 48 make a width of 55. Changing any of the three means
        // changing this sum.
        setScaledFixedSize(end, QSizeF(1 + 6 + 48, 48));
        setTrailing(end);
    }
    VantorSwitch* switchWidget() const { return switch_; }

private:
    VantorSwitch* switch_ = nullptr;
};

// Both pages stand in this frame. It is made once, and rebuilds replace only the scaffold's body,
// so the title and the back button stay. The page is the connection's context, which ends the
// connection with the page.
GroupedScaffold* storageFrame(QWidget* page, const QString& title) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new GroupedScaffold(title, page);
    QObject::connect(scaffold, &GroupedScaffold::backRequested, page, [page] { PageStack::popPageOf(page); });
    column->addWidget(scaffold);
    return scaffold;
}

// The key becomes the object name by which the row can be found. The value is only the starting
// position; the handler has to store the change.
SwitchRow* storageSwitch(SectionCard* card, const QString& key, const QString& title, std::optional<QString> subtitle,
                         bool value, std::function<void(bool)> onChanged) {
    auto* row = card->add(new SwitchRow(title, std::move(subtitle), value));
    row->setObjectName(key);
    row->setOnChanged(std::move(onChanged));
    return row;
}

QWidget* storageSpace(int height, QWidget* parent) {
    auto* space = new QWidget(parent);
    space->setFixedHeight(height);
    return space;
}

} // namespace

// Names what the rule downloads, from photos and videos only. A rule that is switched off reads as
// no media even if its photos are still marked, since the marks are kept for when it is switched
// on again.
QString autoDownloadSummary(const AppLocalizations& l10n, const AutoDownloadRule& rule) {
    QStringList kinds;
    if (rule.enabled && rule.photos) kinds.push_back(l10n.text("storagePhotos"));
    if (rule.enabled && rule.videos) kinds.push_back(l10n.text("storageVideos"));
    return kinds.isEmpty() ? l10n.text("storageNoMedia") : kinds.join(QStringLiteral(", "));
}

QString keepMediaLabel(const AppLocalizations& l10n, KeepMedia keep) {
    switch (keep) {
    case KeepMedia::threeDays: return l10n.text("storage3Days");
    case KeepMedia::week: return l10n.text("storage1Week");
    case KeepMedia::month: return l10n.text("storage1Month");
    // Forever leaves the switch and shares the final return, so the function has a result on every
    // path.
    case KeepMedia::forever: break;
    }
    return l10n.text("storageForever");
}

// The platform is a parameter, so the wired wording can be asked for on any system. It makes no
// difference for mobile data.
QString autoDownloadRuleTitle(const AppLocalizations& l10n, NetworkKind kind, PlatformKind platform) {
    return kind == NetworkKind::wifi ? l10n.text(wifiKey("storageWifiRule", "storageWifiWiredRule", platform))
                                     : l10n.text("storageWhenUsingMobileData");
}

QString cacheLimitLabel(const AppLocalizations& l10n, CacheLimit limit) {
    // A limit without a byte count is the unlimited one and falls through to the text below.
    if (const auto bytes = cacheLimitBytes(limit)) return formatGigabytes(*bytes);
    return l10n.text("storageNoLimit");
}

// Shows one radio row per value, each pair being a key part and a label. A row's object name joins
// both keys, as in "keep-media-" followed by the value's name. The answer is the row's index, so
// the caller must keep its values in the same order.
ChoiceSheet::ChoiceSheet(const QString& key, const std::vector<std::pair<QString, QString>>& values, int current,
                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(key + QStringLiteral("-sheet"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    setScaledMargins(this, column, QMarginsF(0, 8, 0, 8));
    column->setSpacing(0);
    for (int i = 0; i < int(values.size()); ++i) {
        const auto& [name, label] = values[std::size_t(i)];
        auto* row = new SheetRow(i == current ? settings_glyphs::radioOn : settings_glyphs::radioOff, label, this);
        row->setObjectName(key + u'-' + name);
        row->setHighlighted(i == current);
        row->setOnTap([this, i] {
            // The index is stored before accept(), because closing the dialog lets the waiting
            // caller read it. Tapping the current row closes the sheet too; the caller sees that
            // nothing changed.
            chosen_ = i;
            accept();
        });
        column->addWidget(row);
    }
    setScaledMinimumWidth(this, 280);
}

// ---- the page

DataStorageScreen::DataStorageScreen(DataStorageUses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("data-screen"));
    scaffold_ = storageFrame(this, AppLocalizations::of(this).text("settingsDataAndStorage"));
    // Any settings change rebuilds this page, not only those it shows.
    watch_ = uses_.settings.listen([this](const AppSettings&) { scheduleRebuild(); });
    rebuild();
    // The count starts after the first build, so the size label is blank until the answer comes.
    tasks_.spawn(counting());
}

DataStorageScreen::~DataStorageScreen() = default;

// Several changes before the timer fires cost one rebuild: the first sets the flag and the others
// return at once. The delay also lets a switch finish its own handler before the list that holds
// it is replaced.
void DataStorageScreen::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so that a change arriving during the build can queue another
        // one.
        pending_ = false;
        rebuild();
    });
}

// Asks the media group for the cache size and shows it. It runs on opening, after clearing and
// after a changed keep time or limit; until the answer comes, the old figure stays.
QCoro::Task<void> DataStorageScreen::counting() {
    // Nobody signed in: nothing to count.
    if (!uses_.media) co_return;
    auto asking = tasks_.run(uses_.media->mediaCacheSize());
    const std::int64_t bytes = co_await std::move(asking);
    size_ = bytes;
    rebuild();
}

void DataStorageScreen::clear() {
    // Nothing to do while a clearing runs, before the first count, or with an empty cache. The row
    // has no tap handler in these cases, but the method can also be called directly.
    if (busy_ || !size_ || *size_ == 0) return;
    tasks_.spawn(clearing());
}

QCoro::Task<void> DataStorageScreen::clearing() {
    // Remembered now for the closing message, because the count at the end overwrites size_.
    const std::int64_t before = size_.value_or(0);
    // Set before the build, which then shows the scaffold as busy and takes the tap away from the
    // clear row, so a second clearing cannot start.
    busy_ = true;
    rebuild();
    const AppLocalizations l10n = AppLocalizations::of(this);
    try {
        // A missing media group is thrown as a chat error, so it takes the same path as a refusal
        // from the service.
        if (!uses_.media) throw ChatException(ChatError::unknown);
        auto emptying = tasks_.run(uses_.media->clearMediaCache());
        co_await std::move(emptying);
        if (SnackHost* host = SnackHost::of(this); host && host->current()) host->next();
        const QString size = formatFileSize(before, l10n.isRussian());
        showSnack(this, l10n.textWith("storageCleared", {{"size", size}}));
    } catch (const ChatException& e) {
        // A page no longer visible shows no error, but the count below still runs.
        if (isVisible()) showChatError(this, e);
    }
    // What is really left, in every case.
    auto again = counting();
    co_await std::move(again);
    // The build made by counting() still saw busy_ set. This second one brings the clear row back
    // if something is left, and ends the busy display.
    busy_ = false;
    rebuild();
}

// Carries out a new keep time or limit at once: trims the cache, then counts what remains. Without
// a keeper only the count is made.
QCoro::Task<void> DataStorageScreen::applying() {
    if (auto keeper = uses_.keeper) {
        auto trimming = keeper->trim();
        co_await std::move(trimming);
    }
    auto again = counting();
    co_await std::move(again);
}

void DataStorageScreen::chooseKeepMedia() { tasks_.spawn(choosingKeep()); }
void DataStorageScreen::chooseCacheLimit() { tasks_.spawn(choosingLimit()); }

// Offers the keep times and applies the one picked. With a week stored, the sheet opens with index
// 1 marked; tapping index 2 stores a month, trims and counts again.
QCoro::Task<void> DataStorageScreen::choosingKeep() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const KeepMedia current = uses_.settings().keepMedia;
    std::vector<std::pair<QString, QString>> values;
    // Falls back to the first row if the stored value matches none of those offered.
    int at = 0;
    for (int i = 0; i < 4; ++i) {
        values.emplace_back(keepMediaName(kKeepValues[i]), keepMediaLabel(l10n, kKeepValues[i]));
        if (kKeepValues[i] == current) at = i;
    }
    auto* sheet = new ChoiceSheet(QStringLiteral("keep-media"), values, at, this);
    // The answer is read from the sheet as an index, and an empty optional stands for a sheet
    // closed without a choice.
    auto answer = openAndWait(sheet, [](ChoiceSheet& s) { return s.chosen(); }, std::optional<int>());
    const std::optional<int> chosen = co_await std::move(answer);
    // A dismissed sheet, or the value already in force, ends here without a write or a trim.
    if (!chosen || kKeepValues[*chosen] == current) co_return;
    // trim() takes no arguments, so the new value has to be in the settings before it is called.
    uses_.settingsControl->setKeepMedia(kKeepValues[*chosen]);
    auto apply = applying();
    co_await std::move(apply);
}

// Works like choosingKeep() for the size limit: with 5 GB stored index 1 is marked, and tapping
// index 3 stores no limit.
QCoro::Task<void> DataStorageScreen::choosingLimit() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const CacheLimit current = uses_.settings().cacheLimit;
    std::vector<std::pair<QString, QString>> values;
    int at = 0;
    for (int i = 0; i < 4; ++i) {
        values.emplace_back(cacheLimitName(kLimitValues[i]), cacheLimitLabel(l10n, kLimitValues[i]));
        if (kLimitValues[i] == current) at = i;
    }
    auto* sheet = new ChoiceSheet(QStringLiteral("cache-limit"), values, at, this);
    auto answer = openAndWait(sheet, [](ChoiceSheet& s) { return s.chosen(); }, std::optional<int>());
    const std::optional<int> chosen = co_await std::move(answer);
    // The optional is tested first; only then may it be used as an index into the array.
    if (!chosen || kLimitValues[*chosen] == current) co_return;
    uses_.settingsControl->setCacheLimit(kLimitValues[*chosen]);
    auto apply = applying();
    co_await std::move(apply);
}

void DataStorageScreen::resetAutoDownload() { tasks_.spawn(resetting()); }

// Resets the rules only after a yes. No build is called for here, since the settings watch sees
// the change and queues one.
QCoro::Task<void> DataStorageScreen::resetting() {
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("auto-reset-confirm");
    options.detail = AppLocalizations::of(this).text("settingsAreYouSureYou");
    auto asking = confirm(this, AppLocalizations::of(this).text("settingsReset"),
                          AppLocalizations::of(this).text("settingsResetAutoDownloadSettings"), options);
    const bool yes = co_await std::move(asking);
    if (yes) uses_.settingsControl->resetAutoDownload();
}

// Makes the whole list anew from the settings, size_ and busy_. Handlers take copies of the values
// read here, so they hold good only until the next change, which brings a new build.
void DataStorageScreen::rebuild() {
    // The position is read before list_ is replaced, otherwise each flipped switch would throw the
    // page back to the top. On the first build there is no list and it is 0.
    const int scrolled = list_ ? list_->verticalScrollBar()->value() : 0;
    const AppSettings s = uses_.settings();
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    auto controller = uses_.settingsControl;
    scaffold_->setBusy(busy_);
    auto* list = new GroupedList(scaffold_);
    list_ = list;

    list->add(new SectionHeader(l10n.text("storageStorageUsage")));
    auto* usage = list->add(new SectionCard(21, list));
    auto* media = usage->add(new InfoRow(l10n.text("storagePhotosVideosAndFiles")));
    media->setObjectName(QStringLiteral("storage-media"));
    QString sizeText;
    // Three states: no text before the first count, the text for an empty cache at 0 bytes, and
    // otherwise the formatted size.
    if (size_) sizeText = *size_ == 0 ? l10n.text("storageTheCacheIsEmpty") : formatFileSize(*size_, l10n.isRussian());
    auto* sizeLabel = pageLabel(sizeText, theme.text.rowValue, theme.text.rowValue.colorOr(theme.colors.rowValueText),
                                Qt::AlignRight | Qt::AlignVCenter, QMargins());
    sizeLabel->setObjectName(QStringLiteral("storage-size"));
    sizeLabel->setWordWrap(false);
    media->setTrailing(sizeLabel);
    // The same conditions as in clear(), so the row looks enabled exactly when a tap would do
    // something.
    const bool canClear = size_ && *size_ != 0 && !busy_;
    auto* clearRow = usage->add(new InfoRow(l10n.text("storageClearCache")));
    clearRow->setObjectName(QStringLiteral("storage-clear"));
    QColor disabled = theme.colors.textSecondary;
    disabled.setAlphaF(0.5f);
    clearRow->setValueColor(canClear ? theme.colors.accent : disabled);
    // While clearing is not possible the row gets no handler at all, only the faded colour.
    if (canClear) clearRow->setOnTap([this] { clear(); });
    list->add(new SectionNote(l10n.text("storageAllPhotosVideosAnd"),
                              list));

    auto* keepCard = list->add(new SectionCard(64, list));
    auto* keep = keepCard->add(new SettingsRow(l10n.text("storageKeepMedia")));
    keep->setObjectName(QStringLiteral("keep-media"));
    // The value comes from the record, so after a choice in the sheet it changes through the
    // rebuild.
    keep->setValue(keepMediaLabel(l10n, s.keepMedia));
    keep->setOnTap([this] { chooseKeepMedia(); });
    // Two paragraphs: a label keeps the blank line between them.
    list->add(pageLabel(
        l10n.text("storagePhotosVideosAndOther"),
        theme.text.sectionNote, theme.text.sectionNote.colorOr(theme.colors.textSecondary), Qt::AlignLeft,
        QMargins(21, 10, 21, 16), list));
    auto* limitCard = list->add(new SectionCard(64, list));
    auto* limit = limitCard->add(new SettingsRow(l10n.text("storageMaximumCacheSize")));
    limit->setObjectName(QStringLiteral("cache-limit"));
    limit->setValue(cacheLimitLabel(l10n, s.cacheLimit));
    limit->setOnTap([this] { chooseCacheLimit(); });
    list->add(new SectionNote(l10n.text("storageIfYourCacheSize"),
                              list));

    list->add(new SectionHeader(l10n.text("storageAutomaticMediaDownload")));
    auto* rules = list->add(new SectionCard(21, list));
    for (NetworkKind kind : {NetworkKind::mobile, NetworkKind::wifi}) {
        // Copied for this round of the loop, as the switch handler below needs the rule of its own
        // network kind.
        const AutoDownloadRule rule = s.autoDownload.rule(kind);
        const QString key = kind == NetworkKind::wifi ? QStringLiteral("auto-wifi") : QStringLiteral("auto-mobile");
        auto* row = rules->add(new NetworkRuleRow(autoDownloadRuleTitle(l10n, kind), autoDownloadSummary(l10n, rule), rule.enabled,
                                                  [controller, kind, rule](bool on) {
                                                      // Starts from the whole rule and changes only
                                                      // enabled, so the marks for photos, videos and
                                                      // stories survive being switched off and on.
                                                      AutoDownloadRule next = rule;
                                                      next.enabled = on;
                                                      controller->setAutoDownload(kind, next);
                                                  }));
        row->setObjectName(key);
        row->switchWidget()->setObjectName(key + QStringLiteral("-switch"));
        // The row opens the page for its own kind; both enum values are registered at the end of
        // the file.
        const SettingsPage page = kind == NetworkKind::wifi ? SettingsPage::autoDownloadWifi : SettingsPage::autoDownloadMobile;
        row->setOnTap([this, page] { uses_.openPage(this, page); });
    }
    auto* reset = rules->add(new SettingsRow(l10n.text("storageResetAutoDownloadSettings")));
    reset->setObjectName(QStringLiteral("auto-reset"));
    reset->setTitleColor(theme.colors.danger);
    // Opens the question first; the rules are not touched until it is confirmed.
    reset->setOnTap([this] { resetAutoDownload(); });

    list->add(new SectionHeader(l10n.text("storageAutoPlayMedia")));
    auto* autoplay = list->add(new SectionCard(21, list));
    // Both autoplay switches write straight to the controller and need nothing of the page, so
    // their handlers capture only the controller.
    storageSwitch(autoplay, QStringLiteral("autoplay-gif"), l10n.text("storageGifs"), std::nullopt, s.autoplayGif,
                  [controller](bool on) { controller->setAutoplayGif(on); });
    storageSwitch(autoplay, QStringLiteral("autoplay-video"), l10n.text("storageVideos"), std::nullopt,
                  s.autoplayVideo, [controller](bool on) { controller->setAutoplayVideo(on); });
    list->add(storageSpace(16, list));
    scaffold_->setBody(list);
    // Done last, when the new list has its rows and is the scaffold's body; a scroll bar limits a
    // value to its current range.
    list->verticalScrollBar()->setValue(scrolled);
}

// ---- one network kind

AutoDownloadScreen::AutoDownloadScreen(AutoDownloadUses uses, NetworkKind kind, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), kind_(kind) {
    setObjectName(QStringLiteral("auto-download-screen"));
    scaffold_ = storageFrame(this, kind == NetworkKind::wifi
                                       ? AppLocalizations::of(this).text(wifiKey("storageWifiPage", "storageWifiWiredPage"))
                                       : AppLocalizations::of(this).text("settingsOnMobileData"));
    // Taken before listening starts, so the first report has a rule to be compared with.
    shown_ = uses_.settings().autoDownload.rule(kind_);
    watch_ = uses_.settings.listen([this](const AppSettings& s) {
        // Only the rule of this kind builds the page again.
        if (s.autoDownload.rule(kind_) == shown_) return;
        // Updated before the build is queued; otherwise a later report of some other setting would
        // still differ from shown_ and queue a needless one.
        shown_ = s.autoDownload.rule(kind_);
        scheduleRebuild();
    });
    rebuild();
}

AutoDownloadScreen::~AutoDownloadScreen() = default;

// Joins changes into one build on the next turn of the event loop, so the switch that caused the
// change is not replaced inside its own handler.
void AutoDownloadScreen::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        rebuild();
    });
}

// Writes the whole rule for this page's network and leaves the other network's alone. The page
// changes only when the watch reports the new rule back.
void AutoDownloadScreen::store(AutoDownloadRule rule) { uses_.settingsControl->setAutoDownload(kind_, rule); }

void AutoDownloadScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // Read from the settings anew, so a queued build shows the latest rule even if several changes
    // came before it ran.
    const AutoDownloadRule rule = uses_.settings().autoDownload.rule(kind_);
    auto* list = new GroupedList(scaffold_);
    list->add(new SectionGap(list));
    auto* main = list->add(new SectionCard(64, list));
    storageSwitch(main, QStringLiteral("auto-enabled"), l10n.text("storageAutoDownloadMedia"),
                  std::nullopt, rule.enabled, [this, rule](bool on) {
                      // Only enabled changes. The marks of the media types stay in the rule while
                      // their switches are hidden.
                      AutoDownloadRule next = rule;
                      next.enabled = on;
                      store(next);
                  });
    list->add(new SectionNote(
        kind_ == NetworkKind::wifi
            ? l10n.text(wifiKey("storageWifiNote", "storageWifiWiredNote"))
            : l10n.text("storageTurnThisOnIf"),
        list));
    // The media types appear only while the rule is on, so the main switch adds or removes this
    // whole section through the rebuild.
    if (rule.enabled) {
        list->add(new SectionHeader(l10n.text("storageTypesOfMedia")));
        auto* types = list->add(new SectionCard(21, list));
        const QString off = l10n.text("storageOff");
        const QString allChats = l10n.text("storageOnInAllChats");
        storageSwitch(types, QStringLiteral("auto-photos"), l10n.text("storagePhotos"), rule.photos ? allChats : off,
                      rule.photos, [this, rule](bool) {
                          // The three type switches ignore the value passed in and flip the one
                          // this build was made from. With photos on, a tap stores off and leaves
                          // videos, stories and enabled as they were; the rebuild then gives the
                          // handler the new rule.
                          AutoDownloadRule next = rule;
                          next.photos = !rule.photos;
                          store(next);
                      });
        storageSwitch(types, QStringLiteral("auto-videos"), l10n.text("storageVideos"), rule.videos ? allChats : off,
                      rule.videos, [this, rule](bool) {
                          AutoDownloadRule next = rule;
                          next.videos = !rule.videos;
                          store(next);
                      });
        storageSwitch(types, QStringLiteral("auto-stories"), l10n.text("storageStories"),
                      rule.stories ? l10n.text("storageOn") : off, rule.stories, [this, rule](bool) {
                          // Stories have their own wording when on, without the mention of all
                          // chats used for photos and videos.
                          AutoDownloadRule next = rule;
                          next.stories = !rule.stories;
                          store(next);
                      });
        list->add(new SectionNote(l10n.text("storageVideosHereAreVideo"),
                                  list));
    }
    list->add(storageSpace(16, list));
    scaffold_->setBody(list);
}

// Settings are read through the watch and written through the controller. The chat service may be
// absent, which leaves the media reference empty; counting() and clearing() test for that.
DataStorageUses dataStorageUses(ProviderContainer& container) {
    DataStorageUses uses;
    uses.settings = watched(container, settingsProvider);
    uses.settingsControl = container.notifier(settingsProvider);
    uses.media = groupRef<MediaOps>(container.read(chatServiceOrNoneProvider), &ChatService::media);
    uses.keeper = container.read(mediaCacheKeeperProvider);
    uses.openPage = settingsPageOpener(container);
    return uses;
}

// A rule's page works on settings alone, so it needs neither the chat service nor the cache
// keeper.
AutoDownloadUses autoDownloadUses(ProviderContainer& container) {
    AutoDownloadUses uses;
    uses.settings = watched(container, settingsProvider);
    uses.settingsControl = container.notifier(settingsProvider);
    return uses;
}

// These registrations tie the enum values to the pages, and the rows of the storage page reach the
// rule pages through them by way of openPage.
const SettingsPageRegistration kSettingsDataPage{
    SettingsPage::dataStorage, [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new DataStorageScreen(dataStorageUses(container), parent);
    }};
// Mobile data and Wi-Fi share one screen class; the kind passed here decides the title, the note
// and the rule that is read and written.
const SettingsPageRegistration kSettingsAutoMobilePage{
    SettingsPage::autoDownloadMobile, [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new AutoDownloadScreen(autoDownloadUses(container), NetworkKind::mobile, parent);
    }};
const SettingsPageRegistration kSettingsAutoWifiPage{
    SettingsPage::autoDownloadWifi, [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new AutoDownloadScreen(autoDownloadUses(container), NetworkKind::wifi, parent);
    }};

} // namespace tolm
