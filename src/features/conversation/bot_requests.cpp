/*
 * Serves the bot keys that need the Telegram bridge or the user's consent, and builds the dialogs
 * that ask for it. The requests are coroutines of BotRequests that put their questions through
 * uses_.questions, call the bridge through uses_.bots and end by opening an address, showing an
 * error or raising the Telegram-only sheet. A login key can go to the bridge twice: once to learn
 * which site asks, then again with the user's answer. context_ is the screen under the dialogs and
 * is tested again after waits, since it can close while a question or a bridge call is pending.
 */
#include "features/conversation/bot_requests.h"

#include "data/bridges/bridge_errors.h"
#include "data/chat_exception.h"
#include "data/telegram/bot_markup_reader.h"
#include "features/conversation/telegram_only_sheet.h"
#include "l10n/app_localizations.h"
#include "widgets/link_opener.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/bot_request_metrics.h"
#include "widgets/theme/theme.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <variant>

namespace tolm {

namespace {

// The dialog's text and rows in the theme's dialog body style.
void dressLoginText(QWidget* text, const QWidget* under) {
    const Theme& theme = Theme::of(under);
    const TextStyle& body = theme.text.dialogBody;
    text->setFont(body.font());
    // The palette is copied, changed and set back, so roles not named here keep their colours.
    // WindowText is the role BotCheckRow::paintEvent draws its label with, and QLabel uses it too.
    QPalette palette = text->palette();
    const QColor color = body.colorOr(theme.colors.dialogText);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Highlight, theme.colors.accent);
    text->setPalette(palette);
}

// The row starts checked, so pressing Open without touching a row answers yes to what it asks. The
// key becomes the object name.
BotCheckRow* loginCheckRow(const QString& key, const QString& label, QWidget* parent) {
    auto* row = new BotCheckRow(label, parent);
    row->setObjectName(key);
    row->setChecked(true);
    dressLoginText(row, parent);
    return row;
}

// The refusal code that pressLoginButton turns into false, which sends the caller to the
// Telegram-only sheet; other refusals are shown as errors.
constexpr const char* kNeedsTelegram = "URL_AUTH_NEEDS_TELEGRAM";

} // namespace

// The label is stored as the button's own text, which textRect and paintEvent read back. Being
// checkable, QAbstractButton flips the state on a click by itself, so the row needs no click
// handler.
BotCheckRow::BotCheckRow(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The box sits at the left edge, centred in the row's height: with a side of 16 in a row 48 high
// its top is at 16.
QRect BotCheckRow::boxRect() const {
    QStyleOptionButton option;
    option.initFrom(this);
    const int side = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    return QRect(0, (height() - side) / 2, side, side);
}

// Where the wrapped label falls in a row of this width, measured from the top. With a box of 16
// and a gap of 6, a width of 200 leaves 178 for the text, starting at 22. The huge height lets
// wrapping alone decide how tall the result is, and the floor of 1 keeps the width positive when
// the row is narrower than its box.
QRect BotCheckRow::textRect(int width) const {
    QStyleOptionButton option;
    option.initFrom(this);
    const int side = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int gap = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    const int left = side + gap;
    return fontMetrics().boundingRect(QRect(left, 0, std::max(1, width - left), 100000),
                                      Qt::TextWordWrap | Qt::AlignLeft, text());
}

// The larger of the scaled theme row height and the wrapped label plus one font height. As the
// label is centred when painted, that extra height is split above and below it.
int BotCheckRow::heightForWidth(int width) const {
    const int least = int(kBotRequestMetrics.login.rowHeight * Theme::of(this).metrics.appScale());
    return std::max(least, textRect(width).height() + fontMetrics().height());
}

// Measuring at a width of 100000 practically rules out wrapping, so the right edge found is that
// of the label on one line; short labels still get 200.
QSize BotCheckRow::sizeHint() const {
    const int width = std::max(200, textRect(100000).right());
    return {width, heightForWidth(width)};
}

// At 120 wide a long label wraps into more lines, so the least height is worked out for that same
// width.
QSize BotCheckRow::minimumSizeHint() const { return {120, heightForWidth(120)}; }

void BotCheckRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = boxRect();
    // initFrom copies the widget's general state but knows nothing of checked or not, so On or Off
    // has to be added for the style to draw the right box.
    option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (!isEnabled()) option.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, this);
    QRect text = textRect(width());
    // textRect measures from the top of the row; moving the result centres the label beside the
    // box, which boxRect centres the same way.
    text.moveTop((height() - text.height()) / 2);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(text, Qt::TextWordWrap | Qt::AlignLeft, this->text());
}

// Parent is optional: locale, words and theme come from it when given, otherwise from the dialog
// itself. The rows are created and checked before the toggled signal is connected, so building the
// dialog does not run loginFlipped.
UrlAuthDialog::UrlAuthDialog(BotUrlAsk ask, const QString& name, QWidget* parent)
    : ThemedDialog(parent), ask_(std::move(ask)) {
    setObjectName(QStringLiteral("bot-login-dialog"));
    if (parent) setLocale(parent->locale());
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    setTitle(l10n.text("botLinkQuestion"));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* question = new QLabel(l10n.textWith("botLinkDetail", {{"link", ask_.domain}}), content);
    question->setWordWrap(true);
    dressLoginText(question, parent ? parent : this);
    column->addWidget(question);
    column->addSpacing(int(kBotRequestMetrics.login.rowsTop * Theme::of(parent ? parent : this).metrics.appScale()));
    login_ = loginCheckRow(QStringLiteral("bot-login-as"),
                           l10n.textWith("botLoginAs", {{"domain", ask_.domain}, {"name", name}}), content);
    column->addWidget(login_);
    // Without a wish to write there is no second row and write_ stays null, which loginFlipped and
    // the Open handler both test for.
    if (ask_.write) {
        write_ = loginCheckRow(QStringLiteral("bot-login-write"), l10n.textWith("botLoginWrite", {{"bot", ask_.bot}}),
                               content);
        column->addWidget(write_);
    }
    connect(login_, &QAbstractButton::toggled, this, &UrlAuthDialog::loginFlipped);
    setContent(content);
    auto* cancel = new DialogButton(l10n.text("botLoginCancel"), false, this);
    cancel->setObjectName(QStringLiteral("bot-login-cancel"));
    auto* open = new DialogButton(l10n.text("botLinkOpen"), false, this);
    open->setObjectName(QStringLiteral("bot-login-open"));
    addAction(cancel);
    addAction(open);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // choice_ is filled here alone, before accept, so after Cancel it is still empty and counts as
    // declined. Write is true only when the row exists and both boxes are on: with the login row
    // off the answer is {false, false}.
    connect(open, &QPushButton::clicked, this, [this] {
        choice_ = UrlAuthChoice{login_->isChecked(), write_ && login_->isChecked() && write_->isChecked()};
        accept();
    });
    restyle();
}

void UrlAuthDialog::loginFlipped(bool on) {
    if (!write_) return;
    // Writing goes with logging in: off with it, and left off when it comes back.
    if (!on) write_->setChecked(false);
    write_->setEnabled(on);
    // The widget owns its effect and deletes the former one when a new one is set, so repeated
    // flips do not pile up effects.
    auto* fade = new QGraphicsOpacityEffect(write_);
    fade->setOpacity(on ? 1.0 : kBotRequestMetrics.login.lockedOpacity);
    write_->setGraphicsEffect(fade);
}

// Empty when the dialog closed without Open; an answer with login false is something else, as the
// user then still wants the page, without logging in.
QCoro::Task<std::optional<UrlAuthChoice>> askUrlAuth(QWidget* parent, BotUrlAsk ask, QString name) {
    auto asking = openAndWait(new UrlAuthDialog(std::move(ask), name, parent),
                              [](UrlAuthDialog& d) { return d.choice(); });
    std::optional<UrlAuthChoice> choice = co_await std::move(asking);
    co_return choice;
}

// The number is added as its own paragraph only when it is known; without it the question still
// stands, just without saying which number goes.
QCoro::Task<bool> askShareContact(QWidget* parent, std::optional<QString> phone) {
    const AppLocalizations l10n = AppLocalizations::of(parent);
    QString body = l10n.text("botShareContactBody");
    if (phone)
        body += QStringLiteral("\n\n") + l10n.textWith("botShareContactPhone", {{"phone", shownBotPhone(*phone)}});
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("bot-share-contact");
    options.detail = body;
    auto asking = confirm(parent, l10n.text("botShareContact"), l10n.text("botShareContactTitle"), options);
    const bool yes = co_await std::move(asking);
    co_return yes;
}

QCoro::Task<bool> askOpenBotLink(QWidget* parent, QString address) {
    const AppLocalizations l10n = AppLocalizations::of(parent);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("open-link");
    options.detail = l10n.textWith("botLinkDetail", {{"link", address}});
    auto asking = confirm(parent, l10n.text("botLinkOpen"), l10n.text("botLinkQuestion"), options);
    const bool yes = co_await std::move(asking);
    co_return yes;
}

// "4930" becomes "+4930", while "+4930" stays as it is. An empty phone would come out as a bare
// "+", so shareBotContact passes none instead.
QString shownBotPhone(const QString& phone) {
    return phone.startsWith(QLatin1Char('+')) ? phone : QLatin1Char('+') + phone;
}

// Fills in the app's own dialog for each question the owner left out, so the methods below can
// call all four without testing them. The defaults hold the screen by QPointer, which turns null
// when the widget is destroyed instead of dangling.
BotRequests::BotRequests(Uses uses, QWidget* context) : uses_(std::move(uses)), context_(context) {
    Questions& q = uses_.questions;
    QPointer<QWidget> over = context_;
    if (!q.openLink) q.openLink = [over](QString address) { return askOpenBotLink(over, std::move(address)); };
    if (!q.urlAuth)
        q.urlAuth = [over](BotUrlAsk ask, QString name) { return askUrlAuth(over, std::move(ask), std::move(name)); };
    if (!q.shareContact)
        q.shareContact = [over](std::optional<QString> phone) { return askShareContact(over, std::move(phone)); };
    if (!q.telegramOnly) q.telegramOnly = [](QWidget* parent) { return askTelegramOnly(parent); };
}

QUrl BotRequests::telegramPage(const ChatSummary& chat) const {
    std::optional<QString> username = uses_.botUsername ? uses_.botUsername(chat.id) : std::nullopt;
    // A stored but empty user name counts as not known, so the link is then built without one.
    if (username && username->isEmpty()) username.reset();
    return telegramAppLink(chat.partnerId, username);
}

// Used to fill in the name and phone the questions show. Missing operations, a group that is not
// offered and a failed status call all give none, and the callers go on without those details.
QCoro::Task<std::optional<BridgeLogin>> BotRequests::ownLogin(ChatSummaryPtr chat) {
    if (!uses_.telegram || !uses_.telegram.offered(ChatGroup::telegramGroups)) co_return std::nullopt;
    try {
        auto asking = uses_.telegram->bridgeStatus(ChatNetwork::telegram);
        const BridgeStatus status = co_await tasks_.run(std::move(asking));
        co_return loginFor(status, chat->receiver.value_or(QString()));
    } catch (const ChatException&) {
        // A bridge that cannot tell its logins names nobody.
        co_return std::nullopt;
    }
}

// For addresses the user has agreed to, so no second question is raised. The kind of address is
// still tested, because the one from the bridge arrives after the user answered.
void BotRequests::openAgreed(const QString& address) {
    if (!telegramKeyOpens(address) || !uses_.linkOpener) return;
    openOutsideOrTell(context_, *uses_.linkOpener, QUrl(address));
}

QCoro::Task<void> BotRequests::openBotLink(QString address) {
    // An address that does not parse, or would start something else than a
    // browser or Telegram, does nothing at all.
    if (!telegramKeyOpens(address) || !context_) co_return;
    auto asking = uses_.questions.openLink(address);
    const bool yes = co_await tasks_.run(std::move(asking));
    // The screen may have gone while the question was open, so a yes alone is not enough to go on.
    if (!yes || !context_ || !uses_.linkOpener) co_return;
    openOutsideOrTell(context_, *uses_.linkOpener, QUrl(address));
}

QCoro::Task<void> BotRequests::telegramOnly(QUrl address) {
    if (!context_) co_return;
    auto sheet = showTelegramOnlySheet(context_, uses_.linkOpener, std::move(address), uses_.questions.telegramOnly);
    co_await tasks_.run(std::move(sheet));
}

// The result tells the caller whether anything is left to do: false asks it to show the
// Telegram-only sheet. A missing chat, message or bridge operation gives true, so nothing follows.
QCoro::Task<bool> BotRequests::pressLoginButton(ChatSummaryPtr chat, ChatMessagePtr message, TelegramButton key) {
    if (!chat || !message || !uses_.bots) co_return true;
    try {
        // Both answers are left empty in this first call: the user has not been asked yet, and the
        // reply says whether a question is needed.
        auto first = uses_.bots->telegramBotUrlAuth(chat->id, message->id, key, std::nullopt, std::nullopt);
        const BotUrlAuth auth = co_await tasks_.run(std::move(first));
        if (!context_) co_return true;
        // The bridge gave an address straight away, so the user has not agreed to anything yet;
        // openBotLink asks before opening it.
        if (const auto* open = std::get_if<BotUrlOpen>(&auth)) {
            auto opening = openBotLink(open->url);
            co_await std::move(opening);
            co_return true;
        }
        const BotUrlAsk ask = std::get<BotUrlAsk>(auth);
        // The login serves just to name the account in the question; when it is not known the name
        // is empty and the question is asked all the same.
        auto looking = ownLogin(chat);
        const std::optional<BridgeLogin> login = co_await std::move(looking);
        auto asking = uses_.questions.urlAuth(ask, login ? login->name : QString());
        const std::optional<UrlAuthChoice> choice = co_await tasks_.run(std::move(asking));
        // Declining counts as dealt with: no page opens and no sheet follows.
        if (!choice || !context_) co_return true;
        // Open was pressed with the login row off, so the key's plain address is fetched and
        // opened without the identity being confirmed. The press itself was the consent, hence
        // openAgreed and no further question.
        if (!choice->login) {
            auto plain = uses_.bots->telegramBotPlainUrl(chat->id, message->id, key);
            const std::optional<QString> address = co_await tasks_.run(std::move(plain));
            if (address && context_) openAgreed(*address);
            co_return true;
        }
        // The identity goes only now, and only to the site the bridge named.
        auto again = uses_.bots->telegramBotUrlAuth(chat->id, message->id, key, true, ask.write && choice->write);
        const BotUrlAuth confirmed = co_await tasks_.run(std::move(again));
        // Opens only if the bridge now gives an address; should it ask again, the press ends here
        // without another dialog.
        if (const auto* open = std::get_if<BotUrlOpen>(&confirmed); open && context_) openAgreed(open->url);
        co_return true;
    } catch (const TelegramRefusal& refusal) {
        if (refusal.code() == QLatin1String(kNeedsTelegram)) co_return false;
        if (context_) showChatError(context_, refusal);
        co_return true;
    } catch (const ChatException& error) {
        // No route means only Telegram can serve the key, so the caller takes over. A key that is
        // gone ends silently, and other errors are shown while the screen is still there.
        if (error.error() == ChatError::telegramNoRoute) co_return false;
        if (error.error() != ChatError::botButtonGone && context_) showChatError(context_, error);
        co_return true;
    }
}

// Three ways out: a contact request shares the phone, a poll request opens the poll screen if the
// caller gave one, and the rest get the Telegram-only sheet. A poll request without onPoll lands
// there too, like a request for a location.
QCoro::Task<void> BotRequests::pressBotKey(ChatSummaryPtr chat, TelegramButton key, std::function<void()> onPoll) {
    if (!chat) co_return;
    if (key.kind == TelegramButtonKind::requestContact) {
        auto sharing = shareBotContact(chat);
        co_await std::move(sharing);
        co_return;
    }
    if (key.kind == TelegramButtonKind::requestPoll && onPoll) {
        onPoll();
        co_return;
    }
    auto sheet = telegramOnly(telegramPage(*chat));
    co_await std::move(sheet);
}

QCoro::Task<void> BotRequests::shareBotContact(ChatSummaryPtr chat) {
    if (!chat || !context_) co_return;
    auto looking = ownLogin(chat);
    const std::optional<BridgeLogin> login = co_await std::move(looking);
    std::optional<QString> phone;
    // An empty phone is treated as unknown, so the question leaves the number out.
    if (login && !login->phone.isEmpty()) phone = login->phone;
    auto asking = uses_.questions.shareContact(phone);
    const bool yes = co_await tasks_.run(std::move(asking));
    // Nothing is sent before this point; the yes, the screen and the bridge operations all have to
    // be there after the wait.
    if (!yes || !context_ || !uses_.bots) co_return;
    // C++ does not allow co_await inside a catch handler, so the handler only notes that the route
    // is missing and the sheet is awaited after the try block.
    bool onlyTelegram = false;
    try {
        auto sharing = uses_.bots->telegramShareContact(chat->id);
        co_await tasks_.run(std::move(sharing));
        // The bot answers in the chat.
        co_return;
    } catch (const ChatException& error) {
        if (!context_) co_return;
        if (error.error() == ChatError::telegramNoRoute) onlyTelegram = true;
        else if (error.error() != ChatError::botButtonGone) showChatError(context_, error);
    }
    if (onlyTelegram) {
        auto sheet = telegramOnly(telegramPage(*chat));
        co_await std::move(sheet);
    }
}

} // namespace tolm
