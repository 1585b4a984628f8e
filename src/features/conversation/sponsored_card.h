#pragma once
// The sponsored message of a Telegram channel, shown as the last row of the
// chat's message list (painted by the list, scrolling with the messages) as
// a card: "Ad" (or "Recommended") with the advertiser's title,
// text and picture and a button. A click asks before it opens the link
// (and tells the bridge of the click); a secondary click opens the card's
// menu: the advertiser's details, what these ads are, and the report flow
// whose reasons the bridge gives. The bridge hears once when the card was
// wholly in view.
// Element keys: "sponsored-footer", "sponsored-cell", "sponsored-button",
// "sponsored-note" (the "what's this?" note), "ad-menu-sponsor",
// "ad-menu-about", "ad-menu-report", "ad-sponsor-info", "sponsored-about",
// "sponsored-about-more", "sponsored-about-ok", "ad-report-<option id>".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_service_core.h"
#include "data/group_ref.h"
#include "data/telegram/sponsored.h"
#include "features/chat/bubble_list_view.h"
#include "widgets/link_opener.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class AppLocalizations;
struct Theme;

// The card's width in the room it has: 50 less, between 0 and 270.
double sponsoredCellWidth(double maxWidth);
// The card's accent: the sender-name colour of the ad's colour slot, else
// the incoming link colour.
QColor sponsoredAccent(const Theme& theme, std::optional<int> colour);
// The button's text: the ad's, or "Open", in upper case.
QString sponsoredButtonText(const AppLocalizations& l10n, const TelegramSponsored& ad);

// One ad's card and its state: painted into its host's box (the list's
// footer row), taking the presses the host hands it. host: where dialogs,
// menus and snacks open and whose theme and language it reads.
class SponsoredCell : public QObject {
    Q_OBJECT
public:
    // What the card asks the user; tests answer instead of the dialogs.
    struct Questions {
        std::function<QCoro::Task<bool>(QString link)> openLink;
        // The menu's chosen item key ("ad-menu-sponsor", ...), none when dismissed.
        std::function<std::optional<QString>(const QStringList& keys, QPoint at)> menu;
        std::function<QCoro::Task<void>(QString info)> sponsorInfo;
        std::function<QCoro::Task<void>()> about;
        // The report sheet: the chosen option id, none when dismissed.
        std::function<QCoro::Task<std::optional<QString>>(QString title, std::vector<SponsoredReportOption>)> reason;
    };

    // marks: the ad's clicks, reports and views; media: the sponsor's picture.
    SponsoredCell(GroupRef<HistoryMarkOps> marks, GroupRef<MediaOps> media, std::shared_ptr<LinkOpener> opener,
                  QString chatId, TelegramSponsored ad, QWidget* host);
    ~SponsoredCell() override;

    static constexpr int kRounds = 6;

    const TelegramSponsored& ad() const { return ad_; }
    bool seen() const { return seen_; }
    bool reportRefused() const { return refused_; }
    bool hasPicture() const { return !picture_.isNull(); }
    void setQuestions(Questions questions) { questions_ = std::move(questions); }
    // The menu's items for this ad, by key.
    QStringList menuKeys() const;

    QCoro::Task<void> open();
    void openMenu(QPoint at);
    QCoro::Task<void> report();
    // Reports the card seen once, when the card (at box, the row it stands
    // in) is wholly inside the visible area; both in one coordinate system.
    void checkSeen(const QRectF& box, const QRectF& visible);

    // The row's height at a width, and its painting into box.
    double heightAt(double width, const Theme& theme) const;
    void paint(QPainter& painter, const QRectF& box, const Theme& theme) const;
    // A press and its release at a point of the row (global: on the screen).
    void pressed(QPointF at, QPoint global, Qt::MouseButton button);
    void released(QPointF at, QPoint global, Qt::MouseButton button);
    // A press held 400 ms on the card opens its menu there.
    void longPressed(QPointF at, QPoint global);

    struct Layout {
        QRectF card, site, note, title, text, picture, button;
        double height = 0;
    };
    // The card's parts in a row of that width.
    Layout layoutFor(double width, const Theme& theme) const;

Q_SIGNALS:
    // Its look or height changed (the picture came, the report was refused).
    void changed();

private:
    void askDefaults();

    GroupRef<HistoryMarkOps> marks_;
    GroupRef<MediaOps> media_;
    std::shared_ptr<LinkOpener> opener_;
    QString chatId_;
    TelegramSponsored ad_;
    QPointer<QWidget> host_;
    QImage picture_;
    std::optional<QPoint> pointer_;
    bool refused_ = false;
    bool seen_ = false;
    bool pressed_ = false;
    double width_ = 0;  // of the row it was last placed in
    Questions questions_;
    TaskScope tasks_;
};

// The last row of a Telegram chat's message list: the chat's current ad,
// or nothing (0 high). The list owns it; list is where it stands.
class SponsoredFooter final : public bubble::ListFooter {
public:
    SponsoredFooter(GroupRef<HistoryMarkOps> marks, GroupRef<MediaOps> media, std::shared_ptr<LinkOpener> opener,
                    QString chatId, bubble::BubbleListView* list);
    ~SponsoredFooter() override;
    SponsoredCell* cell() const { return cell_.get(); }

    double footerHeight(double width, const Theme& theme) override;
    void paintFooter(QPainter& painter, const QRectF& box, const Theme& theme) override;
    void footerPressed(QPointF at, QPoint global, Qt::MouseButton button) override;
    void footerReleased(QPointF at, QPoint global, Qt::MouseButton button) override;
    void footerLongPressed(QPointF at, QPoint global) override;
    void footerPlaced(const QRectF& box, const QRectF& visible) override;

private:
    void show(const std::optional<TelegramSponsored>& ad);

    GroupRef<HistoryMarkOps> marks_;
    GroupRef<MediaOps> media_;
    std::shared_ptr<LinkOpener> opener_;
    QString chatId_;
    bubble::BubbleListView* list_;
    FeedPtr<std::optional<TelegramSponsored>> feed_;
    Subscription sub_;
    std::unique_ptr<SponsoredCell> cell_;
};

// The sheet that says what these ads are.
QCoro::Task<void> showSponsoredAbout(QWidget* parent, std::shared_ptr<LinkOpener> opener);

} // namespace tolm
