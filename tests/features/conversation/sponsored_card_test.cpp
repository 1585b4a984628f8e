// The sponsored card of a Telegram channel: its width, accent and button
// text, the menu it offers, opening the link after the question, the report
// flow with the bridge's rounds, the seen report, and the footer that
// follows the chat's current ad.

#include "features/conversation/sponsored_card.h"

#include "l10n/app_localizations.h"
#include "support/idle_loop.h"
#include "support/not_built.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <deque>

namespace tolm::sponsored_card_cases {
namespace {

TelegramSponsored adOf(QString id = QStringLiteral("$ad")) {
    TelegramSponsored ad;
    ad.eventId = std::move(id);
    ad.url = QStringLiteral("https://shop.example/sale");
    ad.title = QStringLiteral("Big sale");
    ad.content = QStringLiteral("Everything half price this week.");
    ad.canReport = true;
    return ad;
}

class AdBridge final : public NotBuiltHistoryMark, public NotBuiltChatService {
public:
    AdBridge() {
        Answers answers;
        answers.historyMarks = this;
        answerWith(answers);
    }
    FeedPtr<std::optional<TelegramSponsored>> watchSponsored(QString) override { return feed; }
    QCoro::Task<void> telegramSponsoredSeen(QString chatId, QString eventId) override {
        told << QStringLiteral("seen ") + chatId + QLatin1Char(' ') + eventId;
        co_return;
    }
    QCoro::Task<void> telegramSponsoredClick(QString chatId, QString eventId) override {
        told << QStringLiteral("click ") + chatId + QLatin1Char(' ') + eventId;
        co_return;
    }
    QCoro::Task<std::optional<SponsoredReport>> telegramSponsoredReport(QString, QString,
                                                                        std::optional<QString> option) override {
        told << QStringLiteral("report ") + option.value_or(QStringLiteral("-"));
        if (fail) throw ChatException(ChatError::network);
        if (reports.empty()) co_return std::nullopt;
        auto next = reports.front();
        reports.pop_front();
        co_return next;
    }
    FeedPtr<std::optional<TelegramSponsored>> feed = std::make_shared<Feed<std::optional<TelegramSponsored>>>();
    std::deque<std::optional<SponsoredReport>> reports;
    QStringList told;
    bool fail = false;
};

class Links final : public LinkOpener {
public:
    bool open(const QUrl& link) override {
        opened << link.toString();
        return works;
    }
    QStringList opened;
    bool works = true;
};

struct Rig {
    Rig() {
        theme = new ThemeScope(Theme::light(true));
        theme->setLocale(QLocale(QLocale::English));
        theme->resize(600, 500);
        theme->setAttribute(Qt::WA_DontShowOnScreen);
        theme->show();
        host = theme;
    }
    ~Rig() { delete theme; }
    SponsoredCell* cell(TelegramSponsored ad) {
        auto* c = new SponsoredCell(*bridge, links, QStringLiteral("!chan:hs"), std::move(ad), host);
        c->resize(500, c->heightForWidth(500));
        SponsoredCell::Questions q;
        q.openLink = [this](QString link) -> QCoro::Task<bool> {
            asked << link;
            co_return answer;
        };
        q.menu = [this](const QStringList& keys, QPoint) {
            menus << keys.join(u',');
            return menuAnswer;
        };
        q.reason = [this](QString title, std::vector<SponsoredReportOption> options)
            -> QCoro::Task<std::optional<QString>> {
            sheets << title + QStringLiteral(": ") + QString::number(options.size());
            std::optional<QString> pick;
            if (!reasons.empty()) {
                pick = reasons.front();
                reasons.pop_front();
            }
            co_return pick;
        };
        c->setQuestions(q);
        return c;
    }
    void settle() { EXPECT_TRUE(test::runUntilIdle()); }
    std::optional<QString> snack() const { return SnackHost::of(theme)->current(); }

    std::shared_ptr<AdBridge> bridge = std::make_shared<AdBridge>();
    std::shared_ptr<Links> links = std::make_shared<Links>();
    ThemeScope* theme = nullptr;
    QWidget* host = nullptr;
    QStringList asked, menus, sheets;
    bool answer = true;
    std::optional<QString> menuAnswer;
    std::deque<std::optional<QString>> reasons;
};

TEST(SponsoredCard, WidthAccentAndButtonText) {
    EXPECT_EQ(sponsoredCellWidth(30), 0) << "narrower than 50: no card";
    EXPECT_EQ(sponsoredCellWidth(200), 150);
    EXPECT_EQ(sponsoredCellWidth(1200), 270);
    const Theme theme = Theme::light(true);
    EXPECT_EQ(sponsoredAccent(theme, -3), theme.colors.nameColors[3]);
    EXPECT_EQ(sponsoredAccent(theme, 10), theme.colors.nameColors[10 % theme.colors.nameColors.size()]);
    EXPECT_EQ(sponsoredAccent(theme, std::nullopt), theme.colors.bubbleInLink);
    TelegramSponsored ad = adOf();
    EXPECT_EQ(sponsoredButtonText(AppLocalizations::forLanguageTag(u"en"), ad), QStringLiteral("OPEN"));
    EXPECT_EQ(sponsoredButtonText(AppLocalizations::forLanguageTag(u"ru"), ad), QStringLiteral("ОТКРЫТЬ"));
    ad.buttonText = QStringLiteral("Visit shop");
    EXPECT_EQ(sponsoredButtonText(AppLocalizations::forLanguageTag(u"en"), ad), QStringLiteral("VISIT SHOP"));
}

TEST(SponsoredCard, TheMenuOffersWhatTheAdHas) {
    Rig rig;
    TelegramSponsored plain = adOf();
    EXPECT_EQ(rig.cell(plain)->menuKeys(), (QStringList{"ad-menu-about", "ad-menu-report"}));
    plain.canReport = false;
    EXPECT_EQ(rig.cell(plain)->menuKeys(), QStringList{"ad-menu-about"}) << "no report for an ad that cannot be";
    plain.sponsorInfo = QStringLiteral("Shop Ltd");
    EXPECT_EQ(rig.cell(plain)->menuKeys(), (QStringList{"ad-menu-sponsor", "ad-menu-about"}));
}

TEST(SponsoredCard, OpeningAsksFirstThenTellsTheClickAndOpensTheLink) {
    Rig rig;
    SponsoredCell* cell = rig.cell(adOf());
    rig.answer = false;
    cell->open();
    rig.settle();
    EXPECT_EQ(rig.asked, QStringList{QStringLiteral("https://shop.example/sale")});
    EXPECT_TRUE(rig.links->opened.isEmpty()) << "declined: nothing opens";
    EXPECT_FALSE(rig.bridge->told.contains(QStringLiteral("click !chan:hs $ad")));
    rig.answer = true;
    cell->open();
    rig.settle();
    EXPECT_EQ(rig.links->opened, QStringList{QStringLiteral("https://shop.example/sale")});
    EXPECT_TRUE(rig.bridge->told.contains(QStringLiteral("click !chan:hs $ad")));
    rig.links->works = false;
    cell->open();
    rig.settle();
    EXPECT_EQ(rig.snack(), std::optional<QString>(QStringLiteral("Could not open the link")));
}

TEST(SponsoredCard, AReportDoneAtOnceShowsTheReviewNoticeWithoutASheet) {
    Rig rig;
    rig.bridge->reports.push_back(SponsoredReport{true, false, {}, std::nullopt});
    SponsoredCell* cell = rig.cell(adOf());
    cell->report();
    rig.settle();
    EXPECT_TRUE(rig.sheets.isEmpty());
    ASSERT_TRUE(rig.snack());
    EXPECT_TRUE(rig.snack()->startsWith(QStringLiteral("We will review this ad")));
}

TEST(SponsoredCard, TheReportRoundsCarryTheChosenOptionUntilDone) {
    Rig rig;
    rig.bridge->reports = {SponsoredReport{false, false, {{"a", "Spam"}, {"b", "Fraud"}}, QStringLiteral("Why?")},
                           SponsoredReport{false, false, {{"b1", "Money"}}, std::nullopt},
                           SponsoredReport{true, false, {}, std::nullopt}};
    rig.reasons = {QStringLiteral("b"), QStringLiteral("b1")};
    rig.cell(adOf())->report();
    rig.settle();
    EXPECT_EQ(rig.bridge->told, (QStringList{"report -", "report b", "report b1"}));
    EXPECT_EQ(rig.sheets, (QStringList{"Why?: 2", "Report Ad: 1"})) << "no title: the sheet reads Report Ad";
}

TEST(SponsoredCard, ARefusedReportHidesTheReportAndADismissedSheetStops) {
    Rig rig;
    rig.bridge->reports = {SponsoredReport{false, true, {}, std::nullopt}};
    SponsoredCell* cell = rig.cell(adOf());
    cell->report();
    rig.settle();
    EXPECT_TRUE(cell->reportRefused());
    EXPECT_EQ(cell->menuKeys(), QStringList{"ad-menu-about"});
    EXPECT_FALSE(rig.snack()) << "refused silently";

    rig.bridge->reports = {SponsoredReport{false, false, {{"a", "Spam"}}, std::nullopt}};
    rig.bridge->told.clear();
    rig.reasons = {std::nullopt};
    rig.cell(adOf())->report();
    rig.settle();
    EXPECT_EQ(rig.bridge->told, QStringList{"report -"}) << "a dismissed sheet sends nothing more";

    rig.bridge->fail = true;
    rig.cell(adOf())->report();
    rig.settle();
    ASSERT_TRUE(rig.snack());
    EXPECT_FALSE(rig.snack()->startsWith(QStringLiteral("We will review"))) << "the error's text";
}

TEST(SponsoredCard, TheReportStopsAfterSixRounds) {
    Rig rig;
    for (int i = 0; i < 8; ++i) {
        rig.bridge->reports.push_back(SponsoredReport{false, false, {{"x", "Again"}}, std::nullopt});
        rig.reasons.push_back(QStringLiteral("x"));
    }
    rig.cell(adOf())->report();
    rig.settle();
    EXPECT_EQ(rig.bridge->told.size(), SponsoredCell::kRounds) << "the sixth sheet's option is not sent";
}

TEST(SponsoredCard, AWhollyVisibleCardIsReportedSeenOnce) {
    Rig rig;
    SponsoredCell* cell = rig.cell(adOf());
    cell->show();
    rig.settle();
    EXPECT_TRUE(cell->seen());
    cell->checkSeen(rig.theme->rect());
    rig.settle();
    EXPECT_EQ(rig.bridge->told.count(QStringLiteral("seen !chan:hs $ad")), 1);
    // In a window lower than the card it never stands wholly in view.
    ThemeScope low(Theme::light(true));
    low.setAttribute(Qt::WA_DontShowOnScreen);
    low.resize(600, 40);
    low.show();
    auto* tall = new SponsoredCell(*rig.bridge, rig.links, QStringLiteral("!chan:hs"), adOf(QStringLiteral("$tall")), &low);
    tall->resize(500, tall->heightForWidth(500));
    tall->show();
    tall->checkSeen(low.rect());
    rig.settle();
    EXPECT_FALSE(tall->seen()) << "a card taller than the visible area is never seen";
    EXPECT_FALSE(rig.bridge->told.contains(QStringLiteral("seen !chan:hs $tall")));
}

TEST(SponsoredFooter, FollowsTheChatsCurrentAd) {
    Rig rig;
    SponsoredFooter footer(*rig.bridge, rig.links, QStringLiteral("!chan:hs"), rig.host);
    EXPECT_FALSE(footer.isVisibleTo(rig.host));
    rig.bridge->feed->emit(adOf());
    ASSERT_NE(footer.cell(), nullptr);
    SponsoredCell* first = footer.cell();
    rig.bridge->feed->emit(adOf());
    EXPECT_EQ(footer.cell(), first) << "the same ad keeps its card";
    rig.bridge->feed->emit(adOf(QStringLiteral("$next")));
    ASSERT_NE(footer.cell(), nullptr);
    EXPECT_EQ(footer.cell()->ad().eventId, QStringLiteral("$next"));
    rig.bridge->feed->emit(std::nullopt);
    EXPECT_EQ(footer.cell(), nullptr);
    EXPECT_FALSE(footer.isVisibleTo(rig.host));
}

} // namespace
} // namespace tolm::sponsored_card_cases
