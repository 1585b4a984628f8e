#pragma once
// The conversation's composer: the field with its reply and edit strips, the
// attach, emoji and send buttons, the desktop keys and paste, and the chat's
// draft kept while typing and released when the bar goes.

#include "base/feed.h"
#include "base/task_scope.h"
#include "content/text_styles.h"
#include "features/input/composer_paste.h"
#include "features/input/desktop_keys.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QLabel;
class QTextEdit;
class QToolButton;

namespace tolm {

class AttachFlow;
class ChatService;
class ScheduledEntry;
class DraftsController;
class MessageFlight;

// What the bar shows besides the field's text.
struct ComposerView {
    std::optional<QString> replyTo;  // event id
    QString replyText;               // the replied message's line
    std::optional<QString> editing;  // event id of the message being edited
    QString editText;
    bool recording = false;
    bool forwarding = false;
    bool sendByCtrlEnter = false;
    // The owner draws the reply and edit strip above the bar itself.
    bool stripAbove = false;
    bool operator==(const ComposerView&) const = default;
};

class ComposerBar : public QWidget {
    Q_OBJECT
public:
    // service is borrowed for the bar's life; drafts may be null (no draft keeping).
    ComposerBar(ChatService& service, DraftsController* drafts, QString chatId, QWidget* parent = nullptr);
    ~ComposerBar() override;

    static constexpr int kDraftKeepMs = 700;

    const ComposerView& view() const { return view_; }
    void setView(const ComposerView& view);
    QString text() const;
    void setText(const QString& text);
    // The field's style ranges, kept in step with its text.
    const StyleRanges& styles() const { return styles_; }
    void setStyled(const QString& text, const StyleRanges& styles);
    void focusField();
    // The screen's send flight (borrowed; null: none): a send launches it
    // from the field on the phone look, and the field fades while it flies.
    void setFlight(MessageFlight* flight);

    // The owner's hooks; unset hooks leave their keys to the field.
    // With onSend set the owner sends (new texts and edits alike): the bar
    // hands it the trimmed text and the styles of that text, and the owner
    // empties the field once the send was handed over.
    std::function<void(QString text, StyleRanges styles)> onSend;
    std::function<void()> onEditLast;
    std::function<void()> onEscape;
    std::function<void(QStringList)> onFiles;
    std::function<void(QString)> onEdited;  // the trimmed text of an edit
    // The attach button; unset: the bar's own attach flow (file picker or sheet).
    std::function<void()> onAttach;
    // Asks for a link address starting from initial; none when cancelled.
    // The default shows the link dialog.
    std::function<std::optional<QString>(QString initial)> askLink;

    // Runs the paste of Ctrl+V against a given clipboard content (tests).
    void pasteFromSource(const PasteSource& source);
    // Keeps the draft now and releases the chat.
    void releaseDraft();

Q_SIGNALS:
    void sent(QString text);
    void sendFailed(QString message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void submit();
    void attach();
    void launchFlight(const QString& text);
    void newLine();
    void paste();
    void textChanged();
    void keepDraft(bool now);
    // The kept draft into the field; withReply: its reply target too.
    void restoreDraft(bool withReply);
    void refresh();
    InputKeyState keyState() const;
    bool formatKey(QKeyEvent* key);
    void makeLink(int from, int to);
    void applyFormats();
    void applyFormats(int from, int to);

    ChatService& service_;
    DraftsController* drafts_;
    QString chatId_;
    ComposerView view_;
    QLabel* strip_ = nullptr;
    QToolButton* attach_ = nullptr;
    QTextEdit* field_ = nullptr;
    ScheduledEntry* scheduled_ = nullptr;
    QToolButton* emoji_ = nullptr;
    QToolButton* send_ = nullptr;
    QToolButton* mic_ = nullptr;
    QTimer keep_;
    bool restoring_ = false;
    bool formatting_ = false;
    StyleRanges styles_;
    QString lastText_;
    MessageFlight* flight_ = nullptr;
    Subscription flightShown_;
    std::unique_ptr<AttachFlow> attachFlow_;
    TaskScope tasks_;
};

} // namespace tolm
