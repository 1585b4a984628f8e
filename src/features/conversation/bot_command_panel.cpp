/*
 * Lists the commands of a chat's bots above the message composer and sends the one picked.
 * ConversationCommands holds the state (chat, typed query, open menu, writable field, highlighted
 * row) and works as the controller: a change to it runs refresh, which derives the rows and
 * decides whether the panel and the two buttons show. CommandPanel paints the rows it is handed
 * and reports a pick through onPick, while the buttons report clicks. Taps and the Enter or Tab
 * keys both end in pick, which closes the list, clears the field and sends the command. The panel
 * sits on top of the rectangle last given to place.
 */
#include "features/conversation/bot_command_panel.h"

#include "widgets/top_rounded.h"

#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/theme/bot_chat_metrics.h"
#include "widgets/theme/theme.h"

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

constexpr CommandPanelMetrics kCommandPanel{};
constexpr BotMenuMetrics kBotMenu{};

} // namespace

CommandPanel::CommandPanel(bool desktop, QWidget* parent) : ScrolledRows(parent), desktop_(desktop) {
    setObjectName(QStringLiteral("chat-commands"));
    if (!desktop_) {
        // Raised over the chat on the phone: the shadow falls outside the panel.
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(kCommandPanel.shadowPhone * 2);
        shadow->setOffset(0, -1);
        shadow->setColor(Theme::of(this).metrics.menuShadow);
        setGraphicsEffect(shadow);
    }
}

void CommandPanel::setAvatars(std::shared_ptr<AvatarCache> cache, AvatarFetch fetch) {
    avatars_ = std::move(cache);
    fetch_ = std::move(fetch);
    update();
}

// Gives a null image when there is no cache, the bot has no avatar, or the lookup has no picture
// to return. The lookup shares asked_ and fetch_ across rows and repaints.
QImage CommandPanel::avatarOf(const ChatBot& bot, int side) {
    if (!avatars_ || !bot.avatar) return {};
    return avatarPictureOrAsk(*avatars_, *bot.avatar, side, this, asked_, fetch_).value_or(QImage());
}

int CommandPanel::rowHeight(bool desktop) { return desktop ? kCommandPanel.rowDesktop : kCommandPanel.rowPhone; }

// The row limit is a double, so a long list can end in a cut row that hints at more below. With
// rows 40 high and a limit of 5.5, ten rows give 220 and three give 120.
int CommandPanel::panelHeight(bool desktop, std::size_t rows) {
    const double shown = std::min(double(rows), desktop ? kCommandPanel.rowsDesktop : kCommandPanel.rowsPhone);
    return int(std::lround(rowHeight(desktop) * shown));
}

// Drops the first character of the row's text: "/help" becomes "command-help".
QString CommandPanel::keyOf(const BotCommandRow& row) { return QStringLiteral("command-") + row.text.mid(1); }

void CommandPanel::setRows(std::vector<BotCommandRow> rows, int highlighted) {
    rows_ = std::move(rows);
    // An empty list is handled apart because std::clamp with an upper bound of -1 below the lower
    // bound 0 is undefined. Otherwise an index left over from a longer list lands on the last row.
    highlighted_ = rows_.empty() ? 0 : std::clamp(highlighted, 0, int(rows_.size()) - 1);
    setFixedHeight(panelHeight(desktop_, rows_.size()));
    setOffset(scrollOffset());
    // The highlighted row stays in view.
    keepInView(highlighted_);
    update();
}

void CommandPanel::pickRow(int row) {
    if (onPick) onPick(rows_[std::size_t(row)]);
}

void CommandPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    if (desktop_) {
        // Flat, with a line along its top edge.
        p.fillRect(rect(), theme.colors.inputBar);
        p.fillRect(QRect(0, 0, width(), 1), theme.colors.divider);
    } else {
        // Rounded at the top; the chat shows in the corners.
        const QPainterPath surface = topRoundedPath(rect(), kCommandPanel.cornerPhone);
        p.fillPath(surface, theme.colors.inputBar);
        // Without the clip, row backgrounds and avatars could paint over the rounded corners.
        p.setClipPath(surface);
    }
    const int h = rowHeight(desktop_);
    const int side = desktop_ ? kCommandPanel.avatarDesktop : kCommandPanel.avatarPhone;
    const QFont commandFont = theme.text.rowTitle.font();
    const QFont aboutFont = theme.text.rowSubtitle.font();
    // Starts at the row cut by the top edge and stops at the first one that begins below the
    // bottom. With rows 40 high and an offset of 100, painting starts at row 2, whose top is then
    // at -20.
    for (int i = scrollOffset() / h; i < int(rows_.size()) && i * h - scrollOffset() < height(); ++i) {
        const BotCommandRow& row = rows_[std::size_t(i)];
        const QRect box = rowRect(i);
        // The highlight is moved by keys, which ConversationCommands::key handles on the desktop
        // alone, so the phone shows none.
        if (desktop_ && i == highlighted_) p.fillRect(box, theme.colors.rowHover);
        const QRectF avatar(kCommandPanel.start, box.top() + (h - side) / 2.0, side, side);
        // A bot without a name is drawn under its username.
        paintAvatar(p, avatar, theme, QStringLiteral("tg-bot-") + row.bot.peer,
                    row.bot.name.isEmpty() ? row.bot.username : row.bot.name,
                    avatarOf(row.bot, avatarDecodeSide(side, devicePixelRatioF())));
        int x = int(avatar.right()) + kCommandPanel.gap;
        const int room = std::max(0, width() - x - kCommandPanel.end);
        const QFontMetrics cm(commandFont);
        const QString command = cm.elidedText(QLatin1Char('/') + row.command, Qt::ElideRight, room);
        p.setFont(commandFont);
        p.setPen(theme.colors.text);
        p.drawText(QRect(x, box.top(), room, h), Qt::AlignVCenter | Qt::AlignLeft, command);
        // Measures the command as elided, so the description starts right after what was really
        // drawn. The command has first claim on the width; a long one leaves the description
        // little or nothing.
        x += cm.horizontalAdvance(command) + kCommandPanel.gap;
        const int left = std::max(0, width() - x - kCommandPanel.end);
        if (left > 0 && !row.description.isEmpty()) {
            const QFontMetrics am(aboutFont);
            p.setFont(aboutFont);
            p.setPen(theme.colors.textSecondary);
            // simplified() folds line breaks and runs of spaces, keeping the description on one
            // line.
            p.drawText(QRect(x, box.top(), left, h), Qt::AlignVCenter | Qt::AlignLeft,
                       am.elidedText(row.description.simplified(), Qt::ElideRight, left));
        }
    }
}

BotMenuButton::BotMenuButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("bot-menu-button"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(AppLocalizations::of(this).text("botCommands"));
}

// The label shows while the field is empty and folds away once there is text, leaving just the
// sign. A missing or empty label falls back to the localized default. A call that leaves
// fieldEmpty as it was does not disturb a running animation.
void BotMenuButton::setState(bool open, bool fieldEmpty, std::optional<QString> label) {
    open_ = open;
    label_ = label && !label->isEmpty() ? *label : AppLocalizations::of(this).text("botMenu");
    if (fieldEmpty != labelShown_) {
        labelShown_ = fieldEmpty;
        if (isVisible()) {
            // From where it stands now, also when it turns back midway.
            from_ = share_;
            elapsed_ = 0;
            // A running listener is kept; resetting from_ and elapsed_ is enough to turn it round.
            if (!moving_.active()) {
                AnimationTicker& ticker = ticker_ ? *ticker_ : AnimationTicker::of(this);
                moving_ = ticker.listen([this](double ms) { step(ms); });
            }
        } else {
            // A button not on screen jumps straight to its end state, so it doesn't appear in
            // mid-move.
            moving_.cancel();
            share_ = labelShown_ ? 1 : 0;
        }
    }
    updateGeometry();
    update();
}

// Adds up the time between ticks and eases share_ from from_ to its target. Turned back at 0.4 and
// heading for 1, it stands at 0.4 + 0.6 * 0.5 = 0.7 halfway through.
void BotMenuButton::step(double elapsedMs) {
    elapsed_ += elapsedMs;
    const double t = std::min(1.0, elapsed_ / kLabelMs);
    const double to = labelShown_ ? 1 : 0;
    share_ = from_ + (to - from_) * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
    if (t >= 1) {
        // Lands exactly on 0 or 1, free of rounding, as paintEvent skips the label when share_ is
        // 0.
        share_ = to;
        moving_.cancel();
    }
    // sizeHint depends on share_, so the layout must be told at each step, not just the painter.
    updateGeometry();
    update();
}

QString BotMenuButton::signName() const { return open_ ? QStringLiteral("bot-menu-close") : QStringLiteral("bot-menu-sign"); }

QString BotMenuButton::shownLabel() const { return labelShown_ ? label_ : QString(); }

// The full width of the label, capped at labelMax, plus the gap before it. It ignores share_;
// sizeHint does the scaling.
int BotMenuButton::labelWidth() const {
    QFont bold = Theme::of(this).text.rowTitle.font();
    bold.setBold(true);
    return std::min(QFontMetrics(bold).horizontalAdvance(label_), kBotMenu.labelMax) + kBotMenu.gap;
}

QSize BotMenuButton::sizeHint() const {
    const int label = int(std::lround(share_ * labelWidth()));
    return QSize(kBotMenu.padding * 2 + kBotMenu.sign + label, kBotMenu.height);
}

void BotMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const QRectF pill = QRectF(rect()).adjusted(1, kBotMenu.inset, -1, -kBotMenu.inset);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.accent);
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const QRectF sign(kBotMenu.padding, (height() - kBotMenu.sign) / 2.0, kBotMenu.sign, kBotMenu.sign);
    QPen pen(theme.colors.onAccent, 2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    if (open_) {
        p.drawLine(sign.topLeft() + QPointF(3, 3), sign.bottomRight() - QPointF(3, 3));
        p.drawLine(sign.topRight() + QPointF(-3, 3), sign.bottomLeft() + QPointF(3, -3));
    } else {
        for (int i = 0; i < 3; ++i) {
            // Spreads three lines evenly, 4 from the top and bottom of the sign: in a sign 20 high
            // they lie at 4, 10 and 16.
            const double y = sign.top() + 4 + i * (sign.height() - 8) / 2;
            p.drawLine(QPointF(sign.left() + 2, y), QPointF(sign.right() - 2, y));
        }
    }
    if (share_ <= 0) return;
    QFont bold = theme.text.rowTitle.font();
    bold.setBold(true);
    p.setFont(bold);
    QColor ink = theme.colors.onAccent;
    // The label fades along with the width, in proportion to share_.
    ink.setAlphaF(float(ink.alphaF() * share_));
    p.setPen(ink);
    // While the pill moves the label keeps its full width and is cut by the pill.
    const QRect text(int(sign.right()) + kBotMenu.gap, 0, labelWidth() - kBotMenu.gap, height());
    p.setClipRect(pill);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(bold).elidedText(label_, Qt::ElideRight, text.width()));
}

BotFieldButton::BotFieldButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("bot-commands-button"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(AppLocalizations::of(this).text("botCommands"));
}

QSize BotFieldButton::sizeHint() const { return QSize(kBotMenu.fieldButton, kBotMenu.fieldButton); }

void BotFieldButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const double side = kBotMenu.fieldButton * 0.45;
    const QRectF box(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    p.setPen(QPen(theme.colors.hint, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 3, 3);
    QFont bold = theme.text.rowTitle.font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("/"));
}

ConversationCommands::ConversationCommands(Uses uses, QWidget* screen) : uses_(std::move(uses)) {
    // Panel and buttons are children of the screen, which owns them. They start hidden until
    // refresh finds a reason to show them.
    panel_ = new CommandPanel(Theme::of(screen).desktop, screen);
    panel_->setAvatars(uses_.avatars, uses_.loadAvatar);
    panel_->hide();
    menuButton_ = new BotMenuButton(screen);
    menuButton_->hide();
    QObject::connect(menuButton_, &QAbstractButton::clicked, menuButton_, [this] { tapMenu(); });
    fieldButton_ = new BotFieldButton(screen);
    fieldButton_->hide();
    QObject::connect(fieldButton_, &QAbstractButton::clicked, fieldButton_, [this] {
        if (uses_.startCommand) uses_.startCommand();
    });
    panel_->onPick = [this](const BotCommandRow& row) { pick(row); };
    // Bot facts can arrive or change after the chat is set, so a new state recomputes everything.
    if (uses_.bots) botsSub_ = uses_.bots.state.listen([this](const BotChatMap&) { refresh(); });
}

ConversationCommands::~ConversationCommands() = default;

void ConversationCommands::setChat(const ChatSummaryPtr& chat) {
    chat_ = chat;
    // Asks for the bots of a Telegram group the user can write in; a direct chat gets its bot from
    // the store through directBot. askedFor_ keeps the last id asked about, so setting the same
    // chat again starts no second request.
    if (chat_ && uses_.commands && askedFor_ != chat_->id && chat_->network == ChatNetwork::telegram &&
        !chat_->isDirect && chat_->canSend) {
        askedFor_ = chat_->id;
        // The lambda captures nothing and takes its values as parameters, because a coroutine's
        // frame keeps parameters but not the captures of a lambda that is gone after the call. The
        // summary is a copy for the same reason.
        tasks_.spawn([](ConversationCommands* self, std::shared_ptr<BotChatCommands> commands,
                        ChatSummary summary) -> QCoro::Task<void> {
            auto asking = self->tasks_.run(commands->of(summary));
            std::vector<ChatBot> found = co_await std::move(asking);
            self->groupBots_ = std::move(found);
            self->refresh();
        }(this, uses_.commands, *chat_));
    }
    // Runs without waiting for the group's answer, which triggers its own refresh.
    refresh();
}

// Builds a ChatBot from the chat and the stored bot facts, so that direct and group chats share
// the same row code. Gives none when the store doesn't know the chat as a bot's.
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

void ConversationCommands::tapMenu() {
    const std::optional<TelegramBotInfo> info = chat_ && uses_.bots ? uses_.bots.store->bot(chat_->id) : std::nullopt;
    // A bot with a web app and no commands has nothing to list, so the tap goes to the web app
    // callback and the panel stays as it is.
    if (info && info->menuKind == BotMenuKind::webApp && info->commands.empty()) {
        if (uses_.webAppMenu) uses_.webAppMenu();
        return;
    }
    setMenuOpen(!menuOpen_);
}

void ConversationCommands::fieldChanged(const QString& text, std::optional<int> caret, bool writable) {
    writable_ = writable;
    fieldEmpty_ = text.isEmpty();
    const std::optional<QString> query = caret ? commandQueryOf(text, *caret) : std::nullopt;
    // The highlight goes back to the first row when the query changes, but survives a caret move
    // that leaves the query the same.
    if (query != query_) highlighted_ = 0;
    query_ = query;
    refresh();
}

void ConversationCommands::setWritable(bool writable) {
    if (writable == writable_) return;
    writable_ = writable;
    if (!writable_) menuOpen_ = false;
    refresh();
}

void ConversationCommands::setMenuOpen(bool open) {
    menuOpen_ = open;
    highlighted_ = 0;
    refresh();
}

// Asks isHidden, not isVisible: the latter is also false while the parent screen is off screen,
// which would look like a closed panel.
bool ConversationCommands::shown() const { return panel_ && !panel_->isHidden(); }

void ConversationCommands::refresh() {
    const std::vector<ChatBot> present = bots();
    const bool has = std::any_of(present.begin(), present.end(), [](const ChatBot& b) { return !b.commands.empty(); });
    if (has != hasCommands_) {
        // Stored before the callback runs, so a refresh made from inside it doesn't report the
        // same change again.
        hasCommands_ = has;
        if (onHasCommands) onHasCommands(has);
    }
    // A typed query wins over the open menu, which counts as a query without text.
    const std::optional<QString> query = query_ ? query_ : (menuOpen_ ? std::optional<QString>(QString()) : std::nullopt);
    std::vector<BotCommandRow> rows;
    if (query && writable_) rows = botCommandRows(present, *query);
    // The menu button of a bot chat; else the "/" box while the field is empty.
    const std::optional<TelegramBotInfo> info = chat_ && uses_.bots && chat_->isDirect ? uses_.bots.store->bot(chat_->id)
                                                                                        : std::nullopt;
    const bool menu = writable_ && info && (!info->commands.empty() || info->menuKind == BotMenuKind::webApp);
    // Set before setVisible, so a button about to appear takes its end state at once instead of
    // animating.
    if (menu) menuButton_->setState(menuOpen_, fieldEmpty_, info->menuText);
    menuButton_->setVisible(menu);
    fieldButton_->setVisible(!menu && writable_ && has && fieldEmpty_);
    // Taken before the panel is touched, so that onShownChange fires on a real change and not on
    // each refresh.
    const bool was = shown();
    if (rows.empty()) {
        panel_->hide();
    } else {
        // Must come before the geometry: setRows fixes the height from which the top edge is
        // worked out. A composer at y 600 and a panel 200 high put the panel at 400.
        panel_->setRows(std::move(rows), highlighted_);
        if (composer_.isValid())
            panel_->setGeometry(composer_.x(), composer_.y() - panel_->height(), composer_.width(), panel_->height());
        panel_->show();
        panel_->raise();
    }
    if (was != shown() && onShownChange) onShownChange();
}

// Remembers the rectangle even while the panel is hidden, for refresh to use when it next shows.
void ConversationCommands::place(const QRect& composer) {
    composer_ = composer;
    if (shown()) panel_->setGeometry(composer.x(), composer.y() - panel_->height(), composer.width(), panel_->height());
}

// Returns true when the key was used for the list and false when it was left alone. A shown panel
// has at least one row, since refresh hides an empty one, so count is never zero in the modulo.
bool ConversationCommands::key(QKeyEvent* event) {
    if (!shown() || !Theme::of(panel_).desktop) return false;
    const int count = int(panel_->rows().size());
    switch (event->key()) {
    // Adding count keeps the sum from going negative: from row 0 of 5, (0 + 5 - 1) % 5 gives 4,
    // the last row.
    case Qt::Key_Up: highlighted_ = (highlighted_ + count - 1) % count; break;
    case Qt::Key_Down: highlighted_ = (highlighted_ + 1) % count; break;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With Shift or Ctrl held the key is not a pick and is left to the caller.
        if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return false;
        pick(panel_->rows()[std::size_t(std::clamp(highlighted_, 0, count - 1))]);
        return true;
    default: return false;
    }
    panel_->setRows(panel_->rows(), highlighted_);
    return true;
}

void ConversationCommands::pick(const BotCommandRow& row) {
    // Copied first, as row may point into the panel's own list, which a refresh set off by
    // clearing the field can replace.
    const QString text = row.text;
    menuOpen_ = false;
    query_.reset();
    if (uses_.clearField) uses_.clearField();
    // The list is closed and the field cleared before the command is sent, so send runs with the
    // picking state already reset.
    refresh();
    if (uses_.send) uses_.send(text);
}

} // namespace tolm
