#pragma once
// The passcode's settings page and the screen that takes a new code twice.
// Both change the passcode only through the controller. The page asks for
// the current code first when one is set; the create screen is laid over the
// page while it runs.
// Element keys: "passcode-screen", "passcode-back", "passcode-ask-title", "passcode-enable",
// "passcode-change", "passcode-fingerprint", "passcode-auto-lock",
// "passcode-switcher", "passcode-turn-off", "passcode-create",
// "passcode-create-title", "passcode-create-line", "passcode-switch-kind",
// "auto-lock-" + seconds (the dialog's choices).

#include "base/clock.h"
#include "base/feed.h"
#include "base/task_scope.h"
#include "data/passcode/passcode.h"
#include "features/passcode/passcode_lock_view.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace tolm {

class AppLocalizations;
class PasscodeController;
class PasscodeEntry;
class PasscodeEntryController;
class ProviderContainer;

// The text of an auto-lock choice ("in 5 hours" for anything unknown).
QString autoLockText(const AppLocalizations& l10n, int seconds);

// Takes a new code twice; done(true) once it is made, done(false) on back.
class PasscodeCreateScreen : public QWidget {
    Q_OBJECT
public:
    explicit PasscodeCreateScreen(const PasscodeUses& uses, QWidget* parent = nullptr);

    PasscodeKind kind() const { return kind_; }
    bool mismatch() const { return mismatch_; }
    bool hasFirstEntry() const { return first_.has_value(); }
    PasscodeEntry* entry() const { return entry_; }
    void switchKind();

Q_SIGNALS:
    void done(bool created);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void submit(const QString& code);
    void retranslate();

    std::shared_ptr<PasscodeController> controller_;
    PasscodeKind kind_;
    std::optional<QString> first_;
    bool mismatch_ = false;
    PasscodeEntryController* entryController_ = nullptr;
    PasscodeEntry* entry_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* line_ = nullptr;
    QPushButton* switchKind_ = nullptr;
};

class PasscodeScreen : public QWidget {
    Q_OBJECT
public:
    enum class Page { ask, none, settings };

    PasscodeScreen(PasscodeUses uses, bool desktop, QWidget* parent = nullptr);
    ~PasscodeScreen() override;

    Page page() const { return page_; }
    PasscodeCreateScreen* createScreen() const { return create_; }
    // The choice the auto-lock dialog answers with (tests answer for it).
    std::function<std::optional<int>(int current)> askAutoLock;

Q_SIGNALS:
    // The back arrow of the page bar, or Escape.
    void backRequested();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* askPage();
    QWidget* nonePage();
    QWidget* settingsPage();
    void openCreate();
    void submitAsk(const QString& code);
    void startWait(std::chrono::milliseconds wait);
    std::optional<int> autoLockDialog(int current);
    QCoro::Task<> turnOff();

    PasscodeUses uses_;
    std::shared_ptr<PasscodeController> controller_;
    std::shared_ptr<Clock> clock_;
    bool desktop_;
    bool entered_ = false;
    Page page_ = Page::none;
    QVBoxLayout* column_ = nullptr;
    QLabel* barTitle_ = nullptr;
    QWidget* current_ = nullptr;
    PasscodeCreateScreen* create_ = nullptr;
    PasscodeEntryController* askController_ = nullptr;
    QLabel* askTitle_ = nullptr;
    PasscodeEntry* askEntry_ = nullptr;
    std::unique_ptr<TimerHandle> ticker_;
    Subscription state_;
    TaskScope tasks_;
};

// Opens the passcode's page as a section (in the desktop chat pane, else as
// a page); its back closes it.
void openPasscodeScreen(QWidget* from, ProviderContainer& container);

} // namespace tolm
