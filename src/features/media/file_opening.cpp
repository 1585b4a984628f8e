/*
 * Downloads a message's file and opens it, asking first where the file type and the sender call
 * for it. downloadAndOpen splits after the download: the desktop way goes through openOnComputer,
 * where launchCheck picks between opening, choosing a program and a LaunchQuestion, while the
 * other way finds a MIME type and may confirm an Android package. The view is held as a QPointer,
 * since it can go during any wait, and is checked again before it is used for a question or a
 * message.
 */
#include "features/media/file_opening.h"

#include "data/chat_exception.h"
#include "data/ops/media_ops.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "data/verified_people.h"
#include "features/media/media_slots.h"
#include "l10n/app_localizations.h"
#include "platform/downloads.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QFileInfo>
#include <QLabel>
#include <QMimeDatabase>
#include <QVBoxLayout>

namespace tolm {
namespace {

// The message with the first occurrence of mark in bold.
QString withBold(const QString& message, const QString& mark) {
    // The message is split first and each piece escaped by itself, so the only markup in the
    // result is the span and the line breaks. With the mark .exe, "a<b .exe" becomes "a&lt;b "
    // followed by the bold mark. A message without the mark is just escaped.
    const qsizetype at = message.indexOf(mark);
    auto html = [](const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); };
    if (at < 0) return html(message);
    return html(message.left(at)) + QStringLiteral("<span style=\"font-weight:600\">") + html(mark) +
           QStringLiteral("</span>") + html(message.mid(at + mark.size()));
}

QString questionText(const AppLocalizations& l10n, LaunchCheck verdict, const QString& mark) {
    switch (verdict) {
    case LaunchCheck::warnIpReveal: return l10n.text("launchIpReveal");
    case LaunchCheck::warnExecutable: return l10n.textWith("launchExecutable", {{"extension", mark}});
    default: return l10n.textWith("launchOther", {{"extension", mark}});
    }
}

} // namespace

// The type known for the file's extension wins over the one sent with the message: a .png sent as
// text/plain opens as image/png. The sent type counts only when the name tells nothing, and never
// when it claims an Android package, so that type can come only from the name.
std::optional<QString> typeToOpen(const QString& path, const std::optional<QString>& attachmentMimeType) {
    const QString name = QFileInfo(path).fileName();
    if (!fileExtension(name).isEmpty()) {
        const QMimeType byName = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        // The default type is Qt's answer for an extension it does not know, so it is treated as
        // no type.
        if (byName.isValid() && !byName.isDefault()) return byName.name();
    }
    if (attachmentMimeType && !attachmentMimeType->isEmpty() && *attachmentMimeType != kAndroidPackageType)
        return attachmentMimeType;
    return std::nullopt;
}

bool askBeforeOpening(const std::optional<QString>& mimeType, const QString& senderId, const ServiceAccountIds& ids) {
    // An absent type equals no value, so a file of unknown type is not asked about here.
    return mimeType == kAndroidPackageType && !isVerifiedAccount(ids, senderId);
}

LaunchQuestion::LaunchQuestion(LaunchCheck verdict, const QString& extension, QWidget* parent)
    : ThemedDialog(parent) {
    setObjectName(QStringLiteral("launch-question"));
    const auto l10n = AppLocalizations::of(parent ? parent : this);
    const Theme& theme = Theme::of(parent ? parent : this);
    const QString mark = QLatin1Char('.') + extension;

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    body_ = new QLabel(content);
    body_->setObjectName(QStringLiteral("launch-message"));
    // Rich text is needed for the bold span, which is why withBold has to escape everything else.
    body_->setTextFormat(Qt::RichText);
    body_->setWordWrap(true);
    body_->setText(withBold(questionText(l10n, verdict, mark), mark));
    body_->setFont(theme.text.dialogBody.font());
    column->addWidget(body_);
    // The box follows what is remembered: the address warning as a whole, or just this file
    // extension.
    remember_ = new QCheckBox(
        l10n.text(verdict == LaunchCheck::warnIpReveal ? "launchDontAskAgain" : "launchRememberType"), content);
    remember_->setObjectName(QStringLiteral("launch-remember"));
    remember_->setFont(theme.text.dialogBody.font());
    column->addWidget(remember_);
    setContent(content);

    cancel_ = new DialogButton(l10n.text("dialogCancel"), false, this);
    cancel_->setObjectName(QStringLiteral("launch-cancel"));
    sure_ = new DialogButton(l10n.text(verdict == LaunchCheck::warnExecutable ? "launchRun" : "linkOpenAction"),
                             false, this);
    sure_->setObjectName(QStringLiteral("launch-sure"));
    addAction(cancel_);
    addAction(sure_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(sure_, &QPushButton::clicked, this, &QDialog::accept);
    restyle();
}

QCoro::Task<std::optional<bool>> askToLaunch(QWidget* parent, LaunchCheck verdict, QString extension) {
    return openAndWait(new LaunchQuestion(verdict, extension, parent), [](LaunchQuestion& q) {
        // No value means the question was turned down, whatever the box says; otherwise the value
        // is the box, so false still means open.
        return q.result() == QDialog::Accepted ? std::optional<bool>(q.remember()->isChecked()) : std::nullopt;
    });
}

// Answers true or false as the opener reports, and no value when the user declined or the view was
// gone before the question could be asked.
QCoro::Task<std::optional<bool>> openOnComputer(QPointer<QWidget> view, FileOpeningUses uses, QString path,
                                                QString senderId) {
    auto opener = uses.opener;
    // Done before the name is taken, so the check and the opener both work on the path keepIn
    // gives back.
    if (const auto folder = downloadsFolder()) path = keepIn(*folder, path);

    const bool verified = isVerifiedAccount(uses.serviceAccounts(), senderId) || uses.verified(senderId);
    auto settings = uses.settings();
    // A reference into the controller's state: settings keeps the controller alive, and it is read
    // only before the first wait.
    const AppSettings& now = settings->state();
    QSet<QString> allowed;
    for (const auto& extension : now.noWarningExtensions) allowed.insert(extension);
    const QString name = QFileInfo(path).fileName();
    const LaunchCheck verdict = launchCheck(name, verified, now.ipRevealWarning, allowed);

    // These two verdicts need no question, so they go ahead without looking at the view.
    if (verdict == LaunchCheck::open) co_return co_await opener->open(path);
    if (verdict == LaunchCheck::openWith) co_return co_await opener->openWith(path);

    if (!view) co_return std::nullopt;
    const QString extension = fileExtension(name);
    const std::optional<bool> remember = co_await askToLaunch(view, verdict, extension);
    if (!remember) co_return std::nullopt;
    if (*remember) {
        // The controller may have been made again while the question was up.
        auto current = uses.settings();
        // After this the address warning is off for all files, or the extension is in the allowed
        // set that the next launchCheck gets.
        if (verdict == LaunchCheck::warnIpReveal) current->setIpRevealWarning(false);
        else current->allowExtension(extension);
    }
    co_return co_await opener->open(path);
}

QCoro::Task<> downloadAndOpen(QPointer<QWidget> view, FileOpeningUses uses, QString chatId,
                              ChatMessagePtr message, std::function<void(double)> onProgress, bool desktopLayout) {
    // Taken before the download, while the view is there to give the language.
    const QString failure = AppLocalizations::of(view).text("fileNoAppToOpen");
    const GroupRef<MediaOps> media = uses.media;
    try {
        const QString path = co_await media->downloadAttachment(chatId, message->id, std::move(onProgress));
        if (desktopLayout) {
            if (!view) co_return;
            const std::optional<bool> opened = co_await openOnComputer(view, uses, path, message->senderId);
            // Only a real false is a failure; no value, from a declined question, differs from
            // false and shows nothing.
            if (opened == false && view) showFailure(view, failure, QStringLiteral("no program opens the file"));
            co_return;
        }
        const std::optional<QString> attachmentType =
            message->attachment ? message->attachment->mimeType : std::nullopt;
        const std::optional<QString> type = typeToOpen(path, attachmentType);
        // The question is about the type found from the file, not the one the message claims.
        if (askBeforeOpening(type, message->senderId, uses.serviceAccounts())) {
            if (!view) co_return;
            const auto l10n = AppLocalizations::of(view);
            const bool sure = co_await confirm(view, l10n.text("linkOpenAction"), l10n.text("fileAndroidPackageQuestion"));
            // The view may have closed while the question was up; then even a yes opens nothing.
            if (!sure || !view) co_return;
        }
        const bool opened = co_await uses.opener->open(path, type);
        if (!opened && view) showFailure(view, failure, QStringLiteral("no program opens the file"));
    } catch (const ChatException& e) {
        // Only chat service failures are shown here; other exceptions go on to whoever awaits this
        // task.
        if (view) showChatError(view, e.error(), e.retryAfter());
    }
}

} // namespace tolm
