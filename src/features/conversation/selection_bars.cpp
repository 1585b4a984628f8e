/*
 * Keeps the set of chosen message ids and the two bars shown while choosing. Changes to the set
 * emit changed(); the bars do not follow by themselves, so the owner looks up the messages for the
 * ids and passes them to showChosen(). The buttons do nothing to messages either: their clicks go
 * out as signals. restyle() supplies the colours, the labels and the tooltips, and must run before
 * the bottom bar's buttons have any text.
 */
#include "features/conversation/selection_bars.h"

#include "features/conversation/conversation_chrome.h"
#include "features/conversation/message_actions.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace tolm {

SelectionBars::SelectionBars(QWidget* parent) : QObject(parent) {
    // Both bars are children of the parent widget and not of this object, which is no widget; the
    // parent places them and deletes them.
    header_ = new QWidget(parent);
    header_->setObjectName(QStringLiteral("selection-header"));
    header_->setAutoFillBackground(true);
    auto* selRow = new QHBoxLayout(header_);
    selRow->setContentsMargins(4, 4, 4, 4);
    auto* close = chromeIconButton(header_, "selection-close", Glyph::close);
    count_ = new QLabel(header_);
    count_->setMinimumWidth(0);
    // The count gives up its width first, so the buttons keep their place in a narrow window.
    count_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    count_->setObjectName(QStringLiteral("selection-count"));
    edit_ = chromeIconButton(header_, "selection-edit", Glyph::edit);
    copy_ = chromeIconButton(header_, "selection-copy", Glyph::content_copy);
    forward_ = chromeIconButton(header_, "selection-forward", Glyph::forward);
    delete_ = chromeIconButton(header_, "selection-delete", Glyph::delete_);
    selRow->addWidget(close);
    selRow->addSpacing(8);
    selRow->addWidget(count_, 1);
    for (QPushButton* b : {edit_, copy_, forward_, delete_}) selRow->addWidget(b);
    connect(close, &QPushButton::clicked, this, &SelectionBars::closeClicked);
    connect(edit_, &QPushButton::clicked, this, &SelectionBars::editClicked);
    connect(copy_, &QPushButton::clicked, this, &SelectionBars::copyClicked);
    connect(forward_, &QPushButton::clicked, this, &SelectionBars::forwardClicked);
    connect(delete_, &QPushButton::clicked, this, &SelectionBars::deleteClicked);

    bar_ = new QWidget(parent);
    bar_->setObjectName(QStringLiteral("selection-bar"));
    bar_->setAutoFillBackground(true);
    auto* barRow = new QHBoxLayout(bar_);
    barRow->setContentsMargins(16, 0, 16, 0);
    reply_ = chromeFlatButton(bar_, "selection-reply", QString());
    forwardBar_ = chromeFlatButton(bar_, "selection-forward-bar", QString());
    barRow->addWidget(reply_);
    barRow->addStretch(1);
    barRow->addWidget(forwardBar_);
    bar_->setMinimumHeight(46);
    connect(reply_, &QPushButton::clicked, this, &SelectionBars::replyClicked);
    // Both forward buttons emit the same signal, so the owner cannot tell which was used.
    connect(forwardBar_, &QPushButton::clicked, this, &SelectionBars::forwardClicked);
    header_->hide();
    bar_->hide();
}

// erase() returns how many ids it removed: 0 means the id was not chosen, so it is added. The set
// changes on every call, hence the fixed true.
bool SelectionBars::toggle(const QString& eventId) {
    if (!chosen_.erase(eventId)) chosen_.insert(eventId);
    Q_EMIT changed();
    return true;
}

bool SelectionBars::setChosen(std::set<QString> chosen) {
    // An equal set emits nothing, so a listener that hands the same set back does not start a
    // loop.
    if (chosen == chosen_) return false;
    chosen_ = std::move(chosen);
    Q_EMIT changed();
    return true;
}

bool SelectionBars::clear() {
    if (chosen_.empty()) return false;
    chosen_.clear();
    Q_EMIT changed();
    return true;
}

// Drops the ids that kept() refuses, for example those of messages that are gone. The result is
// built apart and swapped in once, giving one changed() however many ids fall out. kept() runs
// while chosen_ is being walked, so it must not change the selection.
bool SelectionBars::keepOnly(const std::function<bool(const QString& eventId)>& kept) {
    std::set<QString> next;
    for (const QString& id : chosen_)
        if (kept(id)) next.insert(id);
    if (next == chosen_) return false;
    chosen_ = std::move(next);
    Q_EMIT changed();
    return true;
}

// Visibility follows active(), but the count and the buttons follow the messages passed in, so
// these must match the current ids. No pointer may be null, as each is dereferenced.
void SelectionBars::showChosen(const std::vector<ChatMessagePtr>& chosen) {
    const AppLocalizations l10n = AppLocalizations::of(header_);
    const bool on = active();
    header_->setVisible(on);
    bar_->setVisible(on);
    count_->setText(l10n.textWith("selectionCount", {{"count", QString::number(chosen.size())}}));
    // True for an empty list as well, whereas anyText is then false.
    const bool allDelivered =
        std::all_of(chosen.begin(), chosen.end(), [](const ChatMessagePtr& m) { return isDelivered(*m); });
    const bool anyText = std::any_of(chosen.begin(), chosen.end(), [](const ChatMessagePtr& m) { return hasCopyableText(*m); });
    forward_->setVisible(allDelivered);
    copy_->setVisible(anyText);
    // The size test comes first and guards front() against an empty list. With two delivered own
    // texts chosen, edit is hidden and reply is disabled, while copy stays if either has text to
    // copy.
    edit_->setVisible(chosen.size() == 1 && chosen.front()->isMine && chosen.front()->kind == MessageKind::text &&
                      isDelivered(*chosen.front()));
    reply_->setEnabled(chosen.size() == 1 && isDelivered(*chosen.front()));
}

void SelectionBars::restyle() {
    const Theme& theme = Theme::of(header_);
    const AppLocalizations l10n = AppLocalizations::of(header_);
    paintChromeBar(header_, theme, true);
    paintChromeBar(bar_, theme, false);
    // The bar's buttons are links; Reply fades while it cannot reply (several chosen).
    QPalette links = bar_->palette();
    links.setColor(QPalette::ButtonText, theme.colors.accentText);
    QColor faded = theme.colors.accentText;
    faded.setAlphaF(static_cast<float>(kConversationMetrics.selectionReplyOffAlpha));
    // Must come after the call without a group, which sets the colour for all groups and would
    // wipe out the faded one.
    links.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
    bar_->setPalette(links);
    QFont titleFont = count_->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    count_->setFont(titleFont);
    // These two buttons were made with empty texts. Setting labels and tooltips here means that
    // calling restyle() after a language change renews them too; the count is renewed by
    // showChosen().
    reply_->setText(l10n.text("msgActionReply"));
    forwardBar_->setText(l10n.text("msgActionForward"));
    edit_->setToolTip(l10n.text("msgActionEdit"));
    copy_->setToolTip(l10n.text("msgActionCopy"));
    forward_->setToolTip(l10n.text("msgActionForward"));
    delete_->setToolTip(l10n.text("msgActionDelete"));
}

} // namespace tolm
