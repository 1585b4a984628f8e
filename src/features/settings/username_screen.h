#pragma once
// The page that chooses, changes or removes the own user name of the
// network's directory: the typed name is checked by the shared rules at
// once and by the directory 300 ms after the last keystroke; saving sends
// it, and a refusal of the directory shows under the field while the
// earlier name stays the account's.
// Element keys: "username", "username-field", "username-status",
// "username-help", "username-save", "username-error".

#include "base/clock.h"
#include "data/group_ref.h"
#include "features/settings/account_page.h"

#include <QPointer>

#include <utility>

class QLabel;
class QLineEdit;

namespace tolm {

class DirectoryOps;
class GlyphButton;

struct UsernameUses {
    GroupRef<DirectoryOps> directory;
    std::shared_ptr<Clock> clock;
    // Every screen showing the handle asks the directory again.
    std::function<void()> identityChanged;
};

UsernameUses usernameUsesOf(ProviderContainer& container);

enum class UsernameVerdict { checking, available, refused };

// The runs of a text split at every "**": true for the bold ones (between a
// pair of markers); empty parts are left out.
std::vector<std::pair<QString, bool>> boldMarked(const QString& text);

class UsernameScreen : public AccountPage {
    Q_OBJECT
public:
    explicit UsernameScreen(UsernameUses uses, QWidget* parent = nullptr);
    ~UsernameScreen() override;

    // The user name when the page started: empty for none; none until known.
    const std::optional<QString>& loadedName() const { return loaded_; }
    const std::optional<std::pair<QString, UsernameVerdict>>& verdict() const { return verdict_; }
    bool busy() const { return busy_; }
    // What typing into the field does.
    void typed(const QString& text);
    void save();
    // Told when the page closed itself after a save.
    std::function<void()> onSaved;

protected:
    QString title() const override;
    void build(GroupedList& list) override;

private:
    QCoro::Task<void> loadIdentity();
    QCoro::Task<void> check(QString name);
    QCoro::Task<void> saving(QString name);
    void setVerdict(std::optional<std::pair<QString, UsernameVerdict>> verdict);
    void close();

    UsernameUses uses_;
    std::shared_ptr<Clock> clock_;
    std::optional<QString> loaded_;
    std::optional<ChatError> loadError_;
    std::optional<std::pair<QString, UsernameVerdict>> verdict_;
    std::unique_ptr<TimerHandle> timer_;
    std::optional<QString> pending_;
    bool busy_ = false;
    QPointer<QLineEdit> field_;
    QPointer<QLabel> status_;
    GlyphButton* saveButton_ = nullptr;
};

void openUsername(QWidget* from, ProviderContainer& container);

} // namespace tolm
