#pragma once
// What an update announcement of the update bot looks like: the release
// (logo, version, build, size, introduction, changes), the state of an update
// that runs for it, its failure with a way out, and the running release. It
// always acts on the chat's newest announcement. On the desktop the verified
// package is kept, and the card then offers to open it or its folder.
// In a chat the card stands in the bubble of the message that carries the
// announcement, in place of its text (UpdateRowCards).
// Element keys: "update-card", "update-title", "update-build", "update-intro",
// "update-note", "update-button", "update-cancel", "update-failure",
// "update-retry", "update-website", "update-site-link", "update-hint",
// "update-open-package", "update-open-folder", "update-not-for",
// "update-installed-version".

#include "base/feed.h"
#include "base/row_changes.h"
#include "base/task_scope.h"
#include "data/models.h"
#include "data/update_offer.h"
#include "features/chat/bubble_list_view.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>

class QLabel;
class QVBoxLayout;

namespace tolm {

class FileOpener;
class LinkOpener;
class ProviderContainer;
class UpdateController;
struct UpdateProgress;
struct ReadyUpdate;
enum class UpdateFailure;

// Rich text: every "**x**" shows x at weight 500; other asterisks stay.
QString markedText(const QString& text);
QString updateFailureText(UpdateFailure failure, bool russian);

// The card's 40-high button: accent, muted, or a progress bar behind its text.
class UpdateButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { accent, muted, progress };
    explicit UpdateButton(QWidget* parent = nullptr);
    void setLook(Look look, double fraction = 0);
    Look look() const { return look_; }
    // How far the label keeps from both sides (40; 6 for the pair of buttons).
    void setTextInset(double inset) { inset_ = inset; }
    // A check mark of 18 before the label ("Installed").
    void setCheckMark(bool shown) { check_ = shown; }
    bool showsCheck() const { return check_; }
    double fraction() const { return fraction_; }
    // 40 high under the interface scale.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Look look_ = Look::accent;
    double fraction_ = 0;
    double inset_ = 40;
    bool check_ = false;
};

// What a card (and the row cards that make them) acts through.
struct UpdateCardUses {
    std::shared_ptr<UpdateController> controller;  // none: the card only tells
    std::shared_ptr<LinkOpener> links;  // the release page; none: it cannot be opened
    std::shared_ptr<FileOpener> files;  // the kept package and its folder
};

UpdateCardUses updateCardUses(ProviderContainer& container);

class UpdateCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 320;
    static constexpr int kPadding = 12;

    UpdateCard(UpdateCardUses uses, UpdateAnnouncement announcement, QWidget* parent = nullptr);
    ~UpdateCard() override;

    // Inside a message bubble: the bubble's look, no padding, the width the
    // bubble gives.
    void setEmbedded(bool embedded);
    bool embedded() const { return embedded_; }
    // The chat's newest announcement (none: this one).
    void setNewest(std::optional<UpdateAnnouncement> newest);
    const UpdateAnnouncement& announcement() const { return own_; }
    const UpdateAnnouncement& newest() const;

Q_SIGNALS:
    // Its content was made again (its height may differ).
    void rebuilt();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void startUpdate();
    void openPage();
    QCoro::Task<void> opening(bool folder, QString path);

    UpdateCardUses uses_;
    UpdateAnnouncement own_;
    std::optional<UpdateAnnouncement> newest_;
    std::shared_ptr<UpdateController> controller_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    bool embedded_ = false;
    Subscription stateWatch_;
    Subscription readyWatch_;
    TaskScope tasks_;
};

// The cards in the bubbles of the update bot's messages: one per message
// that carries an announcement, each acting on the chat's newest one.
class UpdateRowCards final : public bubble::RowCards {
public:
    explicit UpdateRowCards(UpdateCardUses uses);
    ~UpdateRowCards() override;
    // The loaded messages: which announcement is the chat's newest.
    void setMessages(const MessageList& messages);
    // The same with what changed since the last list: read whole only when
    // a changed message carries an announcement (or the chat shows one) or
    // messages went or moved, so a plain new message costs nothing here.
    void setMessages(const MessageList& messages, const RowChanges& changes);
    QWidget* cardFor(const ChatMessage& message, QWidget* parent) override;
    double cardHeight(QWidget* card, double width) override;
    UpdateCard* card(const QString& messageId) const;

private:
    UpdateCardUses uses_;
    std::optional<UpdateAnnouncement> newest_;
    std::map<QString, QPointer<UpdateCard>> cards_;
    std::map<QString, double> heights_;
    std::set<QString> offers_;  // the messages that carried an announcement
    bool read_ = false;         // a whole list was read
};

} // namespace tolm
