#pragma once
// The signed-in home until the desktop home takes its place: an empty page
// with a way to sign out. Element keys: "home-screen", "home-sign-out".

#include "base/task_scope.h"

#include <QWidget>

namespace tolm {

class ProviderContainer;

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(ProviderContainer& container, QWidget* parent = nullptr);

private:
    ProviderContainer& container_;
    TaskScope tasks_;
};

} // namespace tolm
