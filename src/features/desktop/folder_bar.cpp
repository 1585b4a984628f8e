#include "features/desktop/folder_bar.h"

#include "data/folder_texts.h"
#include "l10n/app_localizations.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/desktop_metrics.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tolm {

FolderIcon folderIcon(const ChatFolder* folder, bool selected) {
    auto icon = [selected](FolderGlyph glyph) { return FolderIcon{glyph, selected}; };
    if (!folder) return icon(FolderGlyph::forum);
    if (!folder->chats.empty() || !folder->excludedChats.empty()) return icon(FolderGlyph::folder);
    if (folder->exclude.has(FolderExclusion::read)) return icon(FolderGlyph::unreadChat);
    if (folder->exclude.has(FolderExclusion::muted)) return icon(FolderGlyph::bell);
    const FolderChatTypes& types = folder->include;
    const FolderChatTypes personal{FolderChatType::contacts, FolderChatType::nonContacts, FolderChatType::bots};
    if (!types.empty() && personal.holdsAll(types) &&
        (types.has(FolderChatType::contacts) || types.has(FolderChatType::nonContacts)))
        return icon(FolderGlyph::person);
    if (types.size() == 1) {
        if (types.has(FolderChatType::groups)) return icon(FolderGlyph::group);
        if (types.has(FolderChatType::bots)) return icon(FolderGlyph::robot);
        if (types.has(FolderChatType::telegram)) return icon(FolderGlyph::paperPlane);
        if (types.has(FolderChatType::whatsapp)) return icon(FolderGlyph::speechBubble);
        if (types.has(FolderChatType::instagram)) return icon(FolderGlyph::camera);
    }
    return icon(FolderGlyph::folder);
}

namespace {

// Glyph paths in a 24 x 24 design box.
QPainterPath railBubblePath(double x, double y, double w, double h) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), 4, 4);
    QPainterPath tail;
    tail.moveTo(x + 3, y + h - 1);
    tail.lineTo(x + 2, y + h + 3);
    tail.lineTo(x + 7, y + h - 1);
    tail.closeSubpath();
    return path.united(tail);
}

QPainterPath railPersonPath(double cx, double top, double scale) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, top + 4 * scale), 4 * scale, 4 * scale);
    QPainterPath body;
    body.moveTo(cx - 7 * scale, top + 18 * scale);
    body.cubicTo(cx - 7 * scale, top + 11 * scale, cx + 7 * scale, top + 11 * scale, cx + 7 * scale, top + 18 * scale);
    body.closeSubpath();
    return path.united(body);
}

QPainterPath glyphPath(FolderGlyph glyph) {
    QPainterPath path;
    switch (glyph) {
    case FolderGlyph::forum:
        path = railBubblePath(2, 3, 14, 10).united(railBubblePath(8, 8, 14, 10));
        break;
    case FolderGlyph::folder:
        path.moveTo(2, 5);
        path.lineTo(9, 5);
        path.lineTo(11, 7);
        path.lineTo(22, 7);
        path.lineTo(22, 19);
        path.lineTo(2, 19);
        path.closeSubpath();
        break;
    case FolderGlyph::unreadChat:
        path = railBubblePath(2, 4, 18, 13);
        path.addEllipse(QPointF(19, 5), 3, 3);
        break;
    case FolderGlyph::bell:
        path.moveTo(12, 3);
        path.cubicTo(7, 3, 6, 7, 6, 11);
        path.lineTo(6, 16);
        path.lineTo(4, 18);
        path.lineTo(20, 18);
        path.lineTo(18, 16);
        path.lineTo(18, 11);
        path.cubicTo(18, 7, 17, 3, 12, 3);
        path.closeSubpath();
        path.addEllipse(QPointF(12, 20.5), 2, 1.5);
        break;
    case FolderGlyph::person: path = railPersonPath(12, 3, 1.0); break;
    case FolderGlyph::group: path = railPersonPath(8, 5, 0.8).united(railPersonPath(16, 5, 0.8)); break;
    case FolderGlyph::robot:
        path.addRoundedRect(QRectF(4, 7, 16, 13), 3, 3);
        path.addRect(QRectF(11, 3, 2, 4));
        path.addEllipse(QPointF(9, 13), 1.6, 1.6);
        path.addEllipse(QPointF(15, 13), 1.6, 1.6);
        break;
    case FolderGlyph::paperPlane:
        path.moveTo(2, 11);
        path.lineTo(22, 3);
        path.lineTo(17, 21);
        path.lineTo(11, 15);
        path.closeSubpath();
        break;
    case FolderGlyph::speechBubble:
        path.addEllipse(QRectF(3, 3, 18, 16));
        path.moveTo(5, 15);
        path.lineTo(3, 22);
        path.lineTo(10, 18);
        path.closeSubpath();
        break;
    case FolderGlyph::camera:
        path.addRoundedRect(QRectF(2, 7, 20, 13), 3, 3);
        path.addRect(QRectF(8, 4, 8, 3));
        path.addEllipse(QPointF(12, 13.5), 4, 4);
        break;
    case FolderGlyph::tune:
        for (double y : {6.0, 12.0, 18.0}) path.addRect(QRectF(3, y - 1, 18, 2));
        path.addEllipse(QPointF(8, 6), 2.5, 2.5);
        path.addEllipse(QPointF(16, 12), 2.5, 2.5);
        path.addEllipse(QPointF(10, 18), 2.5, 2.5);
        break;
    case FolderGlyph::menu:
        for (double y : {6.0, 12.0, 18.0}) path.addRect(QRectF(3, y - 1, 18, 2));
        break;
    }
    return path;
}

} // namespace

void paintFolderGlyph(QPainter& painter, const QRectF& box, FolderIcon icon, const QColor& color) {
    const QPainterPath path = glyphPath(icon.glyph);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    if (icon.filled || icon.glyph == FolderGlyph::menu || icon.glyph == FolderGlyph::tune) {
        painter.fillPath(path, color);
    } else {
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

std::vector<FolderTab> folderTabsOf(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders,
                                    const ChatKindOf& kind, const AppLocalizations& l10n) {
    const AllTabs tabs = allTabs(chats, folders, kind);
    std::vector<FolderTab> result;
    result.push_back(FolderTab{QStringLiteral("all"), QString(), tabs.mainUnread, false});
    for (const AllTabs::Folder& folder : tabs.folders) {
        const ChatFolder* model = folders.folder(folder.id);
        result.push_back(
            FolderTab{folder.id, model ? folderName(l10n, *model) : folder.id, folder.unread, folder.onlyMuted});
    }
    return result;
}

namespace {

// The buttons paint in app pixels under the scale: their fonts too.
QFont badgeFont(const Theme& theme) {
    const TextStyle& style = theme.text.navBadge;
    return style.withSize(style.size.value_or(14) / std::max(0.01, theme.metrics.scale)).font();
}

QFont labelFont(const Theme& theme) {
    QFont font = theme.text.navLabel.font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

QRectF labelRect(double width, double height) {
    return QRectF(6, 40, width - 12, std::max(0.0, height - 47));
}

} // namespace

int folderBarWidth(const QWidget* widget) {
    return scaledPixels(widget, kDesktopMetrics.folderBarWidth);
}

QSizeF folderBadgeSize(const QString& text, const QFont& font) {
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    return QSizeF(std::max(kDesktopMetrics.folderButton.badgeHeight, textWidth + 8), kDesktopMetrics.folderButton.badgeHeight);
}

FolderButton::FolderButton(QString label, FolderIcon icon, int count, bool muted, bool selected, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), icon_(icon), count_(count), muted_(muted), selected_(selected) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRectF FolderButton::badgeRect() const {
    if (count_ <= 0) return {};
    return QRectF(kDesktopMetrics.folderButton.badgeOrigin, folderBadgeSize(QString::number(count_), badgeFont(Theme::of(this))));
}

int FolderButton::heightForWidth(int width) const {
    const double k = interfaceScaleOf(this);
    const QFontMetricsF metrics(labelFont(Theme::of(this)));
    const QRectF box =
        metrics.boundingRect(QRectF(0, 0, width / k - 12, 1000), Qt::AlignHCenter | Qt::TextWordWrap, label_);
    const double lines = std::min(3.0, std::max(1.0, std::ceil(box.height() / metrics.lineSpacing())));
    return static_cast<int>(std::lround(k * std::max(kDesktopMetrics.folderButton.minHeight, 40 + lines * metrics.lineSpacing() + 7)));
}

QSize FolderButton::sizeHint() const {
    const int width = folderBarWidth(this);
    return QSize(width, heightForWidth(width));
}

void FolderButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background = selected_ ? theme.colors.folderSelected : theme.colors.folderBar;
    painter.fillRect(rect(), background);
    const double k = interfaceScaleOf(this);
    painter.scale(k, k);
    paintFolderGlyph(painter, kDesktopMetrics.folderButton.iconBox, icon_, selected_ ? theme.colors.folderIconSelected : theme.colors.folderText);
    // The label: up to three lines, the last one cut with an ellipsis.
    painter.setFont(labelFont(theme));
    painter.setPen(selected_ ? theme.colors.folderTextSelected : theme.colors.folderText);
    const QRectF box = labelRect(width() / k, height() / k);
    const QFontMetricsF metrics(painter.font());
    QString shown = label_;
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, box.width(), 1000), Qt::AlignHCenter | Qt::TextWordWrap, shown);
    if (needed.height() > 3 * metrics.lineSpacing() + 1)
        shown = metrics.elidedText(label_, Qt::ElideRight, box.width() * 3);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
    if (count_ > 0) {
        const QRectF pill = badgeRect();
        // The ring in the button's colour is drawn outside the pill.
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(pill.adjusted(-2, -2, 2, 2), 10.5, 10.5);
        painter.setBrush(muted_ ? theme.colors.chatMuteIcon : theme.colors.folderBadge);
        painter.drawRoundedRect(pill, 8.5, 8.5);
        painter.setFont(badgeFont(theme));
        painter.setPen(theme.colors.onBadge);
        painter.drawText(pill, Qt::AlignCenter, QString::number(count_));
    }
}

void FolderButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint())) return;
    if (event->button() == Qt::LeftButton) Q_EMIT tapped();
    else if (event->button() == Qt::RightButton && secondary_) Q_EMIT secondaryClicked(event->globalPosition().toPoint());
}

namespace {

class MenuButton : public QWidget {
public:
    explicit MenuButton(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("desktop-menu"));
        setScaledFixedSize(this, QSizeF(kDesktopMetrics.folderBarWidth, kDesktopMetrics.folderMenuHeight));
        setCursor(Qt::PointingHandCursor);
        setToolTip(AppLocalizations::of(parent).text("desktopOpenMenu"));
    }
    std::function<void()> onPress;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Theme& theme = Theme::of(this);
        const double k = interfaceScaleOf(this);
        painter.scale(k, k);
        paintFolderGlyph(painter, QRectF(24, 15, 24, 24), {FolderGlyph::menu, true}, theme.colors.folderText);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPress) onPress();
    }
};

} // namespace

FolderBar::FolderBar(std::vector<FolderTab> tabs, ChatFolders folders, QString selectedId, Actions actions,
                     QWidget* parent)
    : QWidget(parent), tabs_(std::move(tabs)), folders_(std::move(folders)), selectedId_(std::move(selectedId)),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("folder-bar"));
    setScaledFixedWidth(this, kDesktopMetrics.folderBarWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* menu = new MenuButton(this);
    menu->onPress = [this] {
        if (actions_.menu) actions_.menu();
    };
    column->addWidget(menu);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The rail paints its own colour under the list.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* list = new QWidget(scroll);
    buttons_ = new QVBoxLayout(list);
    buttons_->setContentsMargins(0, 0, 0, 0);
    buttons_->setSpacing(0);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    rebuild();
}

void FolderBar::setTabs(std::vector<FolderTab> tabs, ChatFolders folders, QString selectedId) {
    if (tabs == tabs_ && folders == folders_ && selectedId == selectedId_) return;
    tabs_ = std::move(tabs);
    folders_ = std::move(folders);
    selectedId_ = std::move(selectedId);
    rebuild();
}

void FolderBar::rebuild() {
    while (QLayoutItem* item = buttons_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const AppLocalizations l10n = AppLocalizations::of(this);
    QWidget* list = buttons_->parentWidget();
    for (const FolderTab& tab : tabs_) {
        const bool all = tab.id == QLatin1String("all");
        const bool selected = tab.id == selectedId_;
        auto* button = new FolderButton(all ? l10n.text("desktopAllChats") : tab.title,
                                        folderIcon(all ? nullptr : folders_.folder(tab.id), selected), tab.unread,
                                        tab.counterMuted, selected, list);
        button->setObjectName(QStringLiteral("folder-") + tab.id);
        const QString id = tab.id;
        connect(button, &FolderButton::tapped, this, [this, id] {
            if (actions_.select) actions_.select(id);
        });
        connect(button, &FolderButton::secondaryClicked, this, [this, tab](QPoint at) {
            if (actions_.tabMenu) actions_.tabMenu(tab, at);
        });
        buttons_->addWidget(button);
    }
    auto* edit = new FolderButton(l10n.text("desktopFoldersEdit"), {FolderGlyph::tune, false}, 0, false, false, list);
    edit->setObjectName(QStringLiteral("folder-edit"));
    edit->setSecondaryEnabled(false);
    connect(edit, &FolderButton::tapped, this, [this] {
        if (actions_.edit) actions_.edit();
    });
    buttons_->addWidget(edit);
    buttons_->addStretch(1);
}

void FolderBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::of(this).colors.folderBar);
}

} // namespace tolm
