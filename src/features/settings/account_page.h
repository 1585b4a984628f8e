#pragma once
// What the account pages share: the page frame that rebuilds its list from
// the providers (keeping the scroll place), pushing a page over the page
// stack it is opened from, the bottom sheet of action rows and the chat row
// of exception lists and pickers.

#include "base/task_scope.h"
#include "data/group_ref.h"
#include "widgets/glyph_font.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/row_glyph.h"

#include <QColor>

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolm {

class ChatException;
class GroupedList;
class GroupedScaffold;
class MediaOps;
class ProfileOps;
class ProviderContainer;
struct ChatSummary;

class AccountPage : public QWidget {
    Q_OBJECT
public:
    explicit AccountPage(const QString& key, QWidget* parent = nullptr);
    ~AccountPage() override;

    GroupedScaffold* scaffold() const { return scaffold_; }
    // Builds the list again at once.
    void rebuild();
    // Builds it again once the event that changed things is handled.
    void scheduleRebuild();

protected:
    // Title and list of the page as things stand.
    virtual QString title() const = 0;
    virtual void build(GroupedList& list) = 0;
    void changeEvent(QEvent* event) override;

    // Runs action under the page's busy line; a chat failure is shown while
    // the page is; other failures pass on. True when it succeeded.
    QCoro::Task<bool> run(QCoro::Task<void> action);

    TaskScope tasks_;

private:
    GroupedScaffold* scaffold_;
    QPointer<GroupedList> list_;
    bool pending_ = false;
    int busy_ = 0;
};

// Opens the page make builds as a section, for a page that is on no page
// stack; the maker that has the container binds it.
using AccountSectionOpener = std::function<void(QWidget* from, const std::function<QWidget*(QWidget*)>& make)>;
AccountSectionOpener accountSectionOpener(ProviderContainer& container);

// Pushes the page make builds over from's page stack, else opens it as a
// section.
void pushAccountPage(QWidget* from, const AccountSectionOpener& elsewhere,
                     const std::function<QWidget*(QWidget*)>& make, const QString& name);
void pushAccountPage(QWidget* from, ProviderContainer& container, const std::function<QWidget*(QWidget*)>& make,
                     const QString& name);
// The page stack's page that holds w leaves.
void leaveAccountPage(QWidget* w);

// Icons of the icon font the shared glyph table does not name.
inline constexpr Glyph kSmartphoneGlyph = static_cast<Glyph>(0xE32C);
inline constexpr Glyph kDevicesGlyph = static_cast<Glyph>(0xE1B1);

// An info row whose caption can take another colour than its style's (a
// refused state in the danger colour, "online" in the online colour).
class TintedInfoRow : public InfoRow {
    Q_OBJECT
public:
    TintedInfoRow(QString value, std::optional<QString> caption, bool hasLeading, QWidget* parent = nullptr);
    void setCaptionColor(std::optional<QColor> color);
    QColor captionColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool hasLeading_;
    std::optional<QString> caption_;
    std::optional<QColor> captionColor_;
};

// A row's trailing icon that tells its size, so the info row can place it.
class TrailingGlyph : public RowGlyph {
    Q_OBJECT
public:
    explicit TrailingGlyph(Glyph glyph, QWidget* parent = nullptr) : RowGlyph(glyph, nullptr, parent) {}
    QSize sizeHint() const override { return {24, 24}; }
};

struct SheetAction {
    Glyph icon;
    QString label;
    QString key;
    bool destructive = false;
};

// A bottom sheet of action rows; chosen() is the index of the row tapped.
class ActionSheet : public QDialog {
    Q_OBJECT
public:
    ActionSheet(const std::vector<SheetAction>& actions, QWidget* parent);
    std::optional<int> chosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> chosen_;
};

// Opens the sheet over parent; none when dismissed.
QCoro::Task<std::optional<int>> showActionSheet(QWidget* parent, std::vector<SheetAction> actions);

// A chat's row: 58 high, the 46-px avatar 15 from the start, 11 space, the
// title and, 2 lower, the subtitle.
class ChatLine : public QWidget {
    Q_OBJECT
public:
    ChatLine(const ChatSummary& chat, const QString& title, std::optional<QString> subtitle, GroupRef<MediaOps> media,
             GroupRef<ProfileOps> profile, QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    const QString& title() const { return title_; }
    const std::optional<QString>& subtitle() const { return subtitle_; }
    QSize sizeHint() const override { return {300, 58}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString title_;
    std::optional<QString> subtitle_;
    std::function<void()> onTap_;
    bool pressed_ = false;
};

} // namespace tolm
