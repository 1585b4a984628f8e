#pragma once
// The sponsored message of a Telegram channel, shown under the chat's
// timeline as a card: "Ad" (or "Recommended") with the advertiser's title,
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
#include "data/chat_service.h"
#include "widgets/link_opener.h"

#include <QImage>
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

class SponsoredCell : public QWidget {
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

    SponsoredCell(ChatService& service, std::shared_ptr<LinkOpener> opener, QString chatId, TelegramSponsored ad,
                  QWidget* parent = nullptr);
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
    // Reports the card seen once it stands wholly inside the visible area.
    void checkSeen(const QRect& visible);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Layout {
        QRectF card, site, note, title, text, picture, button;
        double height = 0;
    };
    Layout layoutFor(double width) const;
    void askDefaults();

    ChatService& service_;
    std::shared_ptr<LinkOpener> opener_;
    QString chatId_;
    TelegramSponsored ad_;
    QImage picture_;
    std::optional<QPoint> pointer_;
    bool refused_ = false;
    bool seen_ = false;
    bool pressed_ = false;
    Questions questions_;
    TaskScope tasks_;
};

// The footer of a Telegram chat's timeline: the chat's current ad, or nothing.
class SponsoredFooter : public QWidget {
    Q_OBJECT
public:
    SponsoredFooter(ChatService& service, std::shared_ptr<LinkOpener> opener, QString chatId,
                    QWidget* parent = nullptr);
    ~SponsoredFooter() override;
    SponsoredCell* cell() const { return cell_; }

private:
    void show(const std::optional<TelegramSponsored>& ad);

    ChatService& service_;
    std::shared_ptr<LinkOpener> opener_;
    QString chatId_;
    FeedPtr<std::optional<TelegramSponsored>> feed_;
    Subscription sub_;
    SponsoredCell* cell_ = nullptr;
};

// The sheet that says what these ads are.
QCoro::Task<void> showSponsoredAbout(QWidget* parent, std::shared_ptr<LinkOpener> opener);

} // namespace tolm
