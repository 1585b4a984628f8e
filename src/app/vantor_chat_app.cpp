#include "app/vantor_chat_app.h"

namespace tolm {

VantorChatApp::VantorChatApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vantor-chat-app"));
    setWindowTitle(QStringLiteral("Tolm by Vantor"));
}

} // namespace tolm
