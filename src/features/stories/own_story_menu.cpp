/*
 * Offers the actions on one of the user's own stories in a popup and carries out the one picked.
 * OwnStoryMenu::run waits for the pick and hands it to a helper or a bound callback. The helpers
 * share one order: ask the user if needed, send the change to the service, and only after it
 * succeeds update the cached lists and tell the caller, so a refused change leaves no trace on
 * screen. ownStoryMenuUsesOf binds these steps to the app's providers and dialogs, and start runs
 * the menu once and then lets the object delete itself.
 */
#include "features/stories/own_story_menu.h"

#include "data/stories/own_stories.h"
#include "features/stories/story_privacy_sheet.h"

#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/stories/pinned_stories.h"
#include "data/providers.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/scaled_size.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/story_archive_metrics.h"
#include "widgets/theme/theme.h"

#include <QDebug>
#include <QPainter>

namespace tolm {

// The users count as exceptions for everyone and contacts, and as the audience itself for
// selected. Everyone with 3 users gives the base text, a comma and the except text for 3; with 0
// users the base text stands alone; selected with 3 gives the people text for 3. An unknown
// audience gives an empty text, and the row then has no second line.
QString storyPrivacyText(const AppLocalizations& l10n, const std::optional<StoryPrivacy>& audience) {
    if (!audience) return {};
    const auto n = std::int64_t(audience->users.size());
    const auto excepting = [&](const char* key) {
        const QString base = l10n.text(key);
        return n == 0 ? base : base + QStringLiteral(", ") + l10n.storyPrivacyExceptCount(n);
    };
    switch (audience->kind) {
    case StoryPrivacyKind::everyone: return excepting("storyAudienceEveryone");
    case StoryPrivacyKind::contacts: return excepting("storyAudienceContacts");
    case StoryPrivacyKind::closeFriends: return l10n.text("storyAudienceCloseFriends");
    case StoryPrivacyKind::selected: return l10n.storyPrivacyPeople(n);
    }
    return {};
}

// The order here is the order on screen. The key becomes the row's object name, and only the
// delete entry is marked as dangerous.
std::vector<OwnStoryEntry> ownStoryMenuEntries(const AppLocalizations& l10n, const TelegramStory& story,
                                               bool speedOffered) {
    std::vector<OwnStoryEntry> entries;
    entries.push_back({OwnStoryChoice::privacy, QStringLiteral("story-own-privacy"), Glyph::visibility,
                       l10n.text("storyOwnWhoCanSee"), storyPrivacyText(l10n, story.privacy), false});
    if (speedOffered)
        entries.push_back({OwnStoryChoice::speed, QStringLiteral("story-own-speed"), Glyph::speed,
                           l10n.text("storyOwnSpeed"), {}, false});
    // Glyph and text name what the tap will do, not the present state: a pinned story shows the
    // unpin text.
    entries.push_back({OwnStoryChoice::pin, QStringLiteral("story-own-pin"), story.pinned ? Glyph::archive : Glyph::bookmark,
                       l10n.text(story.pinned ? "storyOwnUnpin" : "storyOwnPin"), {}, false});
    // With unknown media there is no telling whether to offer a video or an image, so saving is
    // left out.
    if (story.media != StoryMedia::unknown)
        entries.push_back({OwnStoryChoice::save, QStringLiteral("story-own-save"), Glyph::save_alt,
                           l10n.text(story.media == StoryMedia::video ? "storyOwnSaveVideo" : "storyOwnSaveImage"), {},
                           false});
    entries.push_back({OwnStoryChoice::remove, QStringLiteral("story-own-delete"), Glyph::delete_,
                       l10n.text("storyOwnDelete"), {}, true});
    return entries;
}

namespace {

// The audience entry: its title with the audience on a second line.
class PrivacyMenuRow final : public PopupMenuRow {
public:
    // The second line is painted by hand and not a label, so it is also given as the accessible
    // description.
    PrivacyMenuRow(const OwnStoryEntry& entry, QWidget* parent)
        : PopupMenuRow(entry.glyph, entry.text, std::nullopt, parent), detail_(entry.detail) {
        setFixedHeight(kOwnStoryMenuMetrics.privacyRow);
        setAccessibleDescription(detail_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Keyboard focus gets the same fill as the mouse, so the row in use can be seen either
        // way.
        if (underMouse() || isDown() || hasFocus()) p.fillRect(rect(), theme.colors.rowHover);
        const double k = interfaceScaleOf(this);
        const PopupMenuMetrics& m = kWidgetsMetrics.popupMenu;
        paintGlyph(p, QRectF(m.iconStart * k, (height() - m.icon * k) / 2.0, m.icon * k, m.icon * k), glyph(),
                   theme.colors.menuIcon, m.icon * k);
        const double left = (m.iconStart + m.icon + m.iconGap) * k;
        // The text starts after the icon and its gap, and the space kept free on the right equals
        // the icon's inset on the left.
        const QRectF box(left, 0, width() - left - m.iconStart * k, height());
        const QFont title = theme.text.menuItem.font();
        const QFont second = theme.text.rowSubtitle.font();
        const double h1 = QFontMetricsF(title).height();
        const double h2 = detail_.isEmpty() ? 0 : QFontMetricsF(second).height();
        // Both lines are centred as one block: in a row 56 high with lines of 20 and 16, top is
        // 10, the title fills 10 to 30 and the audience 30 to 46. Without a detail h2 is 0 and the
        // title alone is centred.
        const double top = (height() - h1 - h2) / 2;
        p.setFont(title);
        p.setPen(theme.text.menuItem.colorOr(theme.colors.menuText));
        p.drawText(QRectF(box.left(), top, box.width(), h1), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(title).elidedText(text(), Qt::ElideRight, box.width()));
        if (h2 > 0) {
            p.setFont(second);
            p.setPen(theme.colors.textSecondary);
            p.drawText(QRectF(box.left(), top + h1, box.width(), h2), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(second).elidedText(detail_, Qt::ElideRight, box.width()));
        }
    }

private:
    QString detail_;
};

} // namespace

OwnStoryMenuView::OwnStoryMenuView(const std::vector<OwnStoryEntry>& entries, QWidget* parent) : PopupMenuFrame(parent) {
    setObjectName(QStringLiteral("story-own-menu"));
    setMinimumWidth(kOwnStoryMenuMetrics.minWidth);
    const Theme& theme = Theme::of(parent ? parent : this);
    for (const OwnStoryEntry& entry : entries) {
        PopupMenuRow* row = nullptr;
        // This row carries a detail, which the addRow call below has no place for, so it is made
        // here and has to get its object name and its place in the layout by hand.
        if (entry.choice == OwnStoryChoice::privacy) {
            row = new PrivacyMenuRow(entry, this);
            row->setObjectName(entry.key);
            layout()->addWidget(row);
        } else {
            row = addRow(entry.key, entry.glyph, entry.text,
                         entry.danger ? std::optional<QColor>(theme.colors.danger) : std::nullopt);
        }
        // The click comes after the constructor has returned, when the entries may be gone, so the
        // lambda takes a copy of the choice and no reference to the entry.
        const OwnStoryChoice choice = entry.choice;
        connect(row, &QPushButton::clicked, this, [this, choice] { choose(choice); });
    }
}

// The choice is stored before accept closes the menu, because whoever waits for the closing reads
// it then. A menu closed in another way leaves it empty.
void OwnStoryMenuView::choose(OwnStoryChoice choice) {
    chosen_ = choice;
    accept();
}

// The anchor is also the QObject parent, so the menu object can't outlive it.
OwnStoryMenu::OwnStoryMenu(Uses uses, QWidget* anchor) : QObject(anchor), uses_(std::move(uses)), anchor_(anchor) {}

OwnStoryMenu::~OwnStoryMenu() = default;

// The call is taken by value and stays in this coroutine's frame. The helpers get it by reference,
// which holds good because each is awaited to its end here before the frame goes.
QCoro::Task<void> OwnStoryMenu::run(Call call) {
    if (!anchor_ || !uses_.choose) co_return;
    const AppLocalizations l10n = AppLocalizations::of(anchor_);
    // Speed needs both a present value and someone to receive the new one; either alone offers
    // nothing.
    const bool speedOffered = call.speed.has_value() && static_cast<bool>(call.onSpeed);
    if (call.onHold) call.onHold(true);
    std::exception_ptr failure;
    try {
        // An entry whose flow nobody bound is not offered.
        std::vector<OwnStoryEntry> entries = ownStoryMenuEntries(l10n, call.story, speedOffered && uses_.chooseSpeed);
        std::erase_if(entries, [this](const OwnStoryEntry& e) {
            return (e.choice == OwnStoryChoice::privacy && !uses_.audience) ||
                   (e.choice == OwnStoryChoice::save && !uses_.save);
        });
        auto choosing = uses_.choose(anchor_, std::move(entries));
        const std::optional<OwnStoryChoice> choice = co_await tasks_.run(std::move(choosing));
        // Closing the menu without a pick gives no choice; then the hold is released and nothing
        // else happens.
        if (choice && anchor_) {
            switch (*choice) {
            case OwnStoryChoice::privacy: {
                auto editing = editPrivacy(call);
                co_await tasks_.run(std::move(editing));
                break;
            }
            case OwnStoryChoice::speed:
                if (uses_.chooseSpeed) {
                    // The entry is offered only when a speed is set, so 1.0 is just a fallback.
                    auto asking = uses_.chooseSpeed(anchor_, call.speed.value_or(1.0));
                    const std::optional<double> speed = co_await tasks_.run(std::move(asking));
                    if (speed && call.onSpeed) call.onSpeed(*speed);
                }
                break;
            case OwnStoryChoice::pin: {
                auto toggling = togglePinned(call);
                co_await tasks_.run(std::move(toggling));
                break;
            }
            case OwnStoryChoice::save:
                if (uses_.save) {
                    auto saving = uses_.save(anchor_, call.peer, call.story, call.account);
                    co_await tasks_.run(std::move(saving));
                }
                break;
            case OwnStoryChoice::remove: {
                auto removing = remove(call);
                co_await tasks_.run(std::move(removing));
                break;
            }
            }
        }
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Kept and not thrown on at once, so that the release below comes first.
        failure = std::current_exception();
    }
    // Released even after a failure, which is then passed on.
    if (call.onHold) call.onHold(false);
    if (failure) std::rethrow_exception(failure);
}

// Deletes after the user has confirmed. A ChatException is reported and ends the step here, with
// the lists untouched; other exceptions pass up to run.
QCoro::Task<void> OwnStoryMenu::remove(const Call& call) {
    if (!uses_.confirmDelete || !uses_.stories) co_return;
    auto asking = uses_.confirmDelete(anchor_);
    const bool sure = co_await tasks_.run(std::move(asking));
    if (!sure) co_return;
    const std::int64_t id = call.story.id;
    try {
        auto deleting = uses_.stories->telegramDeleteStories(std::vector<std::int64_t>{id}, call.account);
        co_await tasks_.run(std::move(deleting));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        if (uses_.failed) uses_.failed(anchor_, e);
        co_return;
    }
    if (uses_.dropOwn) uses_.dropOwn(call.account, id);
    // The pinned list and the archive are both found by the author together with the account, so
    // one key serves for the two.
    const StoryAuthorKey key{call.peer.peer, call.account};
    if (uses_.openPinned)
        if (PinnedStoriesNotifier* pinned = uses_.openPinned(key)) pinned->drop(id);
    if (uses_.openArchive)
        if (PinnedStoriesNotifier* archive = uses_.openArchive(key)) archive->drop(id);
    // Told last, so the lists are already without the story when the caller reacts.
    if (call.onDeleted) call.onDeleted(id);
}

QCoro::Task<void> OwnStoryMenu::togglePinned(const Call& call) {
    if (!uses_.stories) co_return;
    // The target is the opposite of the state the story had when the menu was opened; the service
    // is sent that state outright.
    const bool pinned = !call.story.pinned;
    try {
        auto toggling = uses_.stories->telegramToggleStoriesPinned(std::vector<std::int64_t>{call.story.id}, pinned,
                                                                  call.account);
        co_await tasks_.run(std::move(toggling));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        if (uses_.failed) uses_.failed(anchor_, e);
        co_return;
    }
    // The call's story is left as it was; the changed copy goes to the lists and to the caller.
    const TelegramStory changed = call.story.withPinned(pinned);
    if (uses_.replaceOwn) uses_.replaceOwn(call.account, changed);
    const StoryAuthorKey key{call.peer.peer, call.account};
    if (uses_.openPinned) {
        if (PinnedStoriesNotifier* list = uses_.openPinned(key)) {
            // Where a newly pinned story stands on the profile only the bridge knows.
            if (pinned)
                list->askReload();
            else
                list->drop(changed.id);
        }
    }
    // The archive holds stories whether pinned or not, so the entry is replaced in place where the
    // pinned list may drop it.
    if (uses_.openArchive)
        if (PinnedStoriesNotifier* archive = uses_.openArchive(key)) archive->replace(changed);
    if (call.onChanged) call.onChanged(changed);
    if (uses_.say && anchor_) {
        const AppLocalizations l10n = AppLocalizations::of(anchor_);
        uses_.say(anchor_, l10n.text(pinned ? "storyOwnPinned" : "storyOwnUnpinned"));
    }
}

QCoro::Task<void> OwnStoryMenu::editPrivacy(const Call& call) {
    if (!uses_.audience || !uses_.stories) co_return;
    // A story whose audience isn't known opens the editor on a default StoryPrivacy.
    const StoryPrivacy from = call.story.privacy.value_or(StoryPrivacy{});
    auto asking = uses_.audience(anchor_, call.account, from);
    const std::optional<StoryPrivacy> chosen = co_await tasks_.run(std::move(asking));
    // The audience sent is the one chosen, as it is: never widened here.
    if (!chosen || !chosen->valid()) co_return;
    try {
        auto editing = uses_.stories->telegramEditStoryPrivacy(call.story.id, *chosen, call.account);
        co_await tasks_.run(std::move(editing));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        // The refusal is shown and the old audience stays in the own list, as the replacement
        // below isn't reached.
        if (uses_.failed) uses_.failed(anchor_, e);
        co_return;
    }
    const TelegramStory changed = call.story.withPrivacy(*chosen);
    if (uses_.replaceOwn) uses_.replaceOwn(call.account, changed);
    if (call.onChanged) call.onChanged(changed);
}

namespace {

QCoro::Task<std::optional<OwnStoryChoice>> chooseInPopup(QWidget* anchor, std::vector<OwnStoryEntry> entries) {
    auto* view = new OwnStoryMenuView(entries, anchor);
    // A zero-size rectangle at the button's bottom-right corner.
    const QPoint corner = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
    view->placeAt(QRect(corner, QSize(0, 0)));
    // The choice is read from the view as it closes; dismissing it gives none.
    auto waiting = openAndWait(view, [](OwnStoryMenuView& v) { return v.chosen(); });
    co_return co_await std::move(waiting);
}

QCoro::Task<bool> confirmStoryDelete(QWidget* parent) {
    const AppLocalizations l10n = AppLocalizations::of(parent);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("story-delete-confirm");
    // Marks the question as one about a destructive action; the caller goes on only when the
    // answer is true.
    options.destructive = true;
    options.detail = l10n.text("storyOwnDeleteDetail");
    auto asking = confirm(parent, l10n.text("storyOwnDelete"), l10n.text("storyOwnDeleteTitle"), options);
    co_return co_await std::move(asking);
}

// The snack showing gives way to this one.
void sayReplacing(QWidget* from, QString text) {
    if (from) SnackHost::of(from)->replace(text, QStringLiteral("story-own-said"));
}

} // namespace

// The functions hold the container by reference, so it must outlive the menu. Without a service
// stories stays unset, and delete, pin and privacy return before sending anything. save and
// chooseSpeed aren't bound here: a caller who wants those entries sets them, or run leaves them
// out.
OwnStoryMenu::Uses ownStoryMenuUsesOf(ProviderContainer& container) {
    OwnStoryMenu::Uses uses;
    std::shared_ptr<ChatService> service = container.read(chatServiceOrNoneProvider);
    if (service) uses.stories = groupRef<TelegramStoryOps>(service, &ChatService::telegramStories);
    uses.openPinned = [&container](const StoryAuthorKey& key) -> PinnedStoriesNotifier* {
        const auto& provider = pinnedStoriesProvider(key);
        // Asking for existence first keeps a list that nobody has open from being created just to
        // be changed; its caller gets null and skips it. The pointer is borrowed from the
        // container, so it is for use at once and not for keeping.
        return container.exists(provider) ? container.notifier(provider).get() : nullptr;
    };
    uses.openArchive = [&container](const StoryAuthorKey& key) -> PinnedStoriesNotifier* {
        const auto& provider = storiesArchiveProvider(key);
        return container.exists(provider) ? container.notifier(provider).get() : nullptr;
    };
    uses.dropOwn = [&container](const std::optional<QString>& account, std::int64_t id) {
        // The own stories are reached without that check, so this entry is created if it isn't
        // there yet.
        container.notifier(ownStoriesProvider(account))->drop(id);
    };
    uses.replaceOwn = [&container](const std::optional<QString>& account, const TelegramStory& story) {
        container.notifier(ownStoriesProvider(account))->replace(story);
    };
    uses.audience = [](QWidget* parent, std::optional<QString> account,
                       StoryPrivacy from) -> QCoro::Task<std::optional<StoryPrivacy>> {
        StoryPrivacySheet::Options options;
        options.edit = true;
        auto asking = showStoryPrivacySheet(parent, std::move(account), std::move(from), options);
        const std::optional<StoryChoices> chosen = co_await std::move(asking);
        // Leaving the sheet gives no choices, which editPrivacy takes as no change. Of the choices
        // made, only the audience is passed on.
        if (!chosen) co_return std::nullopt;
        co_return chosen->privacy;
    };
    uses.choose = chooseInPopup;
    uses.confirmDelete = confirmStoryDelete;
    uses.say = sayReplacing;
    uses.failed = [](QWidget* from, const ChatException& e) { showChatError(from, e); };
    return uses;
}

void OwnStoryMenu::start(Call call) {
    // The lambda captures nothing and takes the menu and the call as parameters, because a
    // coroutine keeps its parameters in its frame, while captures would go with the lambda object
    // itself.
    tasks_.spawn([](OwnStoryMenu* self, Call opened) -> QCoro::Task<void> {
        try {
            auto shown = self->run(std::move(opened));
            co_await self->tasks_.run(std::move(shown));
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception& e) {
            qWarning() << "own story menu failed:" << e.what();
        }
        // Runs after a finished menu and after a logged failure alike. Deletion is put off to the
        // event loop because this coroutine still belongs to the object's own tasks. So start is
        // for one use of the object.
        self->deleteLater();
    }(this, std::move(call)));
}

void showOwnStoryMenu(QWidget* anchor, OwnStoryMenu::Uses uses, OwnStoryMenu::Call call) {
    // Without an anchor there is no parent to own the menu and no place to open it. Otherwise the
    // pointer needn't be kept, as the object goes after its run or with the anchor.
    if (!anchor) return;
    (new OwnStoryMenu(std::move(uses), anchor))->start(std::move(call));
}

} // namespace tolm
