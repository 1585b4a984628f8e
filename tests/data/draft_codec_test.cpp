// The stored draft: the written form key by key, reading back what was
// written, and each bad part of a stored draft dropped by itself.

#include "data/draft_codec.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

using OJson = nlohmann::ordered_json;
using Json = nlohmann::json;

// The odd 123 milliseconds would expose a time that was rounded to whole seconds.
const QDateTime kAt = QDateTime::fromMSecsSinceEpoch(1700000000123);
const QString kMxc = QStringLiteral("mxc://hs.test/smile");

// Builds a placement whose length counts UTF-16 units, so a single 😀 has length 2. The still image
// equals the main address, which is the case where the writer leaves "still" out.
DraftEmoji placed(int offset, const QString& alt, std::optional<QString> tg = std::nullopt) {
    DraftEmoji e;
    e.offset = offset;
    e.length = int(alt.size());
    e.emoji = CustomEmoji{kMxc, alt, std::move(tg)};
    e.still = kMxc;
    return e;
}

// Fills every optional part of a draft, so that each key is written. Positions are looked up in
// the text: the emoji starts at unit 14 and takes two units, and the link runs from 20 to 34.
ChatDraft fullDraft() {
    const QString text = QStringLiteral("hi @anna look 😀 at https://x.test");
    ChatDraft d(text, QStringLiteral("$reply"), kAt);
    d.mentions = {Mention{QStringLiteral("@anna"), QStringLiteral("@anna:hs.test")}};
    d.emoji = {placed(int(text.indexOf(QStringLiteral("😀"))), QStringLiteral("😀"), QStringLiteral("12345"))};
    d.emoji[0].still = QStringLiteral("mxc://hs.test/still");
    d.emoji[0].pack = QStringLiteral("pack1");
    d.emoji[0].id = QStringLiteral("e1");
    d.emoji[0].repaint = true;
    // A range holds its start and its exclusive end, whereas the stored form holds offset and
    // length. The link is 20 to 34 here and is written as offset 20, length 14.
    d.styles = {StyleRange{StyleKind::bold, 0, 2, std::nullopt},
                StyleRange{StyleKind::link, int(text.indexOf(QStringLiteral("https"))), int(text.size()), QStringLiteral("https://x.test")}};
    return d;
}

TEST(DraftCodec, TheTextMarkIsFnv1aOverUtf16LittleEndianBytes) {
    struct Case {
        QString text;
        std::uint32_t mark;
    };
    // Worked by hand from the byte rule: "a" is the bytes 61 00.
    const std::vector<Case> cases = {
        {QString(), 2166136261u},
        {QStringLiteral("a"), 0x2B24D044u},
    };
    for (const auto& c : cases) EXPECT_EQ(draftTextMark(c.text), c.mark) << c.text.toStdString();
    EXPECT_NE(draftTextMark(QStringLiteral("ab")), draftTextMark(QStringLiteral("ba")));
    // In little-endian order these are the bytes 00 01 and 01 00, so they must be hashed in that
    // order.
    EXPECT_NE(draftTextMark(QString(QChar(0x0100))), draftTextMark(QString(QChar(0x0001))))
        << "the high byte counts";
}

TEST(DraftCodec, AWholeDraftIsWrittenInKeyOrderAndReadsBackEqual) {
    const ChatDraft d = fullDraft();
    const OJson written = draftContent(d);
    // The ordered JSON type yields keys in the order they were inserted, so this list is the
    // writer's own order. The plain type would sort them and hide a change.
    std::vector<std::string> keys;
    for (const auto& [k, v] : written.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"text", "reply_to", "ts", "mentions", "emoji", "styles"}));
    EXPECT_EQ(written["ts"], 1700000000123);
    EXPECT_EQ(written["mentions"], OJson::parse(R"([{"text":"@anna","user_id":"@anna:hs.test"}])"));
    std::vector<std::string> emojiKeys;
    for (const auto& [k, v] : written["emoji"][0].items()) emojiKeys.push_back(k);
    EXPECT_EQ(emojiKeys, (std::vector<std::string>{"offset", "length", "mxc", "alt", "tg_id", "still", "pack", "id", "repaint"}));
    // The mark ties the ranges to this exact text. A reader that computes another mark drops the
    // ranges, since their offsets would point at the wrong characters.
    EXPECT_EQ(written["styles"]["of"], draftTextMark(d.text));
    EXPECT_EQ(written["styles"]["ranges"][0], OJson::parse(R"({"offset":0,"length":2,"kind":"bold"})"));
    EXPECT_EQ(written["styles"]["ranges"][1]["url"], "https://x.test");

    // Parsing into the plain JSON type sorts the keys, so the reader cannot depend on the order in
    // which they were written.
    const auto back = draftOf(Json::parse(written.dump()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->sameAs(d));
    EXPECT_EQ(*back, d);
    // Still and pack need checks of their own, because draft equality does not compare them.
    EXPECT_EQ(back->emoji[0].still, QStringLiteral("mxc://hs.test/still"));
    EXPECT_EQ(back->emoji[0].pack, QStringLiteral("pack1"));
    EXPECT_TRUE(back->emoji[0].repaint);
}

TEST(DraftCodec, EmptyPartsAreLeftOut) {
    EXPECT_EQ(draftContent(ChatDraft(QString(), std::nullopt, kAt)).dump(), R"({"ts":1700000000123})");
    // Here the still address equals the mxc address, so only the four required keys are expected.
    DraftEmoji plain = placed(0, QStringLiteral("😀"));
    ChatDraft d(QStringLiteral("😀"), std::nullopt, kAt);
    d.emoji = {plain};
    EXPECT_EQ(draftContent(d)["emoji"][0].dump(), R"({"offset":0,"length":2,"mxc":"mxc://hs.test/smile","alt":"😀"})")
        << "no still equal to mxc, no empty pack or id, no false repaint";
    EXPECT_EQ(draftContent(ChatDraft()).dump(), R"({"ts":0})") << "a draft without a time still has ts";
}

// sameAs compares content and leaves the time out, while the equality operator also needs equal
// times. Code that asks whether the user changed something has to use the first.
TEST(DraftCodec, EqualityComparesTimeOnlyForFullEquality) {
    ChatDraft a = fullDraft();
    ChatDraft b = a;
    b.time = kAt.addSecs(5);
    EXPECT_TRUE(a.sameAs(b));
    EXPECT_NE(a, b);
    // The copy is taken afresh, otherwise the time changed above would make the next comparison
    // fail for another reason.
    b = a;
    b.emoji[0].pack = QStringLiteral("other");
    EXPECT_EQ(a, b) << "pack and still do not tell two placements apart";
    // The Telegram id is part of the emoji's identity, unlike pack, so changing it makes the
    // content differ.
    b.emoji[0].emoji.telegramId = QStringLiteral("9");
    EXPECT_FALSE(a.sameAs(b));
}

TEST(DraftCodec, BadPartsOfAStoredDraftAreDroppedOneByOne) {
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
    // Units 0 to 4 are "hello", 6 to 9 are "@bob", and the emoji takes 11 and 12, so the text is
    // 13 units long. The offsets in the cases below rest on these positions.
    const QString text = QStringLiteral("hello @bob 😀");
    const auto mark = draftTextMark(text);
    auto base = [&] {
        Json c = {{"text", text.toStdString()}, {"ts", 1700000000123}};
        return c;
    };
    struct Case {
        const char* name;
        Json content;
        std::function<void(const ChatDraft&)> check;
    };
    // A time that is not a positive whole number falls back to the epoch, and the draft itself is
    // still read. The value 9000000000000000000 fits a signed 64-bit integer, so fitting the type
    // is not enough to be accepted.
    const std::vector<Case> cases = {
        {"ts as a fraction", Json{{"ts", 1.5}}, [&](const ChatDraft& d) { EXPECT_EQ(d.time, epoch); }},
        {"ts zero", Json{{"ts", 0}}, [&](const ChatDraft& d) { EXPECT_EQ(d.time, epoch); }},
        {"ts negative", Json{{"ts", -3}}, [&](const ChatDraft& d) { EXPECT_EQ(d.time, epoch); }},
        {"ts as a string", Json{{"ts", "12"}}, [&](const ChatDraft& d) { EXPECT_EQ(d.time, epoch); }},
        {"ts past what a time holds", Json{{"ts", 9000000000000000000}}, [&](const ChatDraft& d) { EXPECT_EQ(d.time, epoch); }},
        {"reply_to empty", Json{{"reply_to", ""}}, [&](const ChatDraft& d) { EXPECT_FALSE(d.replyTo); }},
        {"mention not in the text, duplicates once",
         [&] {
             Json c = base();
             // "@eve" does not occur in the text. "llo" does, but only inside "hello", so a
             // mention must also start at a word boundary. The repeated "@bob" is kept once.
             c["mentions"] = Json::array({{{"text", "@bob"}, {"user_id", "@bob:hs"}}, {{"text", "@bob"}, {"user_id", "@bob:hs"}},
                                          {{"text", "@eve"}, {"user_id", "@eve:hs"}}, {{"text", "llo"}, {"user_id", "@l:hs"}},
                                          {{"text", ""}, {"user_id", "@x:hs"}}, "junk"});
             return c;
         }(),
         [&](const ChatDraft& d) {
             EXPECT_EQ(d.mentions, (std::vector<Mention>{{QStringLiteral("@bob"), QStringLiteral("@bob:hs")}}));
         }},
        {"emoji that no longer stand or lack a media address",
         [&] {
             Json c = base();
             // Only the first entry stays. At offset 0 the text reads "he" and not the alt text,
             // the third address is not an mxc one, the fourth offset is a floating-point number,
             // and offset 12 with length 2 would end at 14, past the 13 units.
             c["emoji"] = Json::array({{{"offset", 11}, {"length", 2}, {"mxc", "mxc://hs.test/a"}, {"alt", "😀"}},
                                       {{"offset", 0}, {"length", 2}, {"mxc", "mxc://hs.test/a"}, {"alt", "😀"}},
                                       {{"offset", 11}, {"length", 2}, {"mxc", "https://x/a"}, {"alt", "😀"}},
                                       {{"offset", 11.0}, {"length", 2}, {"mxc", "mxc://hs.test/a"}, {"alt", "😀"}},
                                       {{"offset", 12}, {"length", 2}, {"mxc", "mxc://hs.test/a"}, {"alt", "😀"}}, 7});
             return c;
         }(),
         [&](const ChatDraft& d) {
             // ASSERT returns from this lambda when the count is wrong, which keeps the index
             // below within bounds.
             ASSERT_EQ(d.emoji.size(), 1u);
             EXPECT_EQ(d.emoji[0].offset, 11);
             // The entry has no "still" key, so the main address takes its place.
             EXPECT_EQ(d.emoji[0].still, QStringLiteral("mxc://hs.test/a"));
         }},
        {"styles of another text",
         [&] {
             Json c = base();
             c["styles"] = {{"of", mark + 1}, {"ranges", Json::array({{{"offset", 0}, {"length", 5}, {"kind", "bold"}}})}};
             return c;
         }(),
         [&](const ChatDraft& d) { EXPECT_TRUE(d.styles.empty()); }},
        {"a bad link range goes, the others stay",
         [&] {
             Json c = base();
             // Each range is judged alone. The link with a script address, the unknown kind, the
             // zero length, the end at 6 + 40 = 46 and the numeric url are dropped. A null url
             // counts as no url, so strike stays and becomes 6 to 10.
             c["styles"] = {{"of", mark},
                            {"ranges", Json::array({{{"offset", 0}, {"length", 5}, {"kind", "bold"}},
                                                    {{"offset", 6}, {"length", 4}, {"kind", "link"}, {"url", "javascript:x"}},
                                                    {{"offset", 6}, {"length", 4}, {"kind", "wavy"}},
                                                    {{"offset", 6}, {"length", 0}, {"kind", "italic"}},
                                                    {{"offset", 6}, {"length", 40}, {"kind", "italic"}},
                                                    {{"offset", 6}, {"length", 4}, {"kind", "mono"}, {"url", 5}},
                                                    {{"offset", 6}, {"length", 4}, {"kind", "strike"}, {"url", nullptr}}})}};
             return c;
         }(),
         [&](const ChatDraft& d) {
             EXPECT_EQ(d.styles, (StyleRanges{{StyleKind::bold, 0, 5, std::nullopt}, {StyleKind::strike, 6, 10, std::nullopt}}));
         }},
    };
    for (const auto& c : cases) {
        // The checks run inside lambdas that do not know their case, so the trace adds its name to
        // a failure.
        SCOPED_TRACE(c.name);
        const auto d = draftOf(c.content);
        ASSERT_TRUE(d);
        c.check(*d);
    }
    // Content that is not an object gives no draft at all, unlike an object with bad parts, which
    // still gives one.
    EXPECT_FALSE(draftOf(Json()));
    EXPECT_FALSE(draftOf(Json::array()));
}

TEST(DraftCodec, ALongTextIsCutAndLosesItsStyles) {
    QString text(kDraftTextLimit + 10, QLatin1Char('a'));
    Json c = {{"text", text.toStdString()},
              {"styles", {{"of", draftTextMark(text)}, {"ranges", Json::array({{{"offset", 0}, {"length", 3}, {"kind", "bold"}}})}}}};
    auto d = draftOf(c);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->text.size(), kDraftTextLimit);
    EXPECT_TRUE(d->styles.empty()) << "the mark was taken over the whole text";

    // With the emoji this is one unit over the limit. A plain cut at the limit would keep the high
    // half of the pair alone, so the cut moves back one unit and drops the whole emoji.
    QString split(kDraftTextLimit - 1, QLatin1Char('a'));
    split += QStringLiteral("😀");  // unit 20000 is the pair's low half
    d = draftOf(Json{{"text", split.toStdString()}});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->text.size(), kDraftTextLimit - 1);
}

TEST(DraftCodec, OnlyTheFirstFiveHundredRangesCount) {
    QString text;
    Json ranges = Json::array();
    // One range more than is read. Each covers only the "a" of its "ab", so a plain "b" lies
    // between neighbours and they cannot merge into one, which would spoil the count.
    for (int i = 0; i < kDraftRangesRead + 1; ++i) {
        text += QStringLiteral("ab");
        ranges.push_back({{"offset", 2 * i}, {"length", 1}, {"kind", "bold"}});
    }
    auto d = draftOf(Json{{"text", text.toStdString()}, {"styles", {{"of", draftTextMark(text)}, {"ranges", ranges}}}});
    ASSERT_TRUE(d);
    ASSERT_EQ(d->styles.size(), std::size_t(kDraftRangesRead));
    // Range i starts at 2 * i, so this start proves that the surplus range was dropped from the
    // end of the list.
    EXPECT_EQ(d->styles.back().start, 2 * (kDraftRangesRead - 1));
}

} // namespace
} // namespace tolm::test
