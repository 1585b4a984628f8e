/*
 * Gives the account pages their common frame and building blocks. A page supplies title() and
 * build(), and rebuild() puts a fresh list into the scaffold whenever something calls for it, at
 * once or through one queued timer. run() wraps a page's asynchronous work in a busy count and
 * turns chat failures into a false result. The free functions move between pages by way of the
 * enclosing page stack, and the widgets below draw rows and sheets from theme metrics, reporting
 * taps through callbacks or a stored index.
 */
#include "features/settings/account_page.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/providers.h"
#include "data/verified_people.h"
#include "widgets/chat_avatar.h"
#include "widgets/chat_pane.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/sheet_row.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"
#include "widgets/dialogs.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tolm {

AccountPage::AccountPage(const QString& key, QWidget* parent) : QWidget(parent) {
    setObjectName(key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(QString(), this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] { leaveAccountPage(this); });
    column->addWidget(scaffold_);
}

AccountPage::~AccountPage() = default;

void AccountPage::rebuild() {
    // Read before list_ is pointed at the new list. On the first build list_ is null and the
    // scroll place is 0.
    const int scrolled = list_ ? list_->verticalScrollBar()->value() : 0;
    scaffold_->setTitle(title());
    auto* list = new GroupedList(scaffold_);
    list_ = list;
    build(*list);
    scaffold_->setBody(list);
    // A scroll bar clamps a value to its current range, so the place is restored only after the
    // rows are built and the list is in the scaffold.
    list->verticalScrollBar()->setValue(scrolled);
}

void AccountPage::scheduleRebuild() {
    // Not at once: the row that changed things may still be handling its click.
    if (pending_) return;
    pending_ = true;
    // Requests made before the timer fires fold into one rebuild through pending_. With the page
    // as context object, the callback is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        rebuild();
    });
}

void AccountPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) scheduleRebuild();
}

QCoro::Task<bool> AccountPage::run(QCoro::Task<void> action) {
    // Actions can overlap, so this is a count and not a flag: with two running, the first to end
    // takes it from 2 to 1 and the busy line stays until the second ends.
    ++busy_;
    scaffold_->setBusy(true);
    bool ok = false;
    try {
        co_await tasks_.run(std::move(action));
        ok = true;
    } catch (const TaskCancelled&) {
        // Cancellation leaves at once, past the bookkeeping below, so this path touches no member
        // of the page.
        throw;
    } catch (const ChatException& error) {
        // A chat failure is swallowed here, shown or not; the caller learns of it only by the
        // false result.
        if (isVisible()) showChatError(this, error);
    } catch (...) {
        // The rethrow skips the common exit below, so the count has to be lowered here as well.
        if (--busy_ == 0) scaffold_->setBusy(false);
        throw;
    }
    if (--busy_ == 0) scaffold_->setBusy(false);
    co_return ok;
}

AccountSectionOpener accountSectionOpener(ProviderContainer& container) {
    // The container is captured by reference, so it must outlive every copy of the opener.
    return [&container](QWidget* from, const std::function<QWidget*(QWidget*)>& make) {
        openSection(from, container, make);
    };
}

void pushAccountPage(QWidget* from, const AccountSectionOpener& elsewhere,
                     const std::function<QWidget*(QWidget*)>& make, const QString& name) {
    // The stack wins over elsewhere and becomes the parent handed to make. Off a stack, make is
    // passed on uncalled, and with an empty elsewhere nothing opens.
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(make(stack), name);
        return;
    }
    if (elsewhere) elsewhere(from, make);
}

void pushAccountPage(QWidget* from, ProviderContainer& container, const std::function<QWidget*(QWidget*)>& make,
                     const QString& name) {
    pushAccountPage(from, accountSectionOpener(container), make, name);
}

void leaveAccountPage(QWidget* w) { PageStack::popPageOf(w); }

// The base is initialised before the members, so it gets its copy of caption before the move into
// caption_ empties the parameter.
TintedInfoRow::TintedInfoRow(QString value, std::optional<QString> caption, bool hasLeading, QWidget* parent)
    : InfoRow(std::move(value), caption, parent), hasLeading_(hasLeading), caption_(std::move(caption)) {}

void TintedInfoRow::setCaptionColor(std::optional<QColor> color) {
    captionColor_ = std::move(color);
    update();
}

QColor TintedInfoRow::captionColor() const {
    const Theme& theme = Theme::of(this);
    return captionColor_.value_or(theme.text.rowSubtitle.colorOr(theme.colors.textSecondary));
}

void TintedInfoRow::paintEvent(QPaintEvent* event) {
    // Without a colour of its own the row is drawn entirely by InfoRow; the code below has to keep
    // to the same layout, or a row would shift when its tint is set or cleared.
    if (!captionColor_) return InfoRow::paintEvent(event);
    // The row's own drawing, with the caption in the colour asked for.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) paintRowFeedback(p, this);
    const Theme& theme = Theme::of(this);
    const TextStyle& valueStyle = theme.text.rowTitle;
    const TextStyle& captionStyle = theme.text.rowSubtitle;
    const QStringList values = valueLines(width());
    const QStringList captions = captionLines(width());
    // The text block is centred as a whole. With line heights of 20 and 16, one value line and one
    // caption line make 20 + 3 + 16 = 39, so in a row 60 high the first line starts at 10.5.
    double column = static_cast<double>(values.size()) * valueStyle.lineHeight();
    if (caption_) column += 3 + static_cast<double>(captions.size()) * captionStyle.lineHeight();
    double y = (height() - column) / 2;
    // Text starts at 64 beside a leading icon and at 21 without one; a row 300 wide with an icon
    // leaves 300 - 64 - 20 = 216 for it. The clamp keeps a very narrow row from giving a negative
    // width.
    const double x = hasLeading_ ? 18 + 28 + 18 : 21;
    const double w = std::max(0.0, width() - x - 20);
    p.setFont(valueStyle.font());
    p.setPen(valueColor());
    for (const QString& line : values) {
        p.drawText(QRectF(x, y, w, valueStyle.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += valueStyle.lineHeight();
    }
    y += 3;
    p.setFont(captionStyle.font());
    p.setPen(captionColor());
    for (const QString& line : captions) {
        p.drawText(QRectF(x, y, w, captionStyle.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += captionStyle.lineHeight();
    }
}

ActionSheet::ActionSheet(const std::vector<SheetAction>& actions, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("action-sheet"));
    dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
    auto* column = new QVBoxLayout(this);
    setScaledMargins(this, column, QMarginsF(0, 8, 0, 8));
    column->setSpacing(0);
    int index = 0;
    for (const SheetAction& action : actions) {
        auto* row = new SheetRow(action.icon, action.label, this);
        row->setObjectName(action.key);
        row->setDestructive(action.destructive);
        // index is captured by value, so each row keeps its own position. chosen_ is set before
        // accept() so that it is in place when the dialog reports its end; a sheet dismissed
        // without a tap leaves it empty.
        row->setOnTap([this, index] {
            chosen_ = index;
            accept();
        });
        column->addWidget(row);
        ++index;
    }
    setScaledMinimumWidth(this, 300);
}

void ActionSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

QCoro::Task<std::optional<int>> showActionSheet(QWidget* parent, std::vector<SheetAction> actions) {
    // The choice is read from the sheet by the callback, so this coroutine keeps no pointer to the
    // dialog across the wait.
    auto choosing = openAndWait(new ActionSheet(actions, parent), [](ActionSheet& sheet) { return sheet.chosen(); });
    std::optional<int> chosen = co_await std::move(choosing);
    co_return chosen;
}

ChatLine::ChatLine(const ChatSummary& chat, const QString& title, std::optional<QString> subtitle,
                   GroupRef<MediaOps> media, GroupRef<ProfileOps> profile, QWidget* parent)
    : QWidget(parent), title_(title), subtitle_(std::move(subtitle)) {
    setScaledFixedHeight(this, 58);
    setCursor(Qt::PointingHandCursor);
    auto* avatar = new ChatAvatar(chat, 46, false, ServiceAccountIds{}, std::nullopt, this, std::move(media),
                                  std::move(profile));
    avatar->move(15, 6);
}

void ChatLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (pressed_) paintRowFeedback(p, this);
    const Theme& theme = Theme::of(this);
    const double x = 15 + 46 + 11;
    const double w = std::max(0.0, width() - x - 16);
    const QFont titleFont = theme.text.rowTitle.font();
    const QFont subFont = theme.text.rowSubtitle.font();
    const double titleH = theme.text.rowTitle.lineHeight();
    // subH includes the gap of 2 above the subtitle, which is why the subtitle's rectangle takes
    // it off again. With line heights of 20 and 16, subH is 18, the title starts at (58 - 20 - 18)
    // / 2 = 10 and the subtitle at 32.
    const double subH = subtitle_ ? 2 + theme.text.rowSubtitle.lineHeight() : 0;
    double y = (height() - titleH - subH) / 2;
    p.setFont(titleFont);
    p.setPen(theme.text.rowTitle.colorOr(theme.colors.text));
    p.drawText(QRectF(x, y, w, titleH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(title_, Qt::ElideRight, w));
    if (subtitle_) {
        y += titleH + 2;
        p.setFont(subFont);
        p.setPen(theme.colors.textSecondary);
        p.drawText(QRectF(x, y, w, subH - 2), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(subFont).elidedText(*subtitle_, Qt::ElideRight, w));
    }
}

void ChatLine::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void ChatLine::mouseReleaseEvent(QMouseEvent* event) {
    // A tap needs a left press on this row and a left release inside it; letting go outside only
    // clears the pressed look.
    const bool was = pressed_;
    pressed_ = false;
    update();
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        // The handler runs from a local copy, so it stays alive if the tap replaces onTap_ or
        // destroys the row. No member may be used after the call.
        auto tap = onTap_;
        tap();
    }
}

} // namespace tolm
