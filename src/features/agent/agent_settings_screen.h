#pragma once
// The agent's preferences that the service keeps for the account: the name
// the agent goes by, how it addresses the user, and the user's interests.
// Element keys: "agent-settings", "agent-settings-save",
// "agent-settings-name", "agent-settings-address", "agent-settings-interests".

#include "base/task_scope.h"
#include "data/agent_records.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace tolm {

class GlyphButton;
class GroupedScaffold;

class AgentSettingsScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        std::function<QCoro::Task<AgentPreferences>()> preferences;
        std::function<QCoro::Task<AgentPreferences>(AgentPreferences)> save;
    };
    explicit AgentSettingsScreen(Uses uses, QWidget* parent = nullptr);

    bool loaded() const { return loaded_; }
    bool saving() const { return saving_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* addressField() const { return address_; }
    QPlainTextEdit* interestsField() const { return interests_; }
    GlyphButton* saveButton() const { return save_; }
    GroupedScaffold* scaffold() const { return scaffold_; }
    void save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> saveNow();
    void showValues(const AgentPreferences& p);
    void refresh();

    Uses uses_;
    bool loaded_ = false;
    bool saving_ = false;
    bool started_ = false;
    GroupedScaffold* scaffold_ = nullptr;
    GlyphButton* save_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPlainTextEdit* interests_ = nullptr;
    TaskScope tasks_;
};

} // namespace tolm
