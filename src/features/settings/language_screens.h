#pragma once
// Two small choice pages: the interface language with the language the
// user's own messages are translated into, and the quick reaction a double
// tap puts. A tap writes the setting at once and moves the check mark; the
// page stays open.
// Element keys: "language-screen", "language-<system|ru|en>" (check
// "chosen"), "translate-to-<code>" (check "translate-to-chosen");
// "quick-reaction-screen", "quick-reaction-<emoji>" (check
// "quick-reaction-chosen").

#include "base/feed.h"
#include "features/settings/settings_uses.h"

#include <QString>
#include <QWidget>

#include <span>

namespace tolm {

class GroupedScaffold;

// The translation targets in the order shown.
std::span<const char* const> translationTargets();
// The quick reactions in the order shown.
std::span<const QString> quickReactions();

class LanguageScreen : public QWidget {
    Q_OBJECT
public:
    explicit LanguageScreen(AppSettingsUses uses, QWidget* parent = nullptr);
    ~LanguageScreen() override;
    int builds() const { return builds_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void scheduleRebuild();
    AppSettingsUses uses_;
    GroupedScaffold* scaffold_ = nullptr;
    bool pending_ = false;
    int builds_ = 0;
    Subscription watch_;
};

class QuickReactionScreen : public QWidget {
    Q_OBJECT
public:
    explicit QuickReactionScreen(AppSettingsUses uses, QWidget* parent = nullptr);
    ~QuickReactionScreen() override;
    int builds() const { return builds_; }

private:
    void rebuild();
    void scheduleRebuild();
    AppSettingsUses uses_;
    GroupedScaffold* scaffold_ = nullptr;
    bool pending_ = false;
    int builds_ = 0;
    Subscription watch_;
};

} // namespace tolm
