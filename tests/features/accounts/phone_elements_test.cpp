#include "features/accounts/country_screen.h"
#include "features/accounts/phone_view.h"

#include "widgets/search_pill.h"
#include "widgets/settings_kit/login_field_frame.h"
#include "widgets/settings_kit/login_texts.h"
#include "widgets/settings_kit/shake.h"
#include "widgets/theme/accounts_metrics.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>
#include <stdexcept>

using namespace tolm;
using namespace tolm::accounts;

namespace {

void showAt(QWidget& w, int width, int height) {
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.resize(width, height);
    w.show();
    QApplication::processEvents();
}

struct PhoneRig {
    QString pattern = QStringLiteral("XXX XXX XX XX");
    QStringList codes;
    int picks = 0;
    int submits = 0;
    std::unique_ptr<TelegramPhoneView> view;

    PhoneRig() {
        TelegramPhoneView::Uses uses;
        uses.patternOf = [this] { return pattern; };
        uses.onCodeChanged = [this](const QString& code) { codes << code; };
        uses.onPickCountry = [this] { ++picks; };
        uses.onSubmit = [this] { ++submits; };
        view = std::make_unique<TelegramPhoneView>(std::move(uses));
        showAt(*view, 390, 400);
        QApplication::setActiveWindow(view.get());
    }
};

TEST(TelegramPhoneViewTest, TheCountryRowReadsWhatIsChosen) {
    PhoneRig rig;
    EXPECT_EQ(rig.view->countryText(), QStringLiteral("Choose a country"));
    rig.view->setCountry(std::nullopt, true);
    EXPECT_EQ(rig.view->countryText(), QStringLiteral("Invalid country code"));
    const Country ru{QStringLiteral("RU"), QStringLiteral("7"), QStringLiteral("Россия"), QStringLiteral("Russia"),
                     QStringLiteral("XXX XXX XX XX"), true};
    rig.view->setCountry(ru, true);
    EXPECT_EQ(rig.view->countryText(), QStringLiteral("Russia"));
    QTest::mouseClick(rig.view->countryRow(), Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(rig.picks, 1);
    EXPECT_EQ(rig.view->countryRow()->objectName(), QStringLiteral("telegram-country"));
}

TEST(TelegramPhoneViewTest, TheRussianTableNamesTheCountryInRussian) {
    TelegramPhoneView view({});
    view.setLocale(QLocale(QLocale::Russian));
    const Country ru{QStringLiteral("RU"), QStringLiteral("7"), QStringLiteral("Россия"), QStringLiteral("Russia"),
                     QString(), true};
    view.setCountry(ru, true);
    EXPECT_EQ(view.countryText(), QStringLiteral("Россия"));
    view.setCountry(std::nullopt, false);
    EXPECT_EQ(view.countryText(), QStringLiteral("Выберите страну"));
}

TEST(TelegramPhoneViewTest, TheCodeFieldTakesFourDigitsAtMost) {
    PhoneRig rig;
    QLineEdit* code = rig.view->codeField();
    EXPECT_EQ(code->objectName(), QStringLiteral("telegram-code"));
    EXPECT_EQ(code->width(), 52);
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("7a12+34"));
    EXPECT_EQ(code->text(), QStringLiteral("7123"));  // the fifth digit and the others are refused
    EXPECT_EQ(rig.codes, (QStringList{"7", "71", "712", "7123"}));
}

TEST(TelegramPhoneViewTest, TheNumberIsGroupedAsTypedAndTheCaretFollowsTheDigit) {
    PhoneRig rig;
    QLineEdit* phone = rig.view->phoneField();
    EXPECT_EQ(phone->objectName(), QStringLiteral("telegram-phone"));
    // Focused when the page opens.
    EXPECT_EQ(QApplication::focusWidget(), phone);
    QTest::keyClicks(phone, QStringLiteral("9123456789"));
    EXPECT_EQ(phone->text(), QStringLiteral("912 345 67 89"));
    // A digit typed in the middle keeps the caret right after it.
    phone->setCursorPosition(2);  // after "91"
    QTest::keyClicks(phone, QStringLiteral("0"));
    EXPECT_EQ(phone->text(), QStringLiteral("910 234 56 789"));
    EXPECT_EQ(phone->cursorPosition(), 3);
    QTest::keyClicks(phone, QStringLiteral("x"));  // letters are dropped
    EXPECT_EQ(phone->text(), QStringLiteral("910 234 56 789"));
    QTest::keyClick(phone, Qt::Key_Return);
    EXPECT_EQ(rig.submits, 1);
}

TEST(TelegramPhoneViewTest, ChoosingACountryRegroupsTheNumber) {
    PhoneRig rig;
    rig.pattern.clear();
    rig.view->phoneField()->setText(QStringLiteral("2125550100"));
    EXPECT_EQ(rig.view->phoneField()->text(), QStringLiteral("2125550100"));
    rig.pattern = QStringLiteral("XXX XXX XXXX");
    rig.view->setCountry(Country{QStringLiteral("US"), QStringLiteral("1"), QString(), QStringLiteral("United States"),
                                 rig.pattern, true},
                         true);
    EXPECT_EQ(rig.view->phoneField()->text(), QStringLiteral("212 555 0100"));
}

TEST(TelegramPhoneViewTest, ARefusalRedrawsTheFrameAndShowsTheLineUnderIt) {
    PhoneRig rig;
    EXPECT_TRUE(rig.view->errorLine()->isHidden());
    EXPECT_FALSE(rig.view->phoneFrame()->refused());
    rig.view->setErrorText(QStringLiteral("Invalid phone number."));
    EXPECT_FALSE(rig.view->errorLine()->isHidden());
    EXPECT_EQ(rig.view->errorLine()->objectName(), QStringLiteral("telegram-login-error"));
    EXPECT_EQ(rig.view->errorLine()->text(), QStringLiteral("Invalid phone number."));
    EXPECT_TRUE(rig.view->phoneFrame()->refused());
    EXPECT_EQ(rig.view->phoneFrame()->look().border, Theme::of(rig.view.get()).colors.danger);
    // Below the field frame.
    EXPECT_GT(rig.view->errorLine()->y(), rig.view->shake()->geometry().bottom());
    rig.view->setShakeCount(1);
    EXPECT_TRUE(rig.view->shake()->running());
    rig.view->setErrorText(std::nullopt);
    EXPECT_TRUE(rig.view->errorLine()->isHidden());
    EXPECT_FALSE(rig.view->phoneFrame()->refused());
}

TEST(TelegramPhoneViewTest, TheFrameLooksFocusedWhileEitherFieldHasFocus) {
    PhoneRig rig;
    const Theme& theme = Theme::of(rig.view.get());
    rig.view->phoneField()->setFocus();
    EXPECT_TRUE(rig.view->phoneFrame()->focusInside());
    EXPECT_EQ(rig.view->phoneFrame()->look().border, theme.colors.accent);
    rig.view->codeField()->setFocus();
    EXPECT_TRUE(rig.view->phoneFrame()->focusInside());
    rig.view->countryRow()->setFocus();
    EXPECT_FALSE(rig.view->phoneFrame()->focusInside());
    EXPECT_EQ(rig.view->phoneFrame()->look().border, theme.colors.outline);
}

TEST(TelegramPhoneViewTest, TheSubtitleDefaultsToThePrompt) {
    TelegramPhoneView view({});
    EXPECT_EQ(view.header()->title(), QStringLiteral("Your Phone"));
    EXPECT_EQ(view.header()->subtitle(), QStringLiteral("Please confirm your country code and enter your phone number."));
    view.setSubtitle(QStringLiteral("Enter the number of your **WhatsApp** account."));
    EXPECT_EQ(view.header()->subtitle(), QStringLiteral("Enter the number of your **WhatsApp** account."));
    view.setSubtitle(std::nullopt);
    EXPECT_EQ(view.header()->subtitle(), QStringLiteral("Please confirm your country code and enter your phone number."));
}

const char* const kList = R"([
    {"iso": "US", "code": "1", "ru": "США", "en": "United States", "pattern": "XXX XXX XXXX", "main": true},
    {"iso": "BS", "code": "1242", "ru": "Багамы", "en": "Bahamas", "pattern": "XXX XXXX"},
    {"iso": "RU", "code": "7", "ru": "Россия", "en": "Russia", "pattern": "XXX XXX XX XX", "main": true},
    {"iso": "GB", "code": "44", "ru": "Великобритания", "en": "United Kingdom", "pattern": "XXXX XXXXXX"}
])";

struct PickerRig {
    explicit PickerRig(const FutureProvider<Countries>::Create& load)
        : container({countriesProvider.overrideWith(load)}) {
        screen = std::make_unique<TelegramCountryScreen>(countryScreenUses(container));
        screen->setOnClosed([this](std::optional<Country> c) {
            ++closes;
            chosen = std::move(c);
        });
        showAt(*screen, 390, 700);
    }
    ProviderContainer container;
    std::unique_ptr<TelegramCountryScreen> screen;
    int closes = 0;
    std::optional<Country> chosen;
};

QCoro::Task<Countries> listed() { co_return parseCountries(QString::fromUtf8(kList)); }

QStringList keys(const CountryList& list) {
    QStringList out;
    for (const Country& c : list.countries()) out << CountryList::keyOf(c);
    return out;
}

TEST(TelegramCountryScreenTest, ListsByNameAndSearchesByCode) {
    PickerRig rig([](Ref&) { return listed(); });
    EXPECT_FALSE(rig.screen->showsNothingFound());
    EXPECT_EQ(keys(*rig.screen->list()), (QStringList{"country-BS", "country-RU", "country-GB", "country-US"}));
    const auto row = rig.screen->list()->rowRect(QStringLiteral("country-RU"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->height(), kAccountsMetrics.countryRowHeight);
    EXPECT_EQ(row->top(), kAccountsMetrics.countryRowHeight) << "the second row";

    rig.screen->search()->field()->setFocus();
    QTest::keyClicks(rig.screen->search()->field(), QStringLiteral("+1"));
    EXPECT_EQ(rig.screen->query(), QStringLiteral("+1"));
    EXPECT_EQ(keys(*rig.screen->list()), (QStringList{"country-BS", "country-US"}));
    QTest::keyClicks(rig.screen->search()->field(), QStringLiteral("9"));
    EXPECT_TRUE(rig.screen->showsNothingFound());
    EXPECT_EQ(rig.closes, 0);
}

TEST(TelegramCountryScreenTest, ATapClosesWithTheCountryAndBackWithNone) {
    PickerRig rig([](Ref&) { return listed(); });
    const QRect row = *rig.screen->list()->rowRect(QStringLiteral("country-GB"));
    EXPECT_EQ(rig.screen->list()->keyAt(row.center()), QStringLiteral("country-GB"));
    QTest::mouseClick(rig.screen->list()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(rig.closes, 1);
    ASSERT_TRUE(rig.chosen.has_value());
    EXPECT_EQ(rig.chosen->iso, QStringLiteral("GB"));

    PickerRig back([](Ref&) { return listed(); });
    QTest::mouseClick(back.screen->backButton(), Qt::LeftButton);
    EXPECT_EQ(back.closes, 1);
    EXPECT_FALSE(back.chosen.has_value());
    QTest::keyClick(back.screen.get(), Qt::Key_Escape);
    EXPECT_EQ(back.closes, 1);  // closes once
}

TEST(TelegramCountryScreenTest, TheKeyboardPicksACountry) {
    PickerRig rig([](Ref&) { return listed(); });
    QApplication::setActiveWindow(rig.screen.get());
    rig.screen->search()->field()->setFocus();
    QTest::keyClick(rig.screen->search()->field(), Qt::Key_Down);
    EXPECT_TRUE(rig.screen->list()->hasFocus());
    EXPECT_EQ(rig.screen->list()->current(), 0);
    QTest::keyClick(rig.screen->list(), Qt::Key_Down);
    QTest::keyClick(rig.screen->list(), Qt::Key_Return);
    ASSERT_TRUE(rig.chosen.has_value());
    EXPECT_EQ(rig.chosen->iso, QStringLiteral("RU"));
}

TEST(TelegramCountryScreenTest, ShowsNothingFoundWhileTheListLoadsOrAfterItFailed) {
    PickerRig failed([](Ref&) -> QCoro::Task<Countries> {
        return []() -> QCoro::Task<Countries> {
            throw std::runtime_error("missing");
            co_return Countries{};
        }();
    });
    EXPECT_TRUE(failed.screen->showsNothingFound());
    EXPECT_TRUE(failed.screen->list()->countries().empty());
}

TEST(TelegramCountryScreenTest, TheRussianTableSortsAndSearchesRussianNames) {
    ProviderContainer container({countriesProvider.overrideWith([](Ref&) { return listed(); })});
    QWidget host;
    host.setLocale(QLocale(QLocale::Russian));
    auto* screen = new TelegramCountryScreen(countryScreenUses(container), &host);
    EXPECT_EQ(keys(*screen->list()), (QStringList{"country-BS", "country-GB", "country-RU", "country-US"}));
    screen->setQuery(QStringLiteral("рос"));
    EXPECT_EQ(keys(*screen->list()), (QStringList{"country-RU"}));
}

} // namespace
