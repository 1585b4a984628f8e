/*
 * Checks how the state events of a group become the service lines shown in its chat. Small
 * builders make events at offsets from one base time, ownGroupLines turns a list of them into
 * lines, and described renders each line as a short text that is compared with the expected one.
 * The result depends on the order of the events, because join rules and bursts of invitations
 * carry over from one event to the next. Further tests cover times at the ends of the range, a
 * missing own user and content of the wrong shape.
 */
#include "data/own_group_lines.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <limits>

using namespace tolm;
using nlohmann::json;

namespace {

const QString kMe = QStringLiteral("@me:s");
const QString kA = QStringLiteral("@a:s");
const QString kB = QStringLiteral("@b:s");
const QString kC = QStringLiteral("@c:s");
const QString kD = QStringLiteral("@d:s");

// Events give their time in milliseconds after this base, so 15000 in a case is 15 s after an
// event at 0.
constexpr std::int64_t kT0 = 1'700'000'000'000;

// Common builder of the others. An absent prev means that the event replaced nothing, which is not
// the same as a previous content with an empty value.
GroupStateEvent ev(const char* id, const char* type, const QString& sender, std::int64_t atMs, json content,
                   std::optional<json> prev = std::nullopt, const QString& stateKey = QString()) {
    GroupStateEvent e;
    e.eventId = QString::fromLatin1(id);
    e.type = QString::fromLatin1(type);
    e.sender = sender;
    e.stateKey = stateKey;
    e.content = std::move(content);
    e.previousContent = std::move(prev);
    e.time = kT0 + atMs;
    return e;
}

GroupStateEvent create(const char* id, const QString& by, std::int64_t at) {
    return ev(id, "m.room.create", by, at, {{"creator", by.toStdString()}});
}

// Here by is the sender and who the person concerned, kept in the state key. Equal ids mean that
// people act for themselves, such as joining or leaving; different ids mean an invitation, a
// removal or a ban. A null old leaves out the previous membership.
GroupStateEvent member(const char* id, const QString& by, const QString& who, std::int64_t at, const char* now,
                       const char* old = nullptr) {
    std::optional<json> prev;
    // The inner pair starts with a string, so nlohmann builds an object and not an array.
    if (old) prev = json{{"membership", old}};
    return ev(id, "m.room.member", by, at, {{"membership", now}}, prev, who);
}

// The previous rule matters as much as the new one: it tells which rule held for the joins before
// this event.
GroupStateEvent joinRule(const char* id, std::int64_t at, const char* now, const char* old) {
    std::optional<json> prev;
    if (old) prev = json{{"join_rule", old}};
    return ev(id, "m.room.join_rules", kMe, at, {{"join_rule", now}}, prev);
}

GroupStateEvent named(const char* id, const QString& by, std::int64_t at, const char* now, const char* old) {
    std::optional<json> prev;
    if (old) prev = json{{"name", old}};
    return ev(id, "m.room.name", by, at, {{"name", now}}, prev);
}

GroupStateEvent avatar(const char* id, const QString& by, std::int64_t at, const char* now, const char* old) {
    std::optional<json> prev;
    if (old) prev = json{{"url", old}};
    // Starts as an object, so a null now gives {} without a url, while "" gives a url that is
    // empty. The cases use both forms of having no photo.
    json content = json::object();
    if (now) content["url"] = now;
    return ev(id, "m.room.avatar", by, at, content, prev);
}

const char* kindName(TelegramServiceKind kind) {
    using K = TelegramServiceKind;
    switch (kind) {
    case K::groupCreated: return "created";
    case K::added: return "added";
    case K::joinedByLink: return "link";
    case K::left: return "left";
    case K::removed: return "removed";
    case K::titleChanged: return "title";
    case K::photoChanged: return "photo";
    case K::photoRemoved: return "nophoto";
    // Kinds that no case expects come out as "other", so an unexpected one shows up as a
    // difference in the text.
    default: return "other";
    }
}

QString nameOf(const QString& id) { return id.mid(1, 1).toUpper(); }  // "@a:s" -> "A"

// "eventId kind by:Actor[!] people[,..][!] 'text'": ! marks the own actor or own target.
QStringList described(const std::vector<OwnGroupLine>& lines) {
    QStringList out;
    for (const auto& l : lines) {
        const auto& t = l.line;
        QString s = l.eventId + QLatin1Char(' ') + QLatin1String(kindName(t.kind));
        // With an actor the own user is marked by "!" after the name. Without one, as in leaving
        // or joining by link, a line of the own user reads " mine". For example "$5 left mine M!"
        // has no actor, is own and has the own user as its target.
        if (t.actor) s += QStringLiteral(" by:") + t.actor->name + (t.mine ? QStringLiteral("!") : QString());
        else if (t.mine) s += QStringLiteral(" mine");
        QStringList people;
        for (const auto& p : t.people) people << p.name;
        if (!people.isEmpty()) s += QLatin1Char(' ') + people.join(QLatin1Char(',')) + (t.targetIsMe ? QStringLiteral("!") : QString());
        if (!t.text.isEmpty()) s += QStringLiteral(" '") + t.text + QLatin1Char('\'');
        // These three hold for each line whatever its kind, so they are checked here and left out
        // of the text.
        EXPECT_EQ(t.network, ChatNetwork::telegram);
        EXPECT_EQ(t.count, 0);
        EXPECT_FALSE(t.channel);
        out << s;
    }
    return out;
}

// The defaults describe a private group made by the own user whose creation time is known only if
// the events hold the creation. A case overrides them from the left, so setting publicNow means
// writing out the two fields before it.
struct Case {
    const char* name;
    std::vector<GroupStateEvent> events;
    QStringList expected;
    std::optional<std::int64_t> creationTime = std::nullopt;
    std::optional<QString> creator = kMe;
    bool publicNow = false;
};

} // namespace

// The invitation cases rest on two windows. The creator's invitations up to 15 s after the
// creation are part of creating, so the one at 15000 gives no line. Later ones merge while each is
// at most 60 s after the one before: 20000, 60000 and 115000 are 40 s and 55 s apart and become
// one line, and 176000, 61 s later, starts a new one. A merged line carries the id of its last
// event, here "$cc".
TEST(OwnGroupLines, DerivesTheLinesOfAGroupsStateEvents) {
    // Joins show only while the group is public. The rule at the start is the previous content of
    // the first join-rules event, and publicNow counts only when there is no such event: with
    // "invite" before "public", the join at 0 is silent and the one at 20 shows. Names and photos
    // differ: a first photo gives a line, a first name does not. "First " after "First" is a
    // change, yet a blank name counts as none.
    const std::vector<Case> cases = {
        {"a new group: only the creation and the first photo show",
         {create("$c", kMe, 0), member("$j", kMe, kMe, 10, "join"), joinRule("$r", 20, "invite", nullptr),
          named("$n", kMe, 30, "Team", nullptr), avatar("$p", kMe, 40, "mxc://s/1", nullptr),
          member("$i1", kMe, kA, 1000, "invite"), member("$i2", kMe, kB, 15000, "invite")},
         {"$c created by:M!", "$p photo by:M!"}},
        {"invitations by the creator after 15 s merge while each is within 60 s of the one before",
         {create("$c", kMe, 0), member("$a", kMe, kA, 20000, "invite"), member("$b", kMe, kB, 60000, "invite"),
          member("$cc", kMe, kC, 115000, "invite"), member("$d", kMe, kD, 176000, "invite")},
         {"$c created by:M!", "$cc added by:M! A,B,C", "$d added by:M! D"}},
        {"invitations by different people, or split by another line, stay apart",
         {member("$1", kA, kB, 0, "invite"), member("$2", kB, kC, 1000, "invite"),
          member("$3", kA, kD, 2000, "invite"), named("$4", kA, 3000, "X", "Y"), member("$5", kA, kMe, 4000, "invite")},
         {"$1 added by:A B", "$2 added by:B C", "$3 added by:A D", "$4 title by:A 'X'", "$5 added by:A M!"}},
        {"merging clears the own target of a single invitation of the user",
         {member("$1", kA, kMe, 0, "invite"), member("$2", kA, kB, 1000, "invite")},
         {"$2 added by:A M,B"}},
        {"known creation time from the room: the creator's early invitations are part of creating",
         {member("$1", kMe, kA, 5000, "invite"), member("$2", kB, kC, 6000, "invite")},
         {"$2 added by:B C"},
         kT0},
        {"clock skew: an invitation older than the creation is within the window",
         {create("$c", kMe, 5000), member("$1", kMe, kA, 0, "invite")},
         {"$c created by:M!"}},
        {"without a creation time every invitation shows",
         {member("$1", kMe, kA, 0, "invite")},
         {"$1 added by:M! A"}},
        {"accepting, declining and taking back invitations give nothing; re-inviting a member neither",
         {member("$1", kA, kA, 0, "join", "invite"), member("$2", kB, kB, 10, "leave", "invite"),
          member("$3", kMe, kC, 20, "leave", "invite"), member("$4", kMe, kA, 30, "invite", "join"),
          member("$5", kMe, kD, 40, "invite", "invite")},
         {}},
        {"self-join of a public group is by link; after it turned private it is not",
         {member("$1", kA, kA, 0, "join", "leave"), joinRule("$r", 10, "invite", "public"),
          member("$2", kB, kB, 20, "join")},
         {"$1 link A"}},
        {"a join-rules event decides the start, not the rule now",
         {member("$1", kA, kA, 0, "join"), joinRule("$r", 10, "public", "invite"), member("$2", kB, kB, 20, "join")},
         {"$2 link B"},
         std::nullopt, kMe, true},
        {"without join-rules events the rule now decides; the creator's first join is silent",
         {member("$1", kMe, kMe, 0, "join"), member("$2", kA, kA, 10, "join")},
         {"$2 link A"},
         std::nullopt, kMe, true},
        {"the creator coming back by link shows",
         {member("$1", kMe, kMe, 0, "join", "leave")},
         {"$1 link mine M!"},
         std::nullopt, kMe, true},
        {"leaving, removal, a ban of a member and of a stranger",
         {member("$1", kA, kA, 0, "leave", "join"), member("$2", kMe, kB, 10, "leave", "join"),
          member("$3", kB, kMe, 20, "ban", "join"), member("$4", kMe, kC, 30, "ban"),
          member("$5", kMe, kMe, 40, "leave", "join")},
         {"$1 left A", "$2 removed by:M! B", "$3 removed by:B M!", "$5 left mine M!"}},
        {"a member event without a state key and profile changes are passed over",
         {member("$1", kA, QString(), 0, "invite"), member("$2", kA, kA, 10, "join", "join")},
         {}},
        {"names: first name and removal give nothing, untrimmed comparison, blanks count as none",
         {named("$1", kA, 0, "First", nullptr), named("$2", kA, 10, "First ", "First"),
          named("$3", kA, 20, "", "First "), named("$4", kA, 30, "  ", "X"), named("$5", kA, 40, "Z", "Z")},
         {"$2 title by:A 'First '"}},
        {"avatars: change, same, removal, nothing to remove",
         {avatar("$1", kA, 0, "mxc://s/2", "mxc://s/1"), avatar("$2", kA, 10, "mxc://s/2", "mxc://s/2"),
          avatar("$3", kMe, 20, nullptr, "mxc://s/2"), avatar("$4", kA, 30, "", nullptr),
          avatar("$5", kA, 40, "", "")},
         {"$1 photo by:A", "$3 nophoto by:M!"}},
        {"a line in between ends a burst; events of other types do not",
         {member("$1", kA, kB, 0, "invite"), ev("$x", "m.room.topic", kA, 10, {{"topic", "t"}}),
          member("$2", kA, kC, 20, "invite"), member("$3", kC, kC, 30, "leave", "join"),
          member("$4", kA, kD, 40, "invite")},
         {"$2 added by:A B,C", "$3 left C", "$4 added by:A D"}},
    };
    for (const auto& c : cases) {
        // Adds the name of the case to a failure message, since all cases share the same check.
        SCOPED_TRACE(c.name);
        const auto lines = ownGroupLines(c.events, c.creationTime, c.creator, kMe, nameOf, c.publicNow);
        EXPECT_EQ(described(lines), c.expected);
    }
}

TEST(OwnGroupLines, ExtremeTimesNeitherWrapNorMerge) {
    // Times at the ends of the range: the windows compare held differences,
    // so an invitation ages of creation and bursts stay apart.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The distance from kMin to kMax does not fit in 64 bits. Plain subtraction would wrap it to
    // -1, which looks like an invitation just before the creation and would hide the line.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // Sets the time outright, because ev adds its offset to kT0 and kMax on top of that would
    // overflow.
    const auto at = [](GroupStateEvent e, std::int64_t ms) {
        e.time = ms;
        return e;
    };
    // A negative distance counts as inside a window, as with clock skew. So an invitation at kMin
    // is part of a creation at kMax, and one at kMin after one at kMax merges with it, while the
    // opposite order keeps two lines.
    const std::vector<Case> cases = {
        {"an invitation at the end of time is no part of a creation at -2^63",
         {at(member("$1", kMe, kA, 0, "invite"), kMax)}, {"$1 added by:M! A"}, kMin},
        {"an invitation at -2^63 is older than a creation at the end of time: within the window",
         {at(member("$1", kMe, kA, 0, "invite"), kMin)}, {}, kMax},
        {"invitations at -2^63 and at the end of time are no burst",
         {at(member("$1", kA, kB, 0, "invite"), kMin), at(member("$2", kA, kC, 0, "invite"), kMax)},
         {"$1 added by:A B", "$2 added by:A C"}},
        {"invitations at the end of time and at -2^63 merge as time going back",
         {at(member("$1", kA, kB, 0, "invite"), kMax), at(member("$2", kA, kC, 0, "invite"), kMin)},
         {"$2 added by:A B,C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The creation time is passed as an argument, since these cases hold no creation event.
        EXPECT_EQ(described(ownGroupLines(c.events, c.creationTime, c.creator, kMe, nameOf, c.publicNow)), c.expected);
    }
}

TEST(OwnGroupLines, WithoutASignedInUserNothingIsOwn) {
    // The creation has an empty sender and "$1" an empty target. Both equal the empty own id, and
    // neither may be taken for the own user because of it.
    const std::vector<GroupStateEvent> events{create("$c", QString(), 0), member("$1", kA, QString(), 10, "invite"),
                                              member("$2", kA, kB, 20, "invite")};
    const auto lines = ownGroupLines(events, std::nullopt, std::nullopt, QString(), nameOf, false);
    // The two lines are the creation and "$2"; "$1" names nobody and is passed over. The ASSERT
    // keeps the indexing below in range.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0].line.mine);
    EXPECT_FALSE(lines[1].line.targetIsMe);
}

TEST(OwnGroupLines, MalformedContentGivesNoLineAndNoCrash) {
    // Each event has a wrong shape in a different place: an array as content, a number as name, an
    // object as url, a plain string as join rules, and previous contents that are no objects.
    // Reading a key from such a value throws in nlohmann, so the type has to be checked before a
    // field is read.
    const std::vector<GroupStateEvent> events{
        ev("$1", "m.room.member", kA, 0, json::array(), json("x"), kB),
        ev("$2", "m.room.name", kA, 10, {{"name", 5}}, json{{"name", "Old"}}),
        ev("$3", "m.room.avatar", kA, 20, {{"url", json::object()}}, json::array()),
        ev("$4", "m.room.join_rules", kA, 30, json("public"), json(nullptr)),
    };
    EXPECT_TRUE(ownGroupLines(events, std::nullopt, kMe, kMe, nameOf, false).empty());
}
