/*
 * Builds the comments page of a channel post from three stand-alone services: one gives the
 * comments, one the post, one an upload that stays unfinished. Each sample creates its own
 * services and passes them to the screen as operation groups, so nothing is shared between
 * pictures. A gate in the comments service decides when the first page arrives. The plain sample
 * leaves it open, while the pending photo sample closes it, sends the photo and then opens it.
 */
#pragma once
// Pictures of a channel post's comments page: the post, the start line and
// a few comments (one answering another, one with reactions), the composer.

#include "bubble_samples.h"
#include "still_clock.h"

#include "support/not_built.h"
#include "features/comments/comments_screen.h"

#include "support/gate.h"

#include <coroutine>

namespace tolm::screens {

class SampleDiscussion final : public NotBuiltTelegramGroup, public NotBuiltChatService {
public:
    SampleDiscussion() {
        Answers answers;
        answers.telegramGroups = this;
        answerWith(answers);
        firstPage.open();
    }
    // Holds the first page until opened (a comment sent meanwhile stands
    // with the first rows); open unless a sample closes it.
    test::Gate firstPage;
    QCoro::Task<CommentsPage> telegramComments(QString, QString, std::optional<std::int64_t>,
                                               std::optional<std::int64_t>) override {
        // Waits on a copy kept in the coroutine, so a call already begun stays with its gate even
        // if firstPage is replaced. Opening the member must release this copy too, which the
        // pending photo sample relies on.
        const test::Gate held = firstPage;
        co_await held;
        CommentsPage page;
        page.group = CommentsGroup{QStringLiteral("-1002000000001"), true, std::nullopt};
        const struct {
            const char* name;
            const char* text;
            std::optional<std::int64_t> replyTo;
            bool mine;
        } rows[] = {{"Mikhail Orlov", "First! Great news.", std::nullopt, false},
                    {"Olga Sokolova", "Finally on Linux, thank you", std::nullopt, false},
                    {"You", "Works nicely here", 2, true}};
        std::int64_t id = 0;
        for (const auto& r : rows) {
            TelegramComment c;
            // Ids count from 1 in the order of the rows, and replyTo refers to them: the 2 in the
            // third row means the comment by Olga Sokolova. Moving a row changes what is answered.
            c.id = ++id;
            c.senderId = QStringLiteral("70000000%1").arg(id);
            c.senderName = QString::fromUtf8(r.name);
            c.text = QString::fromUtf8(r.text);
            c.replyTo = r.replyTo;
            c.mine = r.mine;
            // Comments come five minutes apart, the first 55 minutes before the stopped time and
            // the third 45 minutes before it.
            c.time = StillClock::at().addSecs(-3600 + id * 300);
            if (id == 1) c.reactions = {Reaction{QStringLiteral("👍"), 4, false, {}}};
            page.comments.push_back(c);
        }
        // Has to agree with the number of rows above and with the 3 that the samples pass to the
        // screen.
        page.total = 3;
        co_return page;
    }
};

// The channel whose post the comments answer.
class SampleChannel final : public NotBuiltTimeline, public NotBuiltChatService {
public:
    SampleChannel() {
        Answers answers;
        answers.timeline = this;
        answerWith(answers);
        ChatMessage post = sampleMessage(QStringLiteral("Tolm Dev Notes"),
                                         QStringLiteral("Tolm 1.2 is out: comments under channel posts."), false,
                                         QTime(13, 0));
        // Replaces the id from sampleMessage with the one the screens are given, so that the post
        // can be found among the channel's messages.
        post.id = QStringLiteral("$post");
        messages_->emit(MessageList{std::make_shared<const ChatMessage>(post)});
    }
    std::shared_ptr<MessageListFeed> watchMessages(QString) override { return messages_; }

private:
    std::shared_ptr<MessageListFeed> messages_ = std::make_shared<MessageListFeed>(messageKey);
};

// The media store of the pending photo: its upload stands at 40 %.
class SampleUploads final : public NotBuiltMedia, public NotBuiltChatService {
public:
    SampleUploads() {
        Answers answers;
        answers.media = this;
        answerWith(answers);
    }
    QCoro::Task<std::optional<QString>> uploadFile(OutgoingFile, QString, ProgressCallback onProgress) override {
        // The callback may be empty, so it is checked before the call.
        if (onProgress) onProgress(0.4);
        // Nothing keeps the handle to resume this coroutine, so the upload stays at its reported
        // progress and the return below is not reached.
        co_await std::suspend_always{};
        co_return std::nullopt;
    }
};

// Sets no media operations, as this picture sends no file.
inline QWidget* postCommentsSample(QWidget* parent) {
    CommentsScreen::Uses uses;
    uses.comments = groupRef<TelegramGroupOps>(std::make_shared<SampleDiscussion>(), &ChatService::telegramGroups);
    uses.timeline = groupRef<TimelineOps>(std::make_shared<SampleChannel>(), &ChatService::timeline);
    uses.clock = std::make_shared<StillClock>();
    return new CommentsScreen(uses, QStringLiteral("!news:vantor.chat"), QStringLiteral("$post"), 3,
                              {QStringLiteral("$post")}, parent);
}

} // namespace tolm::screens

namespace tolm::screens {

// The same page with a photo comment on its way up, its caption under it.
inline QWidget* postCommentsPendingPhotoSample(QWidget* parent) {
    CommentsScreen::Uses uses;
    auto discussion = std::make_shared<SampleDiscussion>();
    // The service opens its gate when it is made, so a fresh, closed one takes its place. This
    // must happen before the screen is built, or the first page could load at once.
    discussion->firstPage = test::Gate();
    uses.comments = groupRef<TelegramGroupOps>(discussion, &ChatService::telegramGroups);
    uses.timeline = groupRef<TimelineOps>(std::make_shared<SampleChannel>(), &ChatService::timeline);
    uses.media = groupRef<MediaOps>(std::make_shared<SampleUploads>(), &ChatService::media);
    uses.clock = std::make_shared<StillClock>();
    auto* screen = new CommentsScreen(uses, QStringLiteral("!news:vantor.chat"), QStringLiteral("$post"), 3,
                                      {QStringLiteral("$post")}, parent);
    OutgoingFile photo;
    photo.path = QStringLiteral("/tmp/sample/harbour.jpg");
    photo.name = QStringLiteral("harbour.jpg");
    photo.mimeType = QStringLiteral("image/jpeg");
    photo.width = 1600;
    photo.height = 1200;
    photo.caption = QStringLiteral("The view from the release party");
    // Sent while the first page is still held back, so the photo is already pending when the
    // comments arrive.
    screen->thread().sendFile(photo, CommentMediaKind::photo);
    discussion->firstPage.open();
    return screen;
}

} // namespace tolm::screens
