#pragma once
// The note at the end of each network account page: which open-source
// bridge the service runs, under which licence, and the address of the
// service's source page; a tap opens that page outside the app.
// Element keys: "telegram-source", "whatsapp-source", "instagram-source".

#include "content/model_enums.h"
#include "widgets/settings_kit/section_note.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace tolm {

class AppLocalizations;
class LinkOpener;

// The source page: https on the chat host (its port kept), path "/source/".
QUrl telegramSourceUri(const QUrl& chatHost);
// The note's text: the bridge's words, a blank, the chat host and "/source".
QString sourceNoteText(const AppLocalizations& l10n, ChatNetwork network, const QUrl& chatHost);

class SourceNote : public SectionNote {
    Q_OBJECT
public:
    // opener: where the link goes (none: the note opens nothing).
    SourceNote(ChatNetwork network, QUrl chatHost, std::shared_ptr<LinkOpener> opener, QWidget* parent = nullptr);

    // Opens the source page; a failure is told in a snack bar.
    void open();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QUrl chatHost_;
    std::shared_ptr<LinkOpener> opener_;
};

} // namespace tolm
