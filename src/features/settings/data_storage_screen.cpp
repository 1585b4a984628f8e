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

QString storageText(const AppLocalizations& l10n, const char* english, const char* russian) {
    return l10n.isRussian() ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

constexpr KeepMedia kKeepValues[] = {KeepMedia::threeDays, KeepMedia::week, KeepMedia::month, KeepMedia::forever};
constexpr CacheLimit kLimitValues[] = {CacheLimit::gb1, CacheLimit::gb5, CacheLimit::gb20, CacheLimit::none};

// The Wi-Fi texts: with the wired network on Linux, where it shares the rule.
const char* wifiKey(const char* wifi, const char* wired, PlatformKind platform = platformKind) {
    return platform == PlatformKind::linuxDesktop ? wired : wifi;
}

// The network row: title, summary, a separator and the switch of the rule.
class NetworkRuleRow : public SettingsRowFrame {
public:
    NetworkRuleRow(const QString& title, const QString& summary, bool enabled, std::function<void(bool)> onSwitch)
        : SettingsRowFrame(title, summary, 14.5) {
        auto* end = new QWidget;
        auto* line = new QHBoxLayout(end);
        line->setContentsMargins(0, 0, 0, 0);
        setScaledSpacing(end, line, 6);
        auto* separator = new QWidget(end);
        setScaledFixedSize(separator, QSizeF(1, 22));
        separator->setAutoFillBackground(true);
        QPalette palette = separator->palette();
        palette.setColor(QPalette::Window, Theme::of(this).colors.divider);
        separator->setPalette(palette);
        line->addWidget(separator);
        switch_ = new VantorSwitch(enabled, end);
        switch_->setOnChanged(std::move(onSwitch));
        line->addWidget(switch_);
        setScaledFixedSize(end, QSizeF(1 + 6 + 48, 48));
        setTrailing(end);
    }
    VantorSwitch* switchWidget() const { return switch_; }

private:
    VantorSwitch* switch_ = nullptr;
};

GroupedScaffold* storageFrame(QWidget* page, const QString& title) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new GroupedScaffold(title, page);
    QObject::connect(scaffold, &GroupedScaffold::backRequested, page, [page] { PageStack::popPageOf(page); });
    column->addWidget(scaffold);
    return scaffold;
}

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

QString autoDownloadSummary(const AppLocalizations& l10n, const AutoDownloadRule& rule) {
    QStringList kinds;
    if (rule.enabled && rule.photos) kinds.push_back(storageText(l10n, "Photos", "Фото"));
    if (rule.enabled && rule.videos) kinds.push_back(storageText(l10n, "Videos", "Видео"));
    return kinds.isEmpty() ? storageText(l10n, "No media", "Не загружать") : kinds.join(QStringLiteral(", "));
}

QString keepMediaLabel(const AppLocalizations& l10n, KeepMedia keep) {
    switch (keep) {
    case KeepMedia::threeDays: return storageText(l10n, "3 days", "3 дня");
    case KeepMedia::week: return storageText(l10n, "1 week", "1 нед.");
    case KeepMedia::month: return storageText(l10n, "1 month", "1 месяц");
    case KeepMedia::forever: break;
    }
    return storageText(l10n, "Forever", "Всегда");
}

QString autoDownloadRuleTitle(const AppLocalizations& l10n, NetworkKind kind, PlatformKind platform) {
    return kind == NetworkKind::wifi ? l10n.text(wifiKey("storageWifiRule", "storageWifiWiredRule", platform))
                                     : storageText(l10n, "When using mobile data", "Через мобильную сеть");
}

QString cacheLimitLabel(const AppLocalizations& l10n, CacheLimit limit) {
    if (const auto bytes = cacheLimitBytes(limit)) return formatGigabytes(*bytes);
    return storageText(l10n, "No limit", "Без ограничений");
}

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
    scaffold_ = storageFrame(this, settingsText(this, "Data and Storage", "Данные и память"));
    watch_ = uses_.settings.listen([this](const AppSettings&) { scheduleRebuild(); });
    rebuild();
    tasks_.spawn(counting());
}

DataStorageScreen::~DataStorageScreen() = default;

void DataStorageScreen::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        rebuild();
    });
}

QCoro::Task<void> DataStorageScreen::counting() {
    // Nobody signed in: nothing to count.
    if (!uses_.media) co_return;
    auto asking = tasks_.run(uses_.media->mediaCacheSize());
    const std::int64_t bytes = co_await std::move(asking);
    size_ = bytes;
    rebuild();
}

void DataStorageScreen::clear() {
    if (busy_ || !size_ || *size_ == 0) return;
    tasks_.spawn(clearing());
}

QCoro::Task<void> DataStorageScreen::clearing() {
    const std::int64_t before = size_.value_or(0);
    busy_ = true;
    rebuild();
    const AppLocalizations l10n = AppLocalizations::of(this);
    try {
        if (!uses_.media) throw ChatException(ChatError::unknown);
        auto emptying = tasks_.run(uses_.media->clearMediaCache());
        co_await std::move(emptying);
        if (SnackHost* host = SnackHost::of(this); host && host->current()) host->next();
        const QString size = formatFileSize(before, l10n.isRussian());
        showSnack(this, l10n.isRussian() ? QStringLiteral("Освобождено ") + size : size + QStringLiteral(" freed"));
    } catch (const ChatException& e) {
        if (isVisible()) showChatError(this, e);
    }
    // What is really left, in every case.
    auto again = counting();
    co_await std::move(again);
    busy_ = false;
    rebuild();
}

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

QCoro::Task<void> DataStorageScreen::choosingKeep() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const KeepMedia current = uses_.settings().keepMedia;
    std::vector<std::pair<QString, QString>> values;
    int at = 0;
    for (int i = 0; i < 4; ++i) {
        values.emplace_back(keepMediaName(kKeepValues[i]), keepMediaLabel(l10n, kKeepValues[i]));
        if (kKeepValues[i] == current) at = i;
    }
    auto* sheet = new ChoiceSheet(QStringLiteral("keep-media"), values, at, this);
    auto answer = openAndWait(sheet, [](ChoiceSheet& s) { return s.chosen(); }, std::optional<int>());
    const std::optional<int> chosen = co_await std::move(answer);
    if (!chosen || kKeepValues[*chosen] == current) co_return;
    uses_.settingsControl->setKeepMedia(kKeepValues[*chosen]);
    auto apply = applying();
    co_await std::move(apply);
}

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
    if (!chosen || kLimitValues[*chosen] == current) co_return;
    uses_.settingsControl->setCacheLimit(kLimitValues[*chosen]);
    auto apply = applying();
    co_await std::move(apply);
}

void DataStorageScreen::resetAutoDownload() { tasks_.spawn(resetting()); }

QCoro::Task<void> DataStorageScreen::resetting() {
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("auto-reset-confirm");
    options.detail = settingsText(this, "Are you sure you want to reset auto-download settings?",
                                  "Сбросить настройки автозагрузки?");
    auto asking = confirm(this, settingsText(this, "Reset", "Сброс"),
                          settingsText(this, "Reset Auto-Download Settings", "Сбросить настройки"), options);
    const bool yes = co_await std::move(asking);
    if (yes) uses_.settingsControl->resetAutoDownload();
}

void DataStorageScreen::rebuild() {
    const int scrolled = list_ ? list_->verticalScrollBar()->value() : 0;
    const AppSettings s = uses_.settings();
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    auto controller = uses_.settingsControl;
    scaffold_->setBusy(busy_);
    auto* list = new GroupedList(scaffold_);
    list_ = list;

    list->add(new SectionHeader(storageText(l10n, "Storage Usage", "Использование памяти")));
    auto* usage = list->add(new SectionCard(21, list));
    auto* media = usage->add(new InfoRow(storageText(l10n, "Photos, videos and files", "Фото, видео и файлы")));
    media->setObjectName(QStringLiteral("storage-media"));
    QString sizeText;
    if (size_) sizeText = *size_ == 0 ? storageText(l10n, "The cache is empty", "Кэш пуст") : formatFileSize(*size_, l10n.isRussian());
    auto* sizeLabel = pageLabel(sizeText, theme.text.rowValue, theme.text.rowValue.colorOr(theme.colors.rowValueText),
                                Qt::AlignRight | Qt::AlignVCenter, QMargins());
    sizeLabel->setObjectName(QStringLiteral("storage-size"));
    sizeLabel->setWordWrap(false);
    media->setTrailing(sizeLabel);
    const bool canClear = size_ && *size_ != 0 && !busy_;
    auto* clearRow = usage->add(new InfoRow(storageText(l10n, "Clear Cache", "Очистить кэш")));
    clearRow->setObjectName(QStringLiteral("storage-clear"));
    QColor disabled = theme.colors.textSecondary;
    disabled.setAlphaF(0.5f);
    clearRow->setValueColor(canClear ? theme.colors.accent : disabled);
    if (canClear) clearRow->setOnTap([this] { clear(); });
    list->add(new SectionNote(storageText(l10n, "All photos, videos and files stay on Vantor's server: they load again when needed.",
                                          "Все фото, видео и файлы останутся на сервере Vantor — при необходимости они загрузятся снова."),
                              list));

    auto* keepCard = list->add(new SectionCard(64, list));
    auto* keep = keepCard->add(new SettingsRow(storageText(l10n, "Keep Media", "Хранить медиа")));
    keep->setObjectName(QStringLiteral("keep-media"));
    keep->setValue(keepMediaLabel(l10n, s.keepMedia));
    keep->setOnTap([this] { chooseKeepMedia(); });
    // Two paragraphs: a label keeps the blank line between them.
    list->add(pageLabel(
        storageText(l10n,
                    "Photos, videos and other files that you have not accessed during this period will be removed from "
                    "this device to save disk space.\n\nAll media stays on Vantor's server and can be downloaded again "
                    "when needed.",
                    "Фото, видео и другие файлы, которые вы не открывали в течение этого срока, будут удалены с "
                    "устройства для экономии места на телефоне.\n\nВсе медиа останутся на сервере Vantor, при "
                    "необходимости вы сможете загрузить их снова."),
        theme.text.sectionNote, theme.text.sectionNote.colorOr(theme.colors.textSecondary), Qt::AlignLeft,
        QMargins(21, 10, 21, 16), list));
    auto* limitCard = list->add(new SectionCard(64, list));
    auto* limit = limitCard->add(new SettingsRow(storageText(l10n, "Maximum cache size", "Максимальный размер кэша")));
    limit->setObjectName(QStringLiteral("cache-limit"));
    limit->setValue(cacheLimitLabel(l10n, s.cacheLimit));
    limit->setOnTap([this] { chooseCacheLimit(); });
    list->add(new SectionNote(storageText(l10n, "If your cache size exceeds this limit, the oldest media will be removed from the device.",
                                          "Если размер кэша превысит этот лимит, самые старые из неиспользуемых медиа будут удалены из памяти устройства."),
                              list));

    list->add(new SectionHeader(storageText(l10n, "Automatic media download", "Автозагрузка медиа")));
    auto* rules = list->add(new SectionCard(21, list));
    for (NetworkKind kind : {NetworkKind::mobile, NetworkKind::wifi}) {
        const AutoDownloadRule rule = s.autoDownload.rule(kind);
        const QString key = kind == NetworkKind::wifi ? QStringLiteral("auto-wifi") : QStringLiteral("auto-mobile");
        auto* row = rules->add(new NetworkRuleRow(autoDownloadRuleTitle(l10n, kind), autoDownloadSummary(l10n, rule), rule.enabled,
                                                  [controller, kind, rule](bool on) {
                                                      AutoDownloadRule next = rule;
                                                      next.enabled = on;
                                                      controller->setAutoDownload(kind, next);
                                                  }));
        row->setObjectName(key);
        row->switchWidget()->setObjectName(key + QStringLiteral("-switch"));
        const SettingsPage page = kind == NetworkKind::wifi ? SettingsPage::autoDownloadWifi : SettingsPage::autoDownloadMobile;
        row->setOnTap([this, page] { uses_.openPage(this, page); });
    }
    auto* reset = rules->add(new SettingsRow(storageText(l10n, "Reset Auto-Download Settings", "Сбросить настройки")));
    reset->setObjectName(QStringLiteral("auto-reset"));
    reset->setTitleColor(theme.colors.danger);
    reset->setOnTap([this] { resetAutoDownload(); });

    list->add(new SectionHeader(storageText(l10n, "Auto-play media", "Автовоспроизведение")));
    auto* autoplay = list->add(new SectionCard(21, list));
    storageSwitch(autoplay, QStringLiteral("autoplay-gif"), storageText(l10n, "GIFs", "GIF"), std::nullopt, s.autoplayGif,
                  [controller](bool on) { controller->setAutoplayGif(on); });
    storageSwitch(autoplay, QStringLiteral("autoplay-video"), storageText(l10n, "Videos", "Видео"), std::nullopt,
                  s.autoplayVideo, [controller](bool on) { controller->setAutoplayVideo(on); });
    list->add(storageSpace(16, list));
    scaffold_->setBody(list);
    list->verticalScrollBar()->setValue(scrolled);
}

// ---- one network kind

AutoDownloadScreen::AutoDownloadScreen(AutoDownloadUses uses, NetworkKind kind, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), kind_(kind) {
    setObjectName(QStringLiteral("auto-download-screen"));
    scaffold_ = storageFrame(this, kind == NetworkKind::wifi
                                       ? AppLocalizations::of(this).text(wifiKey("storageWifiPage", "storageWifiWiredPage"))
                                       : settingsText(this, "On Mobile Data", "Через моб. сеть"));
    shown_ = uses_.settings().autoDownload.rule(kind_);
    watch_ = uses_.settings.listen([this](const AppSettings& s) {
        // Only the rule of this kind builds the page again.
        if (s.autoDownload.rule(kind_) == shown_) return;
        shown_ = s.autoDownload.rule(kind_);
        scheduleRebuild();
    });
    rebuild();
}

AutoDownloadScreen::~AutoDownloadScreen() = default;

void AutoDownloadScreen::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        rebuild();
    });
}

void AutoDownloadScreen::store(AutoDownloadRule rule) { uses_.settingsControl->setAutoDownload(kind_, rule); }

void AutoDownloadScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const AutoDownloadRule rule = uses_.settings().autoDownload.rule(kind_);
    auto* list = new GroupedList(scaffold_);
    list->add(new SectionGap(list));
    auto* main = list->add(new SectionCard(64, list));
    storageSwitch(main, QStringLiteral("auto-enabled"), storageText(l10n, "Auto-Download Media", "Загружать автоматически"),
                  std::nullopt, rule.enabled, [this, rule](bool on) {
                      AutoDownloadRule next = rule;
                      next.enabled = on;
                      store(next);
                  });
    list->add(new SectionNote(
        kind_ == NetworkKind::wifi
            ? l10n.text(wifiKey("storageWifiNote", "storageWifiWiredNote"))
            : storageText(l10n, "Turn this ON if you want media to be automatically downloaded on mobile data.",
                          "Включите, чтобы файлы мультимедиа автоматически загружались, когда Вы используете мобильную сеть."),
        list));
    if (rule.enabled) {
        list->add(new SectionHeader(storageText(l10n, "Types of media", "Загружать мультимедиа")));
        auto* types = list->add(new SectionCard(21, list));
        const QString off = storageText(l10n, "Off", "Выключено");
        const QString allChats = storageText(l10n, "On in all chats", "Включено для всех чатов");
        storageSwitch(types, QStringLiteral("auto-photos"), storageText(l10n, "Photos", "Фото"), rule.photos ? allChats : off,
                      rule.photos, [this, rule](bool) {
                          AutoDownloadRule next = rule;
                          next.photos = !rule.photos;
                          store(next);
                      });
        storageSwitch(types, QStringLiteral("auto-videos"), storageText(l10n, "Videos", "Видео"), rule.videos ? allChats : off,
                      rule.videos, [this, rule](bool) {
                          AutoDownloadRule next = rule;
                          next.videos = !rule.videos;
                          store(next);
                      });
        storageSwitch(types, QStringLiteral("auto-stories"), storageText(l10n, "Stories", "Истории"),
                      rule.stories ? storageText(l10n, "On", "Включено") : off, rule.stories, [this, rule](bool) {
                          AutoDownloadRule next = rule;
                          next.stories = !rule.stories;
                          store(next);
                      });
        list->add(new SectionNote(storageText(l10n,
                                              "Videos here are video messages and GIFs. Files and ordinary videos are "
                                              "downloaded when you open them.",
                                              "Видео здесь — это видеосообщения и GIF. Файлы и обычные видео загружаются, "
                                              "когда вы их открываете."),
                                  list));
    }
    list->add(storageSpace(16, list));
    scaffold_->setBody(list);
}

DataStorageUses dataStorageUses(ProviderContainer& container) {
    DataStorageUses uses;
    uses.settings = watched(container, settingsProvider);
    uses.settingsControl = container.notifier(settingsProvider);
    uses.media = groupRef<MediaOps>(container.read(chatServiceOrNoneProvider), &ChatService::media);
    uses.keeper = container.read(mediaCacheKeeperProvider);
    uses.openPage = settingsPageOpener(container);
    return uses;
}

AutoDownloadUses autoDownloadUses(ProviderContainer& container) {
    AutoDownloadUses uses;
    uses.settings = watched(container, settingsProvider);
    uses.settingsControl = container.notifier(settingsProvider);
    return uses;
}

const SettingsPageRegistration kSettingsDataPage{
    SettingsPage::dataStorage, [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new DataStorageScreen(dataStorageUses(container), parent);
    }};
const SettingsPageRegistration kSettingsAutoMobilePage{
    SettingsPage::autoDownloadMobile, [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new AutoDownloadScreen(autoDownloadUses(container), NetworkKind::mobile, parent);
    }};
const SettingsPageRegistration kSettingsAutoWifiPage{
    SettingsPage::autoDownloadWifi, [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        return new AutoDownloadScreen(autoDownloadUses(container), NetworkKind::wifi, parent);
    }};

} // namespace tolm
