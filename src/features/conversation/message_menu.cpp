#include "features/conversation/message_menu.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace tolm {
namespace {

// The strip's measures by look: the button's extent, the room at the
// sides, the strip's height and the glyph's size.
struct StripMetrics {
    int button;
    int side;
    int height;
    int glyph;
};
constexpr StripMetrics kDesktopStrip{32, 7, 40, 19};
constexpr StripMetrics kPhoneStrip{36, 6, 48, 24};
constexpr int kGridRows = 5;

const char* actionName(MessageAction a) {
    using A = MessageAction;
    switch (a) {
    case A::reply: return "reply";
    case A::copy: return "copy";
    case A::forward: return "forward";
    case A::pin: return "pin";
    case A::unpin: return "unpin";
    case A::edit: return "edit";
    case A::delete_: return "delete";
    case A::showInFolder: return "showInFolder";
    case A::save: return "save";
    case A::translate: return "translate";
    case A::select: return "select";
    case A::retractVote: return "retractVote";
    case A::quote: return "quote";
    case A::faveSticker: return "faveSticker";
    case A::unfaveSticker: return "unfaveSticker";
    case A::copySelected: return "copySelected";
    case A::copyLink: return "copyLink";
    case A::copyChosen: return "copyChosen";
    case A::forwardChosen: return "forwardChosen";
    case A::deleteChosen: return "deleteChosen";
    case A::clearChosen: return "clearChosen";
    case A::cancelDownload: return "cancelDownload";
    case A::saveAs: return "saveAs";
    case A::copyImage: return "copyImage";
    case A::copyFilename: return "copyFilename";
    case A::copyPhone: return "copyPhone";
    }
    return "reply";
}

bool toGallery(const ChatMessage* m) {
    return m && (m->kind == MessageKind::image || m->kind == MessageKind::video || m->kind == MessageKind::gif);
}

QToolButton* reactionButton(QWidget* parent, const QString& key, const QString& reaction, const StripMetrics& metrics,
                            const Theme& theme) {
    auto* b = new QToolButton(parent);
    b->setObjectName(key + reaction);
    b->setText(reaction);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(metrics.button, metrics.button);
    QFont font = theme.text.menuItem.font();
    font.setPixelSize(std::min(metrics.glyph, metrics.button * 2 / 3));
    b->setFont(font);
    return b;
}

} // namespace

std::optional<LinkUnder> linkUnderOf(const QUrl& link) {
    if (!link.isValid() || link.isEmpty()) return std::nullopt;
    if (link.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return LinkUnder{LinkCopy::email, link.path()};
    // A permalink names a Matrix object, not a place to share.
    if (link.host().compare(QLatin1String("matrix.to"), Qt::CaseInsensitive) == 0) return std::nullopt;
    return LinkUnder{LinkCopy::link, link.toString(QUrl::FullyEncoded)};
}

const std::vector<QString>& builtInReactions() {
    static const std::vector<QString> all = [] {
        const char16_t* keys[] = {
        u"\U0001F44D", u"\U0001F44E", u"\u2764\uFE0F", u"\U0001F525", u"\U0001F970", u"\U0001F44F", u"\U0001F601", u"\U0001F914",
        u"\U0001F92F", u"\U0001F631", u"\U0001F92C", u"\U0001F622", u"\U0001F389", u"\U0001F929", u"\U0001F92E", u"\U0001F4A9",
        u"\U0001F64F", u"\U0001F44C", u"\U0001F54A", u"\U0001F921", u"\U0001F971", u"\U0001F974", u"\U0001F60D", u"\U0001F433",
        u"\u2764\uFE0F\u200D\U0001F525", u"\U0001F31A", u"\U0001F32D", u"\U0001F4AF", u"\U0001F923", u"\u26A1", u"\U0001F34C", u"\U0001F3C6",
        u"\U0001F494", u"\U0001F928", u"\U0001F610", u"\U0001F353", u"\U0001F37E", u"\U0001F48B", u"\U0001F595", u"\U0001F608",
        u"\U0001F634", u"\U0001F62D", u"\U0001F913", u"\U0001F47B", u"\U0001F468\u200D\U0001F4BB", u"\U0001F440", u"\U0001F383", u"\U0001F648",
        u"\U0001F607", u"\U0001F628", u"\U0001F91D", u"\u270D", u"\U0001F917", u"\U0001FAE1", u"\U0001F385", u"\U0001F384",
        u"\u2603", u"\U0001F485", u"\U0001F92A", u"\U0001F5FF", u"\U0001F192", u"\U0001F498", u"\U0001F649", u"\U0001F984",
        u"\U0001F618", u"\U0001F48A", u"\U0001F64A", u"\U0001F60E", u"\U0001F47E", u"\U0001F937\u200D\u2642", u"\U0001F937", u"\U0001F937\u200D\u2640",
        u"\U0001F621",
        };
        std::vector<QString> out;
        for (const char16_t* k : keys) out.push_back(QString::fromUtf16(k));
        return out;
    }();
    return all;
}

std::vector<QString> quickReactions(const std::vector<QString>& recent) {
    std::vector<QString> out;
    auto add = [&](const QString& r) {
        if (out.size() < 7 && !r.isEmpty() && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    };
    for (const QString& r : recent) add(r);
    for (const QString& r : builtInReactions()) add(r);
    return out;
}

QString actionKey(MessageAction action) {
    return QStringLiteral("message-menu-") + QLatin1String(actionName(action));
}

QString actionLabel(const AppLocalizations& l10n, MessageAction action, bool desktop, const ChatMessage* message,
                    std::optional<LinkCopy> link) {
    using A = MessageAction;
    switch (action) {
    case A::reply: return l10n.text("msgActionReply");
    case A::quote: return l10n.text("msgActionQuote");
    case A::copy: return l10n.text(desktop ? "msgActionCopyText" : "msgActionCopy");
    case A::forward: return l10n.text("msgActionForward");
    case A::pin: return l10n.text("msgActionPin");
    case A::unpin: return l10n.text("msgActionUnpin");
    case A::translate: return l10n.text("msgActionTranslate");
    case A::select: return l10n.text("msgActionSelect");
    case A::edit: return l10n.text("msgActionEdit");
    case A::delete_: return l10n.text("msgActionDelete");
    case A::showInFolder: return l10n.text("msgActionShowInFolder");
    case A::save: return l10n.text(toGallery(message) ? "msgActionSaveToGallery" : "msgActionSaveToDownloads");
    case A::retractVote: return l10n.text("msgActionRetractVote");
    case A::faveSticker: return l10n.text("msgActionFaveSticker");
    case A::unfaveSticker: return l10n.text("msgActionUnfaveSticker");
    case A::copySelected: return l10n.text("msgActionCopySelected");
    case A::copyLink:
        switch (link.value_or(LinkCopy::link)) {
        case LinkCopy::link: return l10n.text("msgActionCopyLink");
        case LinkCopy::email: return l10n.text("msgActionCopyEmail");
        case LinkCopy::hashtag: return l10n.text("msgActionCopyHashtag");
        case LinkCopy::mention: return l10n.text("msgActionCopyUsername");
        }
        return l10n.text("msgActionCopyLink");
    case A::copyChosen: return l10n.text("msgActionCopyChosen");
    case A::forwardChosen: return l10n.text("msgActionForwardChosen");
    case A::deleteChosen: return l10n.text("msgActionDeleteChosen");
    case A::clearChosen: return l10n.text("msgActionClearChosen");
    case A::cancelDownload: return l10n.text("msgActionCancelDownload");
    case A::saveAs: return l10n.text("msgActionSaveAs");
    case A::copyImage: return l10n.text("msgActionCopyImage");
    case A::copyFilename: return l10n.text("msgActionCopyFilename");
    case A::copyPhone: return l10n.text("msgActionCopyPhone");
    }
    return QString();
}

MessageMenu::MessageMenu(QWidget* parent, const std::vector<MessageAction>& actions, std::vector<QString> reactions,
                         bool desktop, const ChatMessage* message, std::optional<LinkCopy> link)
    : QMenu(parent) {
    setObjectName(QStringLiteral("message-menu"));
    const AppLocalizations l10n = AppLocalizations::of(parent);
    const Theme& theme = Theme::of(parent);
    const StripMetrics& metrics = desktop ? kDesktopStrip : kPhoneStrip;
    // The menu's own colours, readable on either theme.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, theme.colors.menuBackground);
    colours.setColor(QPalette::Base, theme.colors.menuBackground);
    colours.setColor(QPalette::Button, theme.colors.menuBackground);
    colours.setColor(QPalette::WindowText, theme.colors.menuText);
    colours.setColor(QPalette::Text, theme.colors.menuText);
    colours.setColor(QPalette::ButtonText, theme.colors.menuIcon);
    colours.setColor(QPalette::Highlight, theme.colors.rowHover);
    colours.setColor(QPalette::HighlightedText, theme.colors.menuText);
    setPalette(colours);
    setFont(theme.text.menuItem.font());
    if (!reactions.empty()) {
        auto* holder = new QWidget(this);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(metrics.side, 0, metrics.side, 0);
        column->setSpacing(0);
        strip_ = new QWidget(holder);
        strip_->setObjectName(QStringLiteral("reaction-strip"));
        strip_->setFixedHeight(metrics.height);
        auto* row = new QHBoxLayout(strip_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        for (const QString& r : reactions) {
            QToolButton* b = reactionButton(strip_, QStringLiteral("quick-reaction-"), r, metrics, theme);
            connect(b, &QToolButton::clicked, this, [this, r] { choose(MenuChoice::react(r)); });
            row->addWidget(b);
        }
        row->addStretch(1);
        auto* more = new QToolButton(strip_);
        more->setObjectName(QStringLiteral("reactions-more"));
        more->setText(QStringLiteral("\u2304"));
        more->setAutoRaise(true);
        more->setCursor(Qt::PointingHandCursor);
        more->setFixedSize(metrics.button, metrics.button);
        connect(more, &QToolButton::clicked, this, &MessageMenu::expandReactions);
        row->addWidget(more);
        column->addWidget(strip_);

        // Every built-in reaction, five rows in view, one column more than the strip.
        const int columns = int(reactions.size()) + 1;
        auto* scroll = new QScrollArea(holder);
        scroll->setObjectName(QStringLiteral("reactions-all"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* cells = new QWidget(scroll);
        auto* grid = new QGridLayout(cells);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        const auto& all = builtInReactions();
        for (std::size_t i = 0; i < all.size(); ++i) {
            QToolButton* b = reactionButton(cells, QStringLiteral("reaction-"), all[i], metrics, theme);
            const QString r = all[i];
            connect(b, &QToolButton::clicked, this, [this, r] { choose(MenuChoice::react(r)); });
            grid->addWidget(b, int(i) / columns, int(i) % columns);
        }
        scroll->setWidget(cells);
        scroll->setFixedHeight(kGridRows * metrics.button);
        scroll->setFixedWidth(columns * metrics.button + scroll->verticalScrollBar()->sizeHint().width());
        scroll->hide();
        grid_ = scroll;
        column->addWidget(scroll);

        auto* item = new QWidgetAction(this);
        item->setDefaultWidget(holder);
        addAction(item);
        addSeparator();
    }
    for (MessageAction a : actions) {
        QAction* item = addAction(actionLabel(l10n, a, desktop, message, link));
        item->setObjectName(actionKey(a));
        item->setData(int(a));
    }
    connect(this, &QMenu::triggered, this, [this](QAction* item) {
        if (item->data().isValid()) choose(MessageAction(item->data().toInt()));
    });
}

void MessageMenu::expandReactions() {
    if (!grid_) return;
    // The grid stands in for the strip and the actions step aside.
    strip_->hide();
    grid_->show();
    for (QAction* a : actions())
        if (!qobject_cast<QWidgetAction*>(a)) a->setVisible(false);
    adjustSize();
}

void MessageMenu::choose(MenuChoice choice) {
    if (choice_) return;
    choice_ = std::move(choice);
    close();
}

std::optional<MenuChoice> popupMessageMenu(QWidget* parent, const std::vector<MessageAction>& actions,
                                           const std::vector<QString>& reactions, bool desktop,
                                           const ChatMessage* message, std::optional<LinkCopy> link, QPoint at) {
    MessageMenu menu(parent, actions, reactions, desktop, message, link);
    menu.exec(at);
    return menu.choice();
}

} // namespace tolm
