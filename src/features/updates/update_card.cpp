/*
 * Draws the card a chat shows for an app update and keeps one such card per message that carries
 * an announcement. A card holds its own announcement plus the newest one known, and rebuilds its
 * whole body whenever that newest one or the controller's progress or ready feed changes. Clicks
 * go back to the controller, which reports through the same feeds, so the card stores no download
 * state of its own. For a message list, the row helper picks the newest announcement, hands it to
 * the cards, makes cards on demand and measures them for a given width. Its full message pass has
 * to run before the incremental one can skip work.
 */
#include "features/updates/update_card.h"

#include "base/registry/registry.h"
#include "data/host_settings.h"
#include "features/media/media_formats.h"
#include "features/media/media_slots.h"
#include "features/updates/update_controller.h"
#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/link_opener.h"
#include "widgets/snack_bar.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <set>

namespace tolm {

namespace {


// Text is plain by default, so tags inside a version or a size show as typed. A caller that passes
// rich must hand over text that is already escaped, as markedText returns it. QLabel paints with
// the WindowText role, so the colour goes into the palette, and word wrap makes the label's height
// depend on its width.
QLabel* cardLabel(const QString& key, const QString& text, const TextStyle& style, const QColor& color, QWidget* parent,
                  bool rich = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// Where a build without a file for platform belongs: another desktop when
// it carries a desktop file, else the phones.
const char* notForKey(const UpdateAnnouncement& a, UpdatePlatform platform) {
    switch (platform) {
    case UpdatePlatform::windows: return a.macos ? "updateNotForWindows" : "updatePhonesOnly";
    case UpdatePlatform::macos: return a.windows ? "updateNotForMac" : "updatePhonesOnly";
    case UpdatePlatform::linuxDesktop: return a.macos || a.windows ? "updateNotForLinux" : "updatePhonesOnly";
    // Android shares the phones text with the line after the switch, which also answers for a
    // value outside the enum.
    case UpdatePlatform::android: break;
    }
    return "updatePhonesOnly";
}

// Takes the host name alone from the active hosts, with the scheme fixed to https and no port or
// path carried over. It is worked out at each call, so the link text and the opened page both
// follow the hosts active at that moment.
QUrl updatePageUrl() {
    QUrl page;
    page.setScheme(QStringLiteral("https"));
    page.setHost(activeHosts().chatHost.host());
    return page;
}

} // namespace

// Turns pairs of double asterisks into medium-weight spans and escapes everything else. For "5 < 6
// **new**" the piece before the match is escaped by itself, "new" is escaped and wrapped, and the
// empty rest adds nothing. Escaping piece by piece keeps the spans the only live tags in the
// result. An asterisk pair without a partner stays as text.
QString markedText(const QString& text) {
    // The lazy group ends at the nearest closing pair, so "**a** x **b**" gives two spans and not
    // one long one. A dot does not match a line break, so bold text has to open and close on the
    // same line.
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    QString out;
    qsizetype at = 0;
    auto it = bold.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at).toHtmlEscaped();
        out += QStringLiteral("<span style=\"font-weight:500\">") + m.captured(1).toHtmlEscaped() + QStringLiteral("</span>");
        at = m.capturedEnd();
    }
    out += text.mid(at).toHtmlEscaped();
    return out;
}

QString updateFailureText(UpdateFailure failure, bool ru) {
    const AppLocalizations l10n = AppLocalizations::forRussian(ru);
    switch (failure) {
    case UpdateFailure::download:
        return l10n.text("updateTheUpdateCouldNot");
    case UpdateFailure::checksum:
        // The damaged file is gone: nothing of it is opened.
        return l10n.text("updateTheUpdateFileIs");
    case UpdateFailure::installer:
        return l10n.text("updateTheAndroidInstallerCould");
    case UpdateFailure::notAllowed:
        return l10n.text("updateAndroidDidNotAllow");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new failure has no text here.
    return {};
}

UpdateButton::UpdateButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedHeight(40);
    setCursor(Qt::PointingHandCursor);
}

// The fraction is kept within 0 and 1, so 1.2 paints a full bar and never one past the edge. It
// matters only for the progress look; the other looks ignore it.
void UpdateButton::setLook(Look look, double fraction) {
    look_ = look;
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    update();
}

void UpdateButton::resizeEvent(QResizeEvent* event) {
    // The button gets its real width from the layout after the cancel button was made, so the
    // position is set here on each resize. It is found by object name, which must stay the one
    // rebuild() gives it: at a width of 300, a 40 wide cancel button lands at 260.
    QAbstractButton::resizeEvent(event);
    // The cancel button sits at the end edge.
    if (auto* cancel = findChild<QWidget*>(QStringLiteral("update-cancel"))) cancel->move(width() - cancel->width(), 0);
}

void UpdateButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    const bool accent = look_ == Look::accent;
    QColor fill = accent ? theme.colors.accent : theme.colors.accentContainer;
    // Only the accent look fades when disabled. The muted "installed" button is disabled too but
    // keeps its full colour.
    if (accent && !isEnabled()) fill.setAlphaF(0.5);
    p.fillPath(shape, fill);
    if (look_ == Look::progress && fraction_ > 0) {
        QColor bar = theme.colors.accent;
        bar.setAlphaF(0.35f);
        // The clip gives the bar the button's rounded corners. It has to be undone before the text
        // is drawn, which is why the state is saved and restored around the fill. At a width of
        // 300 and a fraction of 0.5 the bar covers the first 150.
        p.save();
        p.setClipPath(shape);
        p.fillRect(QRectF(0, 0, width() * fraction_, height()), bar);
        p.restore();
    }
    p.setPen(accent ? theme.colors.onAccent : theme.colors.accentText);
    const TextStyle style = theme.text.buttonLabel.withSize(15).withWeight(500);
    p.setFont(style.font());
    const QRectF box = QRectF(rect()).adjusted(inset_, 0, -inset_, 0);
    const QFontMetricsF fm(p.font());
    if (check_) {
        // The check mark and the label, centred together.
        const double gap = 6;
        // The label is shortened before the group is measured, leaving room for the 18 wide mark
        // and the gap. A label 76 wide makes a group of 18 + 6 + 76 = 100, which then starts 50
        // left of the centre.
        const QString label = fm.elidedText(text(), Qt::ElideRight, box.width() - 18 - gap);
        const double w = 18 + gap + fm.horizontalAdvance(label);
        const double x = box.center().x() - w / 2;
        paintGlyph(p, QRectF(x, (height() - 18) / 2.0, 18, 18), Glyph::check, p.pen().color(), 18);
        // The extra 1 of width keeps rounding from cutting the last letter.
        p.drawText(QRectF(x + 18 + gap, 0, w - 18 - gap + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
        return;
    }
    p.drawText(box, Qt::AlignCenter, fm.elidedText(text(), Qt::ElideRight, box.width()));
}

QSize UpdateButton::sizeHint() const {
    // The hint is five times as wide as high, so a height of 40 gives 200 by 40; layouts that
    // stretch the button override the width.
    const int h = scaledPixels(this, 40);
    return {5 * h, h};
}

// The card copes with each of these being empty: without a controller it still shows the release
// but starts nothing, without a link opener it reports that the link did not open, and without a
// file opener a click on the package does nothing.
UpdateCardUses updateCardUses(ProviderContainer& container) {
    UpdateCardUses uses;
    uses.controller = container.read(updateControllerProvider);
    uses.links = container.read(linkOpenerProvider);
    uses.files = container.read(fileOpenerProvider);
    return uses;
}

UpdateCard::UpdateCard(UpdateCardUses uses, UpdateAnnouncement announcement, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), own_(std::move(announcement)) {
    setObjectName(QStringLiteral("update-card"));
    // The card's own width plus its padding; word-wrapped texts need a set width.
    setFixedWidth(kMaxWidth + 2 * kPadding);
    controller_ = uses_.controller;
    column_ = new QVBoxLayout(this);
    // The bottom margin is 6 smaller because the body adds 6 of its own below its content, so the
    // sum equals the other sides.
    column_->setContentsMargins(kPadding, kPadding, kPadding, kPadding - 6);
    if (controller_) {
        // Both listeners rebuild from the controller's current values and ignore the value passed
        // in, so it does not matter which feed reports first.
        stateWatch_ = controller_->state().listen([this](const std::optional<UpdateProgress>&) { rebuild(); });
        readyWatch_ = controller_->ready().listen([this](const std::optional<ReadyUpdate>&) { rebuild(); });
    }
    rebuild();
}

UpdateCard::~UpdateCard() = default;

void UpdateCard::setEmbedded(bool embedded) {
    if (embedded == embedded_) return;
    embedded_ = embedded;
    // Lifts the fixed width from the constructor and drops the padding, since the row decides
    // both. The width is then set again for each row by UpdateRowCards::cardHeight().
    if (embedded) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        column_->setContentsMargins(0, 0, 0, 0);
    }
    rebuild();
}

void UpdateCard::paintEvent(QPaintEvent*) {
    // The bubble around it draws the background.
    if (embedded_) return;
    // Alone, it stands on the chat like an incoming message.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(box, Theme::of(this).colors.bubbleIn);
}

// The other announcement wins only with a strictly higher build: own 41 and newest 41 give the own
// one. The result refers to a member, not a copy, and rebuild() compares its address with own_ to
// choose the button's text, so returning by value would break that test.
const UpdateAnnouncement& UpdateCard::newest() const {
    return newest_ && newest_->build > own_.build ? *newest_ : own_;
}

void UpdateCard::setNewest(std::optional<UpdateAnnouncement> newest) {
    // The row helper passes the newest announcement to each kept card on every full pass; this
    // check spares the unchanged ones a rebuild.
    if (newest == newest_) return;
    newest_ = std::move(newest);
    rebuild();
}

// Makes the whole body anew from the current state. The header, size, intro and notes describe
// this message's own release, while the progress, the ready package and the button follow the
// newest one. With own build 40 and newest 42, the title tells of 40 and the button offers 42.
void UpdateCard::rebuild() {
    const Theme& theme = Theme::of(this);
    const bool ru = AppLocalizations::of(this).isRussian();
    const AppLocalizations l10n = AppLocalizations::of(this);
    const UpdatePlatform platform = controller_ ? controller_->platform() : runningUpdatePlatform();
    const auto file = fileFor(own_, platform);
    const UpdateAnnouncement& latest = newest();
    const InstalledApp installed = InstalledApp::current();
    const bool newer = isNewerThanInstalled(latest, installed);
    std::optional<UpdateProgress> progress = controller_ ? controller_->current() : std::nullopt;
    // Progress carries the checksum of the file it belongs to. Progress of some other release is
    // dropped here, so this card does not show a foreign bar or failure.
    if (progress && progress->id != latest.sha256) progress.reset();
    const bool failure = progress && progress->stage == UpdateStage::failed && progress->failure.has_value();
    const UpdateFailure failureKind = failure ? *progress->failure : UpdateFailure::download;
    // The feed may have no value yet or hold a value that says there is no package; value_or folds
    // both into an empty optional. A package of another release is then dropped by its checksum,
    // as above.
    std::optional<ReadyUpdate> ready = controller_ ? controller_->ready().value().value_or(std::nullopt) : std::nullopt;
    if (ready && ready->id != latest.sha256) ready.reset();

    if (body_) {
        column_->removeWidget(body_);
        // The old body may hold the very button whose click led to this rebuild, so it is deleted
        // later from the event loop and not at once. Until then it is hidden, or it would show
        // under the new one.
        body_->deleteLater();
        body_->hide();
    }
    body_ = new QWidget(this);
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 6);
    col->setSpacing(0);

    // Header: the logo and the release.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* logo = new QLabel(body_);
    logo->setObjectName(QStringLiteral("update-logo"));
    {
        // 48 by 48 with corners of 12, under the interface scale.
        const qreal dpr = devicePixelRatioF();
        const double k = theme.metrics.scale;
        const int side = int(std::lround(48 * k));
        QImage icon(QStringLiteral(":/assets/icon.png"));
        // The pixmap is made in device pixels and painted in logical ones. With a scale of 1.25
        // and a device ratio of 2, side is 60 and the pixmap is 120 by 120, so the logo stays
        // sharp.
        QPixmap pix(QSize(side, side) * dpr);
        pix.setDevicePixelRatio(dpr);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath round;
        round.addRoundedRect(QRectF(0, 0, side, side), 12 * k, 12 * k);
        p.setClipPath(round);
        // If the icon resource can't be loaded, a plain rounded square in the accent colour takes
        // its place and the header keeps its shape.
        if (!icon.isNull()) p.drawImage(QRectF(0, 0, side, side), icon);
        else p.fillPath(round, theme.colors.accent);
        p.end();
        logo->setPixmap(pix);
        logo->setFixedSize(side, side);
    }
    header->addWidget(logo, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    const TextStyle body = theme.text.bubbleText;
    const QColor text = theme.colors.text;
    const QColor secondary = theme.colors.textSecondary;
    titles->addWidget(cardLabel(QStringLiteral("update-title"),
                                l10n.textWith("updateIsHere", {{"version", own_.version}}),
                                body.withWeight(500), text, body_));
    QString build = l10n.textWith("updateBuildNumber", {{"build", QString::number(own_.build)}});
    // The size is that of this platform's file; without such a file the line ends after the build
    // number.
    if (file) build += QStringLiteral(", ") + formatFileSize(file->size, ru);
    titles->addWidget(cardLabel(QStringLiteral("update-build"), build, theme.text.bubbleInfo, secondary, body_));
    titles->addStretch(1);
    header->addLayout(titles, 1);
    col->addLayout(header);

    if (own_.intro) {
        col->addSpacing(10);
        col->addWidget(cardLabel(QStringLiteral("update-intro"), markedText(*own_.intro), body, text, body_, true));
    }
    if (!own_.notes.empty()) {
        col->addSpacing(12);
        col->addWidget(cardLabel(QStringLiteral("update-notes-title"), l10n.text("updateWhatsNew"),
                                 body.withWeight(500).withSize(14), text, body_));
        col->addSpacing(4);
        for (std::size_t i = 0; i < own_.notes.size(); ++i) {
            if (i > 0) col->addSpacing(6);
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(cardLabel(QStringLiteral("update-bullet"), QStringLiteral("•"), body, secondary, body_), 0, Qt::AlignTop);
            row->addWidget(cardLabel(QStringLiteral("update-note"), markedText(own_.notes[i]), body, text, body_, true), 1);
            col->addLayout(row);
        }
    }
    col->addSpacing(12);

    // The order of these cases matters. A missing file rules out any button, and a failure comes
    // before a kept package, so the user sees what went wrong and can retry. The last case covers
    // an installed release, a running update and a plain offer.
    if (!file) {
        col->addWidget(cardLabel(QStringLiteral("update-not-for"), AppLocalizations::of(this).text(notForKey(own_, platform)),
                                 theme.text.bubbleInfo, secondary, body_));
    } else if (failure) {
        col->addWidget(cardLabel(QStringLiteral("update-failure"), updateFailureText(failureKind, ru), theme.text.bubbleInfo,
                                 theme.colors.danger, body_));
        col->addSpacing(8);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* retry = new UpdateButton(body_);
        retry->setTextInset(6);
        retry->setObjectName(QStringLiteral("update-retry"));
        retry->setText(l10n.text("updateRetry"));
        retry->setLook(UpdateButton::Look::muted);
        connect(retry, &QAbstractButton::clicked, this, [this] { startUpdate(); });
        auto* site = new UpdateButton(body_);
        site->setTextInset(6);
        site->setObjectName(QStringLiteral("update-website"));
        site->setText(l10n.text("updateOpenWebsite"));
        connect(site, &QAbstractButton::clicked, this, [this] { openPage(); });
        row->addWidget(retry, 1);
        row->addWidget(site, 1);
        col->addLayout(row);
    } else if (ready && newer) {
        // The verified package was kept: the user opens it or its folder.
        col->addWidget(cardLabel(QStringLiteral("update-hint"),
                                 l10n.text("updateTheUpdateIsDownloaded"),
                                 theme.text.bubbleInfo, secondary, body_));
        col->addSpacing(8);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* open = new UpdateButton(body_);
        open->setTextInset(6);
        open->setObjectName(QStringLiteral("update-open-package"));
        open->setText(l10n.text("updateOpenPackage"));
        auto* folder = new UpdateButton(body_);
        folder->setTextInset(6);
        folder->setObjectName(QStringLiteral("update-open-folder"));
        folder->setText(l10n.text("updateShowInFolder"));
        folder->setLook(UpdateButton::Look::muted);
        // The path is copied into the handlers because ready is a local that is gone when a click
        // arrives.
        const QString path = ready->path;
        connect(open, &QAbstractButton::clicked, this, [this, path] { tasks_.spawn(opening(false, path)); });
        connect(folder, &QAbstractButton::clicked, this, [this, path] { tasks_.spawn(opening(true, path)); });
        row->addWidget(open, 1);
        row->addWidget(folder, 1);
        col->addLayout(row);
    } else {
        auto* button = new UpdateButton(body_);
        button->setObjectName(QStringLiteral("update-button"));
        // An installed release gets a disabled button with a check mark, and no site link below,
        // since there is nothing left to fetch.
        if (!newer) {
            button->setText(l10n.text("updateInstalled"));
            button->setCheckMark(true);
            button->setLook(UpdateButton::Look::muted);
            button->setEnabled(false);
        } else if (progress && progress->stage != UpdateStage::preparing) {
            const bool downloading = progress->stage == UpdateStage::downloading;
            // Past the download there is no fraction to show, so the bar is drawn full while the
            // text names the stage.
            button->setLook(UpdateButton::Look::progress, downloading ? progress->fraction() : 1.0);
            // The percentage is rounded down: a fraction of 0.996 reads 99%, and 100% appears only
            // when the whole file has arrived.
            if (downloading)
                button->setText(l10n.text("updateDownloading") +
                                QString::number(int(std::floor(progress->fraction() * 100))) + u'%');
            else if (progress->stage == UpdateStage::checking)
                button->setText(l10n.text("updateChecking"));
            else
                button->setText(l10n.text("updateInstalling"));
            if (downloading) {
                // A child of the progress button, so it lies over its end and takes clicks there
                // itself. The button places it on its next resize, through the object name set
                // below.
                auto* cancel = new QToolButton(button);
                cancel->setObjectName(QStringLiteral("update-cancel"));
                cancel->setToolTip(l10n.text("updateCancelDownload"));
                cancel->setAutoRaise(true);
                cancel->setIcon(glyphIcon(Glyph::close, theme.colors.accentText, 20));
                cancel->resize(40, 40);
                connect(cancel, &QToolButton::clicked, this, [this] {
                    if (controller_) controller_->cancel();
                });
            }
        } else {
            // The same address means no newer release is known, so the plain text is enough;
            // otherwise the version is named, as the header above speaks of an older one.
            button->setText(&latest == &own_ ? l10n.text("updateUpdate")
                                             : l10n.text("updateUpdateTo") + latest.version);
            // Read again because progress was emptied if it belongs to another release. An update
            // still running for another release keeps this button disabled, while one that failed
            // does not block it.
            const std::optional<UpdateProgress> running = controller_ ? controller_->current() : std::nullopt;
            button->setEnabled(!progress && (!running || running->stage == UpdateStage::failed));
            connect(button, &QAbstractButton::clicked, this, [this] { startUpdate(); });
        }
        col->addWidget(button);
        if (newer) {
            col->addSpacing(8);
            auto* link = new QLabel(body_);
            link->setObjectName(QStringLiteral("update-site-link"));
            link->setWordWrap(true);
            link->setTextFormat(Qt::RichText);
            link->setFont(theme.text.bubbleInfo.font());
            // Each arg() call binds to the literal right before it, so a percent sign in the
            // translated text is not taken for a placeholder. The href is a mere marker: the
            // handler ignores it and openPage() builds the address itself.
            link->setText(QStringLiteral("<span style=\"color:%1\">").arg(secondary.name()) +
                          l10n.text("updateNotUpdatingGetIt").toHtmlEscaped() +
                          QStringLiteral(" </span><a href=\"page\" style=\"color:%1;text-decoration:none\">").arg(theme.colors.bubbleInLink.name()) +
                          updatePageUrl().host().toHtmlEscaped() + QStringLiteral("</a>"));
            connect(link, &QLabel::linkActivated, this, [this](const QString&) { openPage(); });
            col->addWidget(link);
        }
    }
    // Without a known build number, that is 0 or less, the line about the installed version is
    // left out.
    if (installed.build > 0) {
        col->addSpacing(8);
        col->addWidget(cardLabel(QStringLiteral("update-installed-version"),
                                 l10n.text("updateYouHave") + installed.version + l10n.text("updateBuild") +
                                     QString::number(installed.build),
                                 theme.text.bubbleInfo, secondary, body_));
    }
    column_->addWidget(body_);
    // Sent after the new body is in the layout, so a listener that measures the card gets the new
    // content. The constructor's own rebuild has no listener yet.
    Q_EMIT rebuilt();
}

void UpdateCard::startUpdate() {
    // Starts the newest release and not always this message's own. The outcome comes back through
    // the state feed, which rebuilds the card.
    if (!controller_) return;
    // The desktop asks for no permission; a refusal would only cancel.
    controller_->start(newest(), [] () -> QCoro::Task<bool> { co_return false; });
}

void UpdateCard::openPage() {
    auto opener = uses_.links;
    // A missing opener and a refused link end alike, in the same snack bar.
    const bool opened = opener && opener->open(updatePageUrl());
    if (!opened) showSnack(this, AppLocalizations::of(this).text("updateCouldNotOpenLink"));
}

// The path is taken by value because the coroutine goes on after the click handler has returned. A
// missing opener ends it silently; a failed open shows a snack bar.
QCoro::Task<void> UpdateCard::opening(bool folder, QString path) {
    auto opener = uses_.files;
    if (!opener) co_return;
    auto opening = folder ? opener->showInFolder(path) : opener->open(path);
    const bool ok = co_await tasks_.run(std::move(opening));
    if (!ok) showSnack(this, AppLocalizations::of(this).text("updateCouldNotOpenFile"));
}

UpdateRowCards::UpdateRowCards(UpdateCardUses uses) : uses_(std::move(uses)) {}

UpdateRowCards::~UpdateRowCards() {
    for (auto& [id, card] : cards_)
        if (card) {
            // The rebuilt handlers hold a pointer to this object, and the cards live on until the
            // event loop deletes them. Cutting the connection first keeps a late rebuild from
            // calling into a destroyed helper. Cards already deleted elsewhere read as null and
            // are skipped.
            QObject::disconnect(card, &UpdateCard::rebuilt, nullptr, nullptr);
            card->deleteLater();
        }
}

// The full pass: collects every announcement in the list, finds the newest for the platform, then
// updates or drops the cards. It makes no cards itself; that is left to cardFor().
void UpdateRowCards::setMessages(const MessageList& messages) {
    std::vector<UpdateAnnouncement> announcements;
    std::set<QString> ids;
    for (const ChatMessagePtr& m : messages)
        if (m && m->update) {
            announcements.push_back(*m->update);
            ids.insert(m->id);
        }
    // The platform the cards take their file for.
    const auto controller = uses_.controller;
    newest_ = newestUpdate(announcements, controller ? controller->platform() : runningUpdatePlatform());
    read_ = true;
    // Cards of messages no longer loaded go.
    for (auto it = cards_.begin(); it != cards_.end();) {
        // Also clears entries whose card was deleted elsewhere. The stored height goes with the
        // card, so a card made later under the same id starts unmeasured.
        if (!ids.count(it->first) || !it->second) {
            if (it->second) it->second->deleteLater();
            heights_.erase(it->first);
            it = cards_.erase(it);
        } else {
            it->second->setNewest(newest_);
            ++it;
        }
    }
    offers_ = std::move(ids);
}

// Runs the full pass only when the changes could affect an announcement. Inserting plain messages
// after the first pass leaves the cards alone. Removals and moves always count, and so does any
// update while offers exist, because the changed message may have lost its announcement. An index
// past the end also falls back to the full pass.
void UpdateRowCards::setMessages(const MessageList& messages, const RowChanges& changes) {
    bool whole = !read_ || !changes.removed.empty() || !changes.moved.empty()
                 || (!offers_.empty() && !changes.updated.empty());
    for (const auto* touched : {&changes.inserted, &changes.updated})
        for (std::size_t i : *touched)
            if (i >= messages.size() || (messages[i] && messages[i]->update)) whole = true;
    if (whole) setMessages(messages);
}

QWidget* UpdateRowCards::cardFor(const ChatMessage& message, QWidget* parent) {
    if (!message.update) return nullptr;
    if (auto it = cards_.find(message.id); it != cards_.end() && it->second) {
        // The same announcement keeps its card and so its state on screen; a changed one gets a
        // new card, as a card's own announcement is fixed when it is made.
        if (it->second->announcement() == *message.update) return it->second;
        it->second->deleteLater();
    }
    auto* card = new UpdateCard(uses_, *message.update, parent);
    card->setEmbedded(true);
    card->setNewest(newest_);
    card->hide();  // the list shows it over its row
    const QString id = message.id;
    QObject::connect(card, &UpdateCard::rebuilt, card, [this, id, card] {
        // Only a change of height lays the rows out again.
        const auto known = heights_.find(id);
        if (known == heights_.end()) return;
        const double now = cardHeight(card, card->width());
        if (now != known->second && changed) changed();
    });
    cards_[message.id] = card;
    return card;
}

// The widget must be an UpdateCard, since the cast is not checked. The width is rounded down, so
// 319.7 is measured as 319, and set only if it differs.
double UpdateRowCards::cardHeight(QWidget* widget, double width) {
    auto* card = static_cast<UpdateCard*>(widget);
    const int w = int(std::floor(width));
    if (card->width() != w) card->setFixedWidth(w);
    // Applies pending layout changes first, or the height could still be that of the former body.
    // If the layout gives no height for the width, the size hint is used.
    if (card->layout()) card->layout()->activate();
    int h = card->hasHeightForWidth() ? card->heightForWidth(w) : -1;
    if (h < 0) h = card->sizeHint().height();
    for (const auto& [id, c] : cards_)
        if (c == card) heights_[id] = h;
    return h;
}

// A lookup that never makes a card; it gives null for an unknown id and for a card that is already
// deleted.
UpdateCard* UpdateRowCards::card(const QString& messageId) const {
    const auto it = cards_.find(messageId);
    return it == cards_.end() ? nullptr : it->second.data();
}

} // namespace tolm
