/*
 * Builds the text and the sheet for people who were left out of a chat. telegramMissedText splits
 * them by reason and joins the paragraphs. showTelegramMissed first asks for the invite link, then
 * builds the sheet around that text and waits for it to close. The link request can outlast the
 * screen, so the screen is checked again before any widget is made.
 */
#include "features/telegram_manage/telegram_missed.h"

#include "data/ops/telegram_group_ops.h"
#include "features/telegram_manage/manage_labels.h"
#include "features/telegram_manage/run_manage.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace tolm {

QString telegramMissedText(const AppLocalizations& l10n, const std::vector<TelegramMissed>& missed) {
    // These pointers point into missed, which stays unchanged while the text is built.
    std::vector<const TelegramMissed*> privacy;
    QStringList others;
    for (const TelegramMissed& m : missed) {
        if (m.why == TelegramMissedWhy::privacy)
            privacy.push_back(&m);
        else
            others << m.name;
    }
    QStringList paragraphs;
    if (privacy.size() == 1) {
        // Nothing is put between the name and the sentence, so the translated string has to bring
        // its own space.
        paragraphs << privacy.front()->name +
                          l10n.text("tgmRestrictsAddingThemTo");
    } else if (privacy.size() > 1) {
        // The table's sentence carries the count and the rest of the paragraph.
        paragraphs << l10n.tgmMissedMany(static_cast<std::int64_t>(privacy.size()));
    }
    // With Ann kept out by privacy and Bob and Cy for other reasons, the result is Ann's sentence,
    // an empty line, then the tgmCouldNotAdd text followed by "Bob, Cy".
    if (!others.isEmpty())
        paragraphs << l10n.text("tgmCouldNotAdd") + others.join(QStringLiteral(", "));
    return paragraphs.join(QStringLiteral("\n\n"));
}

QCoro::Task<void> showTelegramMissed(QWidget* screen, GroupRef<TelegramGroupOps> telegramGroups,
                                     std::vector<TelegramMissed> missed, std::optional<QString> chatId) {
    // QPointer turns null when the widget is destroyed, which can happen while the link is
    // awaited.
    QPointer<QWidget> shown(screen);
    std::optional<QString> link;
    if (chatId && telegramGroups) {
        try {
            auto asking = telegramGroups->telegramChatLink(*chatId);
            link = co_await std::move(asking);
        } catch (const ChatException&) {
            // No link: the sheet goes without its copy button.
        }
    }
    if (!shown) co_return;
    const AppLocalizations l10n = AppLocalizations::of(shown);
    auto* sheet = new ThemedDialog(shown);
    sheet->setObjectName(QStringLiteral("tg-missed"));
    sheet->setTitle(l10n.text("tgmInviteViaLink"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(telegramMissedText(l10n, missed), body);
    text->setObjectName(QStringLiteral("tg-missed-text"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    sheet->setContent(body);
    if (link) {
        auto* copy = new DialogButton(l10n.text("tgmCopyLink"));
        copy->setObjectName(QStringLiteral("tg-missed-copy"));
        // The handler holds its own copy of the link. The sheet closes before the bulletin shows,
        // and shown is tested again because the screen may have gone by then.
        QObject::connect(copy, &QPushButton::clicked, sheet, [sheet, shown, l10n, text = *link] {
            QApplication::clipboard()->setText(text);
            sheet->accept();
            if (shown)
                manageBulletin(shown, l10n.text("tgmLinkCopied"));
        });
        sheet->addAction(copy);
    }
    auto* skip = new DialogButton(l10n.text("tgmSkip"));
    skip->setObjectName(QStringLiteral("tg-missed-skip"));
    QObject::connect(skip, &QPushButton::clicked, sheet, &QDialog::reject);
    sheet->addAction(skip);
    auto waiting = openAndWait(sheet, [](ThemedDialog&) { return true; }, false);
    co_await std::move(waiting);
}

} // namespace tolm
