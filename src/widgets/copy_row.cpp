/*
 * Builds the rows and notices of the info pages. A copy row settles in its constructor whether an
 * edit action exists, and wires tap and long press to match. Copying reads the row's value at that
 * moment, puts it on the clipboard and shows a snack through the host found from the widget.
 */
#include "widgets/copy_row.h"

#include "widgets/badges.h"
#include "widgets/glyphs.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

namespace tolm {

namespace {

// The row's 20-px trailing sign in the secondary colour.
class CopyRowSign final : public QWidget {
public:
    CopyRowSign(Glyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is looked up at each paint, so a repaint after a theme change uses the new
        // one.
        paintGlyph(p, QRectF(rect()), glyph_, Theme::of(this).colors.textSecondary, 20);
    }

private:
    Glyph glyph_;
};

} // namespace

InfoRow* networkInfoRow(ChatNetwork network, QWidget* parent) {
    // A network for which networkLabel() has no name gets an empty text, and the badge alone tells
    // it apart.
    const QString label =
        network == ChatNetwork::telegram ? QStringLiteral("Telegram") : networkLabel(network).value_or(QString());
    auto* row = new InfoRow(label, std::nullopt, parent);
    row->setObjectName(QStringLiteral("info-telegram"));
    row->setLeading(new NetworkBadge(network, Theme::of(parent).metrics.iconSize, std::nullopt, row));
    return row;
}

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
    // The sign tells what a tap does, not the long press. The test reads the member, because the
    // parameter was moved from in the initialiser list.
    setTrailing(new CopyRowSign(onEdit_ ? Glyph::edit : Glyph::content_copy, this));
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
