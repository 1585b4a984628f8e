// The agent's rows: what an answer's Markdown becomes (and what it may
// never become), the pieces a streamed answer is cut into, the parts a
// bubble shows in each state, and the small rules around them.

#include "features/agent/agent_rows.h"
#include "features/agent/agent_texts.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolm {
namespace {

// Checks how a message turns into what its bubble draws, mostly without any widget on the screen.
// Messages are built by hand as assistant answers, and a test changes the role, flags or
// attachments it needs. A bubble takes its message, status and media first, then is laid out, and
// only then are its parts, drawn text and rectangles read; after a change of message it is laid
// out again. Tables of cases cover the Markdown, the cutting into pieces, the bubble states and
// the second line of a chat row.
AgentMessage agentRowsAnswer(const QString& text, bool streaming = false) {
    AgentMessage m;
    m.id = QStringLiteral("a1");
    m.role = AgentRole::assistant;
    m.text = text;
    m.streaming = streaming;
    return m;
}

// The fixed width of 800 is the number that the limits in the test of the bubbles' sides are
// worked out from.
int agentRowsLayout(AgentBubble& b) {
    return b.layout(Theme::light(true), AppLocalizationsEn(), 800, {});
}

TEST(AgentRows, MarkdownBecomesOnlyMarkdownsOwnTags) {
    struct Case {
        QString markdown;
        QString contains;  // in the HTML
        QString never;     // anywhere in the HTML
    };
    // The refused tags are searched for without their closing bracket, so one that kept its
    // attributes would be found too.
    const std::vector<Case> cases = {
        {QStringLiteral("**bold**"), QStringLiteral("<strong>bold</strong>"), QString()},
        {QStringLiteral("~~gone~~"), QStringLiteral("<del>gone</del>"), QString()},
        {QStringLiteral("`code`"), QStringLiteral("<code>code</code>"), QString()},
        {QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |"), QStringLiteral("<table>"), QString()},
        {QStringLiteral("see https://example.org now"), QStringLiteral("<a href=\"https://example.org\">"), QString()},
        {QStringLiteral("<script>alert(1)</script>"), QString(), QStringLiteral("<script")},
        {QStringLiteral("hi <b onclick=x>there</b>"), QString(), QStringLiteral("onclick")},
        {QStringLiteral("[x](javascript:alert(1))"), QString(), QStringLiteral("javascript:")},
        {QStringLiteral("<iframe src=\"https://evil\"></iframe>"), QString(), QStringLiteral("<iframe")},
    };
    for (const Case& c : cases) {
        const QString html = agentHtml(c.markdown);
        // An empty field means there is nothing to check. The guards are needed because a QString
        // contains the empty string: without them, each row that has no forbidden text would fail.
        if (!c.contains.isEmpty()) {
            EXPECT_TRUE(html.contains(c.contains)) << html.toStdString();
        }
        if (!c.never.isEmpty()) {
            EXPECT_FALSE(html.contains(c.never)) << html.toStdString();
        }
    }
}

TEST(AgentRows, AnAnswerShowsNoRemoteImageAndNoRawHtml) {
    AgentBubble b(agentRowsAnswer(QStringLiteral("Look ![chart](https://evil.example/x.png) and <img src=x> done")));
    agentRowsLayout(b);
    // Part of the picture's address is searched for, so it may not show up even as plain text.
    EXPECT_FALSE(b.drawnText().contains(QStringLiteral("evil")));
    EXPECT_FALSE(b.drawnText().contains(QStringLiteral("<img")));
    EXPECT_TRUE(b.drawnText().startsWith(QStringLiteral("Look")));
}

TEST(AgentRows, PiecesAreCutAtBlankLinesOutsideCode) {
    struct Case {
        QString text;
        std::vector<QString> pieces;
    };
    // Joined again, the pieces give the whole text, since the blank lines stay at the end of the
    // piece before them. A blank line does not cut inside a fence, nor before an indented line
    // that continues a list item. An unclosed fence runs to the end of the text, and newlines at
    // the end make no empty last piece.
    const std::vector<Case> cases = {
        {QStringLiteral("one"), {QStringLiteral("one")}},
        {QStringLiteral("a\n\nb"), {QStringLiteral("a\n\n"), QStringLiteral("b")}},
        {QStringLiteral("```\nx\n\ny\n```\n\nafter"),
         {QStringLiteral("```\nx\n\ny\n```\n\n"), QStringLiteral("after")}},
        {QStringLiteral("- item\n\n  more of it\n\nnext"),
         {QStringLiteral("- item\n\n  more of it\n\n"), QStringLiteral("next")}},
        {QStringLiteral("~~~\nopen fence\n\nstill code"), {QStringLiteral("~~~\nopen fence\n\nstill code")}},
        {QStringLiteral("# Title\n\ntext\n\n\n"), {QStringLiteral("# Title\n\n"), QStringLiteral("text\n\n\n")}},
    };
    for (const Case& c : cases) EXPECT_EQ(agentMarkdownPieces(c.text), c.pieces) << c.text.toStdString();
}

// The starting text has two finished pieces, the heading and the first paragraph. Each of the
// three chunks changes only the third piece, "Sec", "Second " and "Second one", so the count goes
// from 2 to 5. Rendering everything each time would add three pieces a round and end at 11.
TEST(AgentRows, AGrowingAnswerRendersOnlyItsLastPieceAgain) {
    QString text = QStringLiteral("# Plan\n\nFirst paragraph.\n\n");
    AgentBubble b(agentRowsAnswer(text, true));
    agentRowsLayout(b);
    const int built = b.piecesBuilt();
    EXPECT_EQ(built, 2);
    for (const QString& chunk : {QStringLiteral("Sec"), QStringLiteral("ond "), QStringLiteral("one")}) {
        text += chunk;
        // The message is replaced in the same bubble under the same id; a new bubble would have no
        // earlier pieces to keep.
        b.setMessage(agentRowsAnswer(text, true));
        agentRowsLayout(b);
    }
    EXPECT_EQ(b.piecesBuilt(), built + 3);
    EXPECT_EQ(b.pieceTexts().size(), 3u);
    EXPECT_EQ(b.pieceTexts().back(), QStringLiteral("Second one"));
}

TEST(AgentRows, ABubbleShowsThePartsOfItsState) {
    struct Case {
        const char* name;
        AgentRole role;
        QString text;
        bool streaming;
        bool stopped;
        bool sendAgain;
        std::vector<QString> shown;
        std::vector<QString> hidden;
    };
    // The status line stands only while an answer streams and has no text yet. The note about
    // stopping belongs to answers, so a stopped question does not get it, and the retry part
    // follows the send-again flag.
    const QString status = QStringLiteral("agent-status"), stoppedNote = QStringLiteral("agent-stopped"),
                  retry = QStringLiteral("agent-retry-send");
    const std::vector<Case> cases = {
        {"waiting", AgentRole::assistant, QString(), true, false, false, {status}, {stoppedNote}},
        {"streaming with text", AgentRole::assistant, QStringLiteral("Hi"), true, false, false, {}, {status}},
        {"stopped answer", AgentRole::assistant, QStringLiteral("Hi"), false, true, false, {stoppedNote}, {status}},
        {"stopped question", AgentRole::user, QStringLiteral("Hi"), false, true, false, {}, {stoppedNote}},
        {"failed question", AgentRole::user, QStringLiteral("Hi"), false, false, true, {retry}, {stoppedNote}},
    };
    for (const Case& c : cases) {
        AgentMessage m = agentRowsAnswer(c.text, c.streaming);
        m.role = c.role;
        m.stopped = c.stopped;
        AgentBubble b(m);
        // Set in every case, so where the status part is missing it is the state that hides it and
        // not a lack of words.
        b.setStatus(QStringLiteral("Thinking…"));
        b.setSendAgain(c.sendAgain);
        agentRowsLayout(b);
        for (const QString& k : c.shown) EXPECT_TRUE(b.part(k)) << c.name << " " << k.toStdString();
        for (const QString& k : c.hidden) EXPECT_FALSE(b.part(k)) << c.name << " " << k.toStdString();
    }
}

TEST(AgentRows, OwnBubblesStandRightAndAnswersLeftWithinTheirShares) {
    // A thousand letters without a space cannot break between words, so the bubble is pushed to
    // its greatest width.
    AgentMessage q = agentRowsAnswer(QString(1000, QLatin1Char('w')));
    q.role = AgentRole::user;
    AgentBubble question(q);
    AgentBubble answer(agentRowsAnswer(QString(1000, QLatin1Char('w'))));
    agentRowsLayout(question);
    agentRowsLayout(answer);
    // Of 800, a question may take 640 and an answer 736, with half a unit allowed for rounding.
    // Each keeps 8 from its own side, so the question's right edge is near 792 and the answer's
    // left edge near 8.
    EXPECT_LE(question.bubbleRect().width(), 800 * 0.80 + 0.5);
    EXPECT_NEAR(question.bubbleRect().right(), 800 - 8, 1);
    EXPECT_LE(answer.bubbleRect().width(), 800 * 0.92 + 0.5);
    EXPECT_NEAR(answer.bubbleRect().left(), 8, 1);
}

TEST(AgentRows, AnAttachmentShowsThroughItsRememberedAddress) {
    AgentMessage m = agentRowsAnswer(QStringLiteral("Here"));
    AgentAttachment pic;
    pic.name = QStringLiteral("chart.png");
    pic.savedName = QStringLiteral("s-chart.png");
    pic.isImage = true;
    AgentAttachment doc;
    doc.name = QStringLiteral("notes.pdf");
    m.attachments = {pic, doc};
    // Knows the picture by its saved name only; asking with the shown name, chart.png, would find
    // no address.
    const auto remembered = [](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("s-chart.png")) return QStringLiteral("mxc://hs/chart");
        return std::nullopt;
    };
    AgentBubble b(m);
    // The media stand in the order of the message's attachments, one entry for each, and an entry
    // may be empty.
    b.setMedia({agentMediaOf(pic, remembered), agentMediaOf(doc, remembered)});
    agentRowsLayout(b);
    // The part is named after the attachment's shown name, not after the saved name used for the
    // lookup.
    EXPECT_TRUE(b.part(QStringLiteral("agent-picture-chart.png")));
    EXPECT_TRUE(b.part(QStringLiteral("agent-file-notes.pdf")));
    // Without an address the picture is a file row.
    AgentBubble bare(m);
    bare.setMedia({std::nullopt, std::nullopt});
    agentRowsLayout(bare);
    EXPECT_TRUE(bare.part(QStringLiteral("agent-file-chart.png")));
}

TEST(AgentRows, AnUploadShowsItsRing) {
    AgentMessage m = agentRowsAnswer(QString());
    m.role = AgentRole::user;
    AgentAttachment a;
    a.name = QStringLiteral("a.txt");
    // Zero is a value here: an upload that has just begun shows its ring, and only an empty
    // progress means that none is under way.
    a.progress = 0.0;
    m.attachments = {a};
    AgentBubble b(m);
    agentRowsLayout(b);
    EXPECT_TRUE(b.part(QStringLiteral("agent-upload")));
    m.attachments[0].progress.reset();
    m.attachments[0].media = QStringLiteral("mxc://hs/a");
    // The same bubble gets the finished message, so the ring it has already shown must go away
    // again.
    b.setMessage(m);
    agentRowsLayout(b);
    EXPECT_FALSE(b.part(QStringLiteral("agent-upload")));
}

TEST(AgentRows, TheChatRowsSecondLine) {
    struct Case {
        QString text;
        std::optional<AgentRole> role;
        QString line;
    };
    // "You: " goes before the user's own words only. An empty text gives an empty line, not a lone
    // "You: ", and a chat whose last role is unknown shows the text as it is.
    const std::vector<Case> cases = {
        {QString(), AgentRole::user, QString()},
        {QStringLiteral("Hi"), AgentRole::user, QStringLiteral("You: Hi")},
        {QStringLiteral("Hello"), AgentRole::assistant, QStringLiteral("Hello")},
        {QStringLiteral("Hello"), std::nullopt, QStringLiteral("Hello")},
    };
    for (const Case& c : cases) {
        AgentChatRowView row;
        row.chat.lastText = c.text;
        row.chat.lastRole = c.role;
        row.you = QStringLiteral("You");
        EXPECT_EQ(row.secondLine(), c.line);
    }
}

TEST(AgentRows, StatusWordsPicturesAndModels) {
    const AppLocalizationsEn en;
    EXPECT_EQ(agentStatusText(en, std::nullopt), QStringLiteral("Thinking…"));
    EXPECT_EQ(agentStatusText(en, QStringLiteral("thinking")), QStringLiteral("Thinking…"));
    for (const char* s : {"searching", "search", "web_search"})
        EXPECT_EQ(agentStatusText(en, QString::fromLatin1(s)), QStringLiteral("Searching the web…"));
    // A status the app has no words for still gets the general "Working…", while no status at all
    // reads as thinking.
    EXPECT_EQ(agentStatusText(en, QStringLiteral("reading")), QStringLiteral("Working…"));
    EXPECT_EQ(agentStatusText(AppLocalizationsRu(), std::nullopt), QStringLiteral("Думает…"));
    for (const char* t : {"image/png", "image/jpeg", "image/gif", "image/webp"})
        EXPECT_TRUE(agentShowsAsPicture(QString::fromLatin1(t)));
    // Being an image type is not enough: the first two are images and are still not shown as
    // pictures. A missing type is not shown as one either.
    for (const char* t : {"image/heic", "image/svg+xml", "application/pdf"})
        EXPECT_FALSE(agentShowsAsPicture(QString::fromLatin1(t)));
    EXPECT_FALSE(agentShowsAsPicture(std::nullopt));
    // The number of models depends on the plan's name, and the free plan gets an empty list.
    EXPECT_EQ(agentModelsOf(QStringLiteral("pro")).size(), 3u);
    EXPECT_EQ(agentModelsOf(QStringLiteral("superadmin")).size(), 5u);
    EXPECT_TRUE(agentModelsOf(QStringLiteral("free")).empty());
}

} // namespace
} // namespace tolm
