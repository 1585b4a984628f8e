/*
 * Shows a bottom sheet of picture sources and turns the chosen row into a finished choice.
 * chooseAvatar() waits for the sheet, then hands its source to followAvatarSource(), which runs
 * the pick and then the crop through AvatarPicking. The picking object is held by reference across
 * these waits, so it must outlive the returned task.
 */
#include "widgets/avatar_source_sheet.h"
#include "widgets/scaled_size.h"
#include "widgets/scaled_layout.h"

#include "widgets/dialogs.h"
#include "widgets/panels.h"

#include "l10n/app_localizations.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <QCoroSignal>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolm {
AvatarSourceSheet::AvatarSourceSheet(bool hasPicture, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("avatar-source-sheet"));
    dressPopup(this, PopupPlace::bottom, Theme::of(parent).metrics.sheetTopRadius);
    const auto l10n = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    setScaledMargins(this, column, QMarginsF(0, 20, 0, 12));
    column->setSpacing(0);
    // This helper runs during construction, so it can capture by reference; the click handler runs
    // later and therefore copies source.
    auto add = [&](const char* key, const char* name, AvatarSource source, bool destructive) {
        auto* row = new SheetRowButton(l10n.text(key), {.destructive = destructive}, this);
        row->setObjectName(QString::fromLatin1(name));
        connect(row, &QPushButton::clicked, this, [this, source] { choose(source); });
        column->addWidget(row);
        ++rows_;
    };
    add("avatarFromGallery", "avatar-gallery", AvatarSource::gallery, false);
    add("avatarTakePhoto", "avatar-camera", AvatarSource::camera, false);
    // Removal is offered just when there is a picture to remove, so the sheet has two or three
    // rows.
    if (hasPicture) add("avatarRemove", "avatar-remove", AvatarSource::remove, true);
    setScaledMinimumWidth(this, 300);
}

void AvatarSourceSheet::choose(AvatarSource source) {
    // Set before accept(), so code that reacts to the dialog closing already finds the choice.
    // Closing the sheet another way leaves it unset.
    chosen_ = source;
    accept();
}

void AvatarSourceSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBottomSheet(p, size(), Theme::of(this));
}

QCoro::Task<std::optional<AvatarChoice>> followAvatarSource(QWidget* parent, AvatarSource source,
                                                            AvatarPicking& picking) {
    // An AvatarChoice without a file means remove the picture, whereas nullopt means leave it as
    // it is.
    if (source == AvatarSource::remove) co_return AvatarChoice{};
    // Turns null if the widget is destroyed while the pick is awaited; it is tested before the
    // error is shown and before the crop opens.
    QPointer<QWidget> screen = parent;
    std::optional<OutgoingFile> picked;
    bool failed = false;
    try {
        auto pick = picking.pick(source);
        picked = co_await std::move(pick);
    } catch (...) {
        failed = true;
    }
    // Only a picture whose size could be read can be cropped.
    if (failed || (picked && (!picked->width || !picked->height))) {
        if (screen) showChatError(screen, ChatError::unknown);
        co_return std::nullopt;
    }
    // Picking nothing is a quiet cancel, unlike the failure above, which tells the user.
    if (!picked || !screen) co_return std::nullopt;
    auto crop = picking.crop(screen, *picked);
    std::optional<OutgoingFile> cropped = co_await std::move(crop);
    if (!cropped) co_return std::nullopt;
    co_return AvatarChoice{std::move(cropped)};
}

QCoro::Task<std::optional<AvatarChoice>> chooseAvatar(QWidget* parent, bool hasPicture, AvatarPicking& picking) {
    auto choosing = openAndWait(new AvatarSourceSheet(hasPicture, parent),
                                [](AvatarSourceSheet& sheet) { return sheet.chosen(); });
    const std::optional<AvatarSource> source = co_await std::move(choosing);
    if (!source) co_return std::nullopt;
    auto follow = followAvatarSource(parent, *source, picking);
    std::optional<AvatarChoice> choice = co_await std::move(follow);
    co_return choice;
}

} // namespace tolm
