#pragma once
// The conversation's composer: the field with its reply and edit strips, the
// attach, emoji and send buttons, the desktop keys and paste, and the chat's
// draft kept while typing and released when the bar goes.

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "content/link_preview.h"
#include "content/mentions.h"
#include "content/model_enums.h"
#include "content/shared_contact.h"
#include "content/text_styles.h"
#include "data/chat_service_types.h"
#include "data/composer_memory.h"
#include "data/drafts.h"
#include "data/telegram/telegram_contacts.h"
#include "features/input/composer_groups.h"
#include "features/input/composer_paste.h"
#include "features/input/desktop_keys.h"
#include "features/input/emoji_button.h"
#include "features/input/format_keys.h"
#include "features/input/record_controller.h"
#include "features/input/send_menu.h"
#include "platform/voice_recorder.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;
class QMenu;
class QTextEdit;
class QToolButton;

namespace tolm {

class AttachFlow;
class ChatService;
class ScheduledEntry;
class DraftsController;
class AttachFade;
class AttachSendSlot;
class ButtonSwap;
class ComposeStrip;
class EmojiButtonIcon;
class ComposerController;
class CustomEmojiField;
class StickerArt;
class LongPress;
class MessageFlight;
class RecordPanel;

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

// Whether a chat shows the link strip for the first web address typed, and
// whether it asks the service for that address's preview. Own-network chats
// and chats not known yet do both; Telegram only shows the strip (its bridge
// makes the preview); WhatsApp and Instagram neither.
struct LinkFollowing {
    bool follow = false;
    bool load = false;
    bool operator==(const LinkFollowing&) const = default;
};
LinkFollowing linkFollowingOf(std::optional<ChatNetwork> network);

// What the bar's recording and attaching read besides the service's groups,
// from whoever makes the bar; an empty member takes its default.
struct ComposerBarUses {
    RecordUses record;
    // Stops offering contacts in Telegram chats; none: never stopped.
    std::shared_ptr<TelegramContactsOff> contactsOff;
};

class ComposerBar : public QWidget {
    Q_OBJECT
public:
    // drafts may be null (no draft keeping).
    ComposerBar(ComposerGroups groups, ComposerBarUses uses, DraftsController* drafts, QString chatId,
                QWidget* parent = nullptr);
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
    // The caret's offset while the selection is collapsed; none otherwise.
    std::optional<int> caret() const;

    // Replaces [start, end) (the typed "@" query) with the mention's text and
    // a space, caret after it; the mention is remembered so the send carries
    // it, unless it is an inline bot's ("#bot:"), which is only typed.
    void mention(const Mention& picked, int start, int end);
    // The remembered mentions that still stand in the field, once each.
    std::vector<Mention> mentions() const;
    void clearMentions();
    // Custom emoji in the field: one object each, read by text() as its
    // placeholder unit; customEmoji maps the units standing in a text.
    void insertCustomEmoji(const RecentCustomEmoji& emoji);
    void replaceWithCustomEmoji(int start, int end, const RecentCustomEmoji& emoji, int count);
    CustomEmojiMap customEmoji(const QString& text) const;
    // Draws the field's custom emoji (borrowed for the bar's life).
    void setEmojiArt(std::shared_ptr<StickerArt> art);
    QTextEdit* field() const { return field_; }
    // What the emoji button brings now (the keyboard while the panel is open).
    void setEmojiFace(EmojiButtonState face);
    // The composer state the emoji panel shares (borrowed; null: none). The
    // emoji button opens and closes the panel through it, and the panel
    // edits the field at the caret through it.
    void setComposer(ComposerController* composer);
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
    // The contact to share (people: own-network people are offered); unset,
    // none is picked. Set before the first attach.
    std::function<QCoro::Task<std::optional<SharedContact>>(bool people)> pickContact;
    // The place to send (the location picker); unset: places are not offered.
    // Set before the first attach.
    std::function<QCoro::Task<std::optional<GeoPoint>>()> pickPlace;
    // The sheet's poll tab: whether the chat offers a poll, and its page.
    std::function<bool()> offersPoll;
    std::function<void()> newPoll;
    // The desktop attach button's menu (its right click): "attach-menu-file",
    // "attach-menu-location" where places are offered, and
    // "attach-menu-contact" where a contact may be shared; running an entry.
    std::vector<QString> attachMenu();
    void runAttachMenu(const QString& key);
    // Asks for a link address starting from initial; none when cancelled.
    // The default shows the link dialog.
    std::function<std::optional<QString>(QString initial)> askLink;
    // A finished voice message; unset, the bar sends it to the chat itself
    // (with the reply target).
    std::function<void(VoiceRecording)> onVoice;
    // A finished round video; without one (the default) the microphone
    // records voice only. Set before the first press of the microphone.
    void setOnRound(std::function<void(RoundRecording)> hook);
    RecordPanel* recordPanel() const { return record_; }

    // A stop button in place of send and the microphone while the owner's
    // work runs (the agent's answer); "message-stop".
    std::function<void()> onStop;
    void setStopShown(bool shown);
    bool stopShown() const { return stopShown_; }

    // The send menu's hooks; an unset hook offers no entry. With onSend set,
    // a send without sound goes to onSendWith; a bar that sends by itself
    // offers it on its own.
    std::function<void(QString text, StyleRanges styles, SendOptions options)> onSendWith;
    // The owner schedules the text; true: done, and the field empties.
    std::function<QCoro::Task<bool>(QString text)> onSchedule;
    // The text translated into draftLanguage; none leaves the field as it is.
    std::function<QCoro::Task<std::optional<QString>>(QString text)> onTranslate;
    std::optional<QString> scheduleLabel;  // "Set a Reminder" in the saved messages
    QString draftLanguage = QStringLiteral("en");
    // How many times the hold-to-translate hint was shown, and where the new
    // count is kept; unset: no hint.
    std::function<int()> translateHintsShown;
    std::function<void(int)> setTranslateHintsShown;
    static constexpr int kTranslateHints = 3;
    static constexpr std::chrono::milliseconds kHintShown{4000};

    // The link strip: with follow on, the first web address of the text
    // shows a strip above the field; with a loader, its preview fills the
    // strip 400 ms after the address last changed. A closed strip sends the
    // text without a link preview.
    std::function<QCoro::Task<std::optional<LinkPreview>>(QString address)> loadLinkPreview;
    void setLinkFollowing(LinkFollowing following);
    static constexpr std::chrono::milliseconds kLinkWait{400};
    const std::optional<QString>& followedLink() const { return link_; }
    const std::optional<LinkPreview>& followedPreview() const { return linkPreview_; }
    // Opens the send menu over the send button (its long press, or a
    // secondary click on the desktop look); nothing when it offers no entry.
    void openSendMenu();

    // The field's menu at a point of it: the platform's entries and, over a
    // selection, the format entries. It deletes itself once closed.
    QMenu* openFieldMenu(QPoint at);

    // Shows a kept draft (none empties the field) without keeping it again.
    void showDraft(const std::optional<ChatDraft>& draft);
    // Runs the paste of Ctrl+V against a given clipboard content (tests).
    void pasteFromSource(const PasteSource& source);
    // Keeps the draft now and releases the chat.
    void releaseDraft();

    // Every key press of the field goes here first; true: taken.
    std::function<bool(QKeyEvent*)> onFieldKey;

    // Typing reports: true at the first character and again once 20 s have
    // passed while the text stays, false once when the text is emptied, sent
    // or the bar goes. Unset: the bar tells the chat service itself.
    std::function<void(bool typing)> onTyping;
    static constexpr std::chrono::seconds kTypingRepeat{20};
    bool typingReported() const { return typingSince_.has_value(); }
    // After a sent text: the kept draft is emptied 350 ms later (and pushed),
    // unless another save comes first, which empties it before itself.
    void clearDraftSoon();
    static constexpr std::chrono::milliseconds kDraftClearWait{350};
    bool draftClearPending() const { return clearTimer_ != nullptr; }

Q_SIGNALS:
    // The field's text or selection changed.
    void fieldChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void submit(bool silent = false);
    SendMenuInputs sendMenuInputs() const;
    void carryOut(SendMenuEntry entry);
    void attach();
    AttachFlow& attachFlow();
    void launchFlight(const QString& text);
    void followLink();
    bool withoutPreview() const;
    void maybeShowTranslateHint();
    void showTranslateHint();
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
    void applyFormat(FormatKey format, int from, int to);
    void applyFormats();
    void applyFormats(int from, int to);
    bool recordingNow() const;
    void sendVoice(VoiceRecording recording);
    void reportTyping();
    void stopTyping();
    void clearDraftNow();

    ComposerGroups groups_;
    ComposerBarUses uses_;
    DraftsController* drafts_;
    QString chatId_;
    ComposerView view_;
    ComposeStrip* strip_ = nullptr;
    ComposeStrip* linkStrip_ = nullptr;
    QToolButton* attach_ = nullptr;
    QTextEdit* field_ = nullptr;
    CustomEmojiField* customEmoji_ = nullptr;  // the field's child
    ScheduledEntry* scheduled_ = nullptr;
    QToolButton* emoji_ = nullptr;
    EmojiButtonIcon* emojiIcon_ = nullptr;  // phone look only
    ComposerController* composer_ = nullptr;
    ButtonSwap* swap_ = nullptr;            // phone look only
    AttachFade* attachFade_ = nullptr;      // phone look only
    AttachSendSlot* slot_ = nullptr;        // phone look only
    QToolButton* send_ = nullptr;
    QToolButton* mic_ = nullptr;
    QToolButton* stop_ = nullptr;
    bool stopShown_ = false;
    RecordPanel* record_ = nullptr;
    QTimer keep_;
    bool restoring_ = false;
    bool formatting_ = false;
    StyleRanges styles_;
    std::vector<Mention> remembered_;
    QString lastText_;
    MessageFlight* flight_ = nullptr;
    bool translating_ = false;
    bool hasText_ = false;
    QLabel* hint_ = nullptr;  // the hold-to-translate tooltip, phone look only
    std::unique_ptr<TimerHandle> hintTimer_;
    LinkFollowing following_;
    std::optional<QString> link_;
    std::optional<LinkPreview> linkPreview_;
    std::optional<QString> dismissedLink_;
    std::unique_ptr<TimerHandle> linkTimer_;
    std::unique_ptr<LongPress> sendPress_;
    Subscription flightShown_;
    std::unique_ptr<AttachFlow> attachFlow_;
    std::optional<QDateTime> typingSince_;
    std::unique_ptr<TimerHandle> clearTimer_;
    TaskScope tasks_;
};

} // namespace tolm
