// The location view and picker: the view's address line and "Open in
// Maps", the picker's send row before and after a pan, its banner when no
// tile can be had, and the picked place handed back through the page stack.

#include "features/location/location_screens.h"

#include "support/run_task.h"
#include "widgets/chat_pane.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <limits>

namespace tolm::location {
namespace {

// Runs a fixed number of event loop passes, since handling one event may queue the next. It does
// not wait for time to pass; use spinUntil for work that finishes later.
void placesSettle(int turns = 8) {
    for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

// Records each link and returns a settable answer, so a test can play a system that refuses to
// open it.
class PlacesLinkOpener final : public LinkOpener {
public:
    bool open(const QUrl& link) override {
        opened.push_back(link);
        return answer;
    }
    std::vector<QUrl> opened;
    bool answer = true;
};

struct PlacesRig {
    ThemeScope host{Theme::light(true)};
    std::shared_ptr<PlacesLinkOpener> links = std::make_shared<PlacesLinkOpener>();

    PlacesRig() {
        // A fixed locale keeps the texts the tests compare independent of the machine's language.
        host.setLocale(QLocale(QLocale::English));
        host.resize(800, 600);
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
    }
    LocationUses uses() {
        LocationUses u;
        u.tiles = [] { return std::make_shared<NoMapTiles>(); };
        // Shared with the rig, so the test can read what a screen opened and change the answer
        // while the screen is alive.
        u.links = links;
        u.device = std::make_shared<NoDeviceLocation>();
        return u;
    }
    template <class W>
    W* child(W* in, const char* key) {
        return in->template findChild<W*>(QString::fromLatin1(key));
    }
};

// A missing widget gives an empty string, so the comparison fails with a readable message instead
// of crashing.
QString linesText(QWidget* w) {
    // The painted lines keep their text for tests.
    return w ? w->property("text").toString() : QString();
}

TEST(LocationViewTest, TheAddressLineIsTheVenuesOrThePoints) {
    PlacesRig rig;
    const struct {
        std::optional<Venue> venue;
        const char* address;
        bool title;
    } cases[] = {
        {Venue{QStringLiteral("Eiffel Tower"), QStringLiteral("Champ de Mars")}, "Champ de Mars", true},
        {Venue{QStringLiteral("Eiffel Tower"), QString()}, "48.858400, 2.294500", true},
        {std::nullopt, "48.858400, 2.294500", false},
    };
    for (const auto& c : cases) {
        // Lives on the stack although it has a parent: it is destroyed at the end of each pass,
        // before the rig, and removes itself from the host.
        LocationViewScreen screen(rig.uses(), GeoPoint{48.8584, 2.2945}, c.venue, &rig.host);
        EXPECT_EQ(screen.objectName(), QStringLiteral("location-view"));
        EXPECT_EQ(screen.addressLine(), QString::fromLatin1(c.address));
        EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("location-view-title")) != nullptr, c.title);
        ASSERT_TRUE(screen.findChild<QWidget*>(QStringLiteral("location-open-maps")));
        EXPECT_EQ(screen.map()->zoom(), 15);
        EXPECT_EQ(screen.map()->objectName(), QStringLiteral("map-gestures"));
    }
}

TEST(LocationViewTest, OpenInMapsHandsTheSixDecimalAddressAndSaysWhenRefused) {
    PlacesRig rig;
    LocationViewScreen screen(rig.uses(), GeoPoint{48.8584, 2.2945}, std::nullopt, &rig.host);
    screen.openInMaps();
    ASSERT_EQ(rig.links->opened.size(), 1u);
    // The link has no space after the comma, unlike the address line on the screen.
    EXPECT_EQ(rig.links->opened[0].toString(), QStringLiteral("geo:48.858400,2.294500"));
    EXPECT_FALSE(SnackHost::of(&rig.host)->current());
    // The same screen is asked again with the opener now refusing; the message appears on the
    // host, not inside the screen.
    rig.links->answer = false;
    screen.openInMaps();
    ASSERT_TRUE(SnackHost::of(&rig.host)->current());
    EXPECT_EQ(*SnackHost::of(&rig.host)->current(), QStringLiteral("Could not open the link"));
}

TEST(LocationPickerTest, SendsTheCentreAfterTheLastPan) {
    PlacesRig rig;
    LocationPickerScreen picker(rig.uses(), &rig.host);
    picker.resize(600, 500);
    placesSettle();
    EXPECT_EQ(picker.objectName(), QStringLiteral("location-picker"));
    QWidget* row = picker.findChild<QWidget*>(QStringLiteral("location-send"));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isEnabled()) << "nothing to send before the first gesture";
    EXPECT_TRUE(picker.findChild<QWidget*>(QStringLiteral("location-pin")));
    std::vector<PickedPlace> chosen;
    QObject::connect(&picker, &LocationPickerScreen::chosen, &picker, [&](PickedPlace p) { chosen.push_back(p); });
    // Called directly, past the disabled row, to show that send itself holds back until a place is
    // picked.
    picker.send();
    EXPECT_TRUE(chosen.empty());

    // A pan that ends at latitude 10, longitude 20.
    picker.map()->gestureStart();
    // Both points are turned into map pixels at the current zoom. A drag moves the map with the
    // finger, so the centre moves the opposite way: from f, a drag of f - t ends at t.
    const auto [fx, fy] = worldOf(picker.map()->center(), picker.map()->zoom());
    const auto [tx, ty] = worldOf(GeoPoint{10, 20}, picker.map()->zoom());
    picker.map()->gestureUpdate(1, QPointF(fx - tx, fy - ty));
    picker.map()->gestureEnd();
    ASSERT_TRUE(picker.picked());
    // The point went through the projection and back, so it is compared with a small tolerance
    // instead of exactly.
    EXPECT_NEAR(picker.picked()->latitude, 10, 1e-9);
    EXPECT_NEAR(picker.picked()->longitude, 20, 1e-9);
    EXPECT_TRUE(row->isEnabled());
    EXPECT_EQ(linesText(picker.findChild<QWidget*>(QStringLiteral("location-send-note"))),
              QStringLiteral("(10.000000, 20.000000)"));
    picker.send();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].point, *picker.picked());
}

TEST(LocationPickerTest, WithoutTilesSaysTheMapIsUnavailable) {
    PlacesRig rig;
    LocationPickerScreen picker(rig.uses(), &rig.host);
    picker.resize(600, 500);
    // isVisible is true just for a widget whose parents are shown too, so this picker has to be
    // shown before the banner is checked.
    picker.show();
    placesSettle();
    auto* banner = picker.findChild<QLabel*>(QStringLiteral("location-no-map"));
    ASSERT_TRUE(banner);
    EXPECT_TRUE(picker.noMap());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), QStringLiteral("Map unavailable"));
    picker.map()->gestureStart();
    picker.map()->gestureUpdate(1, QPointF(10, 0));
    picker.map()->gestureEnd();
    placesSettle();
    // Once a place is picked the banner adds its coordinates on a second line, as there is no map
    // to read it from.
    EXPECT_EQ(banner->text(), QStringLiteral("Map unavailable\n") + geoText(*picker.picked()));
}

TEST(LocationViewTest, OverAWindowTheViewCoversItWhileItGrowsAndGoesOnBack) {
    PlacesRig rig;
    auto* cover = new QWidget(&rig.host);  // a story viewer over the window
    cover->setGeometry(rig.host.rect());
    cover->show();
    // The view is asked for from deep inside the cover, yet it has to end up on the window itself.
    auto* from = new QWidget(cover);
    bool ended = false;
    // The lambda captures nothing and takes all it needs as parameters. The closure is gone after
    // this statement while the coroutine still waits, so captures would dangle; ended is a
    // reference to a local that outlives the wait.
    auto showing = [](QWidget* under, LocationUses uses, bool& out) -> QCoro::Task<void> {
        auto view = showLocationOver(under, std::move(uses), GeoPoint{48.8606, 2.3376}, Venue{QStringLiteral("Louvre"), {}});
        co_await std::move(view);
        out = true;
    }(from, rig.uses(), ended);
    placesSettle();
    // Looks among the window's direct children alone, so a view placed inside the cover would not
    // be found.
    auto* view = rig.host.findChild<LocationViewScreen*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->geometry(), rig.host.rect());
    // Drawn above what covered the window.
    EXPECT_EQ(rig.host.childAt(rig.host.rect().center())->window(), &rig.host);
    EXPECT_TRUE(view->isAncestorOf(rig.host.childAt(rig.host.rect().center())) ||
                rig.host.childAt(rig.host.rect().center()) == view);
    // The view has no layout to stretch it here, so it must follow the window's new size by
    // itself.
    rig.host.resize(900, 700);
    placesSettle();
    EXPECT_EQ(view->geometry(), rig.host.rect());
    EXPECT_FALSE(ended);
    // The pointer turns null when the view is deleted. The wait below needs both that and the
    // finished task, so closing without deleting would time out.
    QPointer<LocationViewScreen> gone(view);
    Q_EMIT view->backRequested();
    ASSERT_TRUE(test::spinUntil([&] { return ended && !gone; }));
}

TEST(LocationPickerTest, ThePushedPickerGivesThePlaceOrNothing) {
    PlacesRig rig;
    auto* stack = new PageStack(&rig.host);
    auto* base = new QWidget;
    stack->push(base, QStringLiteral("chat"));
    // Both passes use the same stack, so the second also depends on the first having removed its
    // page.
    for (bool pick : {true, false}) {
        // The outer optional says that pickPlace has returned, the inner one whether it brought a
        // place. A single optional could not tell "still waiting" from "went back".
        std::optional<std::optional<PickedPlace>> result;
        auto waiting = [](QWidget* from, LocationUses uses,
                          std::optional<std::optional<PickedPlace>>& out) -> QCoro::Task<void> {
            auto picking = pickPlace(from, std::move(uses));
            out = co_await std::move(picking);
        }(base, rig.uses(), result);
        placesSettle();
        ASSERT_EQ(stack->count(), 2);
        auto* picker = qobject_cast<LocationPickerScreen*>(stack->top());
        ASSERT_TRUE(picker);
        if (pick) {
            // A gesture without movement is enough: its end picks the centre as it stands, and
            // send then has a place to give.
            picker->map()->gestureStart();
            picker->map()->gestureEnd();
            picker->send();
        } else {
            Q_EMIT picker->backRequested();
        }
        ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); })) << pick;
        EXPECT_EQ(result->has_value(), pick);
        placesSettle();
        EXPECT_EQ(stack->count(), 1);
    }
}

// A device that gives one position (or none) when asked.
class PlacesDevice final : public DeviceLocation {
public:
    explicit PlacesDevice(std::optional<GeoPoint> here) : here_(here) {}
    QCoro::Task<std::optional<GeoPoint>> position() override {
        // Counted on each call, so the test can tell that the picker asked once and did not repeat
        // the question.
        ++asked;
        co_return here_;
    }
    int asked = 0;

private:
    std::optional<GeoPoint> here_;
};

// Latitude must lie within 90 degrees either way and longitude within 180. NaN is listed because
// every ordering comparison with it is false, so a test for "outside the range" would let it
// through.
TEST(LocationPickerTest, OffersTheDevicesPositionOnlyWhenItGaveAPoint) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::optional<GeoPoint> here;
        bool offered;
    } cases[] = {
        {"a position", GeoPoint{48.8584, 2.2945}, true},
        {"none", std::nullopt, false},
        {"NaN degrees", GeoPoint{nan, nan}, false},
        {"1e300 degrees", GeoPoint{1e300, 0}, false},
        {"past the pole", GeoPoint{91, 0}, false},
        {"past the date line", GeoPoint{0, -181}, false},
    };
    for (const auto& c : cases) {
        PlacesRig rig;
        LocationUses uses = rig.uses();
        // Kept under its own type, since uses.device is handed to the picker and the count is read
        // from here.
        auto device = std::make_shared<PlacesDevice>(c.here);
        uses.device = device;
        LocationPickerScreen picker(uses, &rig.host);
        picker.resize(600, 500);
        picker.show();
        placesSettle();
        EXPECT_EQ(device->asked, 1) << c.name << ": asked once, when the picker opens";
        QWidget* row = picker.findChild<QWidget*>(QStringLiteral("location-send-current"));
        ASSERT_TRUE(row) << c.name;
        EXPECT_EQ(row->isVisible(), c.offered) << c.name;
        EXPECT_EQ(picker.current().has_value(), c.offered) << c.name;
        std::vector<PickedPlace> chosen;
        QObject::connect(&picker, &LocationPickerScreen::chosen, &picker, [&](PickedPlace p) { chosen.push_back(p); });
        // Called in the refused cases too, where it must send nothing even though the hidden row
        // is bypassed.
        picker.sendCurrent();
        EXPECT_EQ(chosen.size(), c.offered ? 1u : 0u) << c.name;
        // The picked place's row still waits for a gesture.
        EXPECT_FALSE(picker.findChild<QWidget*>(QStringLiteral("location-send"))->isEnabled()) << c.name;
        // The rest reads chosen[0] and the row's texts, which exist just for an offered position.
        if (!c.offered) continue;
        EXPECT_EQ(chosen[0].point, *c.here);
        EXPECT_EQ(linesText(picker.findChild<QWidget*>(QStringLiteral("location-send-current-title"))),
                  QStringLiteral("Send my current location"));
        EXPECT_EQ(linesText(picker.findChild<QWidget*>(QStringLiteral("location-send-current-note"))),
                  QStringLiteral("(48.858400, 2.294500)"));
        // The map went to the position.
        EXPECT_NEAR(picker.map()->center().latitude, 48.8584, 1e-9);
        EXPECT_NEAR(picker.map()->center().longitude, 2.2945, 1e-9);
        // A click on the row sends it too.
        const QPoint middle = row->rect().center();
        // The click is built by hand in the row's own coordinates plus the matching global ones.
        // The press lists the left button as held, the release lists none.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(middle), QPointF(row->mapToGlobal(middle)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(middle), QPointF(row->mapToGlobal(middle)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(row, &press);
        QApplication::sendEvent(row, &release);
        ASSERT_EQ(chosen.size(), 2u);
        EXPECT_EQ(chosen[1].point, *c.here);
    }
}

// A device that answers only when released.
class LatePlacesDevice final : public DeviceLocation {
public:
    // Holds the answer back until the test completes it, so the position can arrive after the user
    // has already moved the map.
    Completion<void> gate;
    QCoro::Task<std::optional<GeoPoint>> position() override {
        auto wait = gate.wait();
        co_await std::move(wait);
        co_return GeoPoint{1, 2};
    }
};

TEST(LocationPickerTest, APositionAfterTheFirstGestureLeavesTheMapWhereTheUserPutIt) {
    PlacesRig rig;
    LocationUses uses = rig.uses();
    auto device = std::make_shared<LatePlacesDevice>();
    uses.device = device;
    LocationPickerScreen picker(uses, &rig.host);
    picker.resize(600, 500);
    placesSettle();
    picker.map()->gestureStart();
    picker.map()->gestureUpdate(1, QPointF(30, 0));
    picker.map()->gestureEnd();
    // Read before the device answers; reading it later would compare the map with itself.
    const GeoPoint moved = picker.map()->center();
    device->gate.complete();
    // The late position is still taken as the current one and can be offered. What it must not do
    // is move the map or replace the place the user picked.
    ASSERT_TRUE(test::spinUntil([&] { return picker.current().has_value(); }));
    EXPECT_EQ(picker.map()->center(), moved);
    EXPECT_EQ(picker.picked(), moved);
}

} // namespace
} // namespace tolm::location
