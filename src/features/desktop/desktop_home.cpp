/*
 * Lays out the signed-in desktop window as one, two or three columns and keeps that arrangement
 * current. desktopHomeLayout is the pure calculation; relayout gathers its input from the window
 * width, the settings, the open chat or section, the compose target and any live drag, then
 * applies the result to the widgets. Watched values and separator drags store their part in a
 * member and then call relayout. A drag works on temporary values that override the settings until
 * it ends, when they are saved once.
 */
#include "features/desktop/desktop_home.h"

#include "features/desktop/chat_list_column.h"

#include "data/chat_service_core.h"
#include "data/ops/folder_ops.h"
#include "data/providers.h"
#include "data/settings.h"
#include "data/settings_controller.h"
#include "widgets/chat_pane.h"
#include "features/window/desktop_columns.h"
#include "features/desktop/desktop_connecting.h"
#include "features/desktop/desktop_pages.h"
#include "features/desktop/folder_bar.h"
#include "features/desktop/plain_chat_list.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/desktop_metrics.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tolm {

// All numbers are app pixels. The rail is taken off first and the column thresholds are checked
// against what remains: with a 70-pixel rail, a width of 700 has 630 usable. With two or three
// columns the rail is then added back to list, because the list column contains it.
DesktopHomeLayout desktopHomeLayout(const DesktopHomeInput& in) {
    DesktopHomeLayout out;
    out.rail = in.hasFolders && in.width >= kDesktopMetrics.folderRailMinWidth;
    const double rail = out.rail ? kDesktopMetrics.folderBarWidth : 0;
    out.usable = in.width - rail;
    const double a = out.usable;
    if (a < kDesktopMetrics.twoColumnsMinWidth) {
        out.columns = DesktopHomeColumns::one;
        out.list = in.width;
        out.chat = a;
        // A section in the pane stands in front of the list as a chat does,
        // or it would open out of sight.
        const bool paneInUse = in.openChat.has_value() || in.sectionOpen;
        out.listShown = !paneInUse;
        out.chatShown = paneInUse;
        return out;
    }
    out.listShown = true;
    out.chatShown = true;
    // The compose target must name the open chat. While it still names another room, or none, the
    // layout stays at two columns.
    const bool three = in.tabbedSection && in.openChat && in.composeTarget && *in.composeTarget == *in.openChat &&
                       a >= kDesktopMetrics.columns.threeColumnsMinWidth;
    if (three) {
        const ThreeColumns widths = threeColumns(a, in.listRatio, in.thirdWidth);
        out.columns = DesktopHomeColumns::three;
        out.list = widths.list + rail;
        out.chat = widths.chat;
        out.third = widths.third;
        return out;
    }
    out.columns = DesktopHomeColumns::two;
    out.list = listWidthFor(a, in.listRatio) + rail;
    out.chat = in.width - out.list;
    return out;
}

ChatListFactory plainChatListFactory() {
    return [](ProviderContainer& container, ChatListHost& host, QWidget* parent) -> QWidget* {
        return new PlainChatList(plainChatListUsesOf(container), host, parent);
    };
}

const Provider<ChatListFactory> chatListFactoryProvider(QStringLiteral("chatListFactoryProvider"),
                                                        [](Ref&) { return chatListScreenFactory(); });

// The container is held by reference and must outlive the returned function. The factory is looked
// up on each call, not when the maker is created.
std::function<QWidget*(ChatListHost& host, QWidget* parent)> chatListMakerOf(ProviderContainer& container) {
    return [&container](ChatListHost& host, QWidget* parent) {
        return container.read(chatListFactoryProvider)(container, host, parent);
    };
}

namespace {

// The draggable boundary between two columns: a 1-pixel line at one side of
// a 6-pixel grab area. The area lies wholly beside the chat column, never over
// it: a widget above the message list keeps Qt from moving its pixels, so each
// new message would repaint the whole list.
class ColumnSeparator : public QWidget {
public:
    ColumnSeparator(const QString& key, bool lineAtRight, QWidget* parent) : QWidget(parent), lineAtRight_(lineAtRight) {
        setObjectName(key);
        setCursor(Qt::SplitHCursor);
        setFixedWidth(6);
    }
    std::function<void(double x)> onDrag;
    std::function<void()> onDone;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(lineAtRight_ ? width() - 1 : 0, 0, 1, height()), Theme::of(this).colors.divider);
    }
    void mousePressEvent(QMouseEvent* event) override { dragging_ = event->button() == Qt::LeftButton; }
    // The separator itself moves while it is dragged, so its local x would shift under the
    // pointer; the parent's coordinates stay put.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_ || !onDrag) return;
        // The pointer's x in the row that holds the columns.
        onDrag(parentWidget()->mapFromGlobal(event->globalPosition()).x());
    }
    void mouseReleaseEvent(QMouseEvent*) override { end(); }
    // relayout can hide a separator in the middle of a drag, for instance when the window drops to
    // one column. Ending the drag here still saves its value and does not leave dragging_ set.
    void hideEvent(QHideEvent*) override { end(); }

private:
    void end() {
        if (!dragging_) return;
        // Cleared before onDone, because onDone leads to relayout, which may hide this widget and
        // come back here.
        dragging_ = false;
        if (onDone) onDone();
    }
    bool lineAtRight_;
    bool dragging_ = false;
};

} // namespace

DesktopHome::DesktopHome(Uses uses, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), host_(std::make_unique<ChatListHost>()) {
    setObjectName(QStringLiteral("desktop-home"));
    // The host is filled in before makeList runs, so the list screen finds its groups and
    // callbacks in place while it is being built.
    host_->session = uses_.session;
    host_->chatList = uses_.chatList;
    host_->folders = uses_.folders;
    setAutoFillBackground(false);
    listColumn_ = new QWidget(this);
    listColumn_->setObjectName(QStringLiteral("list-column"));
    host_->onEditFolders = [this] { uses_.open.section(this, Section{SectionKind::folders}); };
    host_->onMenu = [this] { uses_.showMenu(this); };
    listContent_ = uses_.makeList(*host_, listColumn_);
    connecting_ = new DesktopConnecting(std::move(uses_.connecting), listColumn_);
    connect(connecting_, &DesktopConnecting::sizeChanged, this, [this] { placePill(); });
    scope_ = new DesktopColumnScope(this);
    pane_ = new ChatPaneColumn(std::move(uses_.paneColumn), scope_);
    connect(pane_->pages(), &PageStack::countChanged, this, [this](int) {
        // Above the placeholder, with no chat open: a section.
        const bool section = !openChat_ && pane_->pages()->count() > 1;
        if (section == sectionOpen_) return;
        sectionOpen_ = section;
        relayout();
    });
    third_ = uses_.makeThirdColumn(this);
    third_->setObjectName(QStringLiteral("third-column"));
    third_->hide();
    auto* separator = new ColumnSeparator(QStringLiteral("desktop-separator"), true, this);
    separator->onDrag = [this](double x) { dragList(x); };
    separator->onDone = [this] { endListDrag(); };
    separator_ = separator;
    auto* thirdSeparator = new ColumnSeparator(QStringLiteral("third-separator"), false, this);
    thirdSeparator->onDrag = [this](double x) { dragThird(x); };
    thirdSeparator->onDone = [this] { endThirdDrag(); };
    thirdSeparator_ = thirdSeparator;

    // The watches start only after the widgets exist, since their callbacks run relayout, which
    // touches them.
    watches_.push_back(uses_.settings.listen([this](const AppSettings&) { relayout(); }));
    watches_.push_back(uses_.pane.follow([this](const std::optional<OpenChat>& o) {
        openChat_ = o ? std::optional(o->roomId) : std::nullopt;
        // A chat takes over the pane, so the section flag must not outlive it: a single column
        // would still count the pane as in use after the chat closes.
        if (openChat_) sectionOpen_ = false;
        relayout();
    }));
    // The third column serves the chat whose screen published its target.
    watches_.push_back(uses_.composeTarget.follow([this](const std::optional<panels::ComposeTarget>& target) {
        composeTarget_ = target ? std::optional(target->roomId) : std::nullopt;
        relayout();
    }));
    if (uses_.folders) {
        // No folder document yet means the default set, which has folders.
        auto feed = uses_.folders->watchFolders();
        // A feed error is swallowed and leaves hasFolders_ at its last value, which starts as
        // true.
        watches_.push_back(feed->listen(
            [this](const std::optional<ChatFolders>& folders) {
                hasFolders_ = !folders.value_or(ChatFolders::defaults()).folders.empty();
                relayout();
            },
            [](std::exception_ptr) {}));
        foldersFeed_ = feed;
    }
    // Chats open in the pane from the next turn of the loop on.
    QPointer<DesktopHome> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->uses_.paneActive->set(true, self->pane_);
    });
    relayout();
}

DesktopHome::~DesktopHome() {
    const std::shared_ptr<ChatPaneActive>& active = uses_.paneActive;
    // Another home may already have registered its own pane, so the entry is switched off only
    // when it is this home's or empty.
    if (active->column() == pane_ || !active->column()) active->set(false, nullptr);
    watches_.clear();
}

void DesktopHome::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void DesktopHome::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new interface scale comes as a restyle: the window keeps its size, so
    // no resize would lay the columns out again.
    if (event->type() == QEvent::StyleChange) relayout();
}

void DesktopHome::relayout() {
    const AppSettings settings = uses_.settings();
    // The column maths runs in app pixels, so its widths and the rail's
    // follow the interface scale together.
    const double k = interfaceScaleOf(this);
    DesktopHomeInput in;
    // Dividing by k gives app pixels: a 1500-pixel window at scale 1.5 is laid out as 1000, and a
    // list of 300 becomes 450 widget pixels again below.
    in.width = width() / k;
    in.hasFolders = hasFolders_;
    // A drag in progress wins over the saved setting, so the columns follow the pointer before
    // anything is written.
    in.listRatio = liveRatio_.value_or(settings.desktopListRatio);
    in.thirdWidth = liveThird_.value_or(settings.thirdColumnWidth);
    in.tabbedSection = settings.tabbedSection;
    in.openChat = openChat_;
    in.sectionOpen = sectionOpen_;
    in.composeTarget = composeTarget_;
    layout_ = desktopHomeLayout(in);
    // The scope tells the chat column its width in app pixels, as the
    // window operations of the emoji button take it.
    const double appUsable = layout_.usable;
    layout_.usable *= k;
    layout_.list *= k;
    layout_.chat *= k;
    layout_.third *= k;
    host_->setFolderRail(layout_.rail);
    const int h = height();
    const int list = static_cast<int>(layout_.list);
    const int chat = static_cast<int>(layout_.chat);
    if (layout_.columns == DesktopHomeColumns::one) {
        // In one column both get the full width, and desktopHomeLayout has marked exactly one of
        // them as shown.
        listColumn_->setGeometry(0, 0, width(), h);
        scope_->setGeometry(0, 0, width(), h);
    } else {
        listColumn_->setGeometry(0, 0, list, h);
        scope_->setGeometry(list, 0, chat, h);
    }
    listColumn_->setVisible(layout_.listShown);
    scope_->setVisible(layout_.chatShown);
    listContent_->setGeometry(0, 0, listColumn_->width(), h);
    scope_->setLayout(layout_.columns == DesktopHomeColumns::one, appUsable,
                      layout_.columns == DesktopHomeColumns::three);
    separator_->setVisible(layout_.columns != DesktopHomeColumns::one);
    // The grab area covers the last 6 pixels of the list column and so stays off the chat: a list
    // 300 wide puts it at 294 to 299.
    separator_->setGeometry(list - 6, 0, 6, h);
    const bool three = layout_.columns == DesktopHomeColumns::three;
    thirdSeparator_->setVisible(three);
    third_->setVisible(three);
    if (three) {
        // Starts where the chat ends and overlaps the third column's left edge, again leaving the
        // chat uncovered.
        thirdSeparator_->setGeometry(list + chat, 0, 6, h);
        third_->setGeometry(list + chat, 0, static_cast<int>(layout_.third), h);
    }
    separator_->raise();
    thirdSeparator_->raise();
    placePill();
}

void DesktopHome::placePill() {
    const QSize size = connecting_->sizeHint();
    // The pill is a child of the list column, so these coordinates are relative to it: right of
    // the rail if there is one, and flush with the bottom.
    connecting_->setGeometry(layout_.rail ? folderBarWidth(this) : 0, listColumn_->height() - size.height(), size.width(),
                             size.height());
    connecting_->raise();
}

void DesktopHome::dragList(double x) {
    const double k = interfaceScaleOf(this);
    const double rail = layout_.rail ? kDesktopMetrics.folderBarWidth : 0;
    // relayout left layout_.usable in widget pixels, so it is divided back here, while rail is
    // already in app pixels. At scale 1.5 with a 70-pixel rail, x = 600 gives 400 - 70 = 330.
    liveRatio_ = ratioAfterDrag(x / k - rail, layout_.usable / k);
    relayout();
}

void DesktopHome::dragThird(double x) {
    // The third column ends at the home's right edge, so the wanted width is measured from there:
    // at scale 1, a home 1200 wide and x = 850 ask for 350.
    liveThird_ = thirdColumnWidthFor((width() - x) / interfaceScaleOf(this));
    relayout();
}

void DesktopHome::endListDrag() {
    // Without a move there is no live value, so a plain click on the separator writes no setting.
    if (!liveRatio_) return;
    const double ratio = *liveRatio_;
    liveRatio_.reset();
    uses_.settingsChanges->setDesktopListRatio(ratio);
    relayout();
}

void DesktopHome::endThirdDrag() {
    if (!liveThird_) return;
    const double third = *liveThird_;
    // Dropped before relayout, or the live value would keep overriding the saved width.
    liveThird_.reset();
    uses_.settingsChanges->setThirdColumn(std::nullopt, third, std::nullopt, std::nullopt);
    relayout();
}

} // namespace tolm
