// The composer bar against a recording timeline: Enter sends the trimmed text
// and empties the field, a refused send keeps the text, Ctrl+V pastes files,
// pictures and text, and the chat's draft survives the bar.

#include "features/input/composer_bar.h"
#include "widgets/snack_bar.h"
#include "features/input/send_slot.h"

#include "data/chat_exception.h"
#include "data/drafts_controller.h"
#include "data/ops/draft_ops.h"
#include "support/borrowed_service.h"
#include "support/not_built.h"
#include "data/preference_stores.h"
#include "data/providers.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "widgets/provider_scope.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"
#include "support/idle_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tolm::test::composer_bar_cases {
namespace {

// Every bar and draft lookup in this file uses this one chat id, so a send recorded under it came
// from the bar under test.
const QString kChat = QStringLiteral("!c:hs");

// Overrides the two timeline calls the bar makes here and writes each one down; the rest comes
// from NotBuiltTimeline. The records live in plain vectors that the tests read directly, and
// refuse switches sending from recording to failing.
class SendingTimeline final : public NotBuiltTimeline {
public:
    // A QCoro task starts running as soon as it is called, and there is no suspension before the
    // push, so the record exists by the time sendText returns. That lets tests read sent right
    // after a key press. Because the body is a coroutine, the exception for refuse is kept in the
    // task and comes out where the task is awaited, not at the call itself.
    QCoro::Task<void> sendText(QString chatId, QString text, SendTextOptions options) override {
        if (refuse) throw ChatException(ChatError::network);
        // The values fill Sent by position, so their order must follow the order of its fields.
        // The record holds copies, which stay readable after the bar has cleared its field and its
        // mentions.
        sent.push_back({chatId, text, options.replyToId, options.styles, options.noPreview, options.mentions});
        co_return;
    }
    struct Sent {
        QString chat;
        QString text;
        std::optional<QString> replyTo;
        StyleRanges styles;
        bool noPreview = false;
        std::vector<Mention> mentions;
    };
    // The chat id is ignored and repeated values are kept, so the vector shows how many reports
    // were made as well as their order.
    QCoro::Task<void> setTyping(QString, bool typing) override {
        typing_.push_back(typing);
        co_return;
    }
    std::vector<Sent> sent;
    std::vector<bool> typing_;
    bool refuse = false;
};

class ServiceWithTimeline final : public NotBuiltChatService {
public:
    // The base class is constructed before the timeline member, but this body runs after both, so
    // the pointer handed to answerWith refers to a finished object. It points into this very
    // object, which therefore has to stay in place for as long as the answers are used.
    ServiceWithTimeline() {
        Answers answers;
        answers.timeline = &timeline;
        answerWith(answers);
    }
    SendingTimeline timeline;
};

// A draft store held in memory. It outlives the controllers built on it, so a second controller
// can stand for a later run of the program. Until the first save, initial() gives nullopt;
// afterwards it refers to the latest saved document, because it returns the live member.
class KeptDrafts final : public DraftStore {
public:
    const std::optional<QString>& initial() const override { return text; }
    QCoro::Task<void> save(QString document) override {
        text = document;
        co_return;
    }
    std::optional<QString> text;
};

// Searches all descendants of the bar by object name and gives nullptr when there is none. The bar
// keeps ownership of the field, so the pointer ends with the bar.
QTextEdit* fieldOf(ComposerBar& bar) { return bar.findChild<QTextEdit*>(QStringLiteral("message-field")); }

// The microphone and the send button trade places on whether there is text, and both are asked
// with isVisibleTo, which judges them relative to the bar.
TEST(ComposerBar, EnterSendsAndEmptiesTheField) {
    ServiceWithTimeline service;
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, nullptr, kChat);
    bar.show();
    auto* field = fieldOf(bar);
    ASSERT_TRUE(field);
    EXPECT_TRUE(bar.findChild<QToolButton*>(QStringLiteral("message-mic"))->isVisibleTo(&bar));

    QTest::keyClicks(field, QStringLiteral("  hello "));
    EXPECT_TRUE(bar.findChild<QToolButton*>(QStringLiteral("message-send"))->isVisibleTo(&bar));
    // Shift turns Return into a line break. Trimming works on the two ends of the whole text and
    // not on each line: "  hello " and "there" become "hello \nthere", with the space before the
    // break still in place.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, QStringLiteral("there"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(service.timeline.sent.size(), 1u);
    EXPECT_EQ(service.timeline.sent[0].text, QStringLiteral("hello \nthere"));
    EXPECT_EQ(service.timeline.sent[0].chat, kChat);
    EXPECT_TRUE(bar.text().isEmpty());

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(service.timeline.sent.size(), 1u) << "an empty field sends nothing";

    // The reply target comes from the view, not from the text, and is read when the message is
    // sent. This round also uses the keypad's Key_Enter, which has to send just as Key_Return
    // does.
    ComposerView replying;
    replying.replyTo = QStringLiteral("$r");
    bar.setView(replying);
    QTest::keyClicks(field, QStringLiteral("re"));
    QTest::keyClick(field, Qt::Key_Enter);
    ASSERT_EQ(service.timeline.sent.size(), 2u);
    EXPECT_EQ(service.timeline.sent[1].replyTo, QStringLiteral("$r"));
}

TEST(ComposerBar, CtrlLettersFormatTheSelectionAndTheStylesAreSent) {
    ServiceWithTimeline service;
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, nullptr, kChat);
    auto* field = fieldOf(bar);
    bar.setText(QStringLiteral("  make this bold"));
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(bar.styles().empty()) << "nothing selected: the key goes on";
    // In "  make this bold" the word bold takes positions 12 to 15, so the selection runs from 12
    // to 16 with the end exclusive. Style ranges count the same way, which is why the same two
    // numbers appear in the expected range.
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(12);
    cursor.setPosition(16, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(bar.styles(), (StyleRanges{{StyleKind::bold, 12, 16, std::nullopt}}));
    // Typing three characters at position 0 moves the range from 12..16 to 15..19. The text now
    // starts with "ok", so trimming removes nothing at the front and the offsets sent are the same
    // as those in the bar.
    cursor.setPosition(0);
    field->setTextCursor(cursor);
    QTest::keyClicks(field, QStringLiteral("ok "));
    EXPECT_EQ(bar.styles(), (StyleRanges{{StyleKind::bold, 15, 19, std::nullopt}})) << "the range follows the text";
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(service.timeline.sent.size(), 1u);
    EXPECT_EQ(service.timeline.sent[0].text, QStringLiteral("ok   make this bold"));
    EXPECT_EQ(service.timeline.sent[0].styles, (StyleRanges{{StyleKind::bold, 15, 19, std::nullopt}}));
}

TEST(ComposerBar, CtrlKMakesTheSelectionALink) {
    ServiceWithTimeline service;
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, nullptr, kChat);
    auto* field = fieldOf(bar);
    std::vector<QString> asked;
    std::optional<QString> answer = QStringLiteral("example.com");
    // The hook captures answer by reference, so assigning it later in the test changes what the
    // next dialog returns. Each call also records the address the dialog was opened with.
    bar.askLink = [&](QString initial) {
        asked.push_back(initial);
        return answer;
    };
    bar.setText(QStringLiteral("see site"));
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(asked.empty()) << "no selection, no dialog";
    QTextCursor c = field->textCursor();
    c.setPosition(4);
    c.setPosition(8, QTextCursor::KeepAnchor);
    field->setTextCursor(c);
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("http://")});
    ASSERT_EQ(bar.styles().size(), 1u);
    EXPECT_EQ(bar.styles()[0].url, QStringLiteral("http://example.com"));
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(asked.back(), QStringLiteral("http://example.com")) << "the dialog starts at the link already there";
    answer = QStringLiteral("http://");
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    field->setTextCursor(c);
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(bar.styles().size(), 1u) << "the untouched default adds no link";
}

// Whether the field draws a unit bold exactly where a bold range covers it.
bool boldMatches(QTextEdit* field, const StyleRanges& styles) {
    const QString text = field->toPlainText();
    // Walks the UTF-16 units that style ranges also count in. A cursor reports the format of the
    // character before it, so unit i is read from position i + 1, which reaches at most the end of
    // the text.
    for (int i = 0; i < text.size(); ++i) {
        QTextCursor c(field->document());
        c.setPosition(i + 1);  // the format of the unit before the position
        const bool drawn = c.charFormat().fontWeight() == QFont::Bold;
        // Ranges are half open: with 4..7, units 4, 5 and 6 are bold and unit 7 is not. The first
        // unit where the drawn weight and the ranges disagree ends the check, so both missing and
        // spilled-over bold are caught.
        const bool kept = std::any_of(styles.begin(), styles.end(),
                                      [&](const StyleRange& r) { return r.kind == StyleKind::bold && r.start <= i && i < r.end; });
        if (drawn != kept) return false;
    }
    return true;
}

TEST(ComposerBar, TheFieldDrawsTheKeptRangesWhileTyping) {
    ServiceWithTimeline service;
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, nullptr, kChat);
    auto* field = fieldOf(bar);
    bar.setStyled(QStringLiteral("one two three"), {{StyleKind::bold, 4, 7, std::nullopt}});
    ASSERT_TRUE(boldMatches(field, bar.styles()));
    struct Step {
        const char* name;
        int caret;
        QString typed;
    };
    // The steps run on one growing text, so each caret position refers to what the steps before it
    // left. They cover both edges of the range, its inside and the start of the text. The check
    // demands that drawing and kept ranges agree; it does not fix whether a character typed at an
    // edge joins the bold range.
    const std::vector<Step> steps = {
        {"after the range", 7, QStringLiteral("x")},
        {"inside the range", 5, QStringLiteral("yy")},
        {"before the range", 4, QStringLiteral("z")},
        {"at the start", 0, QStringLiteral("w")},
    };
    for (const auto& step : steps) {
        QTextCursor c = field->textCursor();
        c.setPosition(step.caret);
        field->setTextCursor(c);
        QTest::keyClicks(field, step.typed);
        EXPECT_TRUE(boldMatches(field, bar.styles())) << step.name;
    }
    QTextCursor c = field->textCursor();
    // The four steps turned "one two three" into "wone ztyywox three". Position 6 stands right
    // after the z, so Backspace removes that z and the text behind it moves back by one.
    c.setPosition(6);
    field->setTextCursor(c);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(boldMatches(field, bar.styles())) << "after a deletion";
}

TEST(ComposerBar, ARefusedSendKeepsTheText) {
    ServiceWithTimeline service;
    // The error then leaves the timeline through the task, and the bar has to catch it. Since the
    // field is emptied by a successful send, text still in place is what allows the user to try
    // again.
    service.timeline.refuse = true;
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, nullptr, kChat);
    bar.setText(QStringLiteral("keep me"));
    QTest::keyClick(fieldOf(bar), Qt::Key_Return);
    // The failure is told in the window's snack, and the text stays.
    const std::optional<QString> told = SnackHost::of(&bar)->current();
    ASSERT_TRUE(told);
    EXPECT_FALSE(told->isEmpty());
    EXPECT_EQ(bar.text(), QStringLiteral("keep me"));
}

TEST(ComposerBar, PasteTakesFilesThenPicturesThenText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("pasted"));
    struct Case {
        const char* name;
        // A source is filled as files, picture bytes, text, in the order in which a paste prefers
        // them. Several rows fill more than one part, so that the order decides the outcome.
        PasteSource source;
        QString folder;
        int files;
        std::optional<QString> text;
    };
    // A regular file at this path means no picture can be stored beneath it. The write then fails
    // without any change to permissions, and the case reaches the fallback to text.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QFile block(blocked);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));  // a file where the folder should be
    block.close();
    const std::vector<Case> cases = {
        {"files win", {{QStringLiteral("/tmp/a.pdf")}, QByteArray("png"), QStringLiteral("name")}, folder, 1, std::nullopt},
        {"a picture becomes a file", {{}, QByteArray("\x89PNG"), QStringLiteral("x")}, folder, 1, std::nullopt},
        {"a picture that cannot be written falls back to text", {{}, QByteArray("\x89PNG"), QStringLiteral("x")}, blocked, 0, QStringLiteral("x")},
        {"text", {{}, {}, QStringLiteral("plain")}, folder, 0, QStringLiteral("plain")},
        {"nothing", {}, folder, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        // The time is passed in as milliseconds, so a picture's file name does not depend on when
        // the test runs. With 1700000000000 the name is image-1700000000000.png.
        const auto result = pasteFrom(c.source, c.folder, 1700000000000);
        EXPECT_EQ(result.files.size(), qsizetype(c.files)) << c.name;
        EXPECT_EQ(result.text, c.text) << c.name;
    }
    const auto picture = pasteFrom({{}, QByteArray("\x89PNG"), {}}, folder, 1700000000000);
    ASSERT_EQ(picture.files.size(), qsizetype(1));
    EXPECT_EQ(QFileInfo(picture.files[0]).fileName(), QStringLiteral("image-1700000000000.png"));
    // Masks out the group and other read bits, both of which must be clear. Pasted pictures may be
    // private, and the folder they go to could be open to other accounts.
    EXPECT_EQ(int(QFile(picture.files[0]).permissions() & (QFile::ReadGroup | QFile::ReadOther)), 0)
        << "a pasted picture is the user's own";

    ServiceWithTimeline service;
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, nullptr, kChat);
    QStringList handed;
    bar.onFiles = [&](QStringList files) { handed = files; };
    bar.setText(QStringLiteral("ab"));
    bar.pasteFromSource({{QStringLiteral("/tmp/f.txt")}, {}, QStringLiteral("f.txt")});
    EXPECT_EQ(handed, QStringList{QStringLiteral("/tmp/f.txt")});
    EXPECT_EQ(bar.text(), QStringLiteral("ab")) << "a file is not pasted as its name";
    // 1 << 20 is 1048576 characters. Added to the "ab" already there, the field must hold 1048578,
    // so a limit on pasted length anywhere on the way would show here.
    bar.pasteFromSource({{}, {}, QString(1 << 20, QLatin1Char('z'))});
    EXPECT_EQ(bar.text().size(), 2 + (1 << 20)) << "a megabyte of text arrives whole";
}

TEST(ComposerBar, TheDraftOutlivesTheBar) {
    KeptDrafts store;
    ServiceWithTimeline service;
    {
        // The controller lives in this block, so it is gone before the second one is built.
        // Whatever the second one knows must therefore have come through the document in store.
        DraftsController drafts(store);
        drafts.start(QStringLiteral("@me:hs"));
        {
            // The inner block ends the bar before the controller it points to. Nothing asks for a
            // save here: the bar's destruction alone has to hand over the text with its styles,
            // and the checks below run after it.
            ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, &drafts, kChat);
            bar.setStyled(QStringLiteral("unsent words"), {{StyleKind::italic, 0, 6, std::nullopt}});
        }
        ASSERT_TRUE(drafts.of(kChat));
        EXPECT_EQ(drafts.of(kChat)->text, QStringLiteral("unsent words"));
        EXPECT_EQ(drafts.drafts().value()->count(kChat), 1u) << "released when the bar went";
    }
    // A new run reads the stored document.
    DraftsController again(store);
    again.start(QStringLiteral("@me:hs"));
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, &again, kChat);
    EXPECT_EQ(bar.text(), QStringLiteral("unsent words"));
    EXPECT_EQ(bar.styles(), (StyleRanges{{StyleKind::italic, 0, 6, std::nullopt}})) << "styles come back with the draft";
}

TEST(ComposerBar, APickedMentionReplacesTheQueryAndTravelsWithTheSend) {
    ServiceWithTimeline service;
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, nullptr, kChat);
    auto* field = fieldOf(bar);
    QTest::keyClicks(field, QStringLiteral("hi @al"));
    ASSERT_EQ(bar.caret(), 6);
    const Mention alice{QStringLiteral("@alice"), QStringLiteral("@alice:hs")};
    // Replaces positions 3 to 6, the typed "@al", with the mention's name and a space: "hi " is 3
    // characters, "@alice" 6 and the space 1, which puts the caret at 10.
    bar.mention(alice, 3, 6);
    EXPECT_EQ(bar.text(), QStringLiteral("hi @alice "));
    EXPECT_EQ(bar.caret(), 10) << "the caret stands after the space";
    // An inline bot is typed, not remembered.
    bar.mention({QStringLiteral("@gif"), QStringLiteral("#bot:gif")}, 10, 10);
    EXPECT_EQ(bar.mentions(), std::vector<Mention>{alice});
    QTest::keyClicks(field, QStringLiteral("x"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(service.timeline.sent.size(), 1u);
    EXPECT_EQ(service.timeline.sent[0].text, QStringLiteral("hi @alice @gif x"));
    EXPECT_EQ(service.timeline.sent[0].mentions, std::vector<Mention>{alice});
    EXPECT_TRUE(bar.mentions().empty()) << "a sent mention is forgotten";

    // A mention whose text was edited away is not sent.
    QTest::keyClicks(field, QStringLiteral("@b"));
    // The send emptied the field, so "@b" occupies 0 to 2 and becomes "Bob Stone" and a space.
    // Setting "Bob Ston" leaves the remembered name without a match in the text, so sending it as
    // a mention would point at words that are not there.
    bar.mention({QStringLiteral("Bob Stone"), QStringLiteral("@bob:hs")}, 0, 2);
    bar.setText(QStringLiteral("Bob Ston"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(service.timeline.sent.size(), 2u);
    EXPECT_TRUE(service.timeline.sent[1].mentions.empty());
}

TEST(ComposerBar, AKeptDraftKeepsItsMentions) {
    KeptDrafts store;
    ServiceWithTimeline service;
    DraftsController drafts(store);
    drafts.start(QStringLiteral("@me:hs"));
    const Mention ann{QStringLiteral("Ann Lee"), QStringLiteral("@ann:hs")};
    {
        ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, &drafts, kChat);
        QTest::keyClicks(fieldOf(bar), QStringLiteral("@an"));
        // Picking the mention also adds the space after the name, so the draft is more than the
        // bare name. The bar then goes out of scope and its draft, with the mention, is left in
        // the controller.
        bar.mention(ann, 0, 3);
    }
    ASSERT_TRUE(drafts.of(kChat));
    EXPECT_EQ(drafts.of(kChat)->mentions, std::vector<Mention>{ann});
    // This bar uses the same controller, so the mention travels from one bar to the next by way of
    // the draft alone. Return is pressed without any typing, which shows that a restored mention
    // is as good for sending as a freshly picked one.
    ComposerBar bar(composerGroupsOf(test::borrowed(service)), {}, &drafts, kChat);
    EXPECT_EQ(bar.mentions(), std::vector<Mention>{ann}) << "the draft brings its mentions back";
    QTest::keyClick(fieldOf(bar), Qt::Key_Return);
    ASSERT_EQ(service.timeline.sent.size(), 1u);
    EXPECT_EQ(service.timeline.sent[0].mentions, std::vector<Mention>{ann});
}

// A bar on fake time whose owner sends, as the conversation screen does.
struct LinkRig {
    // Builds the widget tree from the outside in: provider scope, theme, bar. The flag picks the
    // desktop or the phone theme, and with it the layout the bar uses. All members with
    // initializers are ready before this body runs, so clock and service can be used here.
    explicit LinkRig(bool desktop = true) {
        // The bar's waits run on this clock, so a test passes them with advance() and can stop one
        // millisecond short of a limit without sleeping.
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        });
        auto* theme = new ThemeScope(Theme::light(desktop));
        // A fixed locale keeps texts such as a language's name from following the machine the test
        // runs on.
        theme->setLocale(QLocale(QLocale::English));
        scope->setChild(theme);
        bar = new ComposerBar(composerGroupsOf(test::borrowed(service)),
                              ComposerBarUses{recordUsesOf(scope->container())}, nullptr, kChat, theme);
        bar->setGeometry(0, 0, 600, 120);
        scope->resize(600, 400);
        // With this attribute show() still makes the widgets visible and laid out, but no window
        // appears on the screen. The tests rely on that for isVisible(), for geometry and for
        // mouse clicks.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        // When an owner takes the send, emptying the field is the owner's task, and this hook does
        // so. The two hooks fill separate lists, so a test can tell a plain send from one that
        // carries options.
        bar->onSend = [this](QString text, StyleRanges) {
            plain.push_back(text);
            bar->setText(QString());
        };
        bar->onSendWith = [this](QString text, StyleRanges, SendOptions how) {
            withOptions.push_back({text, how});
            bar->setText(QString());
        };
        bar->loadLinkPreview = [this](QString address) { return load(std::move(address)); };
    }
    // The address is noted before the gate, so a request that is still held already counts as
    // asked. It is taken by value because the coroutine may outlive the caller's string while it
    // waits. An address without an entry in previews answers nullopt.
    QCoro::Task<std::optional<LinkPreview>> load(QString address) {
        asked.push_back(address);
        // The gate lies inside the optional, so hold must not be reset while a request still waits
        // on it: open it, let the loop settle, then reset.
        if (hold) co_await *hold;
        const auto it = previews.find(address);
        co_return it == previews.end() ? std::nullopt : std::optional(it->second);
    }
    QTextEdit* field() const { return fieldOf(*bar); }
    QWidget* strip() const { return bar->findChild<QWidget*>(QStringLiteral("link-strip")); }
    bool stripShown() const { return strip()->isVisibleTo(bar); }
    // The part completes an object name, so "title" reads the label link-strip-title. The label is
    // used without a null check and therefore has to exist.
    QString stripLine(const char* part) const {
        return bar->findChild<QLabel*>(QStringLiteral("link-strip-") + QLatin1String(part))->text();
    }
    void settle() { EXPECT_TRUE(test::runUntilIdle()); }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ServiceWithTimeline service;
    // Declared after clock and service, so it is destroyed before them and the widgets go while
    // the service they use still exists. The bar below is a plain pointer into this tree.
    std::unique_ptr<ProviderScope> scope;
    ComposerBar* bar = nullptr;
    std::map<QString, LinkPreview> previews;
    std::optional<Gate> hold;
    std::vector<QString> asked;
    std::vector<QString> plain;
    std::vector<std::pair<QString, SendOptions>> withOptions;
};

// Values left as nullopt stay absent in the preview, which is how the tests reach the strip's
// replacements for a missing site name or title.
LinkPreview previewOf(const QString& url, std::optional<QString> site, std::optional<QString> title,
                      std::optional<QString> description = std::nullopt) {
    LinkPreview p;
    p.url = url;
    p.siteName = std::move(site);
    p.title = std::move(title);
    p.description = std::move(description);
    return p;
}

TEST(ComposerBarLinks, TheFirstAddressShowsAStripFilledOnceTheAddressStoodStill) {
    LinkRig rig;
    const QString page = QStringLiteral("https://www.example.org/menu");
    rig.previews[page] = previewOf(page, QStringLiteral("Example"), QStringLiteral("Lunch menu"));
    // The first flag allows the strip, the second the request for a preview.
    rig.bar->setLinkFollowing({true, true});
    QTest::keyClicks(rig.field(), QStringLiteral("see www.example.org/menu"));
    ASSERT_EQ(rig.bar->followedLink(), page) << "a www. address is followed as https";
    ASSERT_TRUE(rig.stripShown());
    rig.settle();
    EXPECT_EQ(rig.stripLine("title"), linkSiteOf(page));
    EXPECT_EQ(rig.stripLine("text"), page) << "before its preview the strip shows the address";
    // Typing takes no fake time, so the wait counts from the last key that changed the address.
    // One millisecond before its end nothing may have been asked, and the next millisecond must
    // bring exactly one request.
    rig.clock->advance(ComposerBar::kLinkWait - std::chrono::milliseconds(1));
    EXPECT_TRUE(rig.asked.empty()) << "every key stroke changed the address and restarted the wait";
    rig.clock->advance(std::chrono::milliseconds(1));
    rig.settle();
    EXPECT_EQ(rig.asked, std::vector<QString>{page}) << "one request, for the address as it stands";
    EXPECT_EQ(rig.stripLine("title"), QStringLiteral("Example"));
    EXPECT_EQ(rig.stripLine("text"), QStringLiteral("Lunch menu"));

    // These keys change the text but not its first address, so neither the wait nor the preview
    // starts over. Two full waits pass to show that no second request is pending.
    QTest::keyClicks(rig.field(), QStringLiteral(" tomorrow"));
    rig.clock->advance(ComposerBar::kLinkWait * 2);
    EXPECT_EQ(rig.asked.size(), 1u) << "text after the same first address asks nothing again";
    EXPECT_TRUE(rig.bar->followedPreview());

    // Closed: the strip stays closed while that address stays first, and
    // the send goes without a preview.
    QTest::mouseClick(rig.bar->findChild<QWidget*>(QStringLiteral("link-strip-close")), Qt::LeftButton);
    EXPECT_FALSE(rig.stripShown());
    QTest::keyClicks(rig.field(), QStringLiteral("!"));
    EXPECT_FALSE(rig.stripShown());
    QTest::keyClick(rig.field(), Qt::Key_Return);
    ASSERT_EQ(rig.withOptions.size(), 1u);
    EXPECT_TRUE(rig.plain.empty());
    // The second flag is the one that marks the send as going without a preview. Closing the strip
    // sets it, and a send with an option set reaches onSendWith instead of onSend.
    EXPECT_EQ(rig.withOptions[0].second, (SendOptions{false, true}));

    // A new first address opens a new strip, and a plain send is plain again.
    QTest::keyClicks(rig.field(), QStringLiteral("http://other.example/b"));
    EXPECT_TRUE(rig.stripShown());
    QTest::keyClick(rig.field(), Qt::Key_Return);
    EXPECT_EQ(rig.plain, std::vector<QString>{QStringLiteral("http://other.example/b")});
    EXPECT_EQ(rig.withOptions.size(), 1u);
    EXPECT_FALSE(rig.stripShown()) << "the emptied field follows nothing";
}

TEST(ComposerBarLinks, ALateAnswerForAnotherAddressIsDroppedAndEditsFollowNothing) {
    LinkRig rig;
    const QString first = QStringLiteral("https://one.example/a");
    const QString second = QStringLiteral("https://two.example/b");
    rig.previews[first] = previewOf(first, std::nullopt, std::nullopt, QStringLiteral("First"));
    rig.previews[second] = previewOf(second, std::nullopt, std::nullopt, QStringLiteral("Second"));
    rig.bar->setLinkFollowing({true, true});
    // With the gate in place the first request is asked but stays unanswered. The test can then
    // change the address and let the answer arrive afterwards, when it no longer fits.
    rig.hold.emplace();
    rig.bar->setText(first);
    rig.clock->advance(ComposerBar::kLinkWait);
    ASSERT_EQ(rig.asked, std::vector<QString>{first});
    rig.bar->setText(second);
    rig.hold->open();
    rig.settle();
    EXPECT_FALSE(rig.bar->followedPreview()) << "the answer for the first address came too late";
    EXPECT_EQ(rig.stripLine("text"), second);
    // The waiting request has finished by now, so the gate can go. The request for the second
    // address is then answered without a pause once its own wait is over.
    rig.hold.reset();
    rig.clock->advance(ComposerBar::kLinkWait);
    rig.settle();
    EXPECT_EQ(rig.asked, (std::vector<QString>{first, second}));
    EXPECT_EQ(rig.stripLine("text"), QStringLiteral("Second")) << "without a title the description";
    EXPECT_EQ(rig.stripLine("title"), linkSiteOf(second)) << "without a site name the address's site";

    ComposerView edit;
    edit.editing = QStringLiteral("$e");
    rig.bar->setView(edit);
    rig.bar->setText(first);
    EXPECT_FALSE(rig.bar->followedLink());
    EXPECT_FALSE(rig.stripShown()) << "an edit shows no link strip";
    QTest::keyClick(rig.field(), Qt::Key_Return);
    EXPECT_EQ(rig.plain, std::vector<QString>{first});
}

TEST(ComposerBarLinks, TheChatsNetworkDecidesTheStripAndTheRequest) {
    struct Case {
        std::optional<ChatNetwork> network;
        bool strip;
        bool asks;
    };
    // Strip and request are separate decisions: with telegram the strip shows but no preview is
    // asked for, while a chat without a network behaves like vantor.
    const std::vector<Case> cases = {
        {std::nullopt, true, true},
        {ChatNetwork::vantor, true, true},
        {ChatNetwork::telegram, true, false},
        {ChatNetwork::whatsapp, false, false},
        {ChatNetwork::instagram, false, false},
    };
    for (const Case& c : cases) {
        // A fresh rig for each row keeps addresses already asked or followed from leaking into the
        // next one.
        LinkRig rig;
        rig.bar->setLinkFollowing(linkFollowingOf(c.network));
        rig.bar->setText(QStringLiteral("look at https://example.org"));
        rig.clock->advance(ComposerBar::kLinkWait);
        rig.settle();
        const int network = c.network ? int(*c.network) : -1;
        EXPECT_EQ(rig.stripShown(), c.strip) << network;
        EXPECT_EQ(!rig.asked.empty(), c.asks) << network;
    }
}

TEST(ComposerBarLinks, ABarThatSendsByItselfMarksTheSendWithoutPreview) {
    LinkRig rig;
    // Without the owner's hooks the bar sends through its own chat service, so the closed strip
    // has to arrive as noPreview on the timeline. The request flag is off, which shows that a
    // strip can be closed without any preview having been loaded.
    rig.bar->onSend = nullptr;
    rig.bar->onSendWith = nullptr;
    rig.bar->setLinkFollowing({true, false});
    rig.bar->setText(QStringLiteral("https://example.org"));
    QTest::mouseClick(rig.bar->findChild<QWidget*>(QStringLiteral("link-strip-close")), Qt::LeftButton);
    QTest::keyClick(rig.field(), Qt::Key_Return);
    rig.settle();
    ASSERT_EQ(rig.service.timeline.sent.size(), 1u);
    EXPECT_TRUE(rig.service.timeline.sent[0].noPreview);
}

// Gives the bar a translate hook that answers nullopt, enough for the tests that look at the hint
// and not at a translation.
QCoro::Task<std::optional<QString>> noTranslation(QString) { co_return std::nullopt; }

TEST(ComposerBarHint, TheTranslateHintShowsThreeTimesInAllOnThePhone) {
    LinkRig rig(false);
    int shown = 0;
    rig.bar->onTranslate = noTranslation;
    rig.bar->draftLanguage = QStringLiteral("es");
    // The count lives outside the bar and is read and written through this pair of hooks, so the
    // limit can hold across bars. Here a local variable plays that part.
    rig.bar->translateHintsShown = [&] { return shown; };
    rig.bar->setTranslateHintsShown = [&](int n) { shown = n; };
    auto hint = [&] { return rig.bar->findChild<QLabel*>(QStringLiteral("translate-hint")); };

    QTest::keyClicks(rig.field(), QStringLiteral("hola"));
    EXPECT_EQ(shown, 1) << "counted when the text first became non-empty, not per key";
    rig.settle();
    ASSERT_TRUE(hint());
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_TRUE(hint()->text().startsWith(QStringLiteral("Hold to translate to "))) << hint()->text().toStdString();
    EXPECT_GT(hint()->text().size(), QStringLiteral("Hold to translate to ").size()) << "the language's name follows";
    rig.clock->advance(ComposerBar::kHintShown);
    EXPECT_FALSE(hint()->isVisible()) << "shown for four seconds";

    // The field is emptied first because a hint is counted when text appears in an empty field.
    // Rounds 2 and 3 raise the count to 2 and 3 and show the hint; round 4 finds the limit
    // reached, so the count stays at 3 and the hint stays hidden.
    for (int round = 2; round <= 4; ++round) {
        rig.bar->setText(QString());
        QTest::keyClicks(rig.field(), QStringLiteral("x"));
        rig.settle();
        EXPECT_EQ(shown, std::min(round, ComposerBar::kTranslateHints)) << round;
        EXPECT_EQ(hint()->isVisible(), round <= 3) << round;
        rig.clock->advance(ComposerBar::kHintShown);
    }

    // Without this reset the used-up limit would explain a missing hint, and the check would say
    // nothing about edits.
    shown = 0;
    ComposerView edit;
    edit.editing = QStringLiteral("$e");
    rig.bar->setView(edit);
    rig.bar->setText(QString());
    QTest::keyClicks(rig.field(), QStringLiteral("y"));
    EXPECT_EQ(shown, 0) << "an edit is not offered a translation";
}

TEST(ComposerBarHint, TheDesktopCountsTheHintButShowsNoTooltip) {
    LinkRig rig(true);
    int shown = 0;
    rig.bar->onTranslate = noTranslation;
    rig.bar->translateHintsShown = [&] { return shown; };
    rig.bar->setTranslateHintsShown = [&](int n) { shown = n; };
    QTest::keyClicks(rig.field(), QStringLiteral("hi"));
    rig.settle();
    EXPECT_EQ(shown, 1);
    // The count still goes up on the desktop, but the label is not even created, so the lookup
    // itself must give nullptr.
    EXPECT_FALSE(rig.bar->findChild<QLabel*>(QStringLiteral("translate-hint")));
}

TEST(ComposerBarSlot, OnThePhoneATapAnywhereInTheSlotSends) {
    LinkRig rig(false);
    int attached = 0;
    rig.bar->onAttach = [&] { ++attached; };
    rig.settle();
    auto* slot = rig.bar->findChild<AttachSendSlot*>();
    ASSERT_TRUE(slot);
    auto* attach = rig.bar->findChild<QToolButton*>(QStringLiteral("message-attach"));
    auto* mic = rig.bar->findChild<QToolButton*>(QStringLiteral("message-mic"));
    auto* send = rig.bar->findChild<QToolButton*>(QStringLiteral("message-send"));
    EXPECT_FALSE(slot->wide());
    EXPECT_EQ(slot->width(), attach->width() + mic->width()) << "the attach row beside the microphone";
    // QRect::right() is x + width - 1, so a child that ends flush with the slot has its right edge
    // at the slot's width - 1.
    EXPECT_EQ(mic->geometry().right(), slot->width() - 1);
    QTest::mouseClick(attach, Qt::LeftButton);
    EXPECT_EQ(attached, 1);

    QTest::keyClicks(rig.field(), QStringLiteral("hi"));
    rig.settle();
    ASSERT_TRUE(slot->wide());
    EXPECT_GE(slot->width(), int(kComposerMetrics.sendSlotWideWidth));
    ASSERT_TRUE(send->isVisibleTo(rig.bar));
    EXPECT_EQ(send->geometry().right(), slot->width() - 1) << "the send button at the slot's right";
    EXPECT_TRUE(slot->findChild<QWidget*>(QStringLiteral("message-send-area"))->isVisibleTo(slot));
    // Left of the button, where the attach row still fades out.
    QTest::mouseClick(slot, Qt::LeftButton, {}, QPoint(send->x() - 30, slot->height() / 2));
    EXPECT_EQ(rig.plain, std::vector<QString>{QStringLiteral("hi")});
    EXPECT_EQ(attached, 1) << "the leaving attach row takes no tap";

    ComposerView edit;
    edit.editing = QStringLiteral("$e");
    rig.bar->setView(edit);
    rig.bar->setText(QStringLiteral("changed"));
    rig.settle();
    EXPECT_FALSE(slot->wide()) << "an edit has no attach row: the slot is the button alone";
    EXPECT_EQ(slot->width(), send->width());
    // The slot acts as a send area while it is wide. In an edit it is not, so a click handed to
    // the slot itself at its left edge sends nothing and plain keeps its one entry.
    QTest::mouseClick(slot, Qt::LeftButton, {}, QPoint(0, slot->height() / 2));
    EXPECT_EQ(rig.plain.size(), 1u);
}

// A bar on fake time that reports typing to the chat service itself and
// keeps drafts, as a chat opened without an owner does.
struct TypingRig {
    TypingRig() {
        // The controller is started before the bar is built, so the bar meets drafts that already
        // belong to a user.
        drafts.start(QStringLiteral("@me:hs"));
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        });
        auto* theme = new ThemeScope(Theme::light(true));
        scope->setChild(theme);
        bar = new ComposerBar(composerGroupsOf(test::borrowed(service)),
                              ComposerBarUses{recordUsesOf(scope->container())}, &drafts, kChat, theme);
        scope->resize(600, 300);
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
    }
    // Deletes the widgets before any member goes. The bar points to drafts and hands over its
    // draft when it is destroyed, so the controller, its store and the service must still be alive
    // at that moment.
    ~TypingRig() { scope.reset(); }
    QTextEdit* field() const { return fieldOf(*bar); }
    const std::vector<bool>& reports() const { return service.timeline.typing_; }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    KeptDrafts store;
    // Built from store, so store has to be declared above it; members are initialized in the order
    // of their declaration.
    DraftsController drafts{store};
    ServiceWithTimeline service;
    std::unique_ptr<ProviderScope> scope;
    ComposerBar* bar = nullptr;
};

TEST(ComposerBarTyping, OneReportAtTheFirstCharacterAgainAfterTwentySecondsAndOneStop) {
    TypingRig rig;
    QTest::keyClicks(rig.field(), QStringLiteral("a"));
    EXPECT_EQ(rig.reports(), std::vector<bool>{true});
    rig.clock->advance(std::chrono::seconds(5));
    QTest::keyClicks(rig.field(), QStringLiteral("b"));
    EXPECT_EQ(rig.reports(), std::vector<bool>{true}) << "still typing: nothing new within 20 s";
    // This brings the clock to 20 s after the first report but only 15 s after the last key. A
    // second report now shows that the interval counts from the last report, not from the last key
    // press.
    rig.clock->advance(std::chrono::seconds(15));
    QTest::keyClicks(rig.field(), QStringLiteral("c"));
    EXPECT_EQ(rig.reports(), (std::vector<bool>{true, true})) << "20 s after the first report it is told again";
    rig.bar->setText(QStringLiteral("   "));
    EXPECT_EQ(rig.reports(), (std::vector<bool>{true, true, false})) << "blank text stops typing";
    rig.bar->setText(QString());
    EXPECT_EQ(rig.reports().size(), 3u) << "a second emptying says nothing";
}

TEST(ComposerBarTyping, ASendStopsTypingAndAShownDraftIsNoTyping) {
    TypingRig rig;
    // Puts text into the field without counting as typing. The report of true expected below
    // therefore comes from the "!" typed afterwards.
    rig.bar->showDraft(ChatDraft(QStringLiteral("kept words"), std::nullopt, QDateTime::currentDateTime()));
    EXPECT_TRUE(rig.reports().empty()) << "a restored draft is not the user typing";
    QTest::keyClicks(rig.field(), QStringLiteral("!"));
    QTest::keyClick(rig.field(), Qt::Key_Return);
    ASSERT_EQ(rig.service.timeline.sent.size(), 1u);
    EXPECT_EQ(rig.reports(), (std::vector<bool>{true, false})) << "the send ends the typing report first";
    EXPECT_FALSE(rig.bar->typingReported());
}

TEST(ComposerBarTyping, ASentEditStopsTyping) {
    TypingRig rig;
    std::vector<QString> edited;
    // No onSend is set here, so the bar carries out the edit itself and tells of it through
    // onEdited. Both ways of finishing an edit have to end the typing report.
    rig.bar->onEdited = [&](const QString& text) { edited.push_back(text); };
    ComposerView edit;
    edit.editing = QStringLiteral("$e");
    rig.bar->setView(edit);
    rig.bar->setText(QStringLiteral("old words"));
    QTest::keyClicks(rig.field(), QStringLiteral(" and new"));
    ASSERT_EQ(rig.reports(), std::vector<bool>{true});
    QTest::keyClick(rig.field(), Qt::Key_Return);
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(rig.reports(), (std::vector<bool>{true, false})) << "the edit goes with typing stopped";
    EXPECT_FALSE(rig.bar->typingReported());
}

TEST(ComposerBarTyping, AnEditHandedToTheOwnerStopsTyping) {
    TypingRig rig;
    std::vector<QString> sent;
    rig.bar->onSend = [&](QString text, StyleRanges) { sent.push_back(text); };
    ComposerView edit;
    edit.editing = QStringLiteral("$e");
    rig.bar->setView(edit);
    QTest::keyClicks(rig.field(), QStringLiteral("fixed"));
    QTest::keyClick(rig.field(), Qt::Key_Return);
    ASSERT_EQ(sent, std::vector<QString>{QStringLiteral("fixed")});
    EXPECT_EQ(rig.reports(), (std::vector<bool>{true, false}));
}

TEST(ComposerBarTyping, TheOwnersHookHearsTheReportsInsteadOfTheService) {
    TypingRig rig;
    std::vector<bool> heard;
    // With this hook set the reports go to the owner and the service must hear none; otherwise the
    // same typing would be told twice.
    rig.bar->onTyping = [&](bool typing) { heard.push_back(typing); };
    QTest::keyClicks(rig.field(), QStringLiteral("hi"));
    rig.bar->setText(QString());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_TRUE(rig.reports().empty());
}

TEST(ComposerBarDraftClear, TheKeptDraftEmptiesThreeHundredFiftyMillisecondsAfterASend) {
    TypingRig rig;
    QTest::keyClicks(rig.field(), QStringLiteral("sent soon"));
    // Stores the words as the kept draft before the send. Without this there might be nothing in
    // the controller for the delayed emptying to act on, and the wait could not be observed.
    rig.bar->releaseDraft();
    ASSERT_TRUE(rig.drafts.of(kChat));
    QTest::keyClick(rig.field(), Qt::Key_Return);
    // Lets the send finish, since the wait for emptying the draft follows it. The field is already
    // empty at this point while the kept draft still has the old words.
    EXPECT_TRUE(test::runUntilIdle());
    ASSERT_EQ(rig.service.timeline.sent.size(), 1u);
    EXPECT_TRUE(rig.bar->text().isEmpty());
    ASSERT_TRUE(rig.bar->draftClearPending());
    rig.clock->advance(ComposerBar::kDraftClearWait - std::chrono::milliseconds(1));
    ASSERT_TRUE(rig.drafts.of(kChat)) << "the kept draft waits out the 350 ms";
    EXPECT_EQ(rig.drafts.of(kChat)->text, QStringLiteral("sent soon"));
    rig.clock->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(rig.bar->draftClearPending());
    // Either outcome counts as emptied: no draft for the chat, or one whose text is empty.
    EXPECT_FALSE(rig.drafts.of(kChat) && !rig.drafts.of(kChat)->text.isEmpty()) << "emptied after the wait";
}

TEST(ComposerBarDraftClear, ASaveWithinTheWaitEmptiesFirstAndKeepsTheNewWords) {
    TypingRig rig;
    QTest::keyClicks(rig.field(), QStringLiteral("first"));
    QTest::keyClick(rig.field(), Qt::Key_Return);
    EXPECT_TRUE(test::runUntilIdle());
    ASSERT_TRUE(rig.bar->draftClearPending());
    QTest::keyClicks(rig.field(), QStringLiteral("second"));
    // Saving while an emptying is pending has an order to keep: the old draft is emptied first,
    // then "second" is stored. The other way round, the emptying left over from the first send
    // would wipe words typed after it.
    rig.bar->releaseDraft();
    EXPECT_FALSE(rig.bar->draftClearPending()) << "the pending emptying ran before the save";
    ASSERT_TRUE(rig.drafts.of(kChat));
    EXPECT_EQ(rig.drafts.of(kChat)->text, QStringLiteral("second"));
    // Twice the wait goes well past the moment at which the first send's emptying was due, so a
    // timer left running would have removed "second" by now.
    rig.clock->advance(ComposerBar::kDraftClearWait * 2);
    ASSERT_TRUE(rig.drafts.of(kChat));
    EXPECT_EQ(rig.drafts.of(kChat)->text, QStringLiteral("second")) << "nothing empties the new words later";
}

} // namespace
} // namespace tolm::test::composer_bar_cases
