#pragma once
// The small floating pill at the bottom-left of the chat-list column that
// tells the user the client is not connected or waits for the network,
// offers "Try now" (checks the entries again), shows whether a relay entry
// was chosen by hand, and opens the connection screen when clicked. Hidden
// and taking no space while connected on the automatic entry.
// Element keys (painted parts, see partRect): "desktop-connecting",
// "desktop-connecting-text", "desktop-connecting-proxy-on",
// "desktop-connecting-proxy-off", "desktop-connecting-radial",
// "desktop-connecting-retry".

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "content/model_enums.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class AppLocalizations;
class EntryRouter;

enum class DesktopConnectingKind { connected, connecting, waiting };
// No status yet counts as connected; updating too.
DesktopConnectingKind connectingKindOf(std::optional<ConnectionStatus> status);

struct ConnectingState {
    DesktopConnectingKind kind = DesktopConnectingKind::connected;
    bool proxy = false;
    bool hover = false;
    bool operator==(const ConnectingState&) const = default;
};

struct ConnectingLayout {
    bool visible = false;
    bool showRetry = false;
    bool proxy = false;
    bool spinning = false;
    double width = 0;  // the text area's width
    QString text;
    double textWidth = 0;
    bool operator==(const ConnectingLayout&) const = default;
};

// Widths of the status text (link false) and of "Try now" (link true).
using ConnectingMeasure = std::function<double(const QString& text, bool link)>;
ConnectingLayout computeConnectingLayout(const ConnectingState& state, const AppLocalizations& l10n,
                                         const ConnectingMeasure& measure);

// The spinner's arc at t milliseconds, in 1/16 degree.
struct RadialArc {
    double start = 0;
    int length = 0;
    bool operator==(const RadialArc&) const = default;
};
RadialArc connectingRadialArc(std::int64_t elapsedMs);

// A relay entry was chosen by hand: the choice is not "auto" and the
// current entry has an address.
bool relayChosen(const EntryRouter* router);

class DesktopConnecting : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kGrace{3000};
    static constexpr std::chrono::milliseconds kFirstConnecting{1000};

    struct Uses {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<EntryRouter> router;  // none: no relay to choose
        Watched<AsyncValue<ConnectionStatus>> status;
        // The connection screen, as a section from the pill.
        std::function<void(QWidget* from)> openConnection;
    };

    explicit DesktopConnecting(Uses uses, QWidget* parent = nullptr);
    ~DesktopConnecting() override;

    const ConnectingState& state() const { return state_; }
    const ConnectingLayout& shownLayout() const { return layout_; }
    double visibility() const { return visibility_; }
    double contentWidth() const;
    // A painted part's box in the widget; empty when not drawn.
    QRectF partRect(const QString& key) const;
    // Hover as the pointer sets it.
    void setHover(bool hover);
    // Opens the connection screen; wired to the click by default.
    std::function<void()> onOpen;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The box the pill needs changed (the home places it).
    void sizeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void apply(const ConnectingState& next);
    void startWidth(double target);
    void startVisibility(bool forward);
    void tick(double elapsedMs);
    void follow();
    double measure(const QString& text, bool link) const;
    void updateSize();

    Uses uses_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<EntryRouter> router_;
    std::optional<ConnectionStatus> status_;
    ConnectingState state_;
    ConnectingLayout layout_;
    bool hover_ = false;
    bool graceOver_ = false;
    bool firstArmed_ = false;
    bool firstOver_ = false;
    std::unique_ptr<TimerHandle> graceTimer_;
    std::unique_ptr<TimerHandle> firstTimer_;
    // Animations: visibility 0..1 toward its target; width from start to target.
    double visibility_ = 0;
    int visibilityDirection_ = 0;  // +1 showing, -1 hiding, 0 still
    bool widthRunning_ = false;
    double widthValue_ = 0;
    double widthStart_ = 0;
    double widthTarget_ = 0;
    double spinnerMs_ = 0;
    bool spinnerShown_ = false;
    Subscription frames_;
    Subscription statusWatch_;
    Subscription routerWatch_;
    TaskScope tasks_;
};

} // namespace tolm
