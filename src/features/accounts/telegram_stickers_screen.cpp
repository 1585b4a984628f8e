/*
 * Draws the model's state as a page and passes taps back to it. The page keeps no state of its
 * own: a change in the model asks rebuild_ for a new pass, and rebuild() then makes a fresh body
 * for the scaffold from what the model says at that moment. loaded() builds the body with the
 * rows, the button and the outcome; loading and failure have smaller bodies made in rebuild()
 * itself.
 */
#include "features/accounts/telegram_stickers_screen.h"

#include "data/bridges/bridge_providers.h"
#include "data/providers.h"
#include "features/accounts/telegram_stickers_source.h"
#include "features/accounts/whatsapp_account_parts.h"
#include "l10n/app_localizations.h"
#include "widgets/accent_button.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_pane.h"
#include "widgets/page_rebuild.h"
#include "widgets/panels.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/texts/error_text.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tolm {

TelegramStickersModel::Uses telegramStickersUses(ProviderContainer& container,
                                                 std::shared_ptr<StickerPanelSource> source) {
    TelegramStickersModel::Uses uses;
    const auto service = container.read(chatServiceProvider);
    uses.logins = groupRef(service, &ChatService::networkLogins);
    uses.controller = container.read(telegramProvider);
    // A source passed in takes the place of the service's own, so the sticker catalogue and the
    // clock are only needed when there is none.
    uses.source = source ? std::move(source)
                         : std::make_shared<ServiceStickerSource>(groupRef(service, &ChatService::stickers),
                                                                  groupRef(service, &ChatService::stickerCatalogs),
                                                                  container.read(clockProvider));
    return uses;
}

TelegramStickersScreen::TelegramStickersScreen(TelegramStickersModel::Uses uses, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("telegram-stickers-screen"));
    // Comes before the model because onChanged goes through it, and before the first rebuild() the
    // scaffold must exist as well.
    rebuild_ = new PageRebuild(this, [this] { rebuild(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(AppLocalizations::of(this).text("telegramStickersTitle"), this);
    column->addWidget(scaffold_);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] { PageStack::popPageOf(this); });

    model_ = std::make_unique<TelegramStickersModel>(std::move(uses));
    // A change often comes from a tap on a row a rebuild replaces: on the next turn.
    model_->onChanged = [this] { rebuild_->later(); };
    // The model's constructor has already started the load, and onChanged was still empty then.
    // Drawing now shows whatever state the load has reached, so a change reported before the
    // callback was set is not lost.
    rebuild_->now();
}

TelegramStickersScreen::~TelegramStickersScreen() {
    // The model's work stops before the widgets it would touch go.
    model_.reset();
}

void TelegramStickersScreen::rebuild() {
    // Holds off a rebuild while there is no model: before the constructor has made it, and from
    // the destructor's reset() on, since reset() clears the pointer before it deletes the model.
    if (!model_) return;
    const Theme& theme = Theme::of(this);
    switch (model_->body()) {
    case TelegramStickersModel::Body::loading: {
        auto* box = new QWidget(scaffold_);
        auto* centre = new QVBoxLayout(box);
        centre->addStretch();
        centre->addWidget(new BusyRing(box), 0, Qt::AlignCenter);
        centre->addStretch();
        scaffold_->setBody(box);
        return;
    }
    case TelegramStickersModel::Body::failed: {
        auto* list = new GroupedList(scaffold_);
        // error() can be read without a check here, as body() answers failed only when an error is
        // set.
        auto* error = pageLabel(chatErrorText(AppLocalizations::of(this), *model_->error()), theme.text.rowSubtitle,
                           theme.colors.danger, Qt::AlignLeading, QMargins(21, 16, 21, 16), list->content());
        error->setObjectName(QStringLiteral("telegram-stickers-error"));
        list->add(error);
        scaffold_->setBody(list);
        return;
    }
    case TelegramStickersModel::Body::loaded: break;
    }
    auto* list = new GroupedList(scaffold_);
    list->add(loaded());
    scaffold_->setBody(list);
}

QWidget* TelegramStickersScreen::loaded() {
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    TelegramStickersModel& model = *model_;
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    column->addWidget(new SectionNote(l10n.text("telegramStickersNote"), block));

    const bool offered = !model.choices().empty();
    if (offered) {
        auto* card = new SectionCard(64, block);
        for (const TelegramStickerSet& set : model.choices()) {
            const QString subtitle = model.subtitle(l10n, set);
            // A set without a title goes by its name. An empty subtitle, as for a set with a count
            // of 0 that is neither in the panel nor a favourite, becomes no subtitle at all.
            auto* row = card->add(new SwitchRow(set.title.isEmpty() ? set.name : set.title,
                                                subtitle.isEmpty() ? std::nullopt : std::optional<QString>(subtitle),
                                                model.on(set.name)));
            row->setObjectName(QStringLiteral("telegram-stickers-set-") + set.name);
            // A locked row gets no handler. setTicked() checks the lock again, because rebuilds
            // wait for a later turn and a row drawn before install() can still be tapped. The
            // handler takes its own copy of the name, as it outlives this loop.
            if (!model.locked(set.name)) {
                const QString name = set.name;
                row->setOnChanged([this, name](bool on) { model_->setTicked(name, on); });
            }
        }
        column->addWidget(card);
    } else {
        auto* none = new SectionNote(l10n.text("telegramStickersNone"), block);
        none->setObjectName(QStringLiteral("telegram-stickers-none"));
        column->addWidget(none);
    }
    // Stands outside the check for offered sets, so an account with nothing but emoji sets gets
    // both this note and the one saying there is nothing to add.
    if (model.emojiSets() > 0) {
        auto* emoji = new SectionNote(l10n.telegramStickersEmojiLeftOut(model.emojiSets()), block);
        emoji->setObjectName(QStringLiteral("telegram-stickers-emoji"));
        column->addWidget(emoji);
    }
    if (offered) {
        // During a run the label counts successes, not attempts: with 5 sets ticked and the second
        // one failed, it reads 2 of 5 after the third. Otherwise it gives the number of sets a run
        // would add now, which can be 0.
        const QString label =
            model.busy() ? l10n.textWith("telegramStickersAdding", {{"added", QString::number(model.added())},
                                                                    {"total", QString::number(model.total())}})
                         : l10n.telegramStickersInstall(std::int64_t(model.toAdd().size()));
        auto* button = new AccentButton(label, AccentButton::kPage, block);
        button->setObjectName(QStringLiteral("telegram-stickers-install"));
        button->setEnabled(model.canInstall());
        // The button is off during a run and when nothing is left to add. The fade is set by hand
        // and needs no undoing, since the next rebuild makes a new button.
        if (!button->isEnabled()) {
            auto* faded = new QGraphicsOpacityEffect(button);
            faded->setOpacity(0.38);
            button->setGraphicsEffect(faded);
        }
        connect(button, &QAbstractButton::clicked, this, [this] { model_->install(); });
        auto* padded = new QWidget(block);
        auto* row = new QHBoxLayout(padded);
        row->setContentsMargins(16, 0, 16, 0);
        row->addWidget(button);
        column->addWidget(padded);
    }
    // The outcome stays under the button, through later ticks too, until install() starts another
    // run and clears done_. A single failed set is enough to turn the whole line to the danger
    // colour, even when others were added.
    if (model.done()) {
        QString text = l10n.telegramStickersDone(model.added());
        if (model.failed() > 0)
            text += QStringLiteral(" · ") +
                    l10n.textWith("telegramStickersFailed", {{"failed", QString::number(model.failed())}});
        const QColor colour = model.failed() > 0 ? theme.colors.danger : theme.colors.text;
        auto* done = pageLabel(text, theme.text.rowSubtitle, colour, Qt::AlignCenter, QMargins(21, 12, 21, 0), block);
        done->setObjectName(QStringLiteral("telegram-stickers-done"));
        column->addWidget(done);
    }
    column->addStretch();
    return block;
}

} // namespace tolm
