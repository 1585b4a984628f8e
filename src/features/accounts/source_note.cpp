#include "features/accounts/source_note.h"

#include "l10n/app_localizations.h"
#include "widgets/link_opener.h"
#include "widgets/snack_bar.h"

#include <QMouseEvent>

namespace tolm {

namespace {

// The host with its port when it has one: what the note shows and where it leads.
QString hostPart(const QUrl& chatHost) {
    QString host = chatHost.host();
    if (chatHost.port() > 0) host += QStringLiteral(":%1").arg(chatHost.port());
    return host;
}

const char* wordsOf(ChatNetwork network) {
    switch (network) {
    case ChatNetwork::whatsapp: return "sourceNoteWhatsapp";
    case ChatNetwork::instagram: return "sourceNoteInstagram";
    case ChatNetwork::telegram:
    case ChatNetwork::vantor: break;
    }
    return "sourceNoteTelegram";
}

QString keyOf(ChatNetwork network) {
    switch (network) {
    case ChatNetwork::whatsapp: return QStringLiteral("whatsapp-source");
    case ChatNetwork::instagram: return QStringLiteral("instagram-source");
    case ChatNetwork::telegram:
    case ChatNetwork::vantor: break;
    }
    return QStringLiteral("telegram-source");
}

} // namespace

QUrl telegramSourceUri(const QUrl& chatHost) {
    QUrl uri;
    uri.setScheme(QStringLiteral("https"));
    uri.setHost(chatHost.host());
    if (chatHost.port() > 0) uri.setPort(chatHost.port());
    uri.setPath(QStringLiteral("/source/"));
    return uri;
}

QString sourceNoteText(const AppLocalizations& l10n, ChatNetwork network, const QUrl& chatHost) {
    return l10n.text(wordsOf(network)) + QLatin1Char(' ') + hostPart(chatHost) + QStringLiteral("/source");
}

SourceNote::SourceNote(ChatNetwork network, QUrl chatHost, std::shared_ptr<LinkOpener> opener, QWidget* parent)
    : SectionNote(QString(), parent), chatHost_(std::move(chatHost)), opener_(std::move(opener)) {
    setObjectName(keyOf(network));
    setText(sourceNoteText(AppLocalizations::of(parent ? parent : this), network, chatHost_));
    setCursor(Qt::PointingHandCursor);
}

void SourceNote::open() {
    // An https page opens without asking, through the app's one way out.
    const LinkLaunchResult result =
        opener_ ? launchLink(*opener_, telegramSourceUri(chatHost_), {}) : LinkLaunchResult::failed;
    if (result != LinkLaunchResult::opened) showSnack(this, AppLocalizations::of(this).text("sourceOpenFailed"));
}

void SourceNote::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
    SectionNote::mouseReleaseEvent(event);
}

} // namespace tolm
