// Folder edits in flight: an edit shows before the server answers, writes go
// onto the document as the server holds it, and the shown set falls back to
// the stored one when the last write ends, with or without the edit.

#include "data/folder_changes.h"

#include "base/task_scope.h"
#include "support/fake_folder_ops.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// Runs edits through FolderChanges on top of a fake store whose writes can be held back, so a test
// can look at the shown set while an edit is in flight and again once it is released. The start
// method spawns an edit in a task scope and returns an Outcome that is filled in when the edit
// ends. The fake keeps both the raw document and the parsed stored set, and the tests compare the
// shown set with them.
QString q(const char* s) { return QString::fromUtf8(s); }

ChatFolder named(const char* id, const char* name) {
    ChatFolder f;
    f.id = q(id);
    f.name = q(name);
    return f;
}

std::vector<QString> ids(const ChatFolders& set) {
    std::vector<QString> out;
    for (const auto& f : set.folders) out.push_back(f.id);
    return out;
}

// Runs a change to its end and gives its failure, if any.
struct Outcome {
    bool done = false;
    std::optional<ChatError> error;
};
// Takes the Outcome as a shared pointer by value, so it stays alive in the coroutine even if the
// test lets go of its copy.
QCoro::Task<void> settle(QCoro::Task<void> task, std::shared_ptr<Outcome> out) {
    try {
        co_await std::move(task);
    } catch (const ChatException& e) {
        out->error = e.error();
    }
    // Reached after success and after a ChatException alike, so done means ended, not succeeded;
    // error tells the two apart.
    out->done = true;
}

class FolderChangesTest : public ::testing::Test {
protected:
    FakeFolderOps ops;
    PresetInputs inputs;
    // The lambda reads inputs through this each time it is called, so a later change to inputs
    // counts the next time the set is worked out. Both ops and inputs must be declared before this
    // member.
    FolderChanges changes{ops, [this](const std::optional<ChatFolders>& stored) { return withPresets(stored, inputs); }};
    // Last member, so it is destroyed first, before the changes and ops that its tasks use.
    TaskScope edits;  // the edits each test started

    std::shared_ptr<Outcome> start(FolderEdit edit) {
        auto out = std::make_shared<Outcome>();
        auto task = changes.change(std::move(edit));
        auto settled = settle(std::move(task), out);
        edits.spawn(std::move(settled));
        return out;
    }
};

TEST_F(FolderChangesTest, AnEditWhileLoadingAppliesToTheDefaultsAndTheServersDocument) {
    // Nothing is stored yet, so the defaults stand in and the edit has something to apply to.
    EXPECT_EQ(changes.current(), ChatFolders::defaults());
    ops.holdWrites = true;
    auto add = start([](const ChatFolders& s) { return s.withFolder(named("f1", "Work")); });
    EXPECT_TRUE(changes.editing());
    EXPECT_EQ(ids(changes.current()), (std::vector<QString>{q("personal"), q("groups"), q("unread"), q("f1")}))
        << "shown before the server answers";

    // Meanwhile another device stored a document with a folder of its own.
    ChatFolders other;
    other.folders = {named("f9", "Other")};
    // Listing the three presets marks them as already offered, so they are not added back. That is
    // why the final set is just f9 and f1.
    other.presets = {q("personal"), q("groups"), q("unread")};
    ops.store(other);
    EXPECT_EQ(ids(changes.current()).back(), q("f1")) << "the edit stays on screen while in flight";

    ops.release();
    ASSERT_TRUE(add->done);
    EXPECT_FALSE(add->error);
    EXPECT_FALSE(changes.editing());
    EXPECT_EQ(ids(changes.current()), (std::vector<QString>{q("f9"), q("f1")})) << "written onto the document as read then";
}

TEST_F(FolderChangesTest, TwoQuickEditsShowInOrderAndEndAsStored) {
    ops.store(ChatFolders::defaults());
    ops.holdWrites = true;
    std::vector<std::vector<QString>> shown;
    auto watch = changes.shown().listen([&](const ChatFolders& s) { shown.push_back(ids(s)); });
    auto rename = start([](const ChatFolders& s) {
        ChatFolder f = *s.folder(QStringLiteral("groups"));
        f.name = QStringLiteral("Teams");
        return s.withFolder(f);
    });
    // Names a single tab, which moves to the front.
    auto reorder = start([](const ChatFolders& s) { return s.reordered({QStringLiteral("unread")}); });
    // Both edits show together while neither is written: the second is applied on top of the
    // first.
    EXPECT_EQ(changes.current().folders[0].id, q("unread"));
    EXPECT_EQ(changes.current().folder(q("groups"))->name, q("Teams"));
    // Each release lets one write finish, so the first edit is done here and the second still
    // waits.
    ops.release();
    EXPECT_TRUE(changes.editing()) << "one write still in flight";
    ops.release();
    ASSERT_TRUE(rename->done && reorder->done);
    EXPECT_FALSE(changes.editing());
    EXPECT_EQ(changes.current(), *ops.stored->value());
    EXPECT_EQ(changes.current().folder(q("groups"))->name, q("Teams"));
    EXPECT_EQ(ops.writes, 2);
}

TEST_F(FolderChangesTest, AFailedWriteRestoresTheStoredSetAndReportsTheError) {
    struct Case {
        const char* name;
        std::optional<ChatError> failWrites;
        nlohmann::json document;
        ChatError error;
    };
    // The first case fails in the write itself. The second sets no write failure: the edit is
    // refused because the stored document has v 2.
    const std::vector<Case> cases = {
        {"refused write", ChatError::network, ChatFolders::defaults().toJson(), ChatError::network},
        {"newer document", std::nullopt, {{"v", 2}, {"folders", nlohmann::json::array({{{"id", "x"}}})}}, ChatError::notAllowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ops.failWrites = c.failWrites;
        // The raw document is what an edit is written onto, and the emitted set is what is shown,
        // so both have to be set to the same content.
        ops.document = c.document;
        ops.stored->emit(ChatFolders::fromJson(c.document));
        const ChatFolders before = changes.current();
        ops.holdWrites = true;
        // Two ids are removed so that the edit changes the shown set in both cases, whose
        // documents differ.
        auto out = start([](const ChatFolders& s) { return s.without(QStringLiteral("x")).without(QStringLiteral("personal")); });
        EXPECT_NE(changes.current(), before) << "shown at once";
        ops.release();
        ASSERT_TRUE(out->done);
        EXPECT_EQ(out->error, c.error);
        EXPECT_EQ(changes.current(), before);
        EXPECT_FALSE(changes.editing());
        EXPECT_EQ(*ops.document, c.document) << "nothing written";
    }
}

TEST_F(FolderChangesTest, InputsOfTheShownSetAreReadAgain) {
    ops.store(ChatFolders::defaults());
    inputs.telegram.hasChats = true;
    // Changing inputs does not update the shown set by itself; refresh works it out again.
    changes.refresh();
    EXPECT_EQ(changes.current().folders.front().id, q("telegram"));
    // An edit that returns the set as it got it still writes, and the telegram preset goes into
    // the document with it.
    run(changes.change([](const ChatFolders& s) { return s; }));
    EXPECT_EQ(ChatFolders::fromJson(*ops.document).presets.back(), q("telegram")) << "the preset is stored as offered";
}

} // namespace
} // namespace tolm::test
