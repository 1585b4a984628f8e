#pragma once
// The fakes a desktop home stands on in tests: a service with a chat list,
// folders and a connection status the test feeds, and a window that only
// keeps its frame.

#include "features/window/desktop_window.h"
#include "support/not_built.h"

#include <optional>

namespace tolm::test {

class HomeService final : public NotBuiltSession,
                          public NotBuiltFolder,
                          public NotBuiltChatList,
                          public NotBuiltChatService {
public:
    HomeService() {
        Answers answers;
        answers.session = this;
        answers.folders = this;
        answers.chatList = this;
        answerWith(answers);
    }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats; }
    Feed<ConnectionStatus>& connectionStatus() override { return status; }
    FeedPtr<std::optional<ChatFolders>> watchFolders() override { return folders; }

    std::shared_ptr<ChatRowsFeed> chats = std::make_shared<ChatRowsFeed>([](const ChatSummaryPtr& c) { return c->id; });
    Feed<ConnectionStatus> status{ConnectionStatus::connected};
    // No folders until the test says.
    FeedPtr<std::optional<ChatFolders>> folders = std::make_shared<Feed<std::optional<ChatFolders>>>();
};

// A window that keeps the frame it is given and counts the times it was set.
class FrameWindow final : public DesktopWindow {
public:
    EventStream<CloseRequest>& closeRequests() override { return close_; }
    EventStream<bool>& focusChanges() override { return focus_; }
    EventStream<QRectF>& boundsChanges() override { return bounds_; }
    QCoro::Task<void> show() override { co_return; }
    QCoro::Task<void> hide() override { co_return; }
    QCoro::Task<void> minimize() override { co_return; }
    QCoro::Task<void> quit() override { co_return; }
    QCoro::Task<bool> isVisible() override { co_return true; }
    QCoro::Task<bool> isMaximized() override { co_return maximized; }
    QCoro::Task<QRectF> bounds() override { co_return frame; }
    QCoro::Task<void> setBounds(QRectF rect) override {
        frame = rect;
        ++sets;
        co_return;
    }
    QCoro::Task<std::optional<QRectF>> workArea() override { co_return area; }
    QCoro::Task<void> setTitle(QString) override { co_return; }
    QCoro::Task<void> setMinimumSize(QSizeF) override { co_return; }
    QCoro::Task<void> setDark(bool) override { co_return; }
    QCoro::Task<void> setBadge(WindowBadge, QString) override { co_return; }
    QCoro::Task<void> flash() override { co_return; }

    QRectF frame;
    std::optional<QRectF> area;
    bool maximized = false;
    int sets = 0;

private:
    EventStream<CloseRequest> close_;
    EventStream<bool> focus_;
    EventStream<QRectF> bounds_;
};

} // namespace tolm::test
