#pragma once
// Small elements of the conversation's frame: the banner of a network login
// that ended, and the buttons and colours its bars share.

#include "data/bridge_logins.h"
#include "data/models.h"
#include "features/conversation/keyboard_room.h"
#include "widgets/glyphs.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace tolm {

struct Theme;

// A flat text button with the element key key.
QPushButton* chromeFlatButton(QWidget* parent, const char* key, const QString& label);
// A 46 × 46 icon button of a bar.
QPushButton* chromeIconButton(QWidget* parent, const char* key, Glyph glyph);
// A bar of the frame in the theme's background; a header's icons take the
// header icon colour, other bars' buttons the text colour.
void paintChromeBar(QWidget* bar, const Theme& theme, bool header);

// Keys: "chat-banner" (the holder), "telegram-ended-banner" (the tap area).
// 40 high under the header, a glass pill with one centred, elided line.
class EndedBanner : public QWidget {
    Q_OBJECT
public:
    explicit EndedBanner(QWidget* parent = nullptr);

    void setLogin(ChatNetwork network, BridgeLoginState state);
    const QString& text() const { return text_; }
    QWidget* tapArea() const { return tap_; }

Q_SIGNALS:
    void tapped();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QWidget* tap_ = nullptr;
    ChatNetwork network_ = ChatNetwork::telegram;
    BridgeLoginState state_ = BridgeLoginState::ended;
    QString text_;
};

} // namespace tolm
