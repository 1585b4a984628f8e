#pragma once
// The members of a group on its info page, one painted widget however many
// they are: each row the avatar, the name with its role label ("owner",
// "admin"), "invited" for invited members, and the actions button for a
// member the user may remove. Only the rows in the dirty area are painted;
// a row's parts are rectangles of its layout, keyed "member-" + user id,
// "role-" + user id and "member-menu-" + user id.

#include "data/models.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tolm {

class MemberListView : public QWidget {
    Q_OBJECT
public:
    explicit MemberListView(QWidget* parent = nullptr);

    // The members in their order; removable: whether a row gets its menu.
    void setMembers(std::vector<ChatMember> members, std::function<bool(const ChatMember&)> removable);
    const std::vector<ChatMember>& members() const { return members_; }
    // The rectangle of a row part by its key, in this widget's coordinates.
    std::optional<QRectF> rectOf(const QString& key) const;
    // The role label shown after a member's name; none for members.
    std::optional<QString> roleLabelOf(const ChatMember& member) const;
    QString subtitleOf(const ChatMember& member) const;
    // The subtitle as the row shows it: ended with "…" where it lacks room.
    QString shownSubtitle(int row) const;
    bool hasMenu(const QString& userId) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The menu button of a member was tapped; at: its rectangle, global.
    std::function<void(const ChatMember&, QRect at)> onMenu;
    // A row was tapped outside its menu button.
    std::function<void(const ChatMember&)> onTap;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF menuRect(int row) const;
    std::vector<ChatMember> members_;
    std::vector<bool> removable_;
};

} // namespace tolm
