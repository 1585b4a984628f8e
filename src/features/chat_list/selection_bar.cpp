/*
 * Lays out the selection header and turns each press into a closeRequested or commandChosen
 * signal, so it runs no command itself. The constructor makes the fixed parts once: close, count,
 * an empty button row and the More menu. Each show() then throws away the earlier command buttons
 * and menu entries and builds new ones from the offers. Both kinds take their words and glyph from
 * the same two lookups by key, and both emit that key.
 */
#include "features/chat_list/selection_bar.h"
#include "widgets/glyphs.h"

#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace tolm::chatlist {
namespace {
QColor selectionIconTint(const Theme& theme) { return theme.colors.headerIcon; }
} // namespace

SelectionBar::SelectionBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("selection-bar"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 5, 0);
    auto* close = new GlyphButton(Glyph::close, selectionIconTint, this);
    close->setObjectName(QStringLiteral("selection-close"));
    close->setToolTip(l10n.text("selectionClose"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &SelectionBar::closeRequested);
    row->addWidget(close);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("selection-count"));
    count_->setFont(Theme::of(this).text.headerTitleWithSubtitle.font());
    // The stretch of 1 gives the count all spare width, which pushes the command buttons and More
    // to the far end.
    row->addWidget(count_, 1);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(0);
    row->addLayout(buttons_);
    more_ = new GlyphButton(Glyph::more_vert, selectionIconTint, this);
    more_->setObjectName(QStringLiteral("selection-more"));
    more_->setToolTip(l10n.text("selectionMore"));
    more_->setAutoRaise(true);
    // InstantPopup opens the menu on the press itself, so this button needs no clicked handler of
    // its own.
    more_->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(more_);
    menu_->setMinimumWidth(196);
    more_->setMenu(menu_);
    row->addWidget(more_);
}

// The offers pick between a command and its opposite. Pin and mute differ on a mixed choice: of
// two chats with one pinned, allPinned is false and the text is "selectionPin"; with one muted,
// anyMuted is true and the text is "selectionUnmute". A key not listed here comes back as it is
// and shows as the button's text.
QString SelectionBar::commandText(const AppLocalizations& l10n, const QString& key, const SelectionOffers& o) {
    if (key == QLatin1String("menu-pin")) return l10n.text(o.allPinned ? "selectionUnpin" : "selectionPin");
    if (key == QLatin1String("menu-mute")) return l10n.text(o.anyMuted ? "selectionUnmute" : "selectionMute");
    if (key == QLatin1String("menu-archive"))
        return l10n.text(o.unarchiveMode ? "selectionUnarchive" : "selectionArchive");
    if (key == QLatin1String("menu-delete")) return l10n.text("selectionDelete");
    if (key == QLatin1String("menu-add-to-folder")) return l10n.text("selectionAddToFolder");
    if (key == QLatin1String("menu-remove-from-folder")) return l10n.text("selectionRemoveFromFolder");
    if (key == QLatin1String("menu-to-main")) return l10n.text(o.allOnMain ? "selectionRemoveFromAll" : "selectionShowInAll");
    if (key == QLatin1String("menu-read")) return l10n.text("selectionRead");
    if (key == QLatin1String("menu-unread")) return l10n.text("selectionUnread");
    if (key == QLatin1String("menu-clear")) return l10n.text("selectionClear");
    return key;
}

// Must follow the same flags as commandText, or icon and words would tell of opposite actions. Pin
// is the exception, with one glyph both ways. An unlisted key gets the More glyph.
Glyph SelectionBar::commandGlyph(const QString& key, const SelectionOffers& o) {
    if (key == QLatin1String("menu-pin")) return Glyph::push_pin;
    if (key == QLatin1String("menu-mute")) return o.anyMuted ? Glyph::volume_up : Glyph::volume_off;
    if (key == QLatin1String("menu-archive")) return o.unarchiveMode ? Glyph::unarchive : Glyph::archive;
    if (key == QLatin1String("menu-delete")) return Glyph::delete_outline;
    if (key == QLatin1String("menu-add-to-folder")) return Glyph::create_new_folder;
    if (key == QLatin1String("menu-remove-from-folder")) return Glyph::folder_off;
    if (key == QLatin1String("menu-to-main")) return o.allOnMain ? Glyph::playlist_remove : Glyph::playlist_add;
    if (key == QLatin1String("menu-read")) return Glyph::mark_chat_read;
    if (key == QLatin1String("menu-unread")) return Glyph::mark_chat_unread;
    if (key == QLatin1String("menu-clear")) return Glyph::cleaning_services;
    return Glyph::more_vert;
}

void SelectionBar::show(std::size_t count, const SelectionOffers& offers) {
    // Kept so that offers() tells what the bar shows now.
    offers_ = offers;
    const AppLocalizations l10n = AppLocalizations::of(this);
    count_->setText(QString::number(count));
    // takeAt hands the item over to the caller, and a layout item does not own its widget. The
    // button is a child of the bar, so it would stay on it if only the item were deleted.
    while (QLayoutItem* item = buttons_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& key : offers.buttons) {
        // Icon only, the text as its tooltip.
        auto* button = new GlyphButton(commandGlyph(key, offers), selectionIconTint, this);
        button->setObjectName(key);
        const QString text = commandText(l10n, key, offers);
        button->setToolTip(text);
        button->setAutoRaise(true);
        // The key is captured by value: the loop's reference points into the caller's offers,
        // which need not live until the click.
        connect(button, &QToolButton::clicked, this, [this, key] { Q_EMIT commandChosen(key); });
        buttons_->addWidget(button);
    }
    // clear() also deletes the actions the menu made in addAction, and their connections go with
    // them.
    menu_->clear();
    for (const QString& key : offers.more) {
        QAction* action = menu_->addAction(glyphIcon(commandGlyph(key, offers), Theme::of(this).colors.menuIcon),
                                           commandText(l10n, key, offers));
        action->setObjectName(key);
        connect(action, &QAction::triggered, this, [this, key] { Q_EMIT commandChosen(key); });
    }
}

} // namespace tolm::chatlist
