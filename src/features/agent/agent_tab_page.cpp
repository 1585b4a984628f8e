/*
 * Draws the agent tab: a strip of project tabs above a scrolling list of conversations, or a
 * centred message when there are none. Each new AgentTabState goes through show(), which rebuilds
 * the tabs and rows from it; the list turns mouse input into a chat id and a signal, and the page
 * looks that id up in state_. Menus and dialogs lead to coroutine flows in tasks_ that call the
 * functions in uses_, an empty one of which turns its action off. The flows do not edit state_
 * themselves: changes become visible when a new state arrives.
 */
#include "features/agent/agent_tab_page.h"

#include "data/chat_exception.h"
#include "features/chat_list/chat_list_model.h"
#include "features/chat_list/filter_tabs.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/dialogs.h"
#include "widgets/glyph_font.h"
#include "widgets/glyphs.h"
#include "widgets/long_press.h"
#include "widgets/popup_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/time_format.h"
#include "widgets/theme/agent_metrics.h"
#include "widgets/theme/theme.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolm {

namespace {

constexpr const AgentMetrics& kTabM = kAgentMetrics;

QColor agentTabAddTint(const Theme& t) { return t.colors.headerIcon; }

// A label that reports a click (the failure text retries).
class AgentTabEmptyLabel : public QLabel {
public:
    using QLabel::QLabel;
    // May be left empty; the click is then ignored.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && onClick) onClick();
    }
};

// The glyph shown above the empty text; its size hint equals the glyph size, so the layout
// reserves just that square.
class AgentTabEmptyIcon : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override {
        return QSize(static_cast<int>(kTabM.emptyIcon), static_cast<int>(kTabM.emptyIcon));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintGlyph(p, rect(), Glyph::chat_bubble_outline, Theme::of(this).colors.textSecondary, kTabM.emptyIcon);
    }
};

} // namespace

// Paints its rows itself instead of holding a widget per row, so positions are computed from the
// row index, the fixed row height and the scroll value.
AgentChatList::AgentChatList(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("agent-chats"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, move events would come only while a button is held and hovering would not
    // highlight rows.
    viewport()->setMouseTracking(true);
    longPress_ = std::make_unique<LongPress>(
        viewport(),
        [this] {
            // The row is looked up when the long press fires, from the position stored by
            // mousePressEvent().
            if (const auto i = rowAt(lastPress_)) {
                // Forgets the press before the menu opens, so the release that ends the long press
                // does not open the chat as well.
                pressed_.reset();
                Q_EMIT menuAsked(rows_[*i].chat.id, viewport()->mapToGlobal(lastPress_));
            }
        },
        AnimationTicker::of(this).clock(), true);
}

AgentChatList::~AgentChatList() = default;

// Equal rows change nothing, which keeps the hover highlight when a state arrives without visible
// differences. Otherwise the hovered index is dropped, since it may now stand for another chat.
void AgentChatList::setRows(std::vector<AgentChatRowView> rows) {
    if (rows == rows_) return;
    rows_ = std::move(rows);
    hovered_.reset();
    place();
    viewport()->update();
}

// The inset is empty scroll room after the last row, so that row can be scrolled clear of the
// bottom edge.
void AgentChatList::setBottomInset(int inset) {
    bottomInset_ = inset;
    place();
}

// Recomputes the scroll range and must follow any change of rows, inset or viewport height. With
// 10 rows of 70, an inset of 50 and a viewport of 500, the content is 750 and the maximum 250.
// Content that fits gives a maximum of 0, and setRange() pulls a value that is now too large back
// into range.
void AgentChatList::place() {
    const int content = static_cast<int>(static_cast<double>(rows_.size()) * kTabM.rowHeight) + bottomInset_;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(static_cast<int>(kTabM.rowHeight / 2));
}

// The result is in viewport coordinates and may lie outside the visible area: with rows of 70 and
// a scroll value of 100, the row at index 3 starts at 210 - 100 = 110. An unknown id gives
// nullopt.
std::optional<QRect> AgentChatList::rowRect(const QString& chatId) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].chat.id == chatId)
            return QRect(0, static_cast<int>(static_cast<double>(i) * kTabM.rowHeight) - verticalScrollBar()->value(), viewport()->width(),
                         static_cast<int>(kTabM.rowHeight));
    return std::nullopt;
}

// The inverse of rowRect(), looking at the height only. With rows of 70 and a scroll value of 100,
// a point at y 150 is 250 into the content, which is index 3.
std::optional<std::size_t> AgentChatList::rowAt(QPoint at) const {
    const int y = at.y() + verticalScrollBar()->value();
    // Must come before the conversion to an unsigned index, which cannot hold a negative value.
    if (y < 0) return std::nullopt;
    const auto i = static_cast<std::size_t>(y / kTabM.rowHeight);
    // Covers an empty list and the free space or inset below the last row.
    if (i >= rows_.size()) return std::nullopt;
    return i;
}

void AgentChatList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    place();
}

void AgentChatList::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const Theme& theme = Theme::of(this);
    const int scroll = verticalScrollBar()->value();
    // Starts at the row crossing the top edge: with rows of 70 and a scroll value of 100 that is
    // index 1, painted from -30.
    const int first = static_cast<int>(scroll / kTabM.rowHeight);
    for (std::size_t i = static_cast<std::size_t>(std::max(0, first)); i < rows_.size(); ++i) {
        const double top = static_cast<double>(i) * kTabM.rowHeight - scroll;
        if (top > viewport()->height()) break;
        // An empty hovered_ compares unequal to every index, so no row is highlighted then.
        rows_[i].paint(p, QRectF(0, top, viewport()->width(), kTabM.rowHeight), theme, hovered_ == i);
    }
}

void AgentChatList::mousePressEvent(QMouseEvent* event) {
    // Stored for any button, because the long press callback reads it later.
    lastPress_ = event->position().toPoint();
    pressed_ = event->button() == Qt::LeftButton ? rowAt(lastPress_) : std::nullopt;
    QAbstractScrollArea::mousePressEvent(event);
}

void AgentChatList::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const auto i = rowAt(event->position().toPoint());
    // A click counts only if press and release hit the same row, so sliding from one row to the
    // next opens nothing. The check of i is needed too: a press and a release below the last row
    // are both empty and would compare equal.
    if (i && pressed_ == i) Q_EMIT opened(rows_[*i].chat.id);
    pressed_.reset();
}

void AgentChatList::mouseMoveEvent(QMouseEvent* event) {
    const auto i = rowAt(event->position().toPoint());
    // Repaints only when the pointer enters another row or leaves the rows, not on each move.
    if (i != hovered_) {
        hovered_ = i;
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void AgentChatList::leaveEvent(QEvent* event) {
    hovered_.reset();
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

// Emits the same signal as the long press, so both ways lead to one menu. A point outside the rows
// asks for none.
void AgentChatList::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at = viewport()->mapFrom(this, event->pos());
    if (const auto i = rowAt(at)) Q_EMIT menuAsked(rows_[*i].chat.id, event->globalPos());
}

// Builds the strip, the list and the empty page, then starts following the state. The top inset
// moves the whole page down, while the bottom inset goes to the list, which keeps its full height
// and only scrolls further.
AgentTabPage::AgentTabPage(Uses uses, int topInset, int bottomInset, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)) {
    setObjectName(QStringLiteral("agent-tab"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    const Theme& theme = Theme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, topInset, 0, 0);
    column->setSpacing(0);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    tabs_ = new chatlist::FilterTabs(this);
    tabs_->setObjectName(QStringLiteral("agent-projects"));
    connect(tabs_, &chatlist::FilterTabs::selectRequested, this, [this](const QString& id) { selectTab(id); });
    connect(tabs_, &chatlist::FilterTabs::menuRequested, this,
            [this](const chatlist::FolderTab& tab, QRect bounds) {
                // The "All" tab is not a project, so it has nothing to rename or delete.
                if (tab.id != kAllTab) projectMenu(tab.id, bounds);
            });
    strip->addWidget(tabs_, 1);
    add_ = new GlyphButton(Glyph::add, &agentTabAddTint, this);
    add_->setObjectName(QStringLiteral("agent-new-project"));
    add_->setToolTip(l10n.text("agentNewProject"));
    connect(add_, &QToolButton::clicked, this, [this] { newProject(); });
    strip->addWidget(add_);
    column->addLayout(strip);

    auto* body = new QWidget(this);
    // Shows either the list or the empty page. show() finds this layout again through the list's
    // parent, so the list has to stay a direct child of this body.
    auto* pages = new QStackedLayout(body);
    list_ = new AgentChatList(body);
    list_->setBottomInset(bottomInset);
    connect(list_, &AgentChatList::opened, this, [this](const QString& id) { open(id); });
    connect(list_, &AgentChatList::menuAsked, this,
            [this](const QString& id, QPoint at) { chatMenu(id, at); });
    pages->addWidget(list_);
    emptyPage_ = new QWidget(body);
    auto* emptyColumn = new QVBoxLayout(emptyPage_);
    const int side = static_cast<int>(kTabM.emptySide);
    emptyColumn->setContentsMargins(side, 0, side, 0);
    emptyColumn->setSpacing(static_cast<int>(kTabM.emptyGap));
    // Together with the stretch of 2 at the end this places the text above the middle: of 300
    // spare pixels, 100 go above and 200 below.
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new AgentTabEmptyIcon(emptyPage_), 0, Qt::AlignHCenter);
    auto* empty = new AgentTabEmptyLabel(emptyPage_);
    // The same label also says that there are no chats, so a click retries only while the failure
    // text is up. The condition matches the one for the hand cursor in show().
    empty->onClick = [this] {
        if (state_.failed && !state_.loaded && uses_.refresh) uses_.refresh(true);
    };
    empty_ = empty;
    empty_->setObjectName(QStringLiteral("agent-empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setFont(theme.text.rowTitle.font());
    emptyColumn->addWidget(empty_);
    invite_ = new QLabel(l10n.text("agentStartChat"), emptyPage_);
    invite_->setObjectName(QStringLiteral("agent-empty-invite"));
    invite_->setAlignment(Qt::AlignCenter);
    invite_->setWordWrap(true);
    invite_->setFont(theme.text.sectionNote.font());
    QPalette pal = invite_->palette();
    pal.setColor(QPalette::WindowText, theme.colors.textSecondary);
    invite_->setPalette(pal);
    empty_->setPalette(pal);
    emptyColumn->addWidget(invite_);
    emptyColumn->addStretch(2);
    pages->addWidget(emptyPage_);
    column->addWidget(body, 1);

    // Comes last because show() uses the widgets created above. Without a state to follow, a
    // default one is drawn once.
    if (uses_.tab) watch_ = uses_.tab.follow([this](const AgentTabState& s) { show(s); });
    else show(AgentTabState{});
}

AgentTabPage::~AgentTabPage() = default;

// The one place that turns a state into widgets. It may run at any time, also while a menu or
// dialog is open, so the flows keep copies of what they need.
void AgentTabPage::show(const AgentTabState& state) {
    state_ = state;
    const AppLocalizations l10n = AppLocalizations::of(this);
    // A project deleted here or elsewhere: back to "All".
    if (selectedTab_ != kAllTab && !projectOf(selectedTab_)) selectedTab_ = kAllTab;
    std::vector<chatlist::FolderTab> tabs;
    tabs.push_back(chatlist::FolderTab{kAllTab, l10n.text("agentTabAll"), 0, false});
    for (const AgentProject& p : state_.projects) tabs.push_back(chatlist::FolderTab{p.id, p.name, 0, false});
    tabs_->setTabs(std::move(tabs));
    tabs_->setSelected(selectedTab_);
    const std::vector<AgentChat> chats = state_.chatsOf(projectId());
    // Read once, so that all rows are formatted against the same moment.
    const QDateTime now = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
    std::vector<AgentChatRowView> rows;
    for (const AgentChat& c : chats) {
        AgentChatRowView row;
        row.chat = c;
        // The last message's time wins over the chat's update time; with neither, the time stays
        // empty.
        const std::optional<QDateTime> at = c.lastAt ? c.lastAt : c.updatedAt;
        if (at) row.time = chatListTime(*at, now, l10n.localeName());
        row.you = l10n.text("agentYou");
        rows.push_back(std::move(row));
    }
    list_->setRows(std::move(rows));
    // The cast relies on the constructor having given this parent a QStackedLayout.
    auto* pages = static_cast<QStackedLayout*>(list_->parentWidget()->layout());
    pages->setCurrentWidget(chats.empty() ? emptyPage_ : static_cast<QWidget*>(list_));
    // loaded is tested first: once chats have been loaded, a later failure still shows "no chats"
    // for an empty list. The failure text needs a failed first load, and with neither flag the
    // label stays blank.
    empty_->setText(state_.loaded ? l10n.text("agentNoChats") : state_.failed ? l10n.text("agentLoadFailed") : QString());
    empty_->setCursor(!state_.loaded && state_.failed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    invite_->setVisible(state_.loaded);
}

// Draws the last state again without asking the service. An id that state_ does not contain falls
// back to "All" in show().
void AgentTabPage::selectTab(const QString& id) {
    selectedTab_ = id;
    show(state_);
}

// nullopt stands for "All", both when filtering chats and when creating one.
std::optional<QString> AgentTabPage::projectId() const {
    if (selectedTab_ == kAllTab) return std::nullopt;
    return selectedTab_;
}

// Answers a copy, so the caller's chat stays valid when show() replaces state_.
std::optional<AgentChat> AgentTabPage::chatOf(const QString& id) const {
    for (const AgentChat& c : state_.chats)
        if (c.id == id) return c;
    return std::nullopt;
}

std::optional<AgentProject> AgentTabPage::projectOf(const QString& id) const {
    for (const AgentProject& p : state_.projects)
        if (p.id == id) return p;
    return std::nullopt;
}

// Runs an action whose result is not needed and shows its ChatException. The exception ends here,
// so a flow awaiting this continues in the same way after a failure as after success; only
// cancellation passes through.
QCoro::Task<void> AgentTabPage::runTask(QCoro::Task<void> action) {
    try {
        co_await tasks_.run(std::move(action));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        showChatError(this, e);
    }
}

// The lookup supplies the name for the chat view; an id no longer in state_ opens nothing.
void AgentTabPage::open(const QString& chatId) {
    const std::optional<AgentChat> chat = chatOf(chatId);
    if (chat && uses_.openChat) uses_.openChat(this, chat->id, chat->name);
}

void AgentTabPage::newChat() { tasks_.spawn(newChatFlow()); }

QCoro::Task<void> AgentTabPage::newChatFlow() {
    if (!uses_.createChat) co_return;
    try {
        // The chat is created in the selected project, or with no project given under "All".
        const AgentChat chat = co_await tasks_.run(uses_.createChat(projectId()));
        // Opens from the returned record rather than through open(), because state_ may not list
        // the new chat yet.
        if (uses_.openChat) uses_.openChat(this, chat.id, chat.name);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        showChatError(this, e);
    }
}

void AgentTabPage::newProject() { tasks_.spawn(newProjectFlow()); }

QCoro::Task<void> AgentTabPage::newProjectFlow() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    PromptOptions options;
    options.hint = l10n.text("agentProjectName");
    options.maxLength = kTabM.projectNameMax;
    const std::optional<QString> name = co_await tasks_.run(promptText(this, l10n.text("agentNewProject"), options));
    // No name means that the prompt was dismissed.
    if (!name || !uses_.createProject) co_return;
    try {
        const AgentProject project = co_await tasks_.run(uses_.createProject(*name));
        // The tab stays selected only if state_ already holds the project, as selectTab() redraws
        // from there.
        selectTab(project.id);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        showChatError(this, e);
    }
}

// Runs the menu to its end first and starts the chosen action afterwards. The chat is copied up
// front, so the labels describe it as it was when the menu opened.
void AgentTabPage::chatMenu(const QString& chatId, QPoint globalAt) {
    const std::optional<AgentChat> chat = chatOf(chatId);
    if (!chat) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    // exec() runs a nested event loop in which the page can be destroyed; the pointer then becomes
    // null.
    QPointer<AgentTabPage> self(this);
    // Stays empty when the menu is dismissed and then matches none of the actions below.
    QString chosen;
    {
        PopupMenuFrame menu(this);
        menu.setObjectName(QStringLiteral("agent-chat-menu-popup"));
        menu.setMinimumWidth(static_cast<int>(kTabM.menuMinWidth));
        const auto add = [&](const QString& key, Glyph glyph, const QString& text) {
            PopupMenuRow* row = menu.addRow(QStringLiteral("agent-chat-menu-") + key, glyph, text);
            // Capturing these locals by reference works because exec() does not return before the
            // menu is finished, and the connection ends with the menu.
            connect(row, &QPushButton::clicked, &menu, [&menu, &chosen, key] {
                chosen = key;
                menu.accept();
            });
        };
        add(QStringLiteral("pin"), Glyph::push_pin, l10n.text(chat->pinned ? "agentUnpin" : "agentPin"));
        add(QStringLiteral("rename"), Glyph::edit, l10n.text("agentRename"));
        // With a single project there is no other one to move to.
        if (state_.projects.size() > 1) add(QStringLiteral("move"), Glyph::folder, l10n.text("agentMoveToProject"));
        add(QStringLiteral("delete"), Glyph::delete_outline, l10n.text("agentDelete"));
        // The menu expects a rectangle to open at, so the pointer position becomes one of a single
        // pixel.
        menu.placeAt(QRect(globalAt, QSize(1, 1)));
        menu.exec();
    }
    // Tested before anything else of the page is used. A page hidden meanwhile starts no action
    // either.
    if (!self || !isVisible()) return;
    if (chosen == QLatin1String("pin")) pin(chatId);
    else if (chosen == QLatin1String("rename")) rename(chatId);
    else if (chosen == QLatin1String("move")) move(chatId);
    else if (chosen == QLatin1String("delete")) remove(chatId);
}

// Works like chatMenu(), but is placed at the tab instead of the pointer.
void AgentTabPage::projectMenu(const QString& projectId, QRect globalBounds) {
    const std::optional<AgentProject> project = projectOf(projectId);
    if (!project) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    QPointer<AgentTabPage> self(this);
    QString chosen;
    {
        PopupMenuFrame menu(this);
        menu.setObjectName(QStringLiteral("agent-project-menu-popup"));
        menu.setMinimumWidth(static_cast<int>(kTabM.menuMinWidth));
        const auto add = [&](const QString& key, Glyph glyph, const QString& text) {
            PopupMenuRow* row = menu.addRow(QStringLiteral("agent-project-menu-") + key, glyph, text);
            connect(row, &QPushButton::clicked, &menu, [&menu, &chosen, key] {
                chosen = key;
                menu.accept();
            });
        };
        add(QStringLiteral("rename"), Glyph::edit, l10n.text("agentRename"));
        // The default project can be renamed but is not offered for deletion.
        if (!project->isDefault()) add(QStringLiteral("delete"), Glyph::delete_outline, l10n.text("agentDelete"));
        // Its top-left corner at the tab's bottom-left one.
        menu.placeAt(QRect(globalBounds.bottomLeft(), QSize(1, 1)));
        menu.exec();
    }
    if (!self || !isVisible()) return;
    if (chosen == QLatin1String("rename")) renameProject(projectId);
    else if (chosen == QLatin1String("delete")) removeProject(projectId);
}

// One call serves both menu labels: it passes just the id, not whether the chat should end up
// pinned.
void AgentTabPage::pin(const QString& chatId) {
    if (uses_.pinChat) tasks_.spawn(runTask(uses_.pinChat(chatId)));
}

void AgentTabPage::rename(const QString& chatId) {
    if (const auto chat = chatOf(chatId)) tasks_.spawn(renameFlow(*chat));
}

// Takes the chat by value: the coroutine goes on after rename() has returned, when a reference to
// its local copy would dangle. The same holds for the other flows with parameters.
QCoro::Task<void> AgentTabPage::renameFlow(AgentChat chat) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    PromptOptions options;
    options.hint = l10n.text("agentChatName");
    // The prompt starts with the current name, so a small correction needs no retyping.
    options.initial = chat.name;
    options.maxLength = kTabM.chatNameMax;
    const std::optional<QString> name = co_await tasks_.run(promptText(this, l10n.text("agentRename"), options));
    if (!name || !uses_.renameChat) co_return;
    co_await runTask(uses_.renameChat(chat.id, *name));
}

void AgentTabPage::move(const QString& chatId) {
    if (const auto chat = chatOf(chatId)) tasks_.spawn(moveFlow(*chat));
}

// Offers the other projects as a list of buttons and moves the chat to the one clicked. The list
// is taken from state_ once and does not follow later changes while the dialog is open.
QCoro::Task<void> AgentTabPage::moveFlow(AgentChat chat) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* dialog = new ThemedDialog(this);
    dialog->setObjectName(QStringLiteral("agent-move-dialog"));
    dialog->setTitle(l10n.text("agentMoveToProject"));
    auto* content = new QWidget(dialog);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    // Shared between the buttons' handlers and the function that reads the result, so it lives as
    // long as any of them needs it.
    auto chosen = std::make_shared<std::optional<QString>>();
    for (const AgentProject& p : state_.projects) {
        // With projects A, B and C and a chat in B, only A and C are offered.
        if (p.id == chat.projectId) continue;
        auto* option = new QPushButton(p.name, content);
        option->setObjectName(QStringLiteral("agent-move-") + p.id);
        option->setFlat(true);
        option->setFont(Theme::of(this).text.dialogBody.font());
        // The id is copied into the handler, because p refers into state_, which may be replaced
        // before the click.
        connect(option, &QPushButton::clicked, dialog, [dialog, chosen, id = p.id] {
            *chosen = id;
            dialog->accept();
        });
        rows->addWidget(option);
    }
    dialog->setContent(content);
    // Closing the dialog without a click gives an empty target, as nothing was stored in chosen
    // and the fallback is empty too.
    const std::optional<QString> target =
        co_await tasks_.run(openAndWait(dialog, [chosen](ThemedDialog&) { return *chosen; }, std::optional<QString>{}));
    if (!target || !uses_.moveChat) co_return;
    co_await runTask(uses_.moveChat(chat.id, *target));
}

void AgentTabPage::remove(const QString& chatId) { tasks_.spawn(removeFlow(chatId)); }

// Needs just the id, so unlike renaming it does no lookup. Nothing is deleted unless the user
// confirms.
QCoro::Task<void> AgentTabPage::removeFlow(QString chatId) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.destructive = true;
    options.detail = l10n.text("agentDeleteChatDetail");
    const bool yes =
        co_await tasks_.run(confirm(this, l10n.text("agentDelete"), l10n.text("agentDeleteChat"), options));
    if (!yes || !uses_.deleteChat) co_return;
    co_await runTask(uses_.deleteChat(chatId));
}

void AgentTabPage::renameProject(const QString& projectId) {
    if (const auto project = projectOf(projectId)) tasks_.spawn(renameProjectFlow(*project));
}

// Follows renameFlow(), with the project's own hint and length limit.
QCoro::Task<void> AgentTabPage::renameProjectFlow(AgentProject project) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    PromptOptions options;
    options.hint = l10n.text("agentProjectName");
    options.initial = project.name;
    options.maxLength = kTabM.projectNameMax;
    const std::optional<QString> name = co_await tasks_.run(promptText(this, l10n.text("agentRename"), options));
    if (!name || !uses_.renameProject) co_return;
    co_await runTask(uses_.renameProject(project.id, *name));
}

void AgentTabPage::removeProject(const QString& projectId) { tasks_.spawn(removeProjectFlow(projectId)); }

QCoro::Task<void> AgentTabPage::removeProjectFlow(QString projectId) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.destructive = true;
    options.detail = l10n.text("agentDeleteProjectDetail");
    const bool yes =
        co_await tasks_.run(confirm(this, l10n.text("agentDelete"), l10n.text("agentDeleteProject"), options));
    if (!yes || !uses_.deleteProject) co_return;
    co_await runTask(uses_.deleteProject(projectId));
    // Leaves the project's tab at once instead of waiting for a state without the project, on
    // which show() would fall back to "All" anyway.
    selectTab(kAllTab);
}

} // namespace tolm
