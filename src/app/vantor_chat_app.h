#pragma once
// The root view inside the registry's root scope. It is empty for now; the
// app shell with its hosts and the sign-in gate grows here.

#include <QWidget>

namespace tolm {

class VantorChatApp : public QWidget {
    Q_OBJECT
public:
    explicit VantorChatApp(QWidget* parent = nullptr);
};

} // namespace tolm
