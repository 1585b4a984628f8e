/*
 * Builds a row whose value can be copied to the clipboard, and shows short snack messages for it
 * and for other widgets. With an edit callback a tap edits and a long press copies; without one a
 * tap copies. Both snack helpers call next() on a host that already has a current message before
 * they show their own.
 */
#include "features/chat_info/copy_row.h"

#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tolm {

void showInfoSnack(QWidget* widget, const QString& text) {
    SnackHost* host = SnackHost::of(widget);
    if (host->current()) host->next();
    host->show(text);
}

void showInfoError(QWidget* widget, const ChatException& error) {
    SnackHost* host = SnackHost::of(widget);
    if (host->current()) host->next();
    showChatError(widget, error);
}

CopyRow::CopyRow(QString value, QString label, QString copiedText, std::function<void()> onEdit, QWidget* parent)
    : InfoRow(std::move(value), std::move(label), parent), copiedText_(std::move(copiedText)),
      onEdit_(std::move(onEdit)) {
    setMaxLines(1);
    setCaptionMaxLines(3);
    // Tests the member, because the parameter onEdit was already moved from in the initialiser
    // list.
    auto* icon = new RowGlyph(onEdit_ ? Glyph::edit : Glyph::content_copy,
                              [](const Theme& theme) { return theme.colors.textSecondary; }, this);
    icon->setFixedSize(20, 20);
    setTrailing(icon);
    if (onEdit_) {
        setOnTap([this] { onEdit_(); });
        setOnLongPress([this] { copy(); });
    } else {
        setOnTap([this] { copy(); });
    }
}

void CopyRow::copy() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(valueText());
    showInfoSnack(this, copiedText_);
}

} // namespace tolm
