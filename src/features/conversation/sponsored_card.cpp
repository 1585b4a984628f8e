/*
 * Draws one sponsored message as a card in a footer row of the message list and handles the user's
 * dealings with it. The footer listens to the chat's ad feed, holds at most one card, and passes
 * the list's painting, height and pointer calls on to it. One layout function serves height,
 * painting, hit tests and the check that the card was in view, so what is drawn and what can be
 * pressed agree. The list's placement call must come first, since it records the row width that
 * later presses are measured against. Questions to the user go through replaceable functions, and
 * their answers lead to the link, the menu's sheets or the report rounds.
 */
#include "features/conversation/sponsored_card.h"

#include "data/ops/history_mark_ops.h"
#include "data/ops/media_ops.h"
#include "data/ops/translation_ops.h"
#include "data/telegram/sponsored.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/glyph_font.h"
#include "widgets/popup_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace tolm {

namespace {

// The platform's page about its ads ("Learn More").
const QString kAdPlatformPage = QStringLiteral("https://promote.telegram.org");

// Measures wrapped text against a box so tall that only the width limits it. A positive line count
// caps the result: three lines of 16 with a cap of 2 give 32 instead of 48. Zero lines means no
// cap, and empty text or no width takes no height.
double textHeight(const QString& text, const QFont& font, double width, int lines = 0) {
    if (text.isEmpty() || width <= 0) return 0;
    QFontMetricsF m(font);
    const QRectF r = m.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
    const double line = m.lineSpacing();
    return lines > 0 ? std::min(r.height(), line * lines) : r.height();
}

} // namespace

// A room of 300 gives 250, 400 stops at 270, and 40 gives 0 instead of a negative width.
double sponsoredCellWidth(double maxWidth) { return std::clamp(maxWidth - 50, 0.0, 270.0); }

// The slot wraps around the theme's list, so any size of list works: with seven name colours, slot
// 9 takes index 2. A negative slot counts by its size. Without a slot, or with an empty list, the
// link colour stands in, which also keeps the modulo from dividing by zero.
QColor sponsoredAccent(const Theme& theme, std::optional<int> colour) {
    const auto& names = theme.colors.nameColors;
    if (colour && !names.empty()) return names[std::size_t(std::abs(*colour)) % names.size()];
    return theme.colors.bubbleInLink;
}

QString sponsoredButtonText(const AppLocalizations& l10n, const TelegramSponsored& ad) {
    const QString text = ad.buttonText.isEmpty() ? l10n.text("sponsoredOpen") : ad.buttonText;
    return text.toUpper();
}

// The card is usable at once and shows no picture until the load ends. The loading coroutine takes
// the cell and the photo as parameters, not captures: the lambda is a temporary that is gone after
// this statement, while parameters live on in the coroutine's own frame across the wait.
SponsoredCell::SponsoredCell(GroupRef<HistoryMarkOps> marks, GroupRef<MediaOps> media,
                             std::shared_ptr<LinkOpener> opener, QString chatId, TelegramSponsored ad, QWidget* host)
    : QObject(host), marks_(std::move(marks)), media_(std::move(media)), opener_(std::move(opener)), chatId_(std::move(chatId)), ad_(std::move(ad)),
      host_(host) {
    setObjectName(QStringLiteral("sponsored-cell"));
    askDefaults();
    if (ad_.photo) {
        tasks_.spawn([](SponsoredCell* self, QString photo) -> QCoro::Task<> {
            std::optional<QByteArray> bytes;
            try {
                auto loading = self->media_->loadAvatar(photo);
                bytes = co_await self->tasks_.run(std::move(loading));
            } catch (const ChatException&) {
                co_return;  // no picture
            }
            if (!bytes) co_return;
            // Bytes that can't be decoded give a null image, which the layout treats as no
            // picture.
            self->picture_ = QImage::fromData(*bytes);
            // The picture narrows the texts and sets a least height for the block, so the row has
            // to be measured again as well as repainted.
            Q_EMIT self->changed();
        }(this, *ad_.photo));
    }
}

SponsoredCell::~SponsoredCell() = default;

// Fills in the real dialogs behind each question. They capture this, so they are meant to live no
// longer than the cell that stores them. A replacement set may leave functions empty: the callers
// test each one before use and then skip that step.
void SponsoredCell::askDefaults() {
    questions_.openLink = [this](QString link) {
        const AppLocalizations l10n = AppLocalizations::of(host_);
        ConfirmOptions options;
        options.confirmKey = QStringLiteral("open-link");
        options.detail = l10n.textWith("sponsoredOpenDetail", {{"link", link}});
        return confirm(host_, l10n.text("sponsoredOpen"), l10n.text("sponsoredOpenQuestion"), options);
    };
    // Unlike the other questions this one blocks: exec runs its own event loop and returns when
    // the menu closes. Other events, such as the mouse release, can therefore reach the cell while
    // the menu is open.
    questions_.menu = [this](const QStringList& keys, QPoint at) -> std::optional<QString> {
        const AppLocalizations l10n = AppLocalizations::of(host_);
        QMenu menu(host_);
        menu.setObjectName(QStringLiteral("ad-menu"));
        for (const QString& key : keys) {
            // Any key other than the first two gets the report text, so a new menu key needs its
            // own branch here.
            const char* text = key == u"ad-menu-sponsor" ? "sponsoredAdvertiser"
                               : key == u"ad-menu-about" ? "sponsoredAbout"
                                                          : "sponsoredReport";
            // The key travels as the action's data, so the answer doesn't depend on the translated
            // text.
            menu.addAction(l10n.text(text))->setData(key);
        }
        QAction* picked = menu.exec(popupKeptInside(at, menu.sizeHint(), popupArea(host_)));
        if (!picked) return std::nullopt;
        return picked->data().toString();
    };
    questions_.sponsorInfo = [this](QString info) -> QCoro::Task<void> {
        const AppLocalizations l10n = AppLocalizations::of(host_);
        auto* dialog = new ThemedDialog(host_);
        dialog->setTitle(l10n.text("sponsoredAdvertiser"));
        auto* body = new QLabel(info);
        body->setObjectName(QStringLiteral("ad-sponsor-info"));
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dialog->setContent(body);
        auto* ok = new DialogButton(l10n.text("sponsoredOk"));
        connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        dialog->addAction(ok);
        co_await openAndWait(dialog, [](ThemedDialog&) { return true; });
    };
    questions_.about = [this]() { return showSponsoredAbout(host_, opener_); };
    // Shows one flat button per option and returns the id of the clicked one. Closing the sheet in
    // another way leaves the value unset, which the report flow takes as giving up.
    questions_.reason = [this](QString title,
                               std::vector<SponsoredReportOption> options) -> QCoro::Task<std::optional<QString>> {
        auto* dialog = new ThemedDialog(host_);
        dialog->setObjectName(QStringLiteral("ad-report-sheet"));
        dialog->setTitle(title);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        // Shared between the click handlers and this coroutine, so the value stays valid for
        // whichever of them lasts longer.
        auto chosen = std::make_shared<std::optional<QString>>();
        for (const SponsoredReportOption& o : options) {
            auto* row = new QPushButton(o.text, body);
            row->setObjectName(QStringLiteral("ad-report-") + o.option);
            row->setFlat(true);
            row->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 0;"));
            // The id is stored before accept closes the dialog, so it is there when the wait below
            // ends.
            connect(row, &QPushButton::clicked, dialog, [dialog, chosen, id = o.option] {
                *chosen = id;
                dialog->accept();
            });
            column->addWidget(row);
        }
        dialog->setContent(body);
        co_await openAndWait(dialog, [](ThemedDialog&) { return true; });
        co_return *chosen;
    };
}

// An ad without details that can't be reported gets the about item alone. A refused report removes
// the report item for the rest of this card's life.
QStringList SponsoredCell::menuKeys() const {
    QStringList keys;
    if (!ad_.sponsorInfo.isEmpty() || !ad_.additionalInfo.isEmpty()) keys << QStringLiteral("ad-menu-sponsor");
    keys << QStringLiteral("ad-menu-about");
    if (ad_.canReport && !refused_) keys << QStringLiteral("ad-menu-report");
    return keys;
}

// Works out each part in row coordinates, with the row's top left corner as the origin and y
// moving down part by part. Parts that don't apply keep a null rectangle, and painting and hit
// tests read that as absent. It depends on the picture and on the refused state, so a change to
// either calls for a new measurement.
SponsoredCell::Layout SponsoredCell::layoutFor(double width, const Theme& theme) const {
    const AppLocalizations l10n = AppLocalizations::of(host_);
    Layout l;
    const double cardWidth = sponsoredCellWidth(width);
    // Stops at 0 so that a card narrower than its two pads doesn't get a negative width.
    const double inner = std::max(0.0, cardWidth - 2 * kConversationMetrics.sponsored.pad);
    const bool picture = !picture_.isNull();
    // The preview block: a bar at the left, the texts, the picture at the right.
    const double textLeft = kConversationMetrics.sponsored.insetStart + kConversationMetrics.sponsored.pad + 10;
    // The 10 is the room for the bar and its gap, the 8 the gap before the picture. With an inner
    // width of 250 and a picture of 60, the texts get 250 - 10 - 68 = 172.
    const double textWidth = std::max(0.0, inner - 10 - (picture ? kConversationMetrics.sponsored.picture + 8 : 0));
    double y = kConversationMetrics.sponsored.insetTop + kConversationMetrics.sponsored.pad + 4;
    const QFont site = theme.text.bubbleSender.font();
    l.site = QRectF(textLeft, y, textWidth, QFontMetricsF(site).height());
    // The same condition as the menu's report item, so the note goes away together with it once a
    // report is refused.
    if (ad_.canReport && !refused_) {
        // Must measure the same text and font that paint draws, or the note would overlap the
        // label or stand too far from it.
        const double siteWidth = QFontMetricsF(site).horizontalAdvance(
            l10n.text(ad_.recommended ? "sponsoredRecommended" : "sponsoredAd"));
        const QFont note = theme.text.bubbleTime.font();
        l.note = QRectF(textLeft + siteWidth + 6, y,
                        QFontMetricsF(note).horizontalAdvance(l10n.text("sponsoredWhat")) + 2, l.site.height());
    }
    y = l.site.bottom() + 2;
    if (!ad_.title.isEmpty()) {
        const QFont title = theme.text.quoteName.font();
        // The title is held to two lines, while the ad's text below may take as many as it needs.
        l.title = QRectF(textLeft, y, textWidth, textHeight(ad_.title, title, textWidth, 2));
        y = l.title.bottom() + 2;
    }
    if (!ad_.content.isEmpty()) {
        const QFont text = theme.text.quoteText.font();
        l.text = QRectF(textLeft, y, textWidth, textHeight(ad_.content, text, textWidth));
        y = l.text.bottom();
    }
    // The block ends below whichever reaches lower, the texts or the picture. With texts ending at
    // 50 and the picture at 70, y becomes 74; going by the texts alone would put the button over
    // the picture.
    y = std::max(y, picture ? kConversationMetrics.sponsored.insetTop + kConversationMetrics.sponsored.pad + 4 + kConversationMetrics.sponsored.picture : y) + 4;
    if (picture) l.picture = QRectF(kConversationMetrics.sponsored.insetStart + kConversationMetrics.sponsored.pad + inner - kConversationMetrics.sponsored.picture, kConversationMetrics.sponsored.insetTop + kConversationMetrics.sponsored.pad + 4, kConversationMetrics.sponsored.picture, kConversationMetrics.sponsored.picture);
    y += kConversationMetrics.sponsored.gap;
    l.button = QRectF(kConversationMetrics.sponsored.insetStart + kConversationMetrics.sponsored.pad, y, inner, kConversationMetrics.sponsored.button);
    y = l.button.bottom() + kConversationMetrics.sponsored.pad;
    // y counts from the top of the row, so the top inset is taken off again to get the card's own
    // height.
    l.card = QRectF(kConversationMetrics.sponsored.insetStart, kConversationMetrics.sponsored.insetTop, cardWidth, y - kConversationMetrics.sponsored.insetTop);
    l.height = y + kConversationMetrics.sponsored.insetBottom;
    return l;
}

// Rounds up so the row is not shorter than its contents: 141.2 becomes 142.
double SponsoredCell::heightAt(double width, const Theme& theme) const {
    return std::ceil(layoutFor(width, theme).height);
}

// Lays the card out again from the box's width, so the box must have the width the height was
// asked for. Moving the painter to the box's corner lets the row coordinates be used as they are,
// and the outer save and restore hand the painter back unchanged.
void SponsoredCell::paint(QPainter& p, const QRectF& box, const Theme& theme) const {
    const AppLocalizations l10n = AppLocalizations::of(host_);
    const Layout l = layoutFor(box.width(), theme);
    const QColor accent = sponsoredAccent(theme, ad_.color);
    p.save();
    p.translate(box.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.bubbleIn);
    p.drawRoundedRect(l.card, 15, 15);
    // The preview block's fill and bar, in the accent.
    const QRectF block(l.card.left() + kConversationMetrics.sponsored.pad, l.card.top() + kConversationMetrics.sponsored.pad, l.card.width() - 2 * kConversationMetrics.sponsored.pad,
                       l.button.top() - kConversationMetrics.sponsored.gap - l.card.top() - kConversationMetrics.sponsored.pad);
    // Takes the hue from the ad and the transparency from the theme's quote fill, so the tint is
    // equally strong for each accent. The button's fill below does the same.
    QColor fill = accent;
    fill.setAlphaF(theme.colors.bubbleInQuoteFill.alphaF());
    p.setBrush(fill);
    p.drawRoundedRect(block, 6, 6);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(block.left(), block.top(), 3, block.height()), 1.5, 1.5);
    p.setFont(theme.text.bubbleSender.font());
    p.setPen(accent);
    p.drawText(l.site, Qt::AlignLeft | Qt::AlignVCenter,
               l10n.text(ad_.recommended ? "sponsoredRecommended" : "sponsoredAd"));
    if (!l.note.isNull()) {
        p.setFont(theme.text.bubbleTime.font());
        p.setPen(theme.colors.bubbleInSubtext);
        p.drawText(l.note, Qt::AlignLeft | Qt::AlignVCenter, l10n.text("sponsoredWhat"));
    }
    if (!l.title.isNull()) {
        p.setFont(theme.text.quoteName.font());
        p.setPen(theme.colors.bubbleInText);
        p.drawText(l.title, Qt::TextWordWrap, ad_.title);
    }
    if (!l.text.isNull()) {
        p.setFont(theme.text.quoteText.font());
        p.setPen(theme.colors.bubbleInText);
        p.drawText(l.text, Qt::TextWordWrap, ad_.content);
    }
    if (!l.picture.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(l.picture, 6, 6);
        // The inner save and restore confine the rounded clip to the picture. Without them the
        // button would be clipped away.
        p.save();
        p.setClipPath(clip);
        p.drawImage(l.picture, picture_);
        p.restore();
    }
    QColor button = accent;
    button.setAlphaF(theme.colors.bubbleInQuoteFill.alphaF());
    p.setPen(Qt::NoPen);
    p.setBrush(button);
    p.drawRoundedRect(l.button, 6, 6);
    QFont label = theme.text.bubbleSender.font();
    p.setFont(label);
    p.setPen(accent);
    // The label is cut with an ellipsis at 16 less than the button's width, which leaves 8 free on
    // each side when centred.
    p.drawText(l.button, Qt::AlignCenter,
               p.fontMetrics().elidedText(sponsoredButtonText(l10n, ad_), Qt::ElideRight, int(l.button.width() - 16)));
    p.restore();
}

// Relies on the row width recorded by checkSeen. Before the first placement that width is 0, the
// card has no width, and no point counts as inside it. A left press is only remembered here; the
// release decides what happens.
void SponsoredCell::pressed(QPointF at, QPoint global, Qt::MouseButton button) {
    // Every press first notes where it was: the menu opens there.
    pointer_ = global;
    const Theme& theme = Theme::of(host_);
    pressed_ = layoutFor(width_, theme).card.contains(at);
    if (button == Qt::RightButton && pressed_) {
        // Cleared before the menu opens, because the release may arrive while the menu's own event
        // loop is running.
        pressed_ = false;
        openMenu(global);
    }
}

// Acts only when the press began on the card and the release ends on it too, so dragging off the
// card cancels the click.
void SponsoredCell::released(QPointF at, QPoint global, Qt::MouseButton button) {
    // The exchange reads and clears the mark in one step, so a release with any button ends the
    // press.
    if (!std::exchange(pressed_, false) || button != Qt::LeftButton) return;
    const Layout l = layoutFor(width_, Theme::of(host_));
    if (!l.card.contains(at)) return;
    // The note opens the menu. The rest of the card, not just the painted button, opens the link.
    if (!l.note.isNull() && l.note.contains(at)) {
        openMenu(global);
        return;
    }
    tasks_.spawn(open());
}

void SponsoredCell::longPressed(QPointF at, QPoint global) {
    // Forgets the press, so letting go after the menu doesn't also open the link.
    pressed_ = false;
    if (!host_ || !layoutFor(width_, Theme::of(host_)).card.contains(at)) return;
    pointer_ = global;
    openMenu(global);
}

// Does nothing for an ad without a link. The click is reported only after the user agrees, and a
// declined question leaves no trace.
QCoro::Task<void> SponsoredCell::open() {
    if (!ad_.url || !questions_.openLink) co_return;
    const QString link = *ad_.url;
    auto asking = questions_.openLink(link);
    const bool yes = co_await tasks_.run(std::move(asking));
    if (!yes) co_return;
    // Spawned and not awaited, so opening the link doesn't wait for the report to finish.
    tasks_.spawn(marks_->telegramSponsoredClick(chatId_, ad_.eventId));
    // A missing opener counts as a failed opening and leads to the same notice.
    const bool opened = opener_ && opener_->open(QUrl(link));
    // The host is a guarded pointer that turns null when the widget is destroyed, which can happen
    // during the wait above, so it is tested again.
    if (!opened && host_) showSnack(host_, AppLocalizations::of(host_).text("sponsoredCouldNotOpen"));
}

// Waits for the menu's choice, then starts the chosen flow as a task of this cell. A dismissed
// menu starts nothing.
void SponsoredCell::openMenu(QPoint at) {
    if (!questions_.menu) return;
    const auto picked = questions_.menu(menuKeys(), at);
    if (!picked) return;
    if (*picked == u"ad-menu-sponsor") {
        // Only filled parts are joined, so a single part shows without a stray blank line before
        // or after it.
        QStringList parts;
        if (!ad_.sponsorInfo.isEmpty()) parts << ad_.sponsorInfo;
        if (!ad_.additionalInfo.isEmpty()) parts << ad_.additionalInfo;
        if (questions_.sponsorInfo) tasks_.spawn(questions_.sponsorInfo(parts.join(QStringLiteral("\n\n"))));
    } else if (*picked == u"ad-menu-about") {
        if (questions_.about) tasks_.spawn(questions_.about());
    } else if (*picked == u"ad-menu-report") {
        tasks_.spawn(report());
    }
}

// Repeats a question and answer with the bridge. The first request carries no option; each answer
// either ends the flow or offers options, and the chosen one goes out with the next request. For
// example, none brings a list, the user picks one, and sending that brings done: two requests. An
// error, no answer, a refusal, a closed sheet or the limit of kRounds requests also ends it.
QCoro::Task<void> SponsoredCell::report() {
    std::optional<QString> option;
    // Taken once before the first wait, so the later texts don't need a host that may be gone by
    // then.
    const AppLocalizations l10n = AppLocalizations::of(host_);
    for (int round = 0; round < kRounds; ++round) {
        std::optional<SponsoredReport> answer;
        try {
            auto asking = marks_->telegramSponsoredReport(chatId_, ad_.eventId, option);
            answer = co_await tasks_.run(std::move(asking));
        } catch (const ChatException& e) {
            if (host_) showSnack(host_, chatErrorText(l10n, e.error(), e.retryAfter()));
            co_return;
        }
        if (!answer) co_return;
        if (answer->refused) {
            // Set before the signal, so whoever measures the card again in response already finds
            // the note gone.
            refused_ = true;
            Q_EMIT changed();
            co_return;
        }
        if (answer->done) {
            if (host_) showSnack(host_, l10n.text("sponsoredReported"));
            co_return;
        }
        if (!questions_.reason) co_return;
        // Answers without a title of their own get the general report heading.
        auto choosing = questions_.reason(answer->title.value_or(l10n.text("sponsoredReport")), answer->options);
        option = co_await tasks_.run(std::move(choosing));
        // An option chosen in the last round's sheet is not sent.
        if (!option) co_return;
    }
}

void SponsoredCell::checkSeen(const QRectF& box, const QRectF& visible) {
    // Stays ahead of the early return: presses need the current width after the card was seen,
    // too.
    width_ = box.width();
    if (seen_ || !host_) return;
    // The layout is in row coordinates, so it is moved by the box's corner to be comparable with
    // the visible area.
    const QRectF card = layoutFor(box.width(), Theme::of(host_)).card.translated(box.topLeft());
    if (card.isEmpty()) return;
    // Wholly inside the visible area, within half a pixel.
    if (card.top() < visible.top() - 0.5 || card.bottom() > visible.bottom() + 0.5) return;
    // Set before the report is started, so the next placement doesn't send a second one, whether
    // or not this one succeeds.
    seen_ = true;
    tasks_.spawn(marks_->telegramSponsoredSeen(chatId_, ad_.eventId));
}

SponsoredFooter::SponsoredFooter(GroupRef<HistoryMarkOps> marks, GroupRef<MediaOps> media,
                                 std::shared_ptr<LinkOpener> opener, QString chatId, bubble::BubbleListView* list)
    : marks_(std::move(marks)), media_(std::move(media)), opener_(std::move(opener)), chatId_(std::move(chatId)), list_(list) {
    feed_ = marks_->watchSponsored(chatId_);
    sub_ = feed_->listen([this](const std::optional<TelegramSponsored>& ad) { show(ad); });
}

SponsoredFooter::~SponsoredFooter() = default;

// Brings the card in line with the feed. The same event id keeps the present card with its
// picture, seen mark and refusal; no ad removes the card.
void SponsoredFooter::show(const std::optional<TelegramSponsored>& ad) {
    // Another ad gets a fresh card: seen and refused start over.
    if (cell_ && (!ad || cell_->ad().eventId != ad->eventId)) cell_.reset();
    if (ad && !cell_) {
        cell_ = std::make_unique<SponsoredCell>(marks_, media_, opener_, chatId_, *ad, list_);
        // The list is the context object, so the connection ends with either the card or the list.
        // The handler holds the list's pointer and doesn't touch the footer.
        QObject::connect(cell_.get(), &SponsoredCell::changed, list_, [list = list_] { list->footerChanged(); });
    }
    // Told on each feed value, since a card that came or went changes the row's height.
    if (list_) list_->footerChanged();
}

// Without a card the row takes no height.
double SponsoredFooter::footerHeight(double width, const Theme& theme) {
    return cell_ ? cell_->heightAt(width, theme) : 0;
}

void SponsoredFooter::paintFooter(QPainter& painter, const QRectF& box, const Theme& theme) {
    if (cell_) cell_->paint(painter, box, theme);
}

void SponsoredFooter::footerPressed(QPointF at, QPoint global, Qt::MouseButton button) {
    if (cell_) cell_->pressed(at, global, button);
}

void SponsoredFooter::footerReleased(QPointF at, QPoint global, Qt::MouseButton button) {
    if (cell_) cell_->released(at, global, button);
}

void SponsoredFooter::footerLongPressed(QPointF at, QPoint global) {
    if (cell_) cell_->longPressed(at, global);
}

void SponsoredFooter::footerPlaced(const QRectF& box, const QRectF& visible) {
    // Checked after every paint, so while scrolling at most once a frame.
    if (cell_) cell_->checkSeen(box, visible);
}

// Builds the sheet in full, then waits until it is closed. The theme reference and the label
// helper are used only before that wait. The opener is held by value, and the button's handler
// keeps its own share of it.
QCoro::Task<void> showSponsoredAbout(QWidget* parent, std::shared_ptr<LinkOpener> opener) {
    const AppLocalizations l10n = AppLocalizations::of(parent);
    const Theme& theme = Theme::of(parent);
    auto* dialog = new ThemedDialog(parent);
    dialog->setTitle(l10n.text("sponsoredAbout"));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sponsored-about"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the scroll area's width, so the labels wrap to it instead of needing a
    // horizontal scroll.
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto label = [&](const QString& text, const TextStyle& style, const QColor& colour) {
        auto* l = new QLabel(text);
        l->setWordWrap(true);
        l->setFont(style.font());
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colour);
        l->setPalette(p);
        return l;
    };
    column->addWidget(label(l10n.text("sponsoredAboutIntro"), theme.text.dialogBody, theme.colors.dialogText));
    struct Point {
        Glyph icon;
        const char* heading;
        const char* text;
    };
    const Point points[] = {
        {Glyph::lock, "sponsoredPrivacy", "sponsoredPrivacyText"},
        {Glyph::people, "sponsoredCreator", "sponsoredCreatorText"},
        {Glyph::close, "sponsoredRemoved", "sponsoredRemovedText"},
        {Glyph::campaign, "sponsoredLaunch", "sponsoredLaunchText"},
    };
    for (const Point& point : points) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        auto* icon = new QLabel;
        icon->setFixedSize(24, 24);
        // Twice the pixels with a ratio of 2: the painter still works in a 24 by 24 space, and the
        // icon stays sharp on dense screens.
        QPixmap glyph(24 * 2, 24 * 2);
        glyph.setDevicePixelRatio(2);
        // A new pixmap's contents are undefined until filled, and the glyph covers only part of
        // it.
        glyph.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is handed to the label.
            QPainter p(&glyph);
            paintGlyph(p, QRectF(0, 0, 24, 24), point.icon, theme.colors.accentText, 24);
        }
        icon->setPixmap(glyph);
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(l10n.text(point.heading), theme.text.rowTitle, theme.colors.dialogText));
        texts->addWidget(label(l10n.text(point.text), theme.text.rowSubtitle, theme.colors.textSecondary));
        // The stretch gives the texts all the width the fixed icon leaves.
        line->addLayout(texts, 1);
        column->addWidget(row);
    }
    scroll->setWidget(body);
    scroll->setMinimumHeight(360);
    dialog->setContent(scroll);
    auto* more = new DialogButton(l10n.text("sponsoredLearnMore"));
    more->setObjectName(QStringLiteral("sponsored-about-more"));
    // Learn More leaves the sheet open.
    QObject::connect(more, &QPushButton::clicked, dialog, [opener] {
        if (opener) opener->open(QUrl(kAdPlatformPage));
    });
    dialog->addAction(more);
    auto* ok = new DialogButton(l10n.text("sponsoredOk"));
    ok->setObjectName(QStringLiteral("sponsored-about-ok"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->addAction(ok);
    co_await openAndWait(dialog, [](ThemedDialog&) { return true; });
}

} // namespace tolm
