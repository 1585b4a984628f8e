#include "widgets/texts/service_text.h"

#include "l10n/app_localizations.h"

#include <QStringList>

namespace tolm {

namespace {

QString shownName(const TelegramServicePerson& person) {
    return person.name.isEmpty() ? person.id : person.name;
}

} // namespace

QString telegramServiceText(const AppLocalizations& l10n, const TelegramService& service) {
    using Kind = TelegramServiceKind;
    const QString actor = service.actor ? shownName(*service.actor) : QString();
    QStringList names;
    for (const auto& person : service.people) names << shownName(person);
    const QString people = names.join(QStringLiteral(", "));
    const bool mine = service.mine;
    const bool me = service.targetIsMe;
    switch (service.kind) {
    case Kind::groupCreated:
        return mine ? l10n.text("serviceGroupCreatedMine") : l10n.textWith("serviceGroupCreated", {{"actor", actor}});
    case Kind::added:
        if (mine) return l10n.textWith("serviceAddedMine", {{"people", people}});
        if (me) return l10n.textWith("serviceAddedMe", {{"actor", actor}});
        return l10n.textWith("serviceAdded", {{"actor", actor}, {"people", people}});
    case Kind::joinedByLink:
        return me ? l10n.text("serviceJoinedByLinkMe") : l10n.textWith("serviceJoinedByLink", {{"people", people}});
    case Kind::left:
        return me ? l10n.text("serviceLeftMe") : l10n.textWith("serviceLeft", {{"people", people}});
    case Kind::removed:
        if (mine) return l10n.textWith("serviceRemovedMine", {{"people", people}});
        if (me) return l10n.textWith("serviceRemovedMe", {{"actor", actor}});
        return l10n.textWith("serviceRemoved", {{"actor", actor}, {"people", people}});
    case Kind::titleChanged:
        return mine ? l10n.textWith("serviceTitleChangedMine", {{"name", service.text}})
                    : l10n.textWith("serviceTitleChanged", {{"actor", actor}, {"name", service.text}});
    case Kind::photoChanged:
        return mine ? l10n.text("servicePhotoChangedMine") : l10n.textWith("servicePhotoChanged", {{"actor", actor}});
    case Kind::photoRemoved:
        return mine ? l10n.text("servicePhotoRemovedMine") : l10n.textWith("servicePhotoRemoved", {{"actor", actor}});
    default:
        return {};
    }
}

} // namespace tolm
