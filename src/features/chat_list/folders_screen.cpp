/*
 * Shows the folders page and turns what the user does on it into edits of the folder set. The chat
 * list, the folder set and the agent's availability are listened to, and a change that matters
 * rebuilds the whole column from shown_, networks_ and agentAvailable_. User actions don't touch
 * shown_: they pass a function from set to set through change and writeFolders to FolderChanges,
 * and the page is redrawn when the folder feed reports a set. The custom folders sit in one
 * painted widget, FolderRowsList, which does its own hit testing, dragging and tooltips and
 * reports the outcome as signals.
 */
#include "features/chat_list/folders_screen.h"
#include "data/ops/chat_list_ops.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/folder_texts.h"
#include "features/chat_list/chat_list_page.h"
#include "features/chat_list/folder_parts.h"
#include "features/chat_list/tile_glyphs.h"
#include "features/settings/settings_pages.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/snack_bar.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/chat_list_metrics.h"
#include "widgets/theme/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleHints>
#include <QToolTip>
#include <QVBoxLayout>

namespace tolm::chatlist {

// Each flag is only ever switched on, so one chat of a network is enough and the order of the
// chats doesn't matter.
NetworksPresent networksPresent(const std::vector<ChatSummaryPtr>& chats) {
    NetworksPresent out;
    for (const ChatSummaryPtr& c : chats) {
        out.telegram = out.telegram || c->network == ChatNetwork::telegram;
        out.whatsapp = out.whatsapp || c->network == ChatNetwork::whatsapp;
        out.instagram = out.instagram || c->network == ChatNetwork::instagram;
    }
    return out;
}

// Keeps the order of kFolderPresets and leaves out presets whose id is already in the set, so
// deleting such a folder brings its suggestion back. Network presets need a chat of that network;
// a preset without a condition of its own is offered as it is.
std::vector<FolderPreset> recommendedPresets(const ChatFolders& folders, bool agentAvailable,
                                             const NetworksPresent& networks) {
    std::vector<FolderPreset> out;
    for (FolderPreset preset : kFolderPresets) {
        if (folders.folder(folderPresetId(preset))) continue;
        bool offer = true;
        switch (preset) {
        case FolderPreset::telegram: offer = networks.telegram; break;
        case FolderPreset::whatsapp: offer = networks.whatsapp; break;
        case FolderPreset::instagram: offer = networks.instagram; break;
        case FolderPreset::vantor: offer = networks.any(); break;
        case FolderPreset::agent: offer = agentAvailable; break;
        case FolderPreset::personal:
        case FolderPreset::groups:
        case FolderPreset::unread: break;
        }
        if (offer) out.push_back(preset);
    }
    return out;
}

// A network without chats can't keep the row from saying all chats, since hiding it hides nothing.
// With WhatsApp chats present but switched off and Telegram on, the text is foldersMainTolm and
// foldersMainTelegram joined by a comma.
QString mainRowSubtitle(const AppLocalizations& l10n, const ChatFolders& f, const NetworksPresent& networks) {
    if (f.showTelegramOnMain && (!networks.whatsapp || f.showWhatsAppOnMain) &&
        (!networks.instagram || f.showInstagramOnMain))
        return l10n.text("foldersAllChats");
    QStringList parts{l10n.text("foldersMainTolm")};
    if (f.showTelegramOnMain) parts << l10n.text("foldersMainTelegram");
    if (networks.whatsapp && f.showWhatsAppOnMain) parts << l10n.text("foldersMainWhatsApp");
    if (networks.instagram && f.showInstagramOnMain) parts << l10n.text("foldersMainInstagram");
    return parts.join(QStringLiteral(", "));
}

// to is the position in the finished list, because the id is taken out before it is put back. For
// a, b, c a move from 0 to 2 gives b, c, a, and from 2 to 0 gives c, a, b. A from outside the list
// changes nothing, and a to past the end means the end.
std::vector<QString> movedIds(std::vector<QString> ids, std::size_t from, std::size_t to) {
    if (from >= ids.size()) return ids;
    const QString id = ids[from];
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(from));
    to = std::min(to, ids.size());
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(to), id);
    return ids;
}

// ---- the painted folder rows

namespace {
// The rows' measures are app pixels, at the interface scale of w.
int folderPx(const QWidget* w, double appPixels) { return scaledPixels(w, appPixels); }
} // namespace

FolderRowsList::FolderRowsList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("folders-rows"));
    setMouseTracking(false);
}

// Press, drag and hold are dropped because they refer to rows by index, and an index into the old
// list may mean another row or none in the new one.
void FolderRowsList::setRows(std::vector<Row> rows) {
    rows_ = std::move(rows);
    pressed_.reset();
    dragged_.reset();
    hold_.reset();
    // The rows are painted, not child widgets, so no layout can work out the height; it is set by
    // hand for the scroll area to scroll over.
    setFixedHeight(static_cast<int>(rows_.size()) * folderPx(this, kChatListMetrics.folders.rowHeight));
    updateGeometry();
    update();
}

QSize FolderRowsList::sizeHint() const {
    return {folderPx(this, 320), static_cast<int>(rows_.size()) * folderPx(this, kChatListMetrics.folders.rowHeight)};
}

QRect FolderRowsList::rowRect(std::size_t index) const {
    const int height = folderPx(this, kChatListMetrics.folders.rowHeight);
    return QRect(0, static_cast<int>(index) * height, width(), height);
}

// The touch area, larger than the glyph: at scale 1 a 28-pixel square at x 8 grows by 8 on each
// side to 44, starting at the row's edge. paintEvent takes the same 8 off again to find where to
// draw, so the two must change together.
QRect FolderRowsList::handleRect(std::size_t index) const {
    const QRect r = rowRect(index);
    const int side = folderPx(this, 28), pad = folderPx(this, 8);
    return QRect(pad, r.top() + (r.height() - side) / 2, side, side).adjusted(-pad, -pad, pad, pad);
}

// Also a touch area: 40 pixels at scale 1, of which paintEvent fills the inner 24 with the glyph.
QRect FolderRowsList::menuRect(std::size_t index) const {
    const QRect r = rowRect(index);
    const int side = folderPx(this, 40);
    return QRect(r.right() - folderPx(this, 48), r.top() + (r.height() - side) / 2, side, side);
}

std::optional<std::size_t> FolderRowsList::rowAt(int y) const {
    // Integer division rounds towards zero, so without this check a point just above the widget,
    // such as y -5, would count as row 0.
    if (y < 0) return std::nullopt;
    const auto index = static_cast<std::size_t>(y / folderPx(this, kChatListMetrics.folders.rowHeight));
    return index < rows_.size() ? std::optional(index) : std::nullopt;
}

// A press can become a tap, a drag from the handle or a drag after a hold. pressed_ remembers the
// row for all three, and mouseReleaseEvent decides by whether dragged_ was set by then.
void FolderRowsList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    pressed_ = rowAt(at.y());
    // Both start equal, so a dragged row is first drawn exactly where it rests and then follows
    // the difference between them.
    pressY_ = dragY_ = at.y();
    hold_.reset();
    if (!pressed_) return;
    // The handle starts a drag at once; a long press anywhere else on the row too.
    if (handleRect(*pressed_).contains(at)) {
        dragged_ = pressed_;
        return;
    }
    // The hold time is the platform's own press-and-hold interval, so it matches other long
    // presses.
    const auto hold = std::chrono::milliseconds(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    hold_ = clock_->startTimer(hold, [this] {
        // The timer has fired, so its handle is cleared first; mouseMoveEvent takes a set hold_ to
        // mean that the hold is still pending.
        hold_.reset();
        if (!pressed_) return;
        dragged_ = pressed_;
        update();
    });
}

// Mouse tracking is off, so moves arrive only while a button is down. Before a drag has begun, a
// move can do no more than cancel the hold.
void FolderRowsList::mouseMoveEvent(QMouseEvent* event) {
    // A move before the hold is no long press.
    if (hold_ && std::abs(event->position().toPoint().y() - pressY_) >= kChatListMetrics.folders.dragStart) hold_.reset();
    if (!dragged_) return;
    dragY_ = event->position().toPoint().y();
    // Small tremors are not repainted, so the row stays still until the pointer has gone the full
    // start distance.
    if (std::abs(dragY_ - pressY_) >= kChatListMetrics.folders.dragStart) update();
}

void FolderRowsList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    hold_.reset();
    const QPoint at = event->position().toPoint();
    if (dragged_) {
        const std::size_t from = *dragged_;
        // The drop slot is the one under the dragged row's centre, not under the pointer, so it
        // doesn't matter where the row was grabbed. With rows 60 high, row 0 has its centre at 29;
        // dragged down by 70 it is at 99, and 99 / 60 gives slot 1. Drops above or below the list
        // are clamped to the first or last slot.
        const int centre = rowRect(from).center().y() + (at.y() - pressY_);
        const int slot = std::clamp(centre / folderPx(this, kChatListMetrics.folders.rowHeight), 0,
                                    std::max(0, static_cast<int>(rows_.size()) - 1));
        // The drag is ended before the signal goes out, so a slot that rebuilds or repaints meets
        // the list at rest. A drop on the row's own slot sends nothing.
        dragged_.reset();
        pressed_.reset();
        update();
        if (static_cast<std::size_t>(slot) != from) Q_EMIT moved(from, static_cast<std::size_t>(slot));
        return;
    }
    // A tap counts only when it ends on the row where it began; sliding to another row and letting
    // go does nothing.
    const auto index = rowAt(at.y());
    if (!index || index != pressed_) return;
    pressed_.reset();
    // The id is copied out before the signal, so it doesn't depend on rows_ while the slots run.
    // Ids are sent rather than indexes because the screen looks the folder up in its own current
    // set.
    const QString id = rows_[*index].folder.id;
    if (menuRect(*index).contains(at)) Q_EMIT menuRequested(id, mapToGlobal(menuRect(*index).bottomLeft()));
    else Q_EMIT tapped(id);
}

// The painted handle and menu button are not widgets and can't carry tooltips of their own, so the
// text is found by position. It is empty elsewhere on a row and below the last one.
QString FolderRowsList::controlText(QPoint at) const {
    const auto index = rowAt(at.y());
    if (!index) return {};
    const AppLocalizations l10n = AppLocalizations::of(this);
    if (handleRect(*index).contains(at)) return l10n.text("foldersReorder");
    if (menuRect(*index).contains(at)) return l10n.text("foldersMore");
    return {};
}

bool FolderRowsList::event(QEvent* event) {
    // A style change comes with a new interface scale: the rows' height with it.
    if (event->type() == QEvent::StyleChange) {
        // Only the height is stored; the other measures are worked out from the scale at each
        // paint and hit test. The event still goes on to QWidget below.
        setFixedHeight(static_cast<int>(rows_.size()) * folderPx(this, kChatListMetrics.folders.rowHeight));
        updateGeometry();
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = controlText(help->pos());
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), text, this);
        // Handled even when there is no text, so the default tooltip handling doesn't run after a
        // tip has been hidden here.
        return true;
    }
    return QWidget::event(event);
}

void FolderRowsList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    // Draws row i at any top, so the same code serves resting and dragged rows. Handle and menu
    // areas are computed for the resting place and shifted by the difference.
    auto paintRow = [&](std::size_t i, int top) {
        const Row& row = rows_[i];
        const auto px = [this](double v) { return folderPx(this, v); };
        const QRect r(0, top, width(), px(kChatListMetrics.folders.rowHeight));
        const QRect handle = handleRect(i).adjusted(px(8), px(8), -px(8), -px(8)).translated(0, top - rowRect(i).top());
        paintDragHandleGlyph(p, handle, theme.colors.menuIcon);
        const int left = px(56);
        // 56 is kept free on both sides for the handle and the menu button; at scale 1 a row 320
        // wide leaves 208 for the text, and longer text is elided.
        const int w = r.width() - left - px(56);
        p.setFont(theme.text.rowTitle.font());
        p.setPen(theme.text.rowTitle.colorOr(theme.colors.text));
        p.drawText(QRect(left, r.top() + px(8), w, px(24)), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(row.title, Qt::ElideRight, w));
        p.setFont(theme.text.rowSubtitle.font());
        p.setPen(theme.text.rowSubtitle.colorOr(theme.colors.textSecondary));
        p.drawText(QRect(left, r.top() + px(32), w, px(20)), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(row.summary, Qt::ElideRight, w));
        paintMoreGlyph(p, menuRect(i).translated(0, top - rowRect(i).top()).adjusted(px(8), px(8), -px(8), -px(8)),
                       theme.colors.menuIcon);
    };
    // An empty dragged_ compares unequal to every index, so without a drag all rows are drawn
    // here. During one, its row is left out and its place stays a gap.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (i != dragged_) paintRow(i, rowRect(i).top());
    if (dragged_) {
        // The row being dragged is drawn on the background, over the others.
        const int top = rowRect(*dragged_).top() + (dragY_ - pressY_);
        p.fillRect(QRect(0, top, width(), folderPx(this, kChatListMetrics.folders.rowHeight)), theme.colors.background);
        paintRow(*dragged_, top);
    }
}

// ---- the screen

FoldersScreen::FoldersScreen(FoldersUses uses, QWidget* parent) : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("folders-screen"));
    // The order button in rebuild only emits the signal; opening the order page is up to the
    // callback, and nothing happens where none was given.
    connect(this, &FoldersScreen::networkOrderRequested, this, [this] {
        if (uses_.openSectionsOrder) uses_.openSectionsOrder(this);
    });
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    folders_ = uses_.folders;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* title = new QLabel(l10n.text("foldersTitle"), this);
    title->setObjectName(QStringLiteral("folders-title"));
    title->setFont(theme.text.headerTitle.font());
    title->setContentsMargins(16, 0, 16, 0);
    title->setFixedHeight(static_cast<int>(theme.metrics.toolbarHeight));
    paintWithTheme(title, theme.text.headerTitle.colorOr(theme.colors.titleText));
    outer->addWidget(title);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // body_ and column_ stay for the life of the screen and rebuild only refills them. They are
    // made before the listeners below, since each of those may call rebuild.
    body_ = new QWidget(scroll);
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(0, 0, 0, 16);
    column_->setSpacing(0);
    scroll->setWidget(body_);
    outer->addWidget(scroll, 1);

    // The chat list can report often, while this page depends only on which networks occur in it.
    // A report with the same networks is therefore skipped once the row list exists, which also
    // keeps a drag from being cut off by a new message.
    chatsFeed_ = uses_.chatList->watchChats();
    chatsWatch_ = chatsFeed_->listen([this](const std::vector<ChatSummaryPtr>& rows) {
        const NetworksPresent next = networksPresent(rows);
        if (next == networks_ && rows_) return;
        networks_ = next;
        rebuild();
    });
    // The set is copied into shown_, which all drawing and lookups use until the next report.
    foldersWatch_ = folders_->shown().listen([this](const ChatFolders& f) {
        shown_ = f;
        rebuild();
    });
    // Availability is optional. It is read once for the first drawing, and after that only a real
    // change rebuilds.
    if (uses_.agentAvailable) {
        agentAvailable_ = uses_.agentAvailable();
        agentWatch_ = uses_.agentAvailable.listen([this](const bool& on) {
            if (on == agentAvailable_) return;
            agentAvailable_ = on;
            rebuild();
        });
    }
    // Draws the page from what is known so far, so it has content even if no feed has reported
    // yet.
    rebuild();
}

FoldersScreen::~FoldersScreen() = default;

// Everything in the column is made anew, so no widget has to be kept in step with the state. It
// can run from a click on one of the widgets being replaced, which is why clearColumn defers their
// deletion.
void FoldersScreen::rebuild() {
    if (!column_) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    clearColumn(column_);
    // The old list is waiting for deletion, so the pointer must not outlive the clearing. It stays
    // null when there are no custom folders, and the chat listener reads it too.
    rows_ = nullptr;
    column_->addWidget(sectionLabel(l10n.text("foldersHint"), theme.text.sectionNote, theme.colors.textSecondary, body_,
                                 Qt::AlignHCenter));

    const auto presets = recommendedPresets(shown_, agentAvailable_, networks_);
    // Suggestions stop at ten folders, a limit separate from canAddFolder, which governs the
    // create row further down.
    if (shown_.folders.size() < 10 && !presets.empty()) {
        column_->addWidget(sectionLabel(l10n.text("foldersRecommended"), theme.text.sectionHeader,
                                        theme.colors.sectionHeaderText, body_, Qt::AlignLeft));
        for (FolderPreset preset : presets) {
            auto* row = new QWidget(body_);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(16, 6, 16, 6);
            auto* texts = new QVBoxLayout;
            // The preset's folder is built here only for its name; nothing is added until
            // addPreset runs.
            auto* name = new QLabel(folderName(l10n, presetFolder(preset)), row);
            name->setFont(theme.text.rowTitle.font());
            paintWithTheme(name, theme.text.rowTitle.colorOr(theme.colors.text));
            auto* info = new QLabel(presetInfo(l10n, preset), row);
            info->setFont(theme.text.rowSubtitle.font());
            info->setWordWrap(true);
            paintWithTheme(info, theme.text.rowSubtitle.colorOr(theme.colors.textSecondary));
            texts->addWidget(name);
            texts->addWidget(info);
            line->addLayout(texts, 1);
            auto* add = new QPushButton(l10n.text("foldersAdd"), row);
            add->setObjectName(QStringLiteral("folders-add-") + folderPresetId(preset));
            setScaledFixedHeight(add, 28);
            add->setFlat(true);
            add->setAutoFillBackground(true);
            QPalette fill = add->palette();
            fill.setColor(QPalette::Button, theme.colors.accent);
            fill.setColor(QPalette::ButtonText, theme.colors.onAccent);
            add->setPalette(fill);
            connect(add, &QPushButton::clicked, this, [this, preset] { addPreset(preset); });
            line->addWidget(add);
            column_->addWidget(row);
        }
    }

    column_->addWidget(sectionLabel(l10n.text("foldersTitle"), theme.text.sectionHeader,
                                    theme.colors.sectionHeaderText, body_, Qt::AlignLeft));
    // The main list's row stands outside FolderRowsList, so it can't be dragged and has no menu.
    auto* main = new FolderRowButton(l10n.text("foldersAllChats"), paintFolderGlyph, body_);
    main->setObjectName(QStringLiteral("folders-main"));
    main->setSubtitle(mainRowSubtitle(l10n, shown_, networks_));
    column_->addWidget(main);
    if (!shown_.folders.empty()) {
        rows_ = new FolderRowsList(body_);
        rows_->setClock(uses_.clock);
        std::vector<FolderRowsList::Row> list;
        // Title and summary are put into words here, so painting the rows needs no texts. A
        // language change therefore shows only after a rebuild.
        for (const ChatFolder& f : shown_.folders) list.push_back({f, folderName(l10n, f), folderSummary(l10n, f)});
        rows_->setRows(std::move(list));
        // The id is looked up when the tap arrives, and one that is no longer in the set is
        // ignored. The agent folder can be moved and deleted but not edited, so a tap on it does
        // nothing, and its menu below has no edit entry.
        connect(rows_, &FolderRowsList::tapped, this, [this](const QString& id) {
            if (const ChatFolder* f = shown_.folder(id); f && !isAgentFolder(f)) edit(*f);
        });
        connect(rows_, &FolderRowsList::moved, this, &FoldersScreen::reorder);
        connect(rows_, &FolderRowsList::menuRequested, this, [this](const QString& id, QPoint at) {
            const ChatFolder* found = shown_.folder(id);
            if (!found) return;
            // A copy, because found points into shown_, which a report from the feed can replace
            // while the menu is open.
            const ChatFolder folder = *found;
            const AppLocalizations words = AppLocalizations::of(this);
            // The menu belongs to the screen and not to rows_, so a rebuild that discards the rows
            // leaves an open menu alone. popup returns at once, so the menu deletes itself on
            // closing.
            auto* menu = new QMenu(this);
            menu->setObjectName(QStringLiteral("folders-menu"));
            menu->setAttribute(Qt::WA_DeleteOnClose);
            if (!isAgentFolder(&folder)) {
                QAction* editing = menu->addAction(words.text("foldersEditFolder"));
                editing->setObjectName(QStringLiteral("folders-menu-edit"));
                connect(editing, &QAction::triggered, this, [this, folder] { edit(folder); });
            }
            QAction* removing = menu->addAction(words.text("foldersDelete"));
            removing->setObjectName(QStringLiteral("folders-menu-delete"));
            connect(removing, &QAction::triggered, this, [this, folder] { deleteFolder(folder); });
            menu->popup(at);
        });
        column_->addWidget(rows_);
    }
    if (shown_.canAddFolder()) {
        auto* create = new FolderRowButton(l10n.text("folderCreateNew"), paintAddCircleGlyph, body_);
        create->setObjectName(QStringLiteral("folders-create"));
        create->setAccent(true);
        connect(create, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
        column_->addWidget(create);
    }

    // The key serves both as the object name and as the flag that setFlag compares. A new switch
    // needs a branch there as well, or its edit would return the set unchanged.
    auto addSwitch = [&](const char* key, const char* text, bool value) {
        auto* row = new SwitchRow(l10n.text(text), std::nullopt, value, body_);
        row->setObjectName(QString::fromLatin1(key));
        const QString flag = QString::fromLatin1(key);
        row->setOnChanged([this, flag](bool on) { setFlag(flag, on); });
        column_->addSpacing(12);
        column_->addWidget(row);
        return row;
    };
    auto addNote = [&](const char* note) {
        column_->addWidget(
            sectionLabel(l10n.text(note), theme.text.sectionNote, theme.colors.textSecondary, body_, Qt::AlignLeft));
    };
    addSwitch("folders-show-telegram", "foldersShowTelegram", shown_.showTelegramOnMain);
    addNote("foldersShowTelegramNote");
    // The switches for WhatsApp and Instagram appear only while such chats exist; the stored flag
    // is kept when its switch is hidden.
    if (networks_.whatsapp) {
        addSwitch("folders-show-whatsapp", "foldersShowWhatsApp", shown_.showWhatsAppOnMain);
        addNote("foldersShowWhatsAppNote");
    }
    if (networks_.instagram) {
        addSwitch("folders-show-instagram", "foldersShowInstagram", shown_.showInstagramOnMain);
        addNote("foldersShowInstagramNote");
    }
    if (networks_.any()) {
        addSwitch("folders-divide", "foldersDivide", shown_.divideMainByNetwork);
        // The order matters only while the main list is divided, so its row comes and goes with
        // the switch, by way of the rebuild that follows the write.
        if (shown_.divideMainByNetwork) {
            auto* order = new FolderRowButton(l10n.text("foldersNetworkOrder"), {}, body_);
            order->setObjectName(QStringLiteral("folders-network-order"));
            order->setTrailing([](QPainter& p, const QRectF& b, const QColor& c) { paintChevronGlyph(p, b, c, false); });
            connect(order, &QPushButton::clicked, this, &FoldersScreen::networkOrderRequested);
            column_->addWidget(order);
        }
        addNote("foldersDivideNote");
    }
    column_->addStretch(1);
}

// Every edit of the page passes through here. An edit is a function of the set it is given, so it
// must work from that argument and not from shown_, which may be older.
void FoldersScreen::change(FolderEdit edit) { tasks_.spawn(writeFolders(std::move(edit))); }

QCoro::Task<void> FoldersScreen::writeFolders(FolderEdit edit) {
    // Held here: a write once started reaches the server even when the screen goes.
    std::shared_ptr<FolderChanges> folders = folders_;
    try {
        auto write = tasks_.run(folders->change(std::move(edit)));
        co_await std::move(write);
    } catch (const ChatException& e) {
        showChatError(this, e.error(), e.retryAfter());
    }
}

void FoldersScreen::addPreset(FolderPreset preset) {
    change([preset](const ChatFolders& set) {
        // The check is repeated inside the edit because the button stays until the next rebuild:
        // on a second quick tap the folder is already there and the set comes back unchanged.
        return set.folder(folderPresetId(preset)) ? set : set.withFolder(presetFolder(preset));
    });
}

// No folder means a new one. The callback decides how the edit screen is opened, and without one
// nothing happens.
void FoldersScreen::edit(const std::optional<ChatFolder>& folder) {
    if (uses_.editFolder) uses_.editFolder(this, folder);
}

void FoldersScreen::keyPressEvent(QKeyEvent* event) {
    // Escape is used up only when a page was really popped; otherwise it goes on to QWidget like
    // any other key.
    if (event->key() == Qt::Key_Escape && PageStack::popPageOf(this)) return;
    QWidget::keyPressEvent(event);
}

// Only the id goes on, so the deletion applies to whatever the folder has become by the time the
// user confirms.
void FoldersScreen::deleteFolder(const ChatFolder& folder) { tasks_.spawn(deleting(folder.id)); }

// id is taken by value because the coroutine outlives the call that started it while the question
// is open.
QCoro::Task<void> FoldersScreen::deleting(QString id) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto ask = tasks_.run(confirm(this, l10n.text("folderDeleteAction"), l10n.text("folderDeleteTitle"),
                                  {QStringLiteral("folder-delete-confirm"), true, l10n.text("folderDeleteText")}));
    // Declining ends it here, before any edit is made.
    if (!co_await std::move(ask)) co_return;
    change([id](const ChatFolders& set) { return set.without(id); });
}

// The positions from the drag have meaning only in the order now shown, so they are turned into a
// full list of ids at once. The edit then carries ids and doesn't depend on positions in the set
// it meets.
void FoldersScreen::reorder(std::size_t from, std::size_t to) {
    std::vector<QString> ids;
    for (const ChatFolder& f : shown_.folders) ids.push_back(f.id);
    const auto order = movedIds(std::move(ids), from, to);
    change([order](const ChatFolders& set) { return set.reordered(order); });
}

void FoldersScreen::setFlag(const QString& key, bool on) {
    change([key, on](const ChatFolders& set) {
        // Works on a copy with one flag replaced, so the folders and the other flags of the given
        // set are carried over.
        ChatFolders next = set;
        if (key == QLatin1String("folders-show-telegram")) next.showTelegramOnMain = on;
        else if (key == QLatin1String("folders-show-whatsapp")) next.showWhatsAppOnMain = on;
        else if (key == QLatin1String("folders-show-instagram")) next.showInstagramOnMain = on;
        else if (key == QLatin1String("folders-divide")) next.divideMainByNetwork = on;
        return next;
    });
}

namespace {

// The settings tab and its search open the folders page by its name.
const SettingsPageRegistration kSettingsFoldersPage{
    SettingsPage::folders,
    [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        // Made anew each time the page is opened, with its uses taken from the container; parent
        // owns the screen.
        return new FoldersScreen(foldersUsesOf(container), parent);
    }};

} // namespace

} // namespace tolm::chatlist
