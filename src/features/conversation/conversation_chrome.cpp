#include "features/conversation/conversation_chrome.h"
#include "widgets/scaled_size.h"

#include "l10n/app_localizations.h"
#include "widgets/panels.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolm {
namespace {

// The banner's pill: the whole of it is the tap area.
class BannerPill final : public QWidget {
public:
    BannerPill(std::function<QString()> text, std::function<void()> tap, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), tap_(std::move(tap)) {
        setObjectName(QStringLiteral("telegram-ended-banner"));
        setCursor(Qt::PointingHandCursor);
        setScaledFixedHeight(this, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintGlassPanel(p, QRectF(rect()), 20, theme.colors.bottomBar, theme, false);
        const TextStyle& style = theme.text.rowTitleAccent;
        p.setFont(style.font());
        p.setPen(style.colorOr(theme.colors.accentText));
        const QRect box = rect().adjusted(16, 0, -16, 0);
        p.drawText(box, Qt::AlignCenter, p.fontMetrics().elidedText(text_(), Qt::ElideRight, box.width()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap_();
    }

private:
    std::function<QString()> text_;
    std::function<void()> tap_;
};

// A key of a reply keyboard, in the colours of an incoming bubble.
class BotKey final : public QPushButton {
public:
    BotKey(const QString& text, QWidget* parent) : QPushButton(text, parent) { setCursor(Qt::PointingHandCursor); }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? theme.colors.bubbleInMarked : theme.colors.bubbleIn);
        p.drawRoundedRect(QRectF(rect()), theme.metrics.snackRadius, theme.metrics.snackRadius);
        const TextStyle& style = theme.text.menuItem;
        p.setFont(style.font());
        p.setPen(theme.colors.bubbleInText);
        const QRect box = rect().adjusted(8, 0, -8, 0);
        p.drawText(box, Qt::AlignCenter, p.fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    }
};

} // namespace

QPushButton* chromeFlatButton(QWidget* parent, const char* key, const QString& label) {
    auto* b = new QPushButton(label, parent);
    b->setObjectName(QLatin1String(key));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The header's icon buttons are 46 × 46.
QPushButton* chromeIconButton(QWidget* parent, const char* key, Glyph glyph) {
    QPushButton* b = chromeFlatButton(parent, key, QString());
    setButtonGlyph(b, glyph);
    setScaledFixedSize(b, QSizeF(46, 46));
    return b;
}

void paintChromeBar(QWidget* bar, const Theme& theme, bool header) {
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, theme.colors.background);
    p.setColor(QPalette::Button, theme.colors.background);
    p.setColor(QPalette::WindowText, theme.colors.titleText);
    // The icon buttons of the headers in the header icon colour.
    p.setColor(QPalette::ButtonText, header ? theme.colors.headerIcon : theme.colors.text);
    bar->setPalette(p);
}

EndedBanner::EndedBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chat-banner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 0, 6, 6);
    tap_ = new BannerPill([this] { return text_; }, [this] { Q_EMIT tapped(); }, this);
    column->addWidget(tap_);
    setScaledFixedHeight(this, kConversationMetrics.endedBannerHeight);
    refresh();
}

void EndedBanner::setLogin(ChatNetwork network, BridgeLoginState state) {
    network_ = network;
    state_ = state;
    refresh();
}

void EndedBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LocaleChange) refresh();
}

void EndedBanner::refresh() {
    text_ = endedBannerText(AppLocalizations::of(this), network_, state_ == BridgeLoginState::phoneOffline,
                            state_ == BridgeLoginState::confirm);
    tap_->update();
}

BotKeyboardView::BotKeyboardView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bot-keyboard"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(8, 8, 8, 8);
    layout()->setSpacing(4);
}

void BotKeyboardView::setKeyboard(const std::optional<ReplyKeyboard>& keyboard) {
    if (keyboard == keyboard_) return;
    keyboard_ = keyboard;
    rebuild();
}

void BotKeyboardView::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* inner = row->takeAt(0)) {
                // A key may be the one whose press brought this change.
                if (QWidget* key = inner->widget()) {
                    key->hide();
                    key->deleteLater();
                }
                delete inner;
            }
        }
        delete item;
    }
    if (!keyboard_) return;
    int r = 0;
    for (const auto& buttons : keyboard_->markup.rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        int c = 0;
        for (const TelegramButton& button : buttons) {
            auto* key = new BotKey(button.text, this);
            key->setObjectName(QStringLiteral("bot-key-%1-%2").arg(r).arg(c++));
            setScaledFixedHeight(key, 44);
            connect(key, &QPushButton::clicked, this, [this, button] {
                if (keyboard_ && onPress) onPress(*keyboard_, button);
            });
            row->addWidget(key);
        }
        column->addLayout(row);
        ++r;
    }
}

} // namespace tolm
