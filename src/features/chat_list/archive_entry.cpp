/*
 * Holds the state that decides whether the archive row and the pull band stand above the list, and
 * joins the row's signals to the actions behind them. A drag past the top adds up in
 * pullDistance_, and its end turns a long enough pull into revealed_. Scrolling away,
 * forgetReveal() and a change of the hidden flag take the reveal back. A change of either value
 * calls onPullChanged, but the widgets follow in show(). The hidden flag is not kept here: it is
 * read through uses_.hidden whenever it is needed.
 */
#include "features/chat_list/archive_entry.h"

#include "features/chat_list/archive_row.h"
#include "features/chat_list/chat_commands.h"
#include "l10n/app_localizations.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/chat_list_metrics.h"

#include <QAction>
#include <QMenu>

namespace tolm::chatlist {

ArchiveEntry::ArchiveEntry(QWidget& screen, QWidget& pages, Uses uses) : screen_(screen), uses_(std::move(uses)) {
    row_ = new ArchiveRow(&pages);
    row_->hide();
    hint_ = new ArchivePullHint(&pages);
    hint_->hide();
    QObject::connect(row_, &ArchiveRow::tapped, &context_, [this] {
        if (uses_.onOpen) uses_.onOpen();
    });
    // The signal carries no direction: the flag is read when the swipe ends and turned over, so
    // one gesture both hides and pins.
    QObject::connect(row_, &ArchiveRow::swiped, &context_, [this] { setHidden(!uses_.hidden()); });
    QObject::connect(row_, &ArchiveRow::menuRequested, &context_, [this](QPoint at) {
        const AppLocalizations l10n = AppLocalizations::of(&screen_);
        auto* menu = new QMenu(&screen_);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const QString& key : this->menu()) {
            const char* text = key == QLatin1String("archive-menu-read") ? "archiveMenuRead"
                               : key == QLatin1String("archive-menu-pin") ? "archiveMenuPin"
                                                                          : "archiveMenuHide";
            QAction* action = menu->addAction(l10n.text(text));
            action->setObjectName(key);
            QObject::connect(action, &QAction::triggered, &context_, [this, key] { run(key); });
        }
        menu->popup(at);
    });
}

bool ArchiveEntry::show(bool listShown) {
    const bool hidden = uses_.hidden();
    // With a non-empty archive and the list shown, hidden and not revealed gives false; hidden and
    // revealed, or not hidden, gives true.
    const bool shown = !archive_.isEmpty() && listShown && (!hidden || revealed_);
    if (shown) row_->setArchive(archive_, hidden);
    row_->setVisible(shown);
    hint_->setDistance(pullDistance_);
    hint_->setVisible(listShown && pullDistance_ > 0);
    return shown;
}

bool ArchiveEntry::pulls() const {
    return uses_.hidden() && !archive_.isEmpty() && !(uses_.selecting && uses_.selecting());
}

void ArchiveEntry::pullChanged() {
    if (uses_.onPullChanged) uses_.onPullChanged();
}

void ArchiveEntry::pulled(double amount) {
    // The condition is tested at every step, so a selection made during a drag stops the distance
    // from growing. Steps back do not shorten it.
    if (!pulls() || amount <= 0) return;
    pullDistance_ += amount;
    pullChanged();
}

void ArchiveEntry::pullEnded() {
    if (pullDistance_ <= 0) return;
    // Far enough reveals the archive; either way the band goes.
    if (pullDistance_ >= kChatListMetrics.archive.pullReveal) revealed_ = true;
    // Both values are settled before the callback, so a show() called from it sees the band gone
    // and the reveal in place.
    pullDistance_ = 0;
    pullChanged();
}

void ArchiveEntry::scrolled(double offset) {
    // The reveal survives small scrolls up to the pull distance itself, so the row does not vanish
    // at the first movement.
    if (!revealed_ || offset <= kChatListMetrics.archive.pullReveal) return;
    revealed_ = false;
    pullChanged();
}

void ArchiveEntry::forgetReveal() {
    if (!revealed_ && pullDistance_ == 0) return;
    revealed_ = false;
    pullDistance_ = 0;
    pullChanged();
}

std::vector<QString> ArchiveEntry::menu() const {
    std::vector<QString> keys;
    if (archiveUnread(archive_) > 0) keys.push_back(QStringLiteral("archive-menu-read"));
    // One of pin and hide is offered, never both; run() expects these same keys.
    keys.push_back(uses_.hidden() ? QStringLiteral("archive-menu-pin") : QStringLiteral("archive-menu-hide"));
    return keys;
}

void ArchiveEntry::run(const QString& key) {
    if (key == QLatin1String("archive-menu-pin")) {
        setHidden(false);
    } else if (key == QLatin1String("archive-menu-hide")) {
        setHidden(true);
    } else if (key == QLatin1String("archive-menu-read")) {
        std::vector<ChatSummaryPtr> unread;
        for (const ChatSummaryPtr& c : archive_.all())
            if (isUnread(*c)) unread.push_back(c);
        tasks_.spawn(uses_.commands->readChats(std::move(unread)));
    }
}

void ArchiveEntry::setHidden(bool hidden) {
    // Stored first, because forgetReveal() may call back into code that asks for the hidden flag
    // again.
    uses_.storeHidden(hidden);
    forgetReveal();
    const AppLocalizations l10n = AppLocalizations::of(&screen_);
    QString text = l10n.text(hidden ? "archiveHiddenToast" : "archivePinnedToast");
    if (hidden) text += QLatin1Char('\n') + l10n.text("archiveHiddenHint");
    else if (uses_.noFolders()) text += QLatin1Char('\n') + l10n.text("archivePinnedHint");
    showSnack(&screen_, text);
}

} // namespace tolm::chatlist
