#pragma once
// One conversation with the agent: the transcript (one painted list), the
// queue of questions written while it answers, the transcribing strip and
// the composer with files and voice. An answer streams in as it is
// written; stop, "Now", retry, "Send again", the per-chat model and web
// search and the way to the agent settings live here. Everything the
// screen reads or does outside itself comes through Uses.
// Element keys: "agent-chat", "agent-chat-title" (the scaffold),
// "agent-chat-menu", "agent-messages", "agent-retry", "agent-chat-hint",
// "agent-transcribing", the menu's "agent-menu-*" and the model dialog's
// "agent-model-*" and "agent-models-paid".

#include "base/clock.h"
#include "base/feed.h"
#include "base/registry/watched.h"
#include "base/task_scope.h"
#include "data/agent_media.h"
#include "data/agent_queue.h"
#include "data/agent_records.h"
#include "data/agent_tab.h"
#include "data/chat_exception.h"
#include "data/directory.h"
#include "data/http_agent_service.h"
#include "data/models.h"
#include "features/input/record_controller.h"
#include "platform/voice_recorder.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace tolm {

class AgentMessagesView;
class AgentQueuePanel;
class ComposerBar;
class GroupedScaffold;

// An answer's events once listened to; dropping the subscription stops reading.
using AgentAnswer = std::function<Subscription(AgentEventStream::OnEvent, AgentEventStream::OnError,
                                               AgentEventStream::OnEnd)>;
// An answer stream as the screen listens to it (the service's client, or a test's).
AgentAnswer agentAnswerOf(std::shared_ptr<AgentEventStream> stream);

class AgentChatScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        std::function<QCoro::Task<AgentHistory>(QString chatId, std::optional<QString> before)> history;
        std::function<AgentAnswer(QString chatId, QString text, AgentTurnOptions options)> send;
        std::function<AgentAnswer(QString chatId)> resume;
        std::function<QCoro::Task<void>(QString chatId)> stop;
        // A file into the home server's media store: its mxc address, none when cancelled.
        std::function<QCoro::Task<std::optional<QString>>(OutgoingFile file, QString uploadId,
                                                          std::function<void(double)> onProgress)>
            upload;
        std::function<void(QString uploadId)> cancelUpload;
        std::function<QString()> newUploadId;
        std::function<QCoro::Task<Transcription>(QString mxc)> transcribe;
        std::function<QCoro::Task<std::optional<QByteArray>>(QString mxc)> loadPicture;
        std::function<QCoro::Task<QString>(QString mxc)> downloadMedia;
        std::function<void(QString path, std::optional<QString> mimeType)> openFile;
        std::function<void(QUrl link)> openLink;
        // The desktop file picker: the chosen local paths (empty when cancelled).
        std::function<QCoro::Task<QStringList>(QWidget* over)> pickFiles;
        std::shared_ptr<AgentQueues> queues;
        Watched<AgentQueueMap> queueMap;
        std::shared_ptr<AgentChatOptions> options;
        std::shared_ptr<AgentMedia> media;
        Watched<AgentMediaMap> mediaMap;
        Watched<AgentTabState> tab;
        std::function<void()> refreshTab;
        std::function<void(QWidget* from)> openSettings;
        std::shared_ptr<Clock> clock;
        // The composer's microphone.
        RecordUses record;
        // "en" or "ru": sent with files only.
        QString language = QStringLiteral("en");
    };

    AgentChatScreen(Uses uses, QString chatId, QString title, QWidget* parent = nullptr);
    ~AgentChatScreen() override;

    // Read by tests and the pictures.
    const QString& chatId() const { return chatId_; }
    const QString& title() const { return title_; }
    const std::vector<AgentMessage>& messages() const { return messages_; }
    bool busy() const { return answering_ || preparing_; }
    bool loaded() const { return loaded_; }
    bool loadFailed() const { return loadFailed_; }
    bool transcribing() const { return transcribing_; }
    const std::optional<QString>& model() const { return model_; }
    bool search() const { return search_; }
    const std::optional<QString>& sendNowId() const { return sendNowId_; }
    AgentMessagesView* messagesView() const { return view_; }
    AgentQueuePanel* queuePanel() const { return panel_; }
    ComposerBar* composer() const { return composer_; }
    GroupedScaffold* scaffold() const { return scaffold_; }
    QString composerText() const;
    void setComposerText(const QString& text);
    // The menu's model entry as shown.
    QString modelEntry() const;

    // The composer's actions.
    void send(const QString& text);
    void stop();
    void attach();
    void voice(VoiceRecording recording);
    // The queue panel's actions.
    void now(const AgentQueuedTurn& turn);
    void retry(const AgentQueuedTurn& turn);
    void remove(const AgentQueuedTurn& turn);
    void edit(const AgentQueuedTurn& turn);
    // The bubble's "Send again".
    void sendAgain(const QString& messageId);
    // The menu's entries.
    void chooseModel();
    void toggleSearch();
    void openSettings();
    // Files picked in any way, as a turn.
    void sendFiles(const QString& text, std::vector<AgentOutgoing> files);
    AgentOutgoing outgoing(const QString& path, const QString& name, std::optional<QString> mimeType, bool image);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Turn {
        QString text;
        std::shared_ptr<std::vector<AgentOutgoing>> files;
    };

    QCoro::Task<void> load();
    QCoro::Task<void> loadOlder();
    void sendText(const QString& text);
    void ask(const QString& id, const QString& text, std::vector<AgentOutgoing> files = {});
    void listen(const AgentAnswer& answer, bool resumed);
    void onEvent(const AgentEvent& event);
    void onError(std::exception_ptr error);
    void onEnd(bool resumed);
    void finish(bool failed, std::optional<ChatError> error = std::nullopt, bool stopped = false);
    void failTurn(const QString& id, std::optional<ChatError> error = std::nullopt);
    void enqueue(const QString& text, std::vector<AgentOutgoing> files = {});
    void drain();
    void returnToQueue(const QString& id, std::optional<ChatError> error);
    QCoro::Task<void> stopAnswer();
    QCoro::Task<void> editTurn(AgentQueuedTurn turn);
    void remember();
    QCoro::Task<void> modelDialog();
    void openMenu();
    QCoro::Task<void> attachFiles();
    void startFiles(const QString& text, std::vector<AgentOutgoing> files);
    QCoro::Task<void> upload(QString id);
    void setFile(const QString& id, std::size_t index, const std::function<AgentAttachment(const AgentAttachment&)>& change);
    QCoro::Task<void> transcribeVoice(VoiceRecording recording);
    QCoro::Task<void> openAttachment(QString messageId, int index);
    QString takeFieldText();
    QString nextLocalId();
    AgentMessage* messageById(const QString& id);
    QString role() const;
    // Shows the state: the rows, the body's page, the queue, the composer.
    void showState();
    void showQueue();
    void showError(const ChatException& e);

    Uses uses_;
    QString chatId_;
    QString title_;
    std::map<QString, Turn> pending_;
    std::optional<QString> turnId_;
    bool preparing_ = false;
    bool transcribing_ = false;
    std::optional<AgentQueuedTurn> queued_;
    bool accepted_ = false;
    std::optional<QString> sendNowId_;
    std::vector<AgentMessage> messages_;
    bool loaded_ = false;
    bool loadFailed_ = false;
    bool loading_ = false;
    bool hasMore_ = false;
    bool loadingOlder_ = false;
    std::optional<QString> model_;
    bool search_ = false;
    bool answering_ = false;
    std::uint64_t stream_ = 0;   // which answer the handlers belong to
    Subscription answer_;
    Subscription endedAnswer_;   // dropped after its own handler returned
    std::optional<QString> status_;
    int seq_ = 0;
    bool started_ = false;

    GroupedScaffold* scaffold_ = nullptr;
    QStackedLayout* pages_ = nullptr;
    QWidget* spinner_ = nullptr;
    QPushButton* retry_ = nullptr;
    QLabel* hint_ = nullptr;
    AgentMessagesView* view_ = nullptr;
    AgentQueuePanel* panel_ = nullptr;
    QWidget* strip_ = nullptr;
    ComposerBar* composer_ = nullptr;
    Subscription queueWatch_;
    Subscription mediaWatch_;
    TaskScope tasks_;
};

} // namespace tolm
