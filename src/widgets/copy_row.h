#pragma once
// The label-and-value row of the info pages whose tap copies the value (a
// username, an id, a link) and tells so in a snack bar; with an edit action
// the tap edits and a long press copies.

#include "content/model_enums.h"
#include "data/chat_exception.h"
#include "widgets/settings_kit/info_row.h"

#include <functional>
#include <optional>

namespace tolm {

// A notice of the info pages: it first hides the one showing.
void showInfoSnack(QWidget* widget, const QString& text);
// A chat-service failure told the same way, in its kind's words.
void showInfoError(QWidget* widget, const ChatException& error);

// The network row of the info pages (key "info-telegram"): the network's
// badge at the theme's icon size, then "Telegram" or the network's name.
// Rows under it in its card take setLeadingSpace so their texts line up.
InfoRow* networkInfoRow(ChatNetwork network, QWidget* parent);

class CopyRow : public InfoRow {
    Q_OBJECT
public:
    CopyRow(QString value, QString label, QString copiedText, std::function<void()> onEdit = {},
            QWidget* parent = nullptr);

    // Puts the value on the clipboard as plain text and shows the copied text.
    void copy();
    const QString& copiedText() const { return copiedText_; }
    bool editable() const { return static_cast<bool>(onEdit_); }

private:
    QString copiedText_;
    std::function<void()> onEdit_;
};

} // namespace tolm
