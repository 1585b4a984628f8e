/*
 * Lists the main list's network sections and stores a new order as soon as one is dragged. The
 * chats and the folder set arrive from two feeds, and either one makes show rebuild the list from
 * the latest of both. A drop or a call of moveSection changes the list's model, whose rowsMoved
 * signal reads the ids back in their new order and starts writeOrder. The drag itself leaves
 * shown_ alone, which is what lets a failed write bring the old order back.
 */
#include "features/chat_list/sections_order_screen.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/folder_changes.h"
#include "data/folder_rules.h"
#include "data/ops/chat_list_ops.h"
#include "features/chat_list/chat_rows_view.h"
#include "l10n/app_localizations.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace tolm::chatlist {

MainSectionsOrderScreen::MainSectionsOrderScreen(Uses uses, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sections-order-screen"));
    folders_ = uses.folders;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(l10n.text("mainSectionsOrderTitle"), this);
    title->setFont(theme.text.headerTitle.font());
    title->setContentsMargins(16, 8, 16, 8);
    column->addWidget(title);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("sections-order-list"));
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setFont(theme.text.rowTitle.font());
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(list_);
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // The view has moved the row already: store the order it shows.
                std::vector<QString> ids = shownIds();
                tasks_.spawn(writeOrder(std::move(ids)));
                (void)start;
                (void)row;
            });
    auto* note = new QLabel(l10n.text("mainSectionsOrderNote"), this);
    note->setFont(theme.text.sectionNote.font());
    note->setWordWrap(true);
    note->setContentsMargins(16, 8, 16, 8);
    column->addWidget(note);
    column->addStretch(1);

    feed_ = uses.chatList->watchChats();
    chatsWatch_ = feed_->listen([this](const std::vector<ChatSummaryPtr>& chats) {
        chats_ = chats;
        show();
    });
    foldersWatch_ = folders_->shown().listen([this](const ChatFolders& f) {
        shown_ = f;
        show();
    });
}

MainSectionsOrderScreen::~MainSectionsOrderScreen() = default;

// The order is read from the ids kept in the items, as the visible titles are only text.
std::vector<QString> MainSectionsOrderScreen::shownIds() const {
    std::vector<QString> ids;
    for (int i = 0; i < list_->count(); ++i) ids.push_back(list_->item(i)->data(Qt::UserRole).toString());
    return ids;
}

void MainSectionsOrderScreen::moveSection(int from, int to) {
    if (from < 0 || to < 0 || from >= list_->count() || to >= list_->count() || from == to) return;
    // As a drop does it: the model's move reports the new order.
    list_->model()->moveRow(QModelIndex(), from, QModelIndex(), to > from ? to + 1 : to);
}

void MainSectionsOrderScreen::show() {
    const QSignalBlocker quiet(list_->model());
    list_->clear();
    for (const MainSection& section : mainSections(mainTab(chats_, shown_), shown_)) {
        auto* item = new QListWidgetItem(section.title, list_);
        item->setData(Qt::UserRole, section.id);
        // Without the drop flag an item cannot be dropped onto another, so a dragged row lands
        // between rows.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
        item->setSizeHint(QSize(0, 48));
    }
    // The scroll bar is off, so the list must be as tall as its rows: three sections give 48 * 3 +
    // 2 = 146.
    list_->setFixedHeight(48 * list_->count() + 2);
}

QCoro::Task<void> MainSectionsOrderScreen::writeOrder(std::vector<QString> order) {
    // Held here: a write once started reaches the server even when the screen goes.
    std::shared_ptr<FolderChanges> folders = folders_;
    try {
        auto write = tasks_.run(
            folders->change([order](const ChatFolders& f) { return f.withMainSectionsOrder(order); }));
        co_await std::move(write);
    } catch (const ChatException& e) {
        showChatError(this, e.error());
        // Rebuilds from chats_ and shown_, so the dragged row returns to its stored place.
        show();
    }
}

} // namespace tolm::chatlist
