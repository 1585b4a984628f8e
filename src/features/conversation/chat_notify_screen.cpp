/*
 * Shows and changes one chat's sound and vibration, both kept in a shared alerts controller. The
 * notification screen opens a dialog for the vibration and pushes a second screen for the sound. A
 * choice is written to the controller, and the rows are redrawn from the change listener instead
 * of from the choice itself, so a change made elsewhere takes the same path. Both constructors
 * build their widgets first, because the first showing and the listener write into them.
 */
#include "features/conversation/chat_notify_screen.h"

#include "base/registry/registry.h"
#include "features/notifications/chat_alert_store.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/texts/group_text.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolm {
namespace {

// The order of the dialog's rows. A new vibration value needs an entry here to be offered, and a
// case in vibrationKey to get a key of its own.
constexpr ChatVibration kNotifyVibrations[] = {ChatVibration::standard, ChatVibration::shortBuzz, ChatVibration::longBuzz,
                                         ChatVibration::off};

// A pushed page goes back by its own arrow.
void notifyLeaveOnBack(GroupedScaffold* page, QWidget* screen) {
    // The screen is the connection's context object, so the lambda cannot run once the screen is
    // destroyed.
    QObject::connect(page, &GroupedScaffold::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
}

} // namespace

QString vibrationKey(ChatVibration vibration) {
    switch (vibration) {
    case ChatVibration::standard: return QStringLiteral("standard");
    case ChatVibration::shortBuzz: return QStringLiteral("short");
    case ChatVibration::longBuzz: return QStringLiteral("long");
    case ChatVibration::off: return QStringLiteral("off");
    }
    // Reached only by a value outside the four cases, which gives an empty key.
    return {};
}

VibrationDialog::VibrationDialog(ChatVibration current, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("vibration-dialog"));
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    const Theme& theme = Theme::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 8);
    column->setSpacing(0);
    column->addWidget(makeSheetTitle(l10n.text("chatNotifyVibrate"), theme, this));
    column->addSpacing(12);
    for (const ChatVibration v : kNotifyVibrations) {
        // The tile of the current value starts selected, but chosen_ stays empty until a tap, so
        // closing the dialog untouched is not taken for a choice.
        auto* row = new ChoiceTile(chatVibrationName(l10n, v), v == current, this);
        row->setObjectName(QStringLiteral("vibration-") + vibrationKey(v));
        row->setOnTap([this, v] { choose(v); });
        column->addWidget(row);
    }
    auto* cancel = new DialogButton(l10n.text("dialogCancel"), false, this);
    cancel->setObjectName(QStringLiteral("vibration-cancel"));
    // Cancel rejects without setting chosen_, and the caller reads the empty value as "change
    // nothing".
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(cancel, 0, Qt::AlignRight);
    setMinimumWidth(300);
}

void VibrationDialog::choose(ChatVibration vibration) {
    // Stored before accept, since the waiting caller reads chosen() once the dialog has finished.
    chosen_ = vibration;
    accept();
}

// Paints the dialog's whole background as one rounded rectangle; the corners beyond the radius of
// 16 are left unpainted here.
void VibrationDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::of(this).colors.sheetBackground);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

ChatNotifyScreen::ChatNotifyScreen(ChatNotifyUses uses, QString chatId, QString title, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("chat-notify-screen"));
    alerts_ = uses_.alerts;
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* page = new GroupedScaffold(title, this);
    notifyLeaveOnBack(page, this);
    frame->addWidget(page);
    auto* list = new GroupedList(page);
    list->add(new SectionHeader(l10n.text("muteSheetTitle")));
    auto* card = list->add(new SectionCard(64));
    sound_ = card->add(new SettingsRow(l10n.text("chatNotifySound")));
    sound_->setObjectName(QStringLiteral("chat-notify-sound"));
    sound_->setOnTap([this] {
        auto* stack = PageStack::of(this);
        // The sound screen gets its own copy of uses_, whose shared pointers lead to the same
        // controller, so its choice comes back to this screen through the listener below.
        if (stack) stack->push(new ChatSoundScreen(uses_, chatId_), QStringLiteral("chat-sound"), chatId_);
    });
    vibration_ = card->add(new SettingsRow(l10n.text("chatNotifyVibrate")));
    vibration_->setObjectName(QStringLiteral("chat-notify-vibration"));
    vibration_->setOnTap([this] { tasks_.spawn(pickVibration()); });
    list->add(new SectionNote(l10n.text("chatNotifyNote")));
    page->setBody(list);
    // Set as a replaceable function so that pickVibration does not depend on a real dialog. A
    // replacement must give an empty value for a dismissal.
    askVibration = [this](ChatVibration current) {
        return openAndWait(new VibrationDialog(current, this), [](VibrationDialog& d) { return d.chosen(); });
    };
    // Only this chat's alert rebuilds the screen.
    show(alerts_->state().of(chatId_));
    // The feed carries the alerts of all chats, so this chat's alert is compared with the one last
    // shown. When another chat changes, the two are equal and the rows stay as they are.
    watch_ = uses_.changes.listen([this](const ChatAlerts& a) {
        const ChatAlert next = a.of(chatId_);
        if (!(next == alert_)) show(next);
    });
}

ChatNotifyScreen::~ChatNotifyScreen() = default;

void ChatNotifyScreen::show(const ChatAlert& alert) {
    // Kept as the base for the listener's comparison and as the value the vibration dialog starts
    // from.
    alert_ = alert;
    const AppLocalizations l10n = AppLocalizations::of(this);
    sound_->setValue(chatSoundName(l10n, alert.sound));
    vibration_->setValue(chatVibrationName(l10n, alert.vibration));
}

QCoro::Task<void> ChatNotifyScreen::pickVibration() {
    auto asking = askVibration(alert_.vibration);
    const std::optional<ChatVibration> chosen = co_await tasks_.run(std::move(asking));
    // The row is not updated here; its text changes when the listener reports the new alert.
    if (chosen) alerts_->setVibration(chatId_, *chosen);
}

ChatSoundScreen::ChatSoundScreen(ChatNotifyUses uses, QString chatId, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("chat-sound-screen"));
    alerts_ = uses_.alerts;
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* page = new GroupedScaffold(l10n.text("chatSoundTitle"), this);
    notifyLeaveOnBack(page, this);
    frame->addWidget(page);
    auto* list = new GroupedList(page);
    list->add(new SectionHeader(l10n.text("chatSoundSection")));
    column_ = list->add(new QWidget);
    auto* rows = new QVBoxLayout(column_);
    rows->setContentsMargins(0, 0, 0, 0);
    page->setBody(list);
    // Read before the first rebuild, which needs it to mark the chosen row and to decide whether
    // an extra row is wanted.
    current_ = alerts_->state().of(chatId_).sound;
    watch_ = uses_.changes.listen([this](const ChatAlerts& a) {
        const ChatSound next = a.of(chatId_).sound;
        // The title is compared as well, because the row added for an unlisted tone shows the
        // title held in current_. A new title for the same sound must therefore rebuild the rows.
        if (sameSound(next, current_) && next.title == current_.title) return;
        current_ = next;
        rebuild();
    });
    sounds_ = uses_.sounds;
    // The first build runs before the tones are known, so no sound, the default and a chosen tone
    // can be picked while the list loads. load() then builds the rows again.
    rebuild();
    tasks_.spawn(load());
}

ChatSoundScreen::~ChatSoundScreen() {
    // The platform hears that the screen closed.
    if (sounds_) sounds_->settle();
}

QCoro::Task<void> ChatSoundScreen::load() {
    if (!sounds_) co_return;
    auto listing = sounds_->list();
    std::vector<ChatSound> tones = co_await tasks_.run(std::move(listing));
    // Setting tones_, even to an empty list, marks the loading as finished: the rebuild that
    // follows leaves out the progress ring.
    tones_ = std::move(tones);
    rebuild();
}

// Keys follow the position in options_, with the first two places fixed. The tones are numbered
// from zero, so the option at index 2 is "sound-0" and the one at index 5 is "sound-3".
std::vector<QString> ChatSoundScreen::rowKeys() const {
    std::vector<QString> keys;
    for (std::size_t i = 0; i < options_.size(); ++i)
        keys.push_back(i == 0   ? QStringLiteral("sound-none")
                       : i == 1 ? QStringLiteral("sound-default")
                                : QStringLiteral("sound-%1").arg(i - 2));
    return keys;
}

void ChatSoundScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // These two must stay first and in this order, because rowKeys names them by index. The row
    // for an unlisted tone goes last, so it does not shift the keys of the listed tones.
    options_ = {ChatSound::none(), ChatSound::standard()};
    if (tones_) options_.insert(options_.end(), tones_->begin(), tones_->end());
    // A chosen tone the platform no longer lists still shows as chosen.
    if (current_.address &&
        (!tones_ || std::none_of(tones_->begin(), tones_->end(), [&](const ChatSound& s) { return sameSound(s, current_); })))
        options_.push_back(current_);
    // A row may be rebuilt away from inside its own tap: the old ones go later.
    for (QWidget* old : {card_, progress_}) {
        if (!old) continue;
        // Hidden and detached at once, so the old card leaves the layout before the new one is
        // added, while deleteLater keeps it alive until the running tap has returned.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // Cleared because a ring is not always made again below; a pointer left here would lead the
    // next rebuild to a deleted widget. card_ needs no clearing, as it is always replaced.
    progress_ = nullptr;
    auto* card = new SectionCard(64, column_);
    const auto keys = rowKeys();
    for (std::size_t i = 0; i < options_.size(); ++i) {
        const ChatSound& option = options_[i];
        // Silence is tested first. A sound without a title, such as a default that carries none,
        // falls back to the default's name.
        const QString title = option.silent ? l10n.text("alertSoundNone") : option.title.value_or(l10n.text("alertDefault"));
        auto* tile = card->add(new ChoiceTile(title, false));
        tile->setObjectName(keys[i]);
        tile->setCheckKey(QStringLiteral("chosen"));
        tile->setSelected(sameSound(option, current_));
        // The option is copied into the lambda, because options_ is refilled by the next rebuild
        // and a reference into it would dangle.
        tile->setOnTap([this, option] { choose(option); });
    }
    card_ = card;
    column_->layout()->addWidget(card_);
    if (!tones_) {
        auto* holder = new QWidget(column_);
        holder->setObjectName(QStringLiteral("chat-sound-progress"));
        auto* around = new QVBoxLayout(holder);
        around->setContentsMargins(24, 24, 24, 24);
        around->addWidget(new BusyRing(holder), 0, Qt::AlignCenter);
        progress_ = holder;
        column_->layout()->addWidget(progress_);
    }
}

void ChatSoundScreen::choose(const ChatSound& sound) {
    // current_ and the check mark are left alone here. The listener moves them when the controller
    // reports the new sound.
    alerts_->setSound(chatId_, sound);
    // Runs after each choice and once more when the screen closes, so settle can be called several
    // times for one screen.
    if (sounds_) sounds_->settle();
}

} // namespace tolm
