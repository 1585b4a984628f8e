// The agent chat's files and voice: picking, the upload step before a turn
// with files is asked, and a recording turned into text in the composer.

#include "features/agent/agent_chat_screen.h"

#include "features/agent/agent_rows.h"
#include "features/agent/agent_texts.h"
#include "features/input/composer_bar.h"
#include "l10n/app_localizations.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/agent_metrics.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>

#include <coroutine>

namespace tolm {

namespace {

// Resumes the awaiting coroutine when the clock's timer fires.
class AgentClockWait {
public:
    // Holds the clock by reference, so whoever awaits this must keep the clock alive until the
    // wait is over.
    AgentClockWait(Clock& clock, std::chrono::milliseconds delay) : clock_(clock), delay_(delay) {}
    // A delay of zero or less does not suspend at all, and no timer is started.
    bool await_ready() const noexcept { return delay_.count() <= 0; }
    void await_suspend(std::coroutine_handle<> waiting) {
        *timer_ = clock_.startTimer(delay_, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}

private:
    Clock& clock_;
    std::chrono::milliseconds delay_;
    // Shared: the awaiter may be copied into the coroutine's frame.
    std::shared_ptr<std::unique_ptr<TimerHandle>> timer_ = std::make_shared<std::unique_ptr<TimerHandle>>();
};

// The clock is taken by value so that the coroutine's frame owns a share of it for the whole wait,
// while the awaiter has just a reference.
QCoro::Task<void> agentWait(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay) {
    co_await AgentClockWait(*clock, delay);
}

// Goes by the extension alone and does not open the file: "photo.png" gives image/png. A name that
// leads to nothing better than Qt's default type gives no type, so the caller can tell "unknown"
// from a real one.
std::optional<QString> agentMimeOf(const QString& name) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return std::nullopt;
    return type.name();
}

} // namespace

QString AgentChatScreen::takeFieldText() {
    const QString text = composer_->text().trimmed();
    composer_->setText(QString());
    return text;
}

AgentOutgoing AgentChatScreen::outgoing(const QString& path, const QString& name, std::optional<QString> mimeType,
                                        bool image) {
    if (!mimeType) mimeType = agentMimeOf(name);
    AgentOutgoing out;
    out.file.path = path;
    out.file.name = name;
    out.file.mimeType = mimeType;
    out.isImage = image && agentShowsAsPicture(mimeType);
    // seq_ also numbers the local message ids, so upload numbers may skip, but no number is given
    // out twice by one screen.
    out.uploadId = uses_.newUploadId ? uses_.newUploadId() : QStringLiteral("tgc-up:%1").arg(++seq_);
    return out;
}

void AgentChatScreen::attach() { tasks_.spawn(attachFiles()); }

QCoro::Task<void> AgentChatScreen::attachFiles() {
    if (!uses_.pickFiles) co_return;
    const QStringList picked = co_await tasks_.run(uses_.pickFiles(this));
    std::vector<AgentOutgoing> files;
    for (const QString& entry : picked) {
        // Only local files: other schemes are skipped.
        const QUrl url(entry);
        QString path = entry;
        // A one-letter scheme is taken for a drive letter: "C:/a.txt" parses as a URL with the
        // scheme "c" and must stay a path. A "file:" URL is turned into a path, and an "https:"
        // one is skipped.
        if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1) {
            if (!url.isLocalFile()) continue;
            path = url.toLocalFile();
        }
        const QString name = QFileInfo(path).fileName();
        files.push_back(outgoing(path, name, std::nullopt, true));
    }
    // Leaves before takeFieldText(), so a picker closed without a usable file does not empty the
    // composer.
    if (files.empty()) co_return;
    sendFiles(takeFieldText(), std::move(files));
}

void AgentChatScreen::sendFiles(const QString& text, std::vector<AgentOutgoing> files) {
    if (files.empty()) return;
    if (files.size() > static_cast<std::size_t>(kAgentMaxFiles)) files.resize(kAgentMaxFiles);
    if (!loaded_) {
        showChatError(this, ChatError::agentBusy);
        return;
    }
    // Waiting turns send new files to the queue even when nothing is running; started at once,
    // they would overtake what was asked earlier.
    if (!busy() && (!uses_.queues || uses_.queues->of(chatId_).empty())) startFiles(text, std::move(files));
    else enqueue(text, std::move(files));
}

void AgentChatScreen::startFiles(const QString& text, std::vector<AgentOutgoing> files) {
    const QString id = nextLocalId();
    // drain() hands over a copy of the queued files. Equal contents lead back to the queue's own
    // list, so an address that upload() writes survives the turn's return to the queue, and that
    // file is not uploaded twice.
    auto shared = std::make_shared<std::vector<AgentOutgoing>>(std::move(files));
    // A queued turn's files are the queue's records: their addresses stay with the turn.
    if (queued_ && *queued_->files == *shared) shared = queued_->files;
    // Kept under the local id so that sendAgain() can run upload() for the same turn; the entry
    // goes when the service reports the question saved or the turn returns to the queue.
    pending_[id] = Turn{text, shared};
    AgentMessage m;
    m.id = id;
    m.role = AgentRole::user;
    m.text = text;
    m.createdAt = uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime();
    for (const AgentOutgoing& f : *shared) {
        AgentAttachment a;
        a.name = f.file.name;
        a.isImage = f.isImage;
        a.type = f.file.mimeType;
        a.media = f.media;
        a.path = f.file.path;
        if (!f.media) a.progress = 0.0;
        m.attachments.push_back(std::move(a));
    }
    messages_.push_back(std::move(m));
    tasks_.spawn(upload(id));
}

// Does nothing when the message or the index is gone, since progress may arrive after the
// transcript was replaced or the turn taken out of it.
void AgentChatScreen::setFile(const QString& id, std::size_t index,
                              const std::function<AgentAttachment(const AgentAttachment&)>& change) {
    if (AgentMessage* m = messageById(id); m && index < m->attachments.size())
        m->attachments[index] = change(m->attachments[index]);
}

// Uploads the files one after another and then asks. Files that have an address are skipped, so if
// the second of three failed, another run uploads the second and third.
QCoro::Task<void> AgentChatScreen::upload(QString id) {
    const auto it = pending_.find(id);
    if (it == pending_.end()) co_return;
    // A copy, because the map entry may be erased during the waits below; its shared pointer keeps
    // the file list alive.
    const Turn turn = it->second;
    // Together with turnId_ this tells stopAnswer() to cancel uploads instead of stopping an
    // answer at the service.
    preparing_ = true;
    turnId_ = id;
    if (AgentMessage* m = messageById(id)) m->failed = false;
    for (std::size_t i = 0; i < turn.files->size(); ++i)
        if (!(*turn.files)[i].media) setFile(id, i, [](const AgentAttachment& a) {
            return a.copyWith(std::nullopt, std::nullopt, [] { return std::optional<double>(0.0); });
        });
    showState();
    try {
        for (std::size_t i = 0; i < turn.files->size(); ++i) {
            // A reference into the shared list, so the address stored below is also seen by
            // pending_ and, for a queued turn, by the queue's record.
            AgentOutgoing& file = (*turn.files)[i];
            if (file.media) continue;
            if (!uses_.upload) {
                failTurn(id);
                co_return;
            }
            QPointer<AgentChatScreen> self(this);
            auto onProgress = [self, id, i](double fraction) {
                if (!self) return;
                self->setFile(id, i, [fraction](const AgentAttachment& a) {
                    return a.copyWith(std::nullopt, std::nullopt, [fraction] { return std::optional<double>(fraction); });
                });
                self->showState();
            };
            const std::optional<QString> media =
                co_await tasks_.run(uses_.upload(file.file, file.uploadId, std::move(onProgress)));
            if (!media) {
                failTurn(id);  // cancelled by stop: no error, no snack
                co_return;
            }
            file.media = media;
            setFile(id, i, [&media](const AgentAttachment& a) {
                return a.copyWith(std::optional<std::optional<QString>>(media), std::nullopt,
                                  [] { return std::optional<double>(); });
            });
            showState();
        }
        preparing_ = false;
        ask(id, turn.text, *turn.files);
    } catch (const TaskCancelled&) {
        // Passed on untouched: a cancelled task changes no state and shows no error.
        throw;
    } catch (const ChatException& e) {
        // Shown first, because failTurn() ends in drain(), which may already start the next turn.
        showError(e);
        failTurn(id, e.error());
    }
}

void AgentChatScreen::voice(VoiceRecording recording) {
    if (transcribing_) return;  // one recording at a time
    tasks_.spawn(transcribeVoice(std::move(recording)));
}

QCoro::Task<void> AgentChatScreen::transcribeVoice(VoiceRecording recording) {
    transcribing_ = true;
    showState();
    // Each way out that leaves the screen in use must call this; otherwise the strip stays and
    // voice() turns down every later recording.
    const auto done = [this] {
        transcribing_ = false;
        showState();
    };
    try {
        if (!uses_.upload || !uses_.transcribe) {
            done();
            co_return;
        }
        OutgoingFile file;
        file.path = recording.path;
        file.name = QFileInfo(recording.path).fileName();
        file.mimeType = QStringLiteral("audio/mp4");
        const QString uploadId = uses_.newUploadId ? uses_.newUploadId() : QStringLiteral("tgc-up:%1").arg(++seq_);
        const std::optional<QString> media = co_await tasks_.run(uses_.upload(file, uploadId, {}));
        if (!media) {
            done();
            co_return;
        }
        const auto& m = kAgentMetrics;
        Transcription answer = co_await tasks_.run(uses_.transcribe(*media));
        // The first request was made above, so transcribeAsks is the total: with 5, up to four
        // more follow here, each after a wait if there is a clock.
        for (int asked = 1; !answer.done && asked < m.transcribeAsks; ++asked) {
            if (uses_.clock) co_await tasks_.run(agentWait(uses_.clock, std::chrono::milliseconds(m.transcribeWaitMs)));
            answer = co_await tasks_.run(uses_.transcribe(*media));
        }
        const QString text = answer.text.trimmed();
        if (!answer.done) {
            showChatError(this, ChatError::transcriptionFailed);
        } else if (text.isEmpty()) {
            showSnack(this, AppLocalizations::of(this).text("agentNoWords"));
        } else {
            QString field = composer_->text();
            while (!field.isEmpty() && field.back().isSpace()) field.chop(1);
            // Dictation is added to what the field holds, with trailing spaces cut to one: "Hello
            // " and "world" give "Hello world".
            composer_->setText(field.isEmpty() ? text : field + QLatin1Char(' ') + text);
            if (QTextEdit* edit = composer_->field()) edit->moveCursor(QTextCursor::End);
            composer_->focusField();
        }
        done();
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        showError(e);
        done();
    }
}

// Opens the local file if it still exists, else downloads it by its own or its remembered address;
// without an address or a downloader it ends quietly.
QCoro::Task<void> AgentChatScreen::openAttachment(QString messageId, int index) {
    const AgentMessage* m = messageById(messageId);
    if (!m || index < 0 || static_cast<std::size_t>(index) >= m->attachments.size()) co_return;
    // Copied, because messages_ may change during the download and m would then point nowhere.
    const AgentAttachment a = m->attachments[static_cast<std::size_t>(index)];
    const auto remembered = [this](const QString& name) -> std::optional<QString> {
        return uses_.media ? uses_.media->mediaOf(name) : std::nullopt;
    };
    std::optional<QString> path;
    if (a.path && QFileInfo(*a.path).isFile()) path = a.path;
    try {
        if (!path) {
            const std::optional<QString> media = agentMediaOf(a, remembered);
            if (!media || !uses_.downloadMedia) co_return;
            path = co_await tasks_.run(uses_.downloadMedia(*media));
        }
        if (uses_.openFile) uses_.openFile(*path, a.type);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        showError(e);
    }
}

} // namespace tolm
