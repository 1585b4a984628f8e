#include "features/conversation/bot_command_panel.h"

#include "widgets/avatar.h"
#include "widgets/theme/bot_chat_metrics.h"
#include "widgets/theme/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

constexpr CommandPanelMetrics kCommandPanel{};

} // namespace

CommandPanel::CommandPanel(bool desktop, QWidget* parent) : QWidget(parent), desktop_(desktop) {
    setObjectName(QStringLiteral("chat-commands"));
}

int CommandPanel::rowHeight(bool desktop) { return desktop ? kCommandPanel.rowDesktop : kCommandPanel.rowPhone; }

int CommandPanel::panelHeight(bool desktop, std::size_t rows) {
    const double shown = std::min(double(rows), desktop ? kCommandPanel.rowsDesktop : kCommandPanel.rowsPhone);
    return int(std::lround(rowHeight(desktop) * shown));
}

QString CommandPanel::keyOf(const BotCommandRow& row) { return QStringLiteral("command-") + row.text.mid(1); }

void CommandPanel::setRows(std::vector<BotCommandRow> rows, int highlighted) {
    rows_ = std::move(rows);
    highlighted_ = rows_.empty() ? 0 : std::clamp(highlighted, 0, int(rows_.size()) - 1);
    setFixedHeight(panelHeight(desktop_, rows_.size()));
    setOffset(offset_);
    // The highlighted row stays in view.
    const int top = highlighted_ * rowHeight(desktop_);
    if (top < offset_) setOffset(top);
    else if (top + rowHeight(desktop_) > offset_ + height()) setOffset(top + rowHeight(desktop_) - height());
    update();
}

void CommandPanel::setOffset(int offset) {
    const int content = rowHeight(desktop_) * int(rows_.size());
    offset_ = std::clamp(offset, 0, std::max(0, content - height()));
}

QRect CommandPanel::rowRect(int row) const {
    return QRect(0, row * rowHeight(desktop_) - offset_, width(), rowHeight(desktop_));
}

int CommandPanel::rowAt(QPoint point) const {
    if (!rect().contains(point)) return -1;
    const int row = (point.y() + offset_) / rowHeight(desktop_);
    return row < int(rows_.size()) ? row : -1;
}

void CommandPanel::mouseReleaseEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row >= 0 && event->button() == Qt::LeftButton && onPick) onPick(rows_[std::size_t(row)]);
}

void CommandPanel::wheelEvent(QWheelEvent* event) {
    setOffset(offset_ - event->pixelDelta().y() - event->angleDelta().y() / 3);
    update();
}

void CommandPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.inputBar);
    if (desktop_) p.fillRect(QRect(0, 0, width(), 1), theme.colors.divider);
    const int h = rowHeight(desktop_);
    const int side = desktop_ ? kCommandPanel.avatarDesktop : kCommandPanel.avatarPhone;
    const QFont commandFont = theme.text.rowTitle.font();
    const QFont aboutFont = theme.text.rowSubtitle.font();
    for (int i = offset_ / h; i < int(rows_.size()) && i * h - offset_ < height(); ++i) {
        const BotCommandRow& row = rows_[std::size_t(i)];
        const QRect box = rowRect(i);
        if (desktop_ && i == highlighted_) p.fillRect(box, theme.colors.rowHover);
        const QRectF avatar(kCommandPanel.start, box.top() + (h - side) / 2.0, side, side);
        paintAvatarPlaceholder(p, avatar, theme, QStringLiteral("tg-bot-") + row.bot.peer,
                               row.bot.name.isEmpty() ? row.bot.username : row.bot.name);
        int x = int(avatar.right()) + kCommandPanel.gap;
        const int room = std::max(0, width() - x - kCommandPanel.end);
        const QFontMetrics cm(commandFont);
        const QString command = cm.elidedText(QLatin1Char('/') + row.command, Qt::ElideRight, room);
        p.setFont(commandFont);
        p.setPen(theme.colors.text);
        p.drawText(QRect(x, box.top(), room, h), Qt::AlignVCenter | Qt::AlignLeft, command);
        x += cm.horizontalAdvance(command) + kCommandPanel.gap;
        const int left = std::max(0, width() - x - kCommandPanel.end);
        if (left > 0 && !row.description.isEmpty()) {
            const QFontMetrics am(aboutFont);
            p.setFont(aboutFont);
            p.setPen(theme.colors.textSecondary);
            p.drawText(QRect(x, box.top(), left, h), Qt::AlignVCenter | Qt::AlignLeft,
                       am.elidedText(row.description.simplified(), Qt::ElideRight, left));
        }
    }
}

ConversationCommands::ConversationCommands(Uses uses, QWidget* screen) : uses_(std::move(uses)) {
    panel_ = new CommandPanel(Theme::of(screen).desktop, screen);
    panel_->hide();
    panel_->onPick = [this](const BotCommandRow& row) { pick(row); };
    if (uses_.bots) botsSub_ = uses_.bots.state.listen([this](const BotChatMap&) { refresh(); });
}

ConversationCommands::~ConversationCommands() = default;

void ConversationCommands::setChat(const ChatSummaryPtr& chat) {
    chat_ = chat;
    if (chat_ && uses_.commands && askedFor_ != chat_->id && chat_->network == ChatNetwork::telegram &&
        !chat_->isDirect && chat_->canSend) {
        askedFor_ = chat_->id;
        tasks_.spawn([](ConversationCommands* self, std::shared_ptr<BotChatCommands> commands,
                        ChatSummary summary) -> QCoro::Task<void> {
            auto asking = commands->of(summary);
            std::vector<ChatBot> found = co_await std::move(asking);
            self->groupBots_ = std::move(found);
            self->refresh();
        }(this, uses_.commands, *chat_));
    }
    refresh();
}

std::optional<ChatBot> ConversationCommands::directBot() const {
    if (!chat_ || !chat_->isDirect || chat_->network != ChatNetwork::telegram || !uses_.bots) return std::nullopt;
    const std::optional<TelegramBotInfo> info = uses_.bots.store->bot(chat_->id);
    if (!info) return std::nullopt;
    ChatBot bot;
    bot.peer = botPeerOf(chat_->partnerId).value_or(QString());
    bot.name = chat_->title;
    bot.username = info->username;
    bot.avatar = chat_->avatarUrl;
    bot.commands = info->commands;
    return bot;
}

std::vector<ChatBot> ConversationCommands::bots() const {
    if (auto bot = directBot()) return {*bot};
    return groupBots_;
}

void ConversationCommands::fieldChanged(const QString& text, std::optional<int> caret, bool writable) {
    writable_ = writable;
    const std::optional<QString> query = caret ? commandQueryOf(text, *caret) : std::nullopt;
    if (query != query_) highlighted_ = 0;
    query_ = query;
    refresh();
}

void ConversationCommands::setMenuOpen(bool open) {
    menuOpen_ = open;
    highlighted_ = 0;
    refresh();
}

bool ConversationCommands::shown() const { return panel_ && !panel_->isHidden(); }

void ConversationCommands::refresh() {
    const std::optional<QString> query = query_ ? query_ : (menuOpen_ ? std::optional<QString>(QString()) : std::nullopt);
    std::vector<BotCommandRow> rows;
    if (query && writable_) rows = botCommandRows(bots(), *query);
    const bool was = shown();
    if (rows.empty()) {
        panel_->hide();
    } else {
        panel_->setRows(std::move(rows), highlighted_);
        if (composer_.isValid())
            panel_->setGeometry(composer_.x(), composer_.y() - panel_->height(), composer_.width(), panel_->height());
        panel_->show();
        panel_->raise();
    }
    if (was != shown() && onShownChange) onShownChange();
}

void ConversationCommands::place(const QRect& composer) {
    composer_ = composer;
    if (shown()) panel_->setGeometry(composer.x(), composer.y() - panel_->height(), composer.width(), panel_->height());
}

bool ConversationCommands::key(QKeyEvent* event) {
    if (!shown() || !Theme::of(panel_).desktop) return false;
    const int count = int(panel_->rows().size());
    switch (event->key()) {
    case Qt::Key_Up: highlighted_ = (highlighted_ + count - 1) % count; break;
    case Qt::Key_Down: highlighted_ = (highlighted_ + 1) % count; break;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return false;
        pick(panel_->rows()[std::size_t(std::clamp(highlighted_, 0, count - 1))]);
        return true;
    default: return false;
    }
    panel_->setRows(panel_->rows(), highlighted_);
    return true;
}

void ConversationCommands::pick(const BotCommandRow& row) {
    const QString text = row.text;
    menuOpen_ = false;
    query_.reset();
    if (uses_.clearField) uses_.clearField();
    refresh();
    if (uses_.send) uses_.send(text);
}

} // namespace tolm
