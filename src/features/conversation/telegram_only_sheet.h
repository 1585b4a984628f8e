#pragma once
// What a bot key does that only Telegram's own apps can: a small sheet that
// says so and offers to open the bot or the chat in Telegram, and the
// address it opens there.
// Element keys: "telegram-only-sheet", "telegram-only-text", "open-in-telegram".

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tolm {

class LinkOpener;

class TelegramOnlySheet : public QDialog {
    Q_OBJECT
public:
    explicit TelegramOnlySheet(QWidget* parent = nullptr);
    // True once "Open in Telegram" was pressed.
    bool agreed() const { return agreed_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool agreed_ = false;
};

// The sheet over parent: true for "Open in Telegram", false when dismissed.
QCoro::Task<bool> askTelegramOnly(QWidget* parent);

// Where a bot or a person is in Telegram: the page of a valid user name,
// else the app link of a Telegram ghost's user id, else the bare short-link
// address.
QUrl telegramAppLink(const std::optional<QString>& partner, const std::optional<QString>& username);

// Hands address to the opener; when that fails and context still stands, a
// snack says the link could not be opened.
void openOutsideOrTell(QWidget* context, LinkOpener& opener, const QUrl& address);

// The sheet, then address once the user agreed and context still stands.
// ask: the sheet's question (none: the sheet itself).
QCoro::Task<void> showTelegramOnlySheet(QPointer<QWidget> context, std::shared_ptr<LinkOpener> opener, QUrl address,
                                        std::function<QCoro::Task<bool>(QWidget* parent)> ask = {});

} // namespace tolm
