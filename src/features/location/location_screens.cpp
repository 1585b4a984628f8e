/*
 * Shows a place on a map and lets the user pick one to send. Both screens put a tile map and their
 * controls in a shared page scaffold and only emit signals; the functions at the end open them,
 * wait for an outcome and take them away. The picker holds its state in picked_, here_ and noMap_,
 * which map callbacks and the device's answer fill in, and each change goes through refresh, which
 * redraws rows and banner from that state. The coroutines end on a choice, on going back or when
 * the screen is destroyed.
 */
#include "features/location/location_screens.h"

#include "l10n/app_localizations.h"
#include "widgets/accent_button.h"
#include "widgets/chat_pane.h"
#include "widgets/glyph_font.h"
#include "widgets/settings_kit/elided_lines.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm::location {

namespace {

// Only the opening view of the picker's map. It is not copied into picked_, so the send row stays
// disabled until the map reports a centre.
constexpr GeoPoint kPickerStart{30, 20};
constexpr int kPickerZoom = 2;
constexpr int kViewZoom = 15;
constexpr int kPanelSide = 16;
constexpr int kPanelEdge = 12;
constexpr int kPanelGap = 12;
constexpr double kButtonRadius = 8;
constexpr int kBannerInset = 16;
constexpr double kBannerRadius = 12;
constexpr double kBannerText = 14;
constexpr int kBannerPadding = 10;
constexpr double kPinSide = 44;
// Empty space below the glyph. It makes the pin's box 44 + 40 = 84 high, so the box's middle, at
// 42, falls near the lower end of the 44 high glyph square.
constexpr double kPinLift = 40;
constexpr int kSendRowHeight = 60;
constexpr int kSendRowEdge = 13;
constexpr double kSendDisc = 46;
constexpr double kSendGlyph = 24;
constexpr int kSendGap = 14;
constexpr double kSendTitle = 16;
constexpr double kSendNote = 14;

// A text of up to a number of lines, the last cut with an ellipsis.
class LocationLines final : public QWidget {
public:
    LocationLines(const QString& key, QString text, TextStyle style, QColor color, int lines, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), style_(std::move(style)), color_(std::move(color)), lines_(lines) {
        setObjectName(key);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setProperty("text", text_);
    }
    const QString& text() const { return text_; }
    // The fixed height is not worked out again here, since resizeEvent sets it from the width. The
    // texts changed this way are the one-line notes, whose height is one line for any text, even
    // an empty one.
    void setText(const QString& text) {
        text_ = text;
        setProperty("text", text_);
        updateGeometry();
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    // Breaks the text the same way paintEvent does, so the height fits what is drawn. At least one
    // line is counted, and the sum is rounded up: two lines of 18.4 give 36.8, hence 37.
    int heightForWidth(int width) const override {
        const int n = int(elidedLines(text_, style_.font(), width, lines_).size());
        return int(std::ceil(std::max(1, n) * QFontMetricsF(style_.font()).lineSpacing()));
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(style_.font());
        p.setPen(color_);
        const QFontMetricsF fm(style_.font());
        double y = 0;
        for (const QString& line : elidedLines(text_, style_.font(), width(), lines_)) {
            p.drawText(QRectF(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += fm.lineSpacing();
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Changing the height brings another resize, but at the same width it yields the same
        // height, so this settles after one more round.
        setFixedHeight(heightForWidth(width()));
    }

private:
    QString text_;
    TextStyle style_;
    QColor color_;
    int lines_;
};

// The "Map unavailable" box over the picker's map.
class LocationBanner final : public QLabel {
public:
    explicit LocationBanner(QWidget* parent) : QLabel(parent) {
        setObjectName(QStringLiteral("location-no-map"));
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setContentsMargins(kBannerPadding, kBannerPadding, kBannerPadding, kBannerPadding);
        const Theme& theme = Theme::of(this);
        setFont(theme.text.rowTitle.withSize(kBannerText).font());
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, theme.colors.menuText);
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::of(this).colors.menuBackground);
        p.drawRoundedRect(QRectF(rect()), kBannerRadius, kBannerRadius);
        // The label's own painting opens a second painter on this widget, and a widget takes only
        // one active painter at a time, so this one must end first.
        p.end();
        QLabel::paintEvent(event);
    }
};

// The fixed pin over the middle of the picker's map.
class LocationPin final : public QWidget {
public:
    explicit LocationPin(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("location-pin"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(int(kPinSide), int(kPinSide + kPinLift));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintGlyph(p, QRectF(0, 0, kPinSide, kPinSide), Glyph::location_on, Theme::of(this).colors.danger, kPinSide);
    }
};

// A send row of the picker: the disc, its title and the point's note. The
// picked place's row ("location-send") and the device's ("location-send-current").
class LocationSendRow final : public QWidget {
public:
    LocationSendRow(const QString& key, const char* title, Glyph glyph, std::function<void()> tap, QWidget* parent)
        : QWidget(parent), tap_(std::move(tap)), glyph_(glyph) {
        setObjectName(key);
        setFixedHeight(kSendRowHeight);
        setAutoFillBackground(true);
        const Theme& theme = Theme::of(this);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, theme.colors.background);
        setPalette(pal);
        auto* row = new QHBoxLayout(this);
        // The disc is painted, not laid out, so the left margin keeps its room free: 13 + 46 + 14
        // puts the text at 73.
        row->setContentsMargins(kSendRowEdge + int(kSendDisc) + kSendGap, 0, kSendRowEdge, 0);
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        column->addStretch();
        title_ = new LocationLines(key + QStringLiteral("-title"), AppLocalizations::of(this).text(title),
                                   theme.text.rowTitle.withSize(kSendTitle), theme.colors.text, 1, this);
        note_ = new LocationLines(key + QStringLiteral("-note"), QString(), theme.text.rowSubtitle.withSize(kSendNote),
                                  theme.colors.textSecondary, 1, this);
        column->addWidget(title_);
        column->addWidget(note_);
        column->addStretch();
        row->addLayout(column, 1);
    }
    // Without a point the row is disabled, loses its note and paints its disc in the hint colour.
    // The stretches above and below the lines then keep the title centred on its own.
    void setPicked(const std::optional<GeoPoint>& picked) {
        picked_ = picked.has_value();
        note_->setVisible(picked_);
        if (picked) note_->setText(QLatin1Char('(') + geoText(*picked) + QLatin1Char(')'));
        setEnabled(picked_);
        setCursor(picked_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(kSendRowEdge, (height() - kSendDisc) / 2, kSendDisc, kSendDisc);
        p.setPen(Qt::NoPen);
        p.setBrush(picked_ ? theme.colors.accent : theme.colors.hint);
        p.drawEllipse(disc);
        paintGlyph(p, disc, glyph_, theme.colors.onAccent, kSendGlyph);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The tap counts on release and only inside the row, so dragging off before letting go
        // cancels it. The title and note do not handle the mouse, so a release over them is passed
        // up to the row.
        if (event->button() == Qt::LeftButton && picked_ && rect().contains(event->position().toPoint()) && tap_) tap_();
    }

private:
    std::function<void()> tap_;
    Glyph glyph_;
    LocationLines* title_;
    LocationLines* note_;
    bool picked_ = false;
};

// Wraps a finished body in the common page frame. The scaffold is returned so that each screen can
// relay its backRequested signal; neither screen closes itself.
GroupedScaffold* locationPage(QWidget* page, const QString& key, QWidget* body) {
    page->setObjectName(key);
    auto* scaffold = new GroupedScaffold(AppLocalizations::of(page).text("locationLabel"), page);
    scaffold->setBody(body);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold);
    return scaffold;
}

} // namespace

LocationUses locationUsesOf(ProviderContainer& container) {
    LocationUses uses;
    uses.tiles = mapTileSourceOf(container);
    uses.links = container.read(linkOpenerProvider);
    uses.device = container.read(deviceLocationProvider);
    return uses;
}

void openGeoAddress(QWidget* from, LinkOpener* links, const QString& address) {
    const QUrl uri(address, QUrl::StrictMode);
    // The checks run left to right and stop at the first failure, so the opener never sees a
    // malformed address or one without a scheme. A null opener counts as a failure like a refused
    // open, and the user gets the same message for each; without a widget to show it on, the
    // failure is silent.
    const bool opened = uri.isValid() && !uri.scheme().isEmpty() && links && links->open(uri);
    if (!opened && from) showSnack(from, AppLocalizations::of(from).text("linkOpenFailed"));
}

// ---- the view of one place

LocationViewScreen::LocationViewScreen(LocationUses uses, GeoPoint point, std::optional<Venue> venue, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), point_(point), venue_(std::move(venue)) {
    const Theme& theme = Theme::of(this);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TileMapView view;
    view.center = point_;
    view.zoom = kViewZoom;
    view.interactive = true;
    view.marker = point_;
    map_ = new TileMap(std::move(view), uses_.tiles, body);
    column->addWidget(map_, 1);

    auto* panel = new QWidget(body);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, theme.colors.background);
    panel->setPalette(pal);
    auto* lines = new QVBoxLayout(panel);
    lines->setContentsMargins(kPanelSide, kPanelEdge, kPanelSide, kPanelEdge);
    lines->setSpacing(0);
    if (venue_)
        lines->addWidget(new LocationLines(QStringLiteral("location-view-title"), venue_->title,
                                           theme.text.rowTitle.withWeight(500), theme.colors.text, 2, panel));
    lines->addWidget(new LocationLines(QStringLiteral("location-view-address"), addressLine(), theme.text.rowSubtitle,
                                       theme.colors.textSecondary, 2, panel));
    lines->addSpacing(kPanelGap);
    auto* open = new AccentButton(AppLocalizations::of(this).text("locationOpenInMaps"),
                                  AccentButton::Look{48, kButtonRadius, 20, 2}, panel);
    open->setObjectName(QStringLiteral("location-open-maps"));
    connect(open, &QAbstractButton::clicked, this, [this] { openInMaps(); });
    lines->addWidget(open);
    column->addWidget(panel);

    GroupedScaffold* scaffold = locationPage(this, QStringLiteral("location-view"), body);
    connect(scaffold, &GroupedScaffold::backRequested, this, &LocationViewScreen::backRequested);
}

// A venue with an empty address falls back to the coordinates, so the panel does not lose its
// line. The button below it opens point_ in either case, not the address text.
QString LocationViewScreen::addressLine() const {
    if (venue_ && !venue_->address.isEmpty()) return venue_->address;
    return geoText(point_);
}

void LocationViewScreen::openInMaps() { openGeoAddress(this, uses_.links.get(), geoUriOf(point_)); }

// ---- the picker

LocationPickerScreen::LocationPickerScreen(LocationUses uses, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), device_(uses_.device),
      controller_(std::make_unique<TileMapController>()) {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    area_ = new QWidget(body);
    area_->installEventFilter(this);
    column->addWidget(area_, 1);
    TileMapView view;
    view.center = kPickerStart;
    view.zoom = kPickerZoom;
    view.interactive = true;
    // The screen keeps ownership and lends the map a plain pointer; askDevice moves the map
    // through the same controller.
    view.controller = controller_.get();
    // The picked place is whatever lies at the centre the map last reported. This is the one spot
    // that fills picked_, so an empty picked_ means that no move has been reported yet.
    view.onMoved = [this](GeoPoint center) {
        picked_ = center;
        refresh();
    };
    view.onTiles = [this](bool available) {
        noMap_ = !available;
        refresh();
    };
    map_ = new TileMap(std::move(view), uses_.tiles, area_);
    banner_ = new LocationBanner(area_);
    banner_->hide();
    pin_ = new LocationPin(area_);
    // The device's row shows once a position came.
    currentRow_ = new LocationSendRow(QStringLiteral("location-send-current"), "locationSendCurrent", Glyph::my_location,
                                      [this] { sendCurrent(); }, body);
    currentRow_->hide();
    column->addWidget(currentRow_);
    sendRow_ = new LocationSendRow(QStringLiteral("location-send"), "locationSendSelected", Glyph::location_on,
                                   [this] { send(); }, body);
    column->addWidget(sendRow_);

    GroupedScaffold* scaffold = locationPage(this, QStringLiteral("location-picker"), body);
    connect(scaffold, &GroupedScaffold::backRequested, this, &LocationPickerScreen::backRequested);
    // Has to come after the banner and both rows are made, because it uses them without a check.
    // It also gives the rows their first, empty state.
    refresh();
    // The device is asked once; without a position source it knows none.
    if (device_) tasks_.spawn(askDevice());
}

LocationPickerScreen::~LocationPickerScreen() = default;

QCoro::Task<void> LocationPickerScreen::askDevice() {
    auto asking = device_->position();
    auto guarded = tasks_.run(std::move(asking));
    const std::optional<GeoPoint> fix = co_await std::move(guarded);
    // A position that is no point on the earth is not offered.
    // No conditional expression here: GCC 12 gets it wrong in coroutines.
    std::optional<GeoPoint> here;
    if (fix) here = geoPointOf(fix->latitude, fix->longitude);
    if (!here) co_return;
    // Stored before the map is moved, so if the move calls back into refresh the device's row
    // already has its point. The refresh at the end is still needed for a map the user has moved,
    // which is left where it is.
    here_ = here;
    // The map starts there unless the user moved it already.
    if (!picked_) controller_->moveTo(*here);
    refresh();
}

// Only reports the choice; pickPlace takes the page off the stack. sendCurrent emits the same
// signal with the device's point, so a receiver cannot tell which row was tapped.
void LocationPickerScreen::send() {
    if (picked_) Q_EMIT chosen(PickedPlace{*picked_});
}

void LocationPickerScreen::sendCurrent() {
    if (here_) Q_EMIT chosen(PickedPlace{*here_});
}

// Rebuilds everything visible from the three state fields, so it may be called in any state and
// repeatedly. place comes last because the banner's height depends on the text just set: with a
// picked point it has a further line.
void LocationPickerScreen::refresh() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    banner_->setVisible(noMap_);
    banner_->setText(picked_ ? l10n.text("locationNoMap") + QLatin1Char('\n') + geoText(*picked_)
                             : l10n.text("locationNoMap"));
    // The constructor makes both rows as LocationSendRow, which is what these casts rely on; a row
    // of another class would break them.
    static_cast<LocationSendRow*>(sendRow_)->setPicked(picked_);
    static_cast<LocationSendRow*>(currentRow_)->setPicked(here_);
    currentRow_->setVisible(here_.has_value());
    place();
}

bool LocationPickerScreen::eventFilter(QObject* watched, QEvent* event) {
    // The map area's own size places the map, the banner and the pin.
    if (watched == area_ && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

// Lays out by hand, as the area has no layout and its children overlap. In an area of 400 by 600,
// center() rounds down to (199, 299); the added 1 makes up for that, and the 44 by 84 pin goes to
// (178, 258). Its glyph square then spans 178 to 222, centred on 200, and ends at 302, next to the
// middle at 300.
void LocationPickerScreen::place() {
    if (!map_ || !banner_ || !pin_) return;  // still being built
    const QRect area = area_->rect();
    map_->setGeometry(area);
    // An area 360 wide leaves 328 for the banner; one narrower than both insets gives 0 instead of
    // a negative width.
    const int bannerWidth = std::max(0, area.width() - 2 * kBannerInset);
    banner_->setGeometry(kBannerInset, kBannerInset, bannerWidth, banner_->heightForWidth(bannerWidth));
    // The pin's tip marks the middle: the glyph stands 40 px above its box's end.
    pin_->move(area.center().x() - pin_->width() / 2 + 1, area.center().y() - pin_->height() / 2 + 1);
    // The order matters: the pin is raised last, so it stays visible where the two overlap.
    banner_->raise();
    pin_->raise();
}

// ---- opening them

void openLocationView(QWidget* from, LocationUses uses, GeoPoint point, std::optional<Venue> venue) {
    PageStack* stack = from ? PageStack::of(from) : nullptr;
    if (!stack) return;
    auto* screen = new LocationViewScreen(std::move(uses), point, std::move(venue));
    QObject::connect(screen, &LocationViewScreen::backRequested, screen, [screen] { PageStack::popPageOf(screen); });
    stack->push(screen, QStringLiteral("location-view"));
}

namespace {

// Keeps a cover on its window's whole area as the window changes size.
class WindowCover final : public QObject {
public:
    // The cover is the parent, so this object goes when the cover does, and Qt then drops the
    // filter from the window. The filter is installed on the window alone, which makes the cast in
    // eventFilter valid.
    WindowCover(QWidget* window, QWidget* cover) : QObject(cover), cover_(cover) {
        window->installEventFilter(this);
        cover->setGeometry(window->rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) cover_->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }

private:
    QWidget* cover_;
};

} // namespace

// Returns at once without a widget to find the window by; otherwise it ends when the user goes
// back or the screen is destroyed, say with its window. from is not used after the wait begins, so
// it may be gone by then.
QCoro::Task<void> showLocationOver(QWidget* from, LocationUses uses, GeoPoint point, std::optional<Venue> venue) {
    QWidget* window = from ? from->window() : nullptr;
    if (!window) co_return;
    auto* screen = new LocationViewScreen(std::move(uses), point, std::move(venue), window);
    QPointer<LocationViewScreen> guard(screen);
    // Its scaffold paints the whole of it: nothing under it shows through.
    new WindowCover(window, screen);
    // The lambdas hold copies of this, and completing a copy has to end the wait taken from the
    // original below. The bool itself is not read.
    Completion<bool> ended;
    QObject::connect(screen, &LocationViewScreen::backRequested, screen, [ended]() mutable { ended.complete(true); });
    // Connected without a context object, so it runs on destruction whoever causes it and the wait
    // does not hang. After going back it still fires once the screen is deleted, by which time the
    // wait has already ended.
    QObject::connect(screen, &QObject::destroyed, [ended]() mutable { ended.complete(false); });
    screen->show();
    screen->raise();
    screen->setFocus(Qt::OtherFocusReason);
    auto wait = ended.wait();
    co_await std::move(wait);
    // The coroutine may resume from inside the screen's own signal, so deletion is left to the
    // event loop. The guard is null if the screen is already gone.
    if (guard) guard->deleteLater();
}

// The result is empty when there is no page stack, when the user goes back and when the page is
// destroyed without a choice. The screen has no parent here; it is handed to the stack by push.
QCoro::Task<std::optional<PickedPlace>> pickPlace(QWidget* from, LocationUses uses) {
    PageStack* stack = from ? PageStack::of(from) : nullptr;
    if (!stack) co_return std::nullopt;
    auto* screen = new LocationPickerScreen(std::move(uses));
    QPointer<LocationPickerScreen> guard(screen);
    Completion<std::optional<PickedPlace>> ended;
    QObject::connect(screen, &LocationPickerScreen::chosen, screen, [ended](PickedPlace place) mutable { ended.complete(place); });
    QObject::connect(screen, &QObject::destroyed, [ended]() mutable { ended.complete(std::nullopt); });
    // Going back ends the pick at once; the page goes after.
    QObject::connect(screen, &LocationPickerScreen::backRequested, screen, [ended, screen]() mutable {
        ended.complete(std::nullopt);
        PageStack::popPageOf(screen);
    });
    stack->push(screen, QStringLiteral("location-picker"));
    auto wait = ended.wait();
    std::optional<PickedPlace> picked = co_await std::move(wait);
    // After a choice the page is still on the stack, since the picker does not leave by itself. If
    // it was destroyed during the wait, nothing is left to pop.
    if (guard) PageStack::popPageOf(guard);
    co_return picked;
}

// Runs the same pick and keeps just the coordinates; an abandoned pick stays empty, so callers can
// tell it from a point.
QCoro::Task<std::optional<GeoPoint>> pickPoint(QWidget* from, LocationUses uses) {
    auto picking = pickPlace(from, std::move(uses));
    const std::optional<PickedPlace> picked = co_await std::move(picking);
    if (!picked) co_return std::nullopt;
    co_return picked->point;
}

} // namespace tolm::location
