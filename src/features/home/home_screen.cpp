#include "features/home/home_screen.h"

#include "base/registry/registry.h"
#include "data/chat_service.h"
#include "data/providers.h"
#include "l10n/app_localizations.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tolm {

HomeScreen::HomeScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("home-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* signOut = new QPushButton(AppLocalizations::of(this).text("homeLogOut"), this);
    signOut->setObjectName(QStringLiteral("home-sign-out"));
    layout->addWidget(signOut, 0, Qt::AlignCenter);
    layout->addStretch(1);
    connect(signOut, &QPushButton::clicked, this, [this, signOut] {
        signOut->setEnabled(false);
        // Signing out never fails; the gate shows the login screen after it.
        tasks_.spawn(container_.read(chatServiceProvider)->session().logout());
    });
}

} // namespace tolm
