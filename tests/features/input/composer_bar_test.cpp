// The composer bar against a recording timeline: Enter sends the trimmed text
// and empties the field, a refused send keeps the text, Ctrl+V pastes files,
// pictures and text, and the chat's draft survives the bar.

#include "features/input/composer_bar.h"

#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/drafts_controller.h"
#include "data/not_built.h"
#include "data/preference_stores.h"

#include <QDir>
#include <QFile>
#include <QTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tolm::test::composer_bar_cases {
namespace {

const QString kChat = QStringLiteral("!c:hs");

class SendingTimeline final : public NotBuiltTimeline {
public:
    QCoro::Task<void> sendText(QString chatId, QString text, SendTextOptions options) override {
        if (refuse) throw ChatException(ChatError::network);
        sent.push_back({chatId, text, options.replyToId, options.styles});
        co_return;
    }
    struct Sent {
        QString chat;
        QString text;
        std::optional<QString> replyTo;
        StyleRanges styles;
    };
    std::vector<Sent> sent;
    bool refuse = false;
};

class ServiceWithTimeline final : public ChatService {
public:
    ServiceWithTimeline() {
        Answers answers;
        answers.timeline = &timeline;
        answerWith(answers);
    }
    SendingTimeline timeline;
};

class KeptDrafts final : public DraftStore {
public:
    const std::optional<QString>& initial() const override { return text; }
    QCoro::Task<void> save(QString document) override {
        text = document;
        co_return;
    }
    std::optional<QString> text;
};

QTextEdit* fieldOf(ComposerBar& bar) { return bar.findChild<QTextEdit*>(QStringLiteral("message-field")); }

TEST(ComposerBar, EnterSendsAndEmptiesTheField) {
    ServiceWithTimeline service;
    ComposerBar bar(service, nullptr, kChat);
    bar.show();
    auto* field = fieldOf(bar);
    ASSERT_TRUE(field);
    EXPECT_TRUE(bar.findChild<QToolButton*>(QStringLiteral("message-mic"))->isVisibleTo(&bar));

    QTest::keyClicks(field, QStringLiteral("  hello "));
    EXPECT_TRUE(bar.findChild<QToolButton*>(QStringLiteral("message-send"))->isVisibleTo(&bar));
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, QStringLiteral("there"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(service.timeline.sent.size(), 1u);
    EXPECT_EQ(service.timeline.sent[0].text, QStringLiteral("hello \nthere"));
    EXPECT_EQ(service.timeline.sent[0].chat, kChat);
    EXPECT_TRUE(bar.text().isEmpty());

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(service.timeline.sent.size(), 1u) << "an empty field sends nothing";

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
    ComposerBar bar(service, nullptr, kChat);
    auto* field = fieldOf(bar);
    bar.setText(QStringLiteral("  make this bold"));
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(bar.styles().empty()) << "nothing selected: the key goes on";
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(12);
    cursor.setPosition(16, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(bar.styles(), (StyleRanges{{StyleKind::bold, 12, 16, std::nullopt}}));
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
    ComposerBar bar(service, nullptr, kChat);
    auto* field = fieldOf(bar);
    std::vector<QString> asked;
    std::optional<QString> answer = QStringLiteral("example.com");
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
    for (int i = 0; i < text.size(); ++i) {
        QTextCursor c(field->document());
        c.setPosition(i + 1);  // the format of the unit before the position
        const bool drawn = c.charFormat().fontWeight() == QFont::Bold;
        const bool kept = std::any_of(styles.begin(), styles.end(),
                                      [&](const StyleRange& r) { return r.kind == StyleKind::bold && r.start <= i && i < r.end; });
        if (drawn != kept) return false;
    }
    return true;
}

TEST(ComposerBar, TheFieldDrawsTheKeptRangesWhileTyping) {
    ServiceWithTimeline service;
    ComposerBar bar(service, nullptr, kChat);
    auto* field = fieldOf(bar);
    bar.setStyled(QStringLiteral("one two three"), {{StyleKind::bold, 4, 7, std::nullopt}});
    ASSERT_TRUE(boldMatches(field, bar.styles()));
    struct Step {
        const char* name;
        int caret;
        QString typed;
    };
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
    c.setPosition(6);
    field->setTextCursor(c);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(boldMatches(field, bar.styles())) << "after a deletion";
}

TEST(ComposerBar, ARefusedSendKeepsTheText) {
    ServiceWithTimeline service;
    service.timeline.refuse = true;
    ComposerBar bar(service, nullptr, kChat);
    QSignalSpy failed(&bar, &ComposerBar::sendFailed);
    bar.setText(QStringLiteral("keep me"));
    QTest::keyClick(fieldOf(bar), Qt::Key_Return);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
    EXPECT_EQ(bar.text(), QStringLiteral("keep me"));
}

TEST(ComposerBar, PasteTakesFilesThenPicturesThenText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("pasted"));
    struct Case {
        const char* name;
        PasteSource source;
        QString folder;
        int files;
        std::optional<QString> text;
    };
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
        const auto result = pasteFrom(c.source, c.folder, 1700000000000);
        EXPECT_EQ(result.files.size(), qsizetype(c.files)) << c.name;
        EXPECT_EQ(result.text, c.text) << c.name;
    }
    const auto picture = pasteFrom({{}, QByteArray("\x89PNG"), {}}, folder, 1700000000000);
    ASSERT_EQ(picture.files.size(), qsizetype(1));
    EXPECT_EQ(QFileInfo(picture.files[0]).fileName(), QStringLiteral("image-1700000000000.png"));
    EXPECT_EQ(int(QFile(picture.files[0]).permissions() & (QFile::ReadGroup | QFile::ReadOther)), 0)
        << "a pasted picture is the user's own";

    ServiceWithTimeline service;
    ComposerBar bar(service, nullptr, kChat);
    QStringList handed;
    bar.onFiles = [&](QStringList files) { handed = files; };
    bar.setText(QStringLiteral("ab"));
    bar.pasteFromSource({{QStringLiteral("/tmp/f.txt")}, {}, QStringLiteral("f.txt")});
    EXPECT_EQ(handed, QStringList{QStringLiteral("/tmp/f.txt")});
    EXPECT_EQ(bar.text(), QStringLiteral("ab")) << "a file is not pasted as its name";
    bar.pasteFromSource({{}, {}, QString(1 << 20, QLatin1Char('z'))});
    EXPECT_EQ(bar.text().size(), 2 + (1 << 20)) << "a megabyte of text arrives whole";
}

TEST(ComposerBar, TheDraftOutlivesTheBar) {
    KeptDrafts store;
    ServiceWithTimeline service;
    {
        DraftsController drafts(store);
        drafts.start(QStringLiteral("@me:hs"));
        {
            ComposerBar bar(service, &drafts, kChat);
            bar.setStyled(QStringLiteral("unsent words"), {{StyleKind::italic, 0, 6, std::nullopt}});
        }
        ASSERT_TRUE(drafts.of(kChat));
        EXPECT_EQ(drafts.of(kChat)->text, QStringLiteral("unsent words"));
        EXPECT_EQ(drafts.drafts().value()->count(kChat), 1u) << "released when the bar went";
    }
    // A new run reads the stored document.
    DraftsController again(store);
    again.start(QStringLiteral("@me:hs"));
    ComposerBar bar(service, &again, kChat);
    EXPECT_EQ(bar.text(), QStringLiteral("unsent words"));
    EXPECT_EQ(bar.styles(), (StyleRanges{{StyleKind::italic, 0, 6, std::nullopt}})) << "styles come back with the draft";
}

} // namespace
} // namespace tolm::test::composer_bar_cases
