/*
 * Drives the passcode entry as a user and its owner would, through buttons found by object name,
 * key events and the controller, and checks what reaches the submit callback. A PIN submits itself
 * 80 ms after its fourth digit, while a password waits for Return or its button. The fake clock
 * has to be advanced for a PIN to arrive. The remaining tests cover the shake, the scaled sizes
 * and the switch between the two kinds.
 */
#include "features/passcode/passcode_entry.h"
#include "support/fake_clock.h"
#include "widgets/theme/settings_screens_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::passcode_entry_rig {

using namespace std::chrono_literals;

struct EntryRig {
    explicit EntryRig(PasscodeKind kind = PasscodeKind::pin)
        : entry(kind, [this](const QString& code) { submitted << code; }, &controller, clock) {
        entry.resize(360, 480);
        entry.show();
    }
    // Returns null when no such button exists, which a test below uses to show that the
    // fingerprint cell is absent.
    QAbstractButton* cell(const char* key) {
        return entry.findChild<QAbstractButton*>(QString::fromLatin1(key));
    }
    // A failed ASSERT leaves this function but not the calling test; its job here is to keep a
    // missing button from being dereferenced.
    void tap(const char* key) {
        QAbstractButton* b = cell(key);
        ASSERT_NE(b, nullptr) << key;
        b->click();
    }
    // Looked up on every call because switching the kind removes and creates the field; it is null
    // while the entry takes a PIN.
    QLineEdit* field() { return entry.findChild<QLineEdit*>(QStringLiteral("passcode-field")); }

    // The order of these members matters: entry comes last, so the clock, controller and list it
    // is wired to exist before it and outlive it.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    PasscodeEntryController controller;
    QStringList submitted;
    PasscodeEntry entry;
};

TEST(PasscodeEntryPin, TypingTable) {
    // The pin is what the entry still holds at the end. It stays "1234" after a submit, since
    // emptying it is left to the owner through the controller.
    struct Step {
        const char* name;
        std::function<void(EntryRig&)> act;
        const char* pin;
        QStringList submitted;
    };
    const Step cases[] = {
        {"four taps submit after the pause",
         [](EntryRig& r) {
             for (const char* k : {"pin-1", "pin-2", "pin-3", "pin-4"}) r.tap(k);
             // One millisecond short of the pause nothing may have been sent; the next one reaches
             // 80 ms and submits.
             r.clock->advance(79ms);
             EXPECT_TRUE(r.submitted.isEmpty());
             r.clock->advance(1ms);
         },
         "1234", {QStringLiteral("1234")}},
        {"a fifth digit is ignored",
         [](EntryRig& r) {
             for (const char* k : {"pin-1", "pin-2", "pin-3", "pin-4", "pin-5"}) r.tap(k);
             // The fifth digit came from the pad and the sixth comes from the keyboard, so both
             // ways in are shown to stop at four.
             QTest::keyClick(&r.entry, '6');
             r.clock->advance(80ms);
         },
         "1234", {QStringLiteral("1234")}},
        {"backspace within the pause cancels the submit",
         [](EntryRig& r) {
             for (const char* k : {"pin-9", "pin-8", "pin-7", "pin-6"}) r.tap(k);
             // Half of the pause has gone when a digit is removed. The 200 ms that follow would
             // have been ample for the submit, had it not been cancelled.
             r.clock->advance(40ms);
             r.tap("pin-back");
             r.clock->advance(200ms);
         },
         "987", {}},
        {"keyboard digits and backspace",
         [](EntryRig& r) {
             QTest::keyClicks(&r.entry, QStringLiteral("20"));
             // Takes the 0 off "20", so that the three fives make 2555.
             QTest::keyClick(&r.entry, Qt::Key_Backspace);
             QTest::keyClicks(&r.entry, QStringLiteral("555"));
             r.clock->advance(80ms);
         },
         "2555", {QStringLiteral("2555")}},
        {"letters pass by",
         [](EntryRig& r) {
             QTest::keyClicks(&r.entry, QStringLiteral("a1b"));
             // A false result says that the entry did not use the key.
             EXPECT_FALSE(r.entry.takeKey(Qt::Key_A, QStringLiteral("a")));
         },
         "1", {}},
        {"a disabled pad refuses digits, the keyboard's backspace still works",
         [](EntryRig& r) {
             QTest::keyClicks(&r.entry, QStringLiteral("12"));
             // From "12", the tapped 3 and the typed 4 are refused and the backspace removes the
             // 2, which leaves "1".
             r.entry.setEntryEnabled(false);
             r.tap("pin-3");
             QTest::keyClick(&r.entry, '4');
             QTest::keyClick(&r.entry, Qt::Key_Backspace);
         },
         "1", {}},
    };
    for (const Step& s : cases) {
        SCOPED_TRACE(s.name);
        EntryRig rig;
        s.act(rig);
        EXPECT_EQ(rig.entry.pin(), QString::fromLatin1(s.pin));
        EXPECT_EQ(rig.submitted, s.submitted);
    }
}

TEST(PasscodeEntryPin, TheOwnerClearsOrShakes) {
    EntryRig rig;
    QTest::keyClicks(&rig.entry, QStringLiteral("1234"));
    rig.clock->advance(80ms);
    // Wrong empties the dots and starts the shake; clear, used on the second rig, empties them
    // without shaking.
    rig.controller.wrong();
    EXPECT_TRUE(rig.entry.pin().isEmpty());
    EXPECT_TRUE(rig.entry.shaking());

    EntryRig other;
    QTest::keyClicks(&other.entry, QStringLiteral("12"));
    other.controller.clear();
    EXPECT_TRUE(other.entry.pin().isEmpty());
    EXPECT_FALSE(other.entry.shaking());
    // Without a fingerprint callback the cell stays empty.
    EXPECT_EQ(other.cell("pin-fingerprint"), nullptr);
    int asked = 0;
    // The callback arrives after the pad was built, so setting it has to add the cell there and
    // then.
    other.entry.setFingerprint([&] { ++asked; });
    other.tap("pin-fingerprint");
    EXPECT_EQ(asked, 1);
}

TEST(PasscodeEntryPin, TheShakeSwingsAndComesToRest) {
    EXPECT_DOUBLE_EQ(PasscodeEntry::shakeOffset(0), 0);
    EXPECT_NEAR(PasscodeEntry::shakeOffset(1), 0, 1e-9);
    // The envelope is at its peak of 1 half way through, so the zero here comes from the sine
    // crossing its axis.
    EXPECT_NEAR(PasscodeEntry::shakeOffset(0.5), 0, 1e-9);
    // The swing's envelope 4v(1 - v) times the reach, at the sine's crests.
    const double reach = kSettingsScreensMetrics.passcodeShake.reach;
    // At 0.125 the envelope is 4 × 0.125 × 0.875 = 0.4375 with the sine at 1; at 0.375 it is 4 ×
    // 0.375 × 0.625 = 0.9375 with the sine at -1.
    EXPECT_NEAR(PasscodeEntry::shakeOffset(0.125), 0.4375 * reach, 1e-9);
    EXPECT_NEAR(PasscodeEntry::shakeOffset(0.375), -0.9375 * reach, 1e-9);
}

// The PIN's dots and the password's submit button grow with the interface
// scale and follow a change of it.
TEST(PasscodeEntryLook, TheDotsAndTheSubmitButtonFollowTheInterfaceScale) {
    auto sharedClock = std::make_shared<test::FakeClock>();
    PasscodeEntryController controller;
    // Declared after the clock and the controller, so the entries it owns as children are
    // destroyed while both still exist.
    ThemeScope scope(Theme::light(true));
    auto* pin = new PasscodeEntry(PasscodeKind::pin, [](const QString&) {}, &controller, sharedClock, &scope);
    auto* password = new PasscodeEntry(PasscodeKind::password, [](const QString&) {}, &controller, sharedClock, &scope);
    // Ending at 1.0 again shows that sizes come from the base metrics and do not build up from one
    // change to the next.
    for (const double k : {1.0, 1.25, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        scope.setTheme(scaledTheme(Theme::light(true), k));
        // Rounds once, after the sum is scaled: 10 at 1.25 is 12.5 and becomes 13. Rounding the
        // slots and gaps one by one could miss the total by some pixels.
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        auto* dots = pin->findChild<QWidget*>(QStringLiteral("pin-dots"));
        ASSERT_TRUE(dots);
        const PasscodeEntryMetrics& m = kSettingsScreensMetrics.passcodeEntry;
        EXPECT_EQ(dots->size(), QSize(px(4 * m.dotSlot + 3 * m.dotGap), px(m.dotsHeight))) << "four slots and their gaps";
        auto* submit = password->findChild<QWidget*>(QStringLiteral("passcode-submit"));
        ASSERT_TRUE(submit);
        EXPECT_EQ(submit->size(), QSize(px(m.submit), px(m.submit)));
    }
}

TEST(PasscodeEntryPassword, SubmitsAsTyped) {
    EntryRig rig(PasscodeKind::password);
    ASSERT_NE(rig.field(), nullptr);
    EXPECT_EQ(rig.field()->echoMode(), QLineEdit::Password);
    rig.tap("passcode-submit");
    QTest::keyClick(rig.field(), Qt::Key_Return);
    EXPECT_TRUE(rig.submitted.isEmpty()) << "an empty field submits nothing";
    // The outer spaces are part of the password and must come through untrimmed. Both submits send
    // the same text, so sending does not empty the field.
    QTest::keyClicks(rig.field(), QStringLiteral("  my pass  "));
    QTest::keyClick(rig.field(), Qt::Key_Return);
    rig.tap("passcode-submit");
    EXPECT_EQ(rig.submitted, (QStringList{QStringLiteral("  my pass  "), QStringLiteral("  my pass  ")}));
    rig.entry.setEntryEnabled(false);
    rig.tap("passcode-submit");
    EXPECT_EQ(rig.submitted.size(), 2);
    // The owner can still empty the field while entry is disabled.
    rig.controller.clear();
    EXPECT_TRUE(rig.field()->text().isEmpty());
}

TEST(PasscodeEntryPassword, SwitchingTheKindEmptiesBoth) {
    EntryRig rig;
    QTest::keyClicks(&rig.entry, QStringLiteral("12"));
    rig.entry.setKind(PasscodeKind::password);
    EXPECT_TRUE(rig.entry.pin().isEmpty());
    ASSERT_NE(rig.field(), nullptr);
    QTest::keyClicks(rig.field(), QStringLiteral("abc"));
    rig.entry.setKind(PasscodeKind::pin);
    // The field is gone in PIN mode, so the "abc" typed before cannot return with the next switch.
    EXPECT_EQ(rig.field(), nullptr);
    rig.entry.setKind(PasscodeKind::password);
    EXPECT_TRUE(rig.field()->text().isEmpty());
}

} // namespace tolm::passcode_entry_rig
