/*
 * Checks how names, addresses, tags and commands are found in message text and turned into links.
 * Positions are UTF-16 offsets into the text, with the end exclusive, so a test can trace them by
 * counting characters. The mention tests follow a name from the half-typed query through the list
 * of candidates to the mentions of a finished text. The entity tests run a table of texts through
 * findTextEntities and then read links back into the text they were made from.
 */
#include "content/mentions.h"
#include "content/text_entities.h"

#include <gtest/gtest.h>

using namespace tolm;

TEST(MentionSpans, LongerMentionClaimsItsPlaceAndWordsBoundIt) {
    const QString text = QStringLiteral("Anna and Annabel, Anna_x Anna.");
    const Mention anna{QStringLiteral("Anna"), QStringLiteral("@anna:s")};
    const Mention annabel{QStringLiteral("Annabel"), QStringLiteral("@annabel:s")};
    // Anna is passed twice and must not give double spans. At offset 9 both names would begin, and
    // the longer one takes 9 to 16.
    const auto spans = mentionSpans(text, {anna, annabel, anna});
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0], (MentionSpan{0, 4, anna}));
    EXPECT_EQ(spans[1], (MentionSpan{9, 16, annabel}));
    EXPECT_EQ(spans[2].start, 25);  // "Anna_x" is no place for Anna
}

TEST(MentionQuery, FindsTheAtAfterASpaceOnly) {
    // The second argument is the caret. The @ follows a letter here, as in a mail address, so no
    // query starts.
    EXPECT_FALSE(mentionQueryOf(QStringLiteral("mail@"), 5));
    EXPECT_EQ(mentionQueryOf(QStringLiteral("@an"), 3), (MentionQuery{0, QStringLiteral("an")}));
    // The query may hold a space, so a full name can be typed. It runs from after the @ at offset
    // 3 up to the caret at 12.
    EXPECT_EQ(mentionQueryOf(QStringLiteral("hi @anna pet"), 12), (MentionQuery{3, QStringLiteral("anna pet")}));
}

TEST(MentionCandidates, FitsOrdersAndOffersTheRoom) {
    const MentionCandidate a{QStringLiteral("@a:s"), QStringLiteral("Anna Petrova"), std::nullopt, std::nullopt};
    const MentionCandidate b{QStringLiteral("@b:s"), QStringLiteral("Boris"), QStringLiteral("bob"), std::nullopt};
    const MentionCandidate c{QStringLiteral("@c:s"), QStringLiteral("Carl"), std::nullopt, std::nullopt};
    // "pet" fits the start of the second word of "Anna Petrova". Several words must follow the
    // order of the name, so "petrova anna" finds nobody.
    EXPECT_EQ(mentionCandidates({a, b, c}, QStringLiteral("pet")).size(), 1u);
    EXPECT_EQ(mentionCandidates({a, b, c}, QStringLiteral("anna pet")).size(), 1u);
    EXPECT_TRUE(mentionCandidates({a, b, c}, QStringLiteral("petrova anna")).empty());
    // An empty query fits everyone. The room comes first with the ID "*", then the users in the
    // order of the last list, and Carl, who isn't in that list, takes the remaining place.
    const auto ordered = mentionCandidates({a, b, c}, QString(), QStringLiteral("Everyone"), {},
                                           {QStringLiteral("@b:s"), QStringLiteral("@a:s")});
    ASSERT_EQ(ordered.size(), 4u);
    EXPECT_EQ(ordered[0].userId, QStringLiteral("*"));
    EXPECT_EQ(ordered[1].userId, QStringLiteral("@b:s"));
    EXPECT_EQ(ordered[2].userId, QStringLiteral("@a:s"));
    // The room answers to "al" although its label here is "Everyone", and it is offered even
    // without candidates.
    EXPECT_EQ(mentionCandidates({}, QStringLiteral("al"), QStringLiteral("Everyone")).size(), 1u);
    EXPECT_TRUE(mentionCandidates({}, QStringLiteral("x"), QStringLiteral("Everyone")).empty());
}

TEST(TypedMentions, ResolvesUsernamesOnceAndTheRoomWhenAllowed) {
    const MentionCandidate b{QStringLiteral("@b:s"), QStringLiteral("Boris"), QStringLiteral("bob"), std::nullopt};
    // @BOB names the same user as @bob and adds nothing. The label keeps the spelling typed, as
    // "@ALL" shows, and mail@bob is no mention because a letter precedes the @.
    const auto m = typedMentions(QStringLiteral("@bob hi @BOB and @ALL mail@bob"), true, {b});
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], (Mention{QStringLiteral("@bob"), QStringLiteral("@b:s")}));
    EXPECT_EQ(m[1], (Mention{QStringLiteral("@ALL"), QStringLiteral("*")}));
    // Without permission to address the room, @all is plain text.
    EXPECT_TRUE(typedMentions(QStringLiteral("@all"), false, {b}).empty());
}

TEST(UsernameLink, RoundTripsAndRejectsAnEmptyPath) {
    EXPECT_EQ(usernameOfLink(usernameLink(QStringLiteral("bob"))), QStringLiteral("bob"));
    EXPECT_FALSE(usernameOfLink(QUrl(QStringLiteral("vantor-mention:"))));
}

namespace {

// One row of the table below. The flag is passed on as it is and decides whether slash commands
// are looked for.
struct EntityCase {
    const char* text;
    bool botCommands;
    std::vector<FoundEntity> expected;
};

// Prints the entities for a failure message, so a wrong offset can be read directly.
QString show(const std::vector<FoundEntity>& v) {
    QStringList s;
    for (const auto& e : v) s << e.toString();
    return s.join(QStringLiteral(" "));
}

} // namespace

TEST(FindTextEntities, TableOfCases) {
    using K = TextEntityKind;
    const EntityCase cases[] = {
        {"see example.com.", false, {{K::url, 4, 15}}},
        {"example.com/a,b/c", false, {{K::url, 0, 17}}},
        {"host.zz", false, {}},
        {"http://host.zz", false, {{K::url, 0, 14}}},
        {"http://localhost/x", false, {{K::url, 0, 18}}},
        {"foo://host.com", false, {}},
        {"example.com#frag", false, {}},
        {"(example.com/a)", false, {{K::url, 1, 14}}},
        {"example.com/a(b)c", false, {{K::url, 0, 17}}},
        {"example.com/a)b", false, {{K::url, 0, 13}}},
        {"example.com/(a]", false, {{K::url, 0, 12}}},
        {"mail j.doe_1@mail.zz now", false, {{K::email, 5, 20}}},
        {"@a hi", false, {{K::mention, 0, 2}}},
        {"@1ab @_ab @ab_ x@ab", false, {}},
        {"@abcdefghijklmnopqrstuvwxyz0123456", false, {}},
        {"#a #ab #123 #ab@c", false, {{K::hashtag, 3, 6}, {K::hashtag, 12, 17}}},
        {"/#ab", false, {{K::hashtag, 1, 4}}},
        {"//start", true, {}},
        {"/start@mybot x", true, {{K::botCommand, 0, 12}}},
        {"/start@mybot x", false, {}},
        {"/start@bot", true, {{K::botCommand, 0, 6}}},
        {"@1x example.com", false, {{K::url, 4, 15}}},
    };
    for (const auto& c : cases) {
        const auto found = findTextEntities(QString::fromUtf8(c.text), c.botCommands);
        EXPECT_EQ(found, c.expected) << c.text << " -> " << show(found).toStdString();
    }
}

TEST(EntityLinks, CyrillicHashtagSurvivesAndEmptyPathsGiveNothing) {
    const QString tag = QString::fromUtf8("#привет");
    const QUrl link = hashtagLink(tag);
    // The encoded form carries percent signs, and reading the link back must decode them into the
    // same tag.
    EXPECT_TRUE(link.toString(QUrl::FullyEncoded).contains(QLatin1Char('%')));
    EXPECT_EQ(hashtagOfLink(link), tag);
    EXPECT_FALSE(hashtagOfLink(QUrl(QStringLiteral("vantor-hashtag:"))));
    EXPECT_FALSE(botCommandOfLink(QUrl(QStringLiteral("vantor-command:"))));
    EXPECT_EQ(botCommandOfLink(botCommandLink(QStringLiteral("/start@bot"))), QStringLiteral("/start@bot"));
}

TEST(WebAddresses, BalancedBracketsKeepTheirClose) {
    const QString t = QStringLiteral("(see https://e.com/a_(b)) and https://e.com/x).");
    // The stretches found may still include closing characters; trimmedWebAddressEnd then moves
    // the end back.
    const auto stretches = webAddressStretches(t, false);
    ASSERT_EQ(stretches.size(), 2u);
    // The bracket of "(b)" opens inside the address, so its close is kept. The next one belongs to
    // the bracket before "see" and is cut.
    EXPECT_EQ(t.mid(stretches[0].start, trimmedWebAddressEnd(t, stretches[0].start, stretches[0].end) - stretches[0].start),
              QStringLiteral("https://e.com/a_(b)"));
    EXPECT_EQ(t.mid(stretches[1].start, trimmedWebAddressEnd(t, stretches[1].start, stretches[1].end) - stretches[1].start),
              QStringLiteral("https://e.com/x"));
}
