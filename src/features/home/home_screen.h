#pragma once
// The phone layout's signed-in home: four tab pages stacked over each other
// with a sideways slide between them, and a floating bottom bar with one
// cell per tab and the unread badge on the chats cell. Tabs not yet built
// are built one per frame after the first, in bar order.
// Element keys: "phone-home", "home-pages", one page per tab ("chats",
// "contacts", "settings", "profile"), "tab-veil", "bottom-bar"; the bar's
// painted parts "nav-chats", "nav-contacts", "nav-settings", "nav-profile",
// "nav-pill", "nav-badge" (see BottomBar::partRect).

#include "base/feed.h"
#include "base/registry/registry.h"
#include "data/group_ref.h"

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

class ChatListHost;

enum class HomeTab { chats, contacts, settings, profile };
inline constexpr std::array<HomeTab, 4> kHomeTabs{HomeTab::chats, HomeTab::contacts, HomeTab::settings,
                                                 HomeTab::profile};
QString homeTabKey(HomeTab tab);

struct TabCells {
    std::array<int, 4> widths{};
    double fontSize = 12;
    int total() const { return widths[0] + widths[1] + widths[2] + widths[3]; }
    bool operator==(const TabCells&) const = default;
};

// The width the cells may take on a screen this wide.
double tabCellsAvailable(double screenWidth);
// measure(fontSize) gives the four labels' widths at that size.
TabCells layoutTabCells(const std::function<std::array<double, 4>(double fontSize)>& measure, double available);
// A cell's selection value (0..1) during or outside a slide.
double cellSelection(int index, int current, std::optional<int> previous, double slideProgress);
// The slide's sideways offset of a page in logical pixels: width w, device
// pixel ratio r, progress of the slide (after the curve).
double slideOffset(HomeTab tab, HomeTab current, std::optional<HomeTab> previous, double progress, double w, double r,
                   bool rightToLeft = false);

class BottomBar : public QWidget {
    Q_OBJECT
public:
    explicit BottomBar(QWidget* parent = nullptr);

    void setState(int currentIndex, std::optional<int> previousIndex, double slideProgress, int unread);
    void setProfile(QString userId, QString name);
    // The bar fades out while the chat list searches.
    void setOpacity(double opacity);
    const TabCells& cells() const { return cells_; }
    int unread() const { return unread_; }
    // A painted part's box: "nav-<tab>", "nav-pill" (the current cell's),
    // "nav-badge"; empty when not drawn.
    QRectF partRect(const QString& key) const;
    // The bar's own size for a screen this wide.
    QSize barSize(double screenWidth) const;

Q_SIGNALS:
    void selected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void measureCells(double screenWidth);
    QRectF cellRect(int index) const;

    TabCells cells_;
    int current_ = 0;
    std::optional<int> previous_;
    double progress_ = 1;
    int unread_ = 0;
    QString userId_;
    QString name_;
    double opacity_ = 1;
};

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    // What the home is given by whoever makes it (homeUsesOf).
    struct Uses {
        // Empty: nobody is signed in (no unread count, no profile).
        GroupRef<ChatListOps> chatList;
        GroupRef<ProfileOps> profile;
        // What the chat list is told through its host.
        GroupRef<SessionOps> session;
        GroupRef<FolderOps> folders;
        // The tabs' screens: the chat list (told by host), the settings
        // (onOpenProfile: the profile tab, none: its own page), the contacts.
        std::function<QWidget*(ChatListHost& host, QWidget* parent)> makeList;
        std::function<QWidget*(std::function<void()> onOpenProfile, QWidget* parent)> makeSettings;
        std::function<QWidget*(QWidget* parent)> makeContacts;
    };

    explicit HomeScreen(Uses uses, QWidget* parent = nullptr);
    ~HomeScreen() override;

    HomeTab current() const { return current_; }
    std::optional<HomeTab> previous() const { return previous_; }
    const std::set<HomeTab>& built() const { return built_; }
    QWidget* page(HomeTab tab) const;
    BottomBar* bar() const { return bar_; }
    bool searching() const { return searching_; }
    double slideProgress() const { return progress_; }

    void select(HomeTab tab, bool fromBar = false);
    void openProfile() { select(HomeTab::profile); }
    // Back: true when the home may be left (on chats), else it goes to chats.
    bool back();
    // Set by the chat list while its search is open; hides the bar.
    void setSearching(bool searching);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(HomeTab tab);
    QWidget* settingsTabPage();
    QWidget* contactsTabPage();
    void warmNext();
    void tick(double elapsedMs);
    void place();
    void startFrames();

    Uses uses_;
    std::unique_ptr<ChatListHost> host_;
    HomeTab current_ = HomeTab::chats;
    std::optional<HomeTab> previous_;
    std::optional<HomeTab> warming_;
    std::set<HomeTab> built_;
    std::set<HomeTab> warm_;
    std::array<QWidget*, 4> pages_{};
    QWidget* pagesBox_ = nullptr;
    QWidget* veil_ = nullptr;
    BottomBar* bar_ = nullptr;
    double slideValue_ = 1;  // linear 0..1
    double progress_ = 1;    // after the curve
    bool searching_ = false;
    double barValue_ = 1;    // 1 shown, 0 hidden
    int unread_ = 0;
    // The current tab's list going back to the top (300 ms, ease-out).
    QPointer<QScrollBar> scrolling_;
    double scrollFrom_ = 0;
    double scrollElapsed_ = 0;
    Subscription frames_;
    std::vector<Subscription> watches_;
    std::shared_ptr<void> chatsFeed_;
};

} // namespace tolm
