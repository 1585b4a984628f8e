/*
 * Runs the story's menu from the press of its button to the end of the picked action.
 * showStoryViewerMenu gathers the facts, storyMenuItems turns them into an ordered list of rows,
 * and makeStoryViewerMenu builds the popup whose click stores the choice that the coroutine waits
 * for. Whether a peer is muted comes from StoryMutes, which shares one running question among its
 * waiters and keeps answers by account and peer. A shared StoryRoutesOff holds the routes that are
 * off, and their rows are left out. Actions that report back keep their widget in a QPointer and
 * test it after waiting.
 */
#include "features/stories/story_viewer_menu.h"

#include "features/stories/story_hiding.h"

#include "base/clock.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/providers.h"
#include "data/stories/telegram_stories_state.h"
#include "features/input/forward_box.h"
#include "features/media/media_slots.h"
#include "features/media/viewer_saver.h"
#include "features/panels/emoji_packs.h"
#include "features/stories/story_report.h"
#include "features/stories/story_route_off.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/glyph_font.h"
#include "widgets/popup_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/story_overlay_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QLayout>
#include <QPushButton>

#include <cmath>
#include <coroutine>

namespace tolm {

namespace {

const StoryMenuMetrics& kMenuM = kStoryOverlayMetrics.menu;

// Opens once, by whichever comes first; the waiting coroutine resumes from
// the event loop, never from inside the caller that opened it.
struct MuteGate {
    // Stays true once set, so a gate fired before its coroutine waits lets await_ready pass
    // straight through.
    bool open = false;
    std::coroutine_handle<> waiting;
    void fire() {
        // In StoryMutes::within both the answer and the timer fire the same gate; the later call
        // ends here, so the coroutine is resumed once.
        if (open) return;
        open = true;
        if (auto h = std::exchange(waiting, {}))
            QMetaObject::invokeMethod(qApp, [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

struct MuteGateWait {
    std::shared_ptr<MuteGate> gate;
    bool await_ready() const noexcept { return gate->open; }
    // Holds one handle: a second wait on the same gate would overwrite the first and leave it
    // suspended. That is why of and within make a new gate for every call.
    void await_suspend(std::coroutine_handle<> h) { gate->waiting = h; }
    void await_resume() const noexcept {}
};

// Wraps the bare awaiter in a task, the form that tasks_.run takes. The frame keeps the gate alive
// for as long as the wait lasts.
QCoro::Task<void> waitMuteGate(std::shared_ptr<MuteGate> gate) {
    MuteGateWait wait{gate};
    co_await wait;
}

void storySay(QWidget* over, const QString& text, const QString& key = {}) {
    // Callers pass a QPointer after a wait, so a widget destroyed in the meantime arrives here as
    // null and the message is dropped.
    if (!over) return;
    SnackHost::of(over)->replace(withoutBoldMarks(text), key);
}

// Holds the story from the menu's opening to the end of its action, while
// the button (and so its page) is there.
struct StoryMenuHold {
    QPointer<QWidget> button;
    StoryHold hold;
    StoryMenuHold(QWidget* b, StoryHold h) : button(b), hold(std::move(h)) {
        if (hold) hold(QStringLiteral("menu"), true);
    }
    // Runs on every way out of the coroutine that owns the hold, early returns and exceptions
    // included, so a hold that was set is also let go. With the button gone the callback is not
    // called.
    ~StoryMenuHold() {
        if (button && hold) hold(QStringLiteral("menu"), false);
    }
    // A copy would send the release a second time, and too early.
    StoryMenuHold(const StoryMenuHold&) = delete;
    StoryMenuHold& operator=(const StoryMenuHold&) = delete;
};

// One row of the speed chooser: a tick slot, the words and the number.
class StorySpeedRow : public QPushButton {
public:
    StorySpeedRow(double speed, bool ticked, const QString& label, QWidget* parent)
        : QPushButton(parent), ticked_(ticked), label_(label), number_(storySpeedNumber(speed)) {
        // One fixed decimal here, unlike the number on show: a speed of 1 gives the name
        // "story-speed-1.0" but the text "1x".
        setObjectName(QStringLiteral("story-speed-") + QString::number(speed, 'f', 1));
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label_);
        setMinimumSize(kMenuM.minWidth, PopupMenuRow::kHeight);
    }
    bool ticked() const { return ticked_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        const QColor color = theme.text.menuItem.colorOr(theme.colors.menuText);
        // The base class's painting is not called, so hover, press and keyboard focus have to be
        // shown here.
        if (underMouse() || isDown() || hasFocus()) p.fillRect(rect(), theme.colors.rowHover);
        p.setFont(theme.text.menuItem.font());
        double x = kMenuM.speedRowSide;
        if (ticked_) paintGlyph(p, QRectF(x, 0, kMenuM.tickSlot, height()), Glyph::check, color, kMenuM.tickSlot);
        // The tick's room is kept in rows without a tick too, so that all the words start at the
        // same x.
        x += kMenuM.tickSlot + kMenuM.tickGap;
        p.setPen(color);
        // The words and the number share this one rectangle, one aligned left and the other right.
        // Nothing elides them, so a label too long for the row would run into the number.
        const QRectF words(x, 0, width() - x - kMenuM.speedRowSide, height());
        p.drawText(words, Qt::AlignVCenter | Qt::AlignLeft, label_);
        p.drawText(words, Qt::AlignVCenter | Qt::AlignRight, number_);
    }

private:
    bool ticked_;
    QString label_;
    QString number_;
};

QRect globalRectOf(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

} // namespace

// One question under way for one key. The map and the coroutines waiting on it share ownership, so
// a waiter can still read the answer after ask has taken the entry out of the map.
class StoryMutes::Pending {
public:
    std::vector<std::shared_ptr<MuteGate>> gates;
    std::optional<bool> answer;
    bool done = false;
    void finish(std::optional<bool> a) {
        // The answer is in place before any gate opens, and the list is emptied first, so a gate
        // is fired from here once.
        answer = a;
        done = true;
        for (auto& g : std::exchange(gates, {})) g->fire();
    }
};

// A null off is replaced by an own instance, so off_ can be used without a check.
StoryMutes::StoryMutes(GroupRef<TelegramStoryOps> stories, std::shared_ptr<StoryRoutesOff> off)
    : stories_(std::move(stories)), off_(off ? std::move(off) : std::make_shared<StoryRoutesOff>()) {}

StoryMutes::~StoryMutes() = default;

// Three results: true, false, or empty when no answer has been stored yet. An empty account is a
// key of its own, apart from the same login given by name.
std::optional<bool> StoryMutes::known(std::int64_t peer, const std::optional<QString>& account) const {
    const auto it = state_.find(Key{account, peer});
    if (it == state_.end()) return std::nullopt;
    return it->second;
}

void StoryMutes::start(const Key& key) {
    // A question already under way is joined, not repeated: two menus opened in quick succession
    // for one peer ask the service once.
    if (pending_.contains(key)) return;
    // The entry must exist before ask is called. QCoro tasks start running at once, and ask looks
    // the entry up and erases it when it ends, perhaps before this function returns.
    pending_[key] = std::make_shared<Pending>();
    tasks_.spawn(ask(key));
}

QCoro::Task<void> StoryMutes::ask(Key key) {
    std::optional<bool> answer;
    try {
        auto asking = stories_->telegramStoryMuted(key.second, key.first);
        answer = co_await tasks_.run(std::move(asking));
    } catch (const TaskCancelled&) {
        // On cancellation the waiters are not woken and the maps are left alone; the error goes on
        // to the scope that cancelled.
        throw;
    } catch (const ChatException& error) {
        // The answer stays empty on such an error. Nothing is stored then, so the next start asks
        // again, while the present waiters are still woken below.
        off_->absent(StoryRoute::notify, error.error());
    }
    const auto pending = pending_[key];
    // Erased before the waiters are told, so a new start after a failed question makes a fresh
    // entry instead of joining a finished one. The local pointer keeps the old one alive for
    // finish.
    pending_.erase(key);
    if (answer) state_[key] = *answer;
    if (pending) pending->finish(answer);
}

// Waits without a limit for the running question. The result is empty when that question failed.
QCoro::Task<std::optional<bool>> StoryMutes::of(std::int64_t peer, std::optional<QString> account) {
    if (auto k = known(peer, account)) co_return k;
    const Key key{account, peer};
    start(key);
    const auto pending = pending_.contains(key) ? pending_[key] : nullptr;
    // start may already have run the question to its end. No gate would be fired then, so waiting
    // here would last for good; the stored answer is read instead.
    if (!pending || pending->done) co_return known(peer, account);
    auto gate = std::make_shared<MuteGate>();
    pending->gates.push_back(gate);
    auto waiting = waitMuteGate(gate);
    co_await tasks_.run(std::move(waiting));
    co_return pending->answer;
}

// Like of, but gives up after wait. The question itself runs on after a timeout and stores its
// answer, so a later menu for the same peer can have it at once.
QCoro::Task<std::optional<bool>> StoryMutes::within(std::int64_t peer, std::optional<QString> account,
                                                    std::shared_ptr<Clock> clock, std::chrono::milliseconds wait) {
    if (auto k = known(peer, account)) co_return k;
    const Key key{account, peer};
    start(key);
    const auto pending = pending_.contains(key) ? pending_[key] : nullptr;
    if (!pending || pending->done) co_return known(peer, account);
    auto gate = std::make_shared<MuteGate>();
    pending->gates.push_back(gate);
    // The handle is kept in a local for the whole wait. If the timer wins, the gate stays in the
    // pending list, and firing it again from finish does nothing.
    auto timer = clock->startTimer(wait, [gate] { gate->fire(); });
    auto waiting = waitMuteGate(gate);
    co_await tasks_.run(std::move(waiting));
    // Reads the stored state and not the question's own answer, so a value that set stored during
    // the wait counts even after a timeout.
    co_return known(peer, account);
}

QCoro::Task<std::optional<bool>> StoryMutes::set(std::int64_t peer, bool muted, std::optional<QString> account) {
    auto setting = stories_->telegramSetStoryMuted(peer, muted, account);
    const std::optional<bool> answer = co_await tasks_.run(std::move(setting));
    // Stores what the service answered, which may differ from what was asked for. An empty answer
    // leaves the old state, and a ChatException passes to the caller before anything is stored.
    if (answer) state_[Key{account, peer}] = *answer;
    co_return answer;
}

// The order here is the order of the rows on screen. makeStoryViewerMenu reads muted and
// showStoryViewerMenu reads link and setHidden without testing them, relying on the conditions
// below; loosening one means adding a check there.
std::vector<StoryMenuItem> storyMenuItems(const StoryMenuFacts& f) {
    std::vector<StoryMenuItem> out;
    if (f.video) out.push_back(StoryMenuItem::speed);
    // Tests whether the answer is known, not whether it is true: a peer known to be unmuted gets
    // the row too, an unknown one does not.
    if (f.muted) out.push_back(StoryMenuItem::notify);
    // A peer in neither strip gets no row, since there is nothing to move between them.
    if (f.hideOffered && !f.alone && (f.inHidden || f.inStrip)) out.push_back(StoryMenuItem::hide);
    if (f.canSave && f.premium && f.shareable) out.push_back(StoryMenuItem::save);
    if (f.link) out.push_back(StoryMenuItem::copyLink);
    if (f.link && f.shareable && f.canPick && !f.shareOff) out.push_back(StoryMenuItem::share);
    if (!f.reportOff) out.push_back(StoryMenuItem::report);
    return out;
}

// Each bound belongs to the next step up: 1.24 is still normal, 1.25 is fast. Any value gets a
// label, also one outside the chooser's list.
const char* storySpeedLabelKey(double speed) {
    if (speed < 0.35) return "storySpeedVerySlow";
    if (speed < 0.75) return "storySpeedSlow";
    if (speed < 1.25) return "storySpeedNormal";
    if (speed < 1.75) return "storySpeedFast";
    return "storySpeedVeryFast";
}

QString storySpeedNumber(double speed) {
    // Rounded to tenths before the test for a whole number, so 1.96 becomes 2.0 and reads "2x",
    // while 1.5 stays "1.5x" and 0.25 reads "0.3x".
    const double rounded = std::round(speed * 10) / 10;
    if (rounded == std::floor(rounded)) return QString::number(static_cast<long long>(rounded)) + QLatin1Char('x');
    return QString::number(rounded, 'f', 1) + QLatin1Char('x');
}

QString storyShortName(const TelegramStoryPeer& peer) {
    // Negative ids keep their whole name, spaces and all; the cut to one word below is for the
    // others.
    if (peer.peer < 0) return peer.name;
    QString first = peer.firstName.trimmed();
    if (first.isEmpty()) first = peer.name.trimmed();
    const qsizetype space = first.indexOf(QLatin1Char(' '));
    // With no space indexOf gives -1 and the whole word is kept. "Anna Maria" gives "Anna". An
    // empty first name falls back to the first word of the full name.
    return space > 0 ? first.left(space) : first;
}

QString withoutBoldMarks(const QString& text) {
    QString out = text;
    out.remove(QStringLiteral("**"));
    return out;
}

bool storyShareTarget(const ChatSummary& chat, const std::optional<QString>& account) {
    if (chat.network != ChatNetwork::telegram || !chat.canSend) return false;
    // Without an account any Telegram chat that can be written to will do; with one, the chat must
    // belong to that login.
    return !account || chat.receiver == account;
}

QCoro::Task<std::optional<double>> chooseStorySpeed(QWidget* button, double current) {
    QPointer<QWidget> guard = button;
    if (!button) co_return std::nullopt;
    const AppLocalizations l10n = AppLocalizations::of(button);
    auto* menu = new PopupMenuFrame(button->window());
    menu->setObjectName(QStringLiteral("story-speed-menu"));
    menu->setMinimumWidth(kMenuM.minWidth);
    // Shared by the click handlers, which write it, and the wait, which reads it. It stays empty
    // when the menu closes without a pick, and the caller then leaves the speed alone.
    auto chosen = std::make_shared<std::optional<double>>();
    for (const double speed : kStorySpeeds) {
        // The current speed is matched within a tolerance, as two doubles meant to be the same
        // speed need not be exactly equal.
        auto* row = new StorySpeedRow(speed, std::abs(speed - current) < kMenuM.speedNear,
                                 l10n.text(storySpeedLabelKey(speed)), menu);
        menu->layout()->addWidget(row);
        QObject::connect(row, &QPushButton::clicked, menu, [menu, chosen, speed] {
            *chosen = speed;
            menu->accept();
        });
    }
    menu->placeAt(globalRectOf(button));
    auto waiting = openAndWait(menu, [chosen](PopupMenuFrame&) { return *chosen; }, std::optional<double>{});
    co_return co_await std::move(waiting);
}

QCoro::Task<void> notifyAboutStories(QWidget* over, StoryMenuUses uses, TelegramStoryPeer peer, bool muted,
                                     std::optional<QString> account) {
    QPointer<QWidget> guard = over;
    if (!uses.mutes) co_return;
    // Taken before the first wait: over is a plain pointer and may dangle afterwards, when guard
    // has to be used in its place.
    const AppLocalizations l10n = AppLocalizations::of(over);
    try {
        auto setting = uses.mutes->set(peer.peer, muted, account);
        const std::optional<bool> answer = co_await std::move(setting);
        if (!answer || !guard) co_return;
        const QString name = storyShortName(peer);
        // The text follows the state the service reported, not the one requested. True means
        // muted, hence the "off" message.
        storySay(guard, l10n.textWith(*answer ? "storyNotifyOff" : "storyNotifyOn", {{"name", name}}),
            QStringLiteral("story-notify-said"));
    } catch (const ChatException& error) {
        // The error is handed to off before the widget is tested, so it is taken in even when the
        // viewer has closed. uses.off must be set here; showStoryViewerMenu sees to that.
        if (!uses.off->absent(StoryRoute::notify, error.error()) && guard) showChatError(guard, error);
    }
}

QCoro::Task<void> saveStory(QWidget* over, StoryMenuUses uses, TelegramStoryPeer peer, TelegramStory story,
                            std::optional<QString> account) {
    QPointer<QWidget> guard = over;
    if (!uses.saveMedia) co_return;
    const AppLocalizations l10n = AppLocalizations::of(over);
    // Whatever is not a video is saved as a JPEG picture, in both its type and its file name.
    const bool video = story.media == StoryMedia::video;
    const QString mime = video ? QStringLiteral("video/mp4") : QStringLiteral("image/jpeg");
    try {
        auto fetching = uses.stories->telegramStoryFile(peer.peer, story.id, account);
        const QString path = co_await std::move(fetching);
        // The name is made of the story's number only, never of outside text.
        const QString name = savedName(QStringLiteral("story_") + QString::number(story.id), mime);
        auto saving = uses.saveMedia(path, mime, name);
        const bool saved = co_await std::move(saving);
        // The widget is first tested here, after the saving, so closing the viewer midway does not
        // stop the file from being saved; just the message is lost.
        if (!guard) co_return;
        storySay(guard, l10n.text(!saved ? "storySaveFailed" : video ? "storyVideoSaved" : "storyPhotoSaved"));
    } catch (const ChatException& error) {
        if (guard) showChatError(guard, error);
    }
}

QCoro::Task<void> shareStory(QWidget* over, StoryMenuUses uses, std::optional<QString> account,
                             TelegramStoryPeer peer, TelegramStory story) {
    QPointer<QWidget> guard = over;
    if (!uses.pickChats) co_return;
    const AppLocalizations l10n = AppLocalizations::of(over);
    auto picking = uses.pickChats(over);
    const std::optional<ForwardChoice> choice = co_await std::move(picking);
    // Nothing picked ends the action without a message, and so does a choice in which no chat
    // passes the filter below.
    if (!choice || choice->chats.empty()) co_return;
    // Only the account's Telegram chats: another chat would read as a
    // missing route and take sharing away for the run.
    std::vector<ChatSummaryPtr> chats;
    for (const auto& chat : choice->chats)
        if (chat && storyShareTarget(*chat, account)) chats.push_back(chat);
    if (chats.empty()) co_return;
    int shared = 0;
    std::optional<ChatException> last;
    // One chat after another, each with the same comment. The loop does not test the widget, so
    // sharing goes on after the viewer closes.
    for (const auto& chat : chats) {
        try {
            auto sharing = uses.stories->telegramShareStory(chat->id, peer.peer, story.id, account, choice->comment);
            co_await std::move(sharing);
            ++shared;
        } catch (const ChatException& error) {
            // A missing route would fail for the other chats as well, so the loop stops, sharing
            // is turned off and no message appears.
            if (error.error() == ChatError::telegramNoRoute) {
                uses.off->off(StoryRoute::share);
                co_return;
            }
            // Other errors do not stop the loop. With three chats and a failure at the second, the
            // third is still tried and the error is shown at the end in place of the success
            // message.
            last = error;
        }
    }
    if (!guard) co_return;
    if (last) {
        showChatError(guard, *last);
    } else if (shared > 0) {
        // Reached when no chat failed, so the size of the list equals the number shared.
        const QString text = chats.size() == 1
                                 ? l10n.textWith("storySharedToChat", {{"title", chats.front()->title}})
                                 : l10n.storySharedToChats(static_cast<std::int64_t>(chats.size()));
        storySay(guard, text, QStringLiteral("story-shared"));
    }
}

PopupMenuFrame* makeStoryViewerMenu(QWidget* parent, const StoryMenuFacts& facts,
                                    std::function<void(StoryMenuItem)> chosen) {
    const AppLocalizations l10n = AppLocalizations::of(parent);
    auto* menu = new PopupMenuFrame(parent);
    menu->setObjectName(QStringLiteral("story-menu-popup"));
    menu->setMinimumWidth(kMenuM.minWidth);
    auto add = [&](StoryMenuItem item, const char* key, Glyph glyph, const QString& text) {
        PopupMenuRow* row = menu->addRow(QString::fromLatin1(key), glyph, text);
        // The handler outlives this function, so it copies what it needs. The choice is stored
        // before the menu is accepted, so it is there when the menu's result is read.
        QObject::connect(row, &QPushButton::clicked, menu, [menu, chosen, item] {
            if (chosen) chosen(item);
            menu->accept();
        });
    };
    for (const StoryMenuItem item : storyMenuItems(facts)) {
        switch (item) {
        case StoryMenuItem::speed: add(item, "story-menu-speed", Glyph::speed, l10n.text("storyMenuSpeed")); break;
        case StoryMenuItem::notify:
            // Glyph and words show what a click will do, not the present state: a muted peer gets
            // the bell and the offer to notify.
            add(item, "story-menu-notify", *facts.muted ? Glyph::notifications : Glyph::notifications_off,
                l10n.text(*facts.muted ? "storyMenuNotify" : "storyMenuDoNotNotify"));
            break;
        case StoryMenuItem::hide:
            add(item, "story-menu-hide", facts.inHidden ? Glyph::unarchive : Glyph::archive,
                l10n.text(facts.inHidden ? "storyMenuUnhide" : "storyMenuHide"));
            break;
        case StoryMenuItem::save: add(item, "story-menu-save", Glyph::save_alt, l10n.text("storyMenuSave")); break;
        case StoryMenuItem::copyLink:
            add(item, "story-menu-copy-link", Glyph::link, l10n.text("storyMenuCopyLink"));
            break;
        case StoryMenuItem::share: add(item, "story-menu-share", Glyph::share, l10n.text("storyMenuShare")); break;
        case StoryMenuItem::report: add(item, "story-menu-report", Glyph::flag, l10n.text("storyMenuReport")); break;
        }
    }
    return menu;
}

QCoro::Task<void> showStoryViewerMenu(QWidget* button, StoryMenuUses uses, StoryMenuRequest args) {
    QPointer<QWidget> guard = button;
    if (!button || !button->window()) co_return;
    // uses is this coroutine's own copy, so filling the gaps does not touch the caller's.
    if (!uses.off) uses.off = std::make_shared<StoryRoutesOff>();
    if (!uses.clock) uses.clock = SystemClock::shared();
    // Made before the wait for the mute state, so the story already stands still while the menu is
    // being prepared. The actions below are awaited, which keeps the hold until they end.
    StoryMenuHold hold(button, args.hold);
    const QDateTime now = uses.clock->now();

    std::optional<bool> muted;
    if (!uses.off->has(StoryRoute::notify) && uses.mutes) {
        auto asking = uses.mutes->within(args.peer.peer, args.account, uses.clock,
                                         std::chrono::milliseconds(kMenuM.muteWaitMs));
        muted = co_await std::move(asking);
    }
    // The button may have gone during the wait, and its window is needed as the popup's parent.
    if (!guard) co_return;

    StoryMenuFacts facts;
    facts.video = args.setSpeed && args.speed.has_value();
    // The route is looked up again, since the question awaited above may itself have ended in an
    // error handed to a StoryRoutesOff. A known answer is dropped if the route is off by now.
    facts.muted = uses.off->has(StoryRoute::notify) ? std::nullopt : muted;
    facts.alone = args.alone;
    if (uses.strip) {
        // Hidden strip first, then the live one. Without a strip callback both stay false and the
        // hide row is left out.
        facts.inHidden = uses.strip(args.account, true).peer(args.peer.peer).has_value();
        facts.inStrip = uses.strip(args.account, false).peer(args.peer.peer).has_value();
    }
    facts.hideOffered = static_cast<bool>(uses.setHidden);
    facts.premium = uses.premium && uses.premium(args.account);
    facts.canSave = static_cast<bool>(uses.saveMedia);
    facts.link = storyLink(args.peer, args.story);
    facts.shareable = storyAllowsShare(args.story, now);
    facts.canPick = static_cast<bool>(uses.pickChats);
    facts.shareOff = uses.off->has(StoryRoute::share);
    facts.reportOff = uses.off->has(StoryRoute::report);

    const AppLocalizations l10n = AppLocalizations::of(button);
    auto chosen = std::make_shared<std::optional<StoryMenuItem>>();
    PopupMenuFrame* menu = makeStoryViewerMenu(button->window(), facts, [chosen](StoryMenuItem item) { *chosen = item; });
    menu->placeAt(globalRectOf(button));
    auto waiting = openAndWait(menu, [chosen](PopupMenuFrame&) { return *chosen; }, std::optional<StoryMenuItem>{});
    const std::optional<StoryMenuItem> item = co_await std::move(waiting);
    // Closing the menu without a pick leaves item empty and ends here, which lets the story go on.
    if (!item || !guard) co_return;

    switch (*item) {
    case StoryMenuItem::speed: {
        auto choosing = chooseStorySpeed(guard, args.speed.value_or(1.0));
        const std::optional<double> speed = co_await std::move(choosing);
        if (speed && guard && args.setSpeed) args.setSpeed(*speed);
        break;
    }
    case StoryMenuItem::notify: {
        // Asks for the opposite of the state the menu was built with, which matches the words on
        // the row the user clicked.
        auto notifying = notifyAboutStories(guard, uses, args.peer, !*facts.muted, args.account);
        co_await std::move(notifying);
        break;
    }
    case StoryMenuItem::hide: {
        auto hiding = uses.setHidden(guard, args.account, !facts.inHidden, args.peer);
        co_await std::move(hiding);
        break;
    }
    case StoryMenuItem::save: {
        auto saving = saveStory(guard, uses, args.peer, args.story, args.account);
        co_await std::move(saving);
        break;
    }
    case StoryMenuItem::copyLink:
        QGuiApplication::clipboard()->setText(*facts.link);
        storySay(guard, l10n.text("storyLinkCopied"), QStringLiteral("story-link-copied"));
        break;
    case StoryMenuItem::share: {
        auto sharing = shareStory(guard, uses, args.account, args.peer, args.story);
        co_await std::move(sharing);
        break;
    }
    case StoryMenuItem::report: {
        auto reporting = reportStory(guard, uses.stories, uses.off, args.account, args.peer, args.story);
        co_await std::move(reporting);
        break;
    }
    }
}

const Provider<std::shared_ptr<StoryMutes>> storyMutesProvider(
    QStringLiteral("storyMutesProvider"), [](Ref& ref) -> std::shared_ptr<StoryMutes> {
        // Takes the same StoryRoutesOff as storyMenuUsesOf, so a route that the mute question
        // finds missing also drops out of the menu.
        return std::make_shared<StoryMutes>(
            GroupRef<TelegramStoryOps>(ref.read(chatServiceProvider), &ChatService::telegramStories),
            ref.read(storyRoutesOffProvider));
    });

StoryMenuUses storyMenuUsesOf(ProviderContainer& container) {
    StoryMenuUses uses;
    auto service = container.read(chatServiceProvider);
    uses.stories = GroupRef<TelegramStoryOps>(service, &ChatService::telegramStories);
    uses.off = container.read(storyRoutesOffProvider);
    uses.mutes = container.read(storyMutesProvider);
    uses.clock = container.read(clockProvider);
    // The callbacks below keep this bare pointer, so the container must outlive the uses and any
    // menu still running with them.
    ProviderContainer* c = &container;
    uses.strip = [c](const std::optional<QString>& account, bool hidden) {
        return hidden ? c->read(telegramHiddenStoriesProvider(account)) : c->read(telegramStoriesProvider(account));
    };
    // The one way of hiding a peer's stories, with its undo.
    uses.setHidden = [c](QWidget* over, std::optional<QString> account, bool hide,
                         TelegramStoryPeer peer) -> QCoro::Task<void> {
        setStoriesHidden(over, *c, std::move(account), hide, peer);
        co_return;
    };
    uses.premium = [c](const std::optional<QString>& account) {
        // An unknown premium state counts as no, and the save row then stays out.
        return c->read(panels::emojiPacksProvider).telegramPremiumFor(account).value_or(false);
    };
    uses.saveMedia = [c](QString path, QString mime, QString name) -> QCoro::Task<bool> {
        // The capture lives in the lambda object, not in the coroutine's frame. It is read before
        // the first co_await, so the frame no longer needs that object once it is suspended.
        auto saver = c->read(mediaSaverProvider);
        // Without a saver the result is false, which saveStory reports as a failed save.
        if (!saver) co_return false;
        auto saving = saver->save(path, mime, name);
        co_return co_await std::move(saving);
    };
    uses.pickChats = [c](QWidget* over) { return showForwardBox(over, forwardBoxUsesOf(*c), true); };
    return uses;
}

} // namespace tolm
