#pragma once
// The page on which the user writes a Telegram poll or quiz for a chat and
// sends it through the bridge: the question, up to 12 answers, anonymous
// voting, multiple answers or quiz mode with its one correct answer and an
// explanation. Create sends only what is ready; a quiz without its correct
// answer asks for it; a bridge without the poll route closes the page and
// stops offering polls in the chat for the run. Leaving with text asks first.
// Element keys: "new-poll", "new-poll-create", "new-poll-question",
// "new-poll-option-" + position, "new-poll-correct-" + position,
// "new-poll-remove-" + position, "new-poll-add", "new-poll-anonymous",
// "new-poll-multiple", "new-poll-quiz", "new-poll-solution",
// "new-poll-discard" (the confirm's action), and the counters
// "new-poll-counter-question", "new-poll-counter-option-" + position,
// "new-poll-counter-solution".

#include "base/feed.h"
#include "base/task_scope.h"
#include "data/chat_feeds.h"
#include "data/group_ref.h"
#include "data/telegram/new_poll.h"
#include "data/telegram/telegram_poll.h"

#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace tolm {

class ChatListOps;
class GroupedScaffold;
class ProviderContainer;
class SectionNote;
class SwitchRow;
class TelegramBotOps;
class TelegramGroupOps;

// What the page holds, with its rules; the page shows it.
struct NewPollDraft {
    struct Option {
        int id = 0;  // the field's identity: a mark follows it when rows go
        QString text;
        bool operator==(const Option&) const = default;
    };
    QString question;
    std::vector<Option> options{Option{}};
    int nextId = 1;
    bool anonymous = true;
    bool multiple = false;
    bool quiz = false;
    std::optional<int> correct;  // the marked option's id
    QString explanation;

    bool operator==(const NewPollDraft&) const = default;

    bool canAdd() const { return options.size() < NewPoll::kMostAnswers; }
    void add();
    // Takes the option out; a mark on it goes with it.
    void remove(int id);
    // Quiz and multiple answers exclude each other.
    void setQuiz(bool on);
    void setMultiple(bool on);
    void mark(int id);

    NewPoll poll() const;
    // What Create does now: nothing (not ready), ask for the quiz's correct
    // answer, or send.
    enum class Create { wait, askCorrect, send };
    Create create() const;
    // The page may close without asking: no text but blanks anywhere.
    bool blank() const;
};

// The room left in a field of limit code points, when it is 30 % of the
// limit or less (the counter shows); none otherwise.
std::optional<int> pollFieldRoom(const QString& text, int limit);
// The text cut to limit code points.
QString pollFieldCut(const QString& text, int limit);

class NewPollScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        GroupRef<TelegramBotOps> bots;
        GroupRef<TelegramGroupOps> groups;  // the chat's kind (a channel has no anonymous switch)
        GroupRef<ChatListOps> chatList;
        std::shared_ptr<TelegramPollsOff> pollsOff;
    };
    NewPollScreen(Uses uses, QString chatId, std::optional<QString> replyTo, QWidget* parent = nullptr);
    ~NewPollScreen() override;

    const NewPollDraft& draft() const { return draft_; }
    bool busy() const { return busy_; }
    bool channel() const { return channel_; }
    GroupedScaffold* scaffold() const { return scaffold_; }
    // Create, as its action does.
    void create();
    // The back action: closes at once when nothing would be lost, else asks.
    void leave();

Q_SIGNALS:
    void closed();

private:
    struct OptionRow;
    void build();
    void refresh();
    void addOption();
    void removeOption(int id);
    void close();
    QCoro::Task<void> send(NewPoll poll);
    QCoro::Task<void> askLeave();
    QPlainTextEdit* makeField(const QString& key, const QString& hint, int limit, int lines);
    void fitField(QPlainTextEdit* field, int lines);

    Uses uses_;
    QString chatId_;
    std::optional<QString> replyTo_;
    NewPollDraft draft_;
    bool busy_ = false;
    bool channel_ = false;
    bool closed_ = false;
    bool asking_ = false;
    GroupedScaffold* scaffold_ = nullptr;
    QToolButton* createButton_ = nullptr;
    QPlainTextEdit* question_ = nullptr;
    QLabel* questionCounter_ = nullptr;
    QWidget* optionsCard_ = nullptr;
    std::vector<std::unique_ptr<OptionRow>> rows_;
    QWidget* addRow_ = nullptr;
    SectionNote* optionsNote_ = nullptr;
    SwitchRow* anonymousRow_ = nullptr;
    SwitchRow* multipleRow_ = nullptr;
    SwitchRow* quizRow_ = nullptr;
    QWidget* solutionBlock_ = nullptr;
    QPlainTextEdit* solution_ = nullptr;
    QLabel* solutionCounter_ = nullptr;
    std::shared_ptr<ChatRowsFeed> chats_;
    Subscription chatsSub_;
    TaskScope tasks_;
};

// Pushes the page for the chat on the nearest page stack.
void openNewPoll(QWidget* from, ProviderContainer& container, const QString& chatId,
                 const std::optional<QString>& replyTo);

} // namespace tolm
