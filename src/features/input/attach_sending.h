#pragma once
// Carries out what the user attaches from an open chat: on the desktop look
// the picked files go at once; on the phone look the attachment sheet's
// choice is sent or scheduled (photos and videos cut into albums of up to
// 10, the caption on the first), a picked file is sent, and a camera shot
// or file picker that fails shows the error snack. Everything goes through
// the chat service's media and scheduled operations.

#include "base/clock.h"
#include "base/task_scope.h"
#include "data/models.h"
#include "data/scheduled.h"
#include "data/telegram/telegram_contacts.h"
#include "features/input/composer_groups.h"
#include "features/input/attachment_sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

// The OutgoingFile of a gallery item: its edited copy (a JPEG) when it has
// one, else its file; sizes below 1 stay unknown.
OutgoingFile galleryFile(const GalleryItem& item, const QString& path, const std::optional<EditedPhoto>& edit);

// Sends (or with at, schedules) the chosen items in their order; an item
// whose file is gone is skipped. Stops at the first failure, which it throws.
QCoro::Task<void> sendGallery(ComposerGroups groups, Gallery& gallery, QString chatId, AttachMedia media,
                              std::optional<ScheduleAt> at, std::optional<QString> replyTo, CancelToken token);

// Sends files picked on the desktop, one after another: pictures as
// pictures, videos with their facts, anything else as a document.
QCoro::Task<void> sendDesktopFiles(ComposerGroups groups, QString chatId, std::vector<PickedMedia> files,
                                   std::optional<QString> replyTo, CancelToken token);

class AttachFlow {
public:
    struct Deps {
        std::shared_ptr<Gallery> gallery;
        std::shared_ptr<MediaPicker> picker;
        std::shared_ptr<Clock> clock;
        // The sheet's choice; the default shows the sheet over the host.
        std::function<QCoro::Task<std::optional<AttachChoice>>(AttachOffers)> sheet;
        // The send time for a scheduled choice; the default shows the picker.
        std::function<QCoro::Task<std::optional<ScheduleAt>>(QDateTime now, bool reminder, bool whenOnline)> when;
        // The contact to share (people: whether own-network people are
        // offered); the default picks none.
        std::function<QCoro::Task<std::optional<SharedContact>>(bool people)> contact;
        // The place to send (the location picker); none: places are not offered.
        std::function<QCoro::Task<std::optional<GeoPoint>>()> place;
        // The switch that stops offering contacts in Telegram chats; the
        // default is never off.
        std::shared_ptr<TelegramContactsOff> contactsOff;
        // Whether the chat offers a new poll, and the page that makes one
        // (none: the sheet has no poll tab).
        std::function<bool()> offersPoll;
        std::function<void()> newPoll;
    };

    // host shows the sheets and snacks and is watched.
    AttachFlow(ComposerGroups groups, QString chatId, QWidget* host, Deps deps);

    // The reply target the sent files answer (none: no reply).
    std::function<std::optional<QString>()> replyTo;
    // Told after something was sent or scheduled.
    std::function<void()> onSent;

    // The attach button: the file picker on the desktop look, the sheet on the phone look.
    void start();
    // Shares a contact: the picker, then the card goes with the reply.
    void shareContact();
    // Whether a contact may be shared here (not in a Telegram chat whose
    // bridge lacks the contact route).
    bool offersContact() const;
    // Sends a place: the picker, then the location goes with the reply.
    void sharePlace();
    bool offersPlace() const { return static_cast<bool>(deps_.place); }
    bool running() const { return running_; }
    // Acts on a choice of the sheet (also for tests).
    QCoro::Task<void> act(AttachChoice choice, const std::optional<ChatSummary>& summary);

private:
    QCoro::Task<void> run(bool contact = false);
    QCoro::Task<void> desktop();
    QCoro::Task<void> phone();
    QCoro::Task<void> picked(AttachSource source);
    QCoro::Task<void> sendContact(std::optional<ChatSummary> chat);
    QCoro::Task<void> sendPlace();
    std::optional<ChatSummary> summary() const;
    std::optional<QString> reply() const;
    void failed(std::exception_ptr error);

    ComposerGroups groups_;
    QString chatId_;
    QPointer<QWidget> host_;
    Deps deps_;
    bool running_ = false;
    TaskScope tasks_;
};

} // namespace tolm
