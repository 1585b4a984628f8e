/*
 * Each builder takes a theme and returns an unparented sheet that shows one group of the app's
 * elements with fixed data. Elements that exist as paint functions go on a PaintedSheet, which
 * calls a stored function at each paint event, and real widgets go into the column of a
 * WidgetSheet. elementGallery pairs the builders with names and adds the kit's entries once;
 * elementGalleryFiles turns those names into file names, so renaming an entry renames its
 * pictures. The composer sheets also start recordings and move their animation on by hand, which
 * has to happen after the bars are in the sheet.
 */
#include "data/chat_service_core.h"
#include "element_gallery.h"
#include "still_clock.h"
#include "support/borrowed_service.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "features/input/composer_bar.h"
#include "features/input/mention_panel.h"
#include "features/input/send_menu.h"
#include "features/input/record_panel.h"
#include "widgets/provider_scope.h"

#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/avatar_source_sheet.h"
#include "widgets/translation_sheet.h"
#include "widgets/chat_avatar.h"
#include "widgets/badges.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"
#include "widgets/glyphs.h"
#include "widgets/menu_backdrop.h"
#include "widgets/panels.h"
#include "widgets/progress_ring.h"
#include "widgets/reaction_glyph.h"
#include "widgets/search_pill.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/error_text.h"
#include "widgets/texts/time_format.h"
#include "widgets/theme/theme_scale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace tolm {
namespace {

using PaintFn = std::function<void(QPainter&, const Theme&, const QSize&)>;

// A sheet in the theme's page colour that paints its content in code.
class PaintedSheet : public ThemeScope {
public:
    // The function is kept and runs again at each paint event, long after the builder has
    // returned. What it needs beyond its arguments must therefore be captured by value, as names
    // is in the colour and text sheets.
    PaintedSheet(const Theme& theme, QSize size, PaintFn paint) : ThemeScope(theme), paint_(std::move(paint)) {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), theme().colors.background);
        paint_(p, theme(), size());
    }

private:
    PaintFn paint_;
};

// A sheet that holds real widgets in a column.
class WidgetSheet : public ThemeScope {
public:
    // Making the layout with the sheet as its parent installs it at once. Only the width is fixed;
    // the height is left to the content, so a builder calls adjustSize or sets a height when it
    // needs one.
    WidgetSheet(const Theme& theme, int width) : ThemeScope(theme), column_(new QVBoxLayout(this)) {
        setFixedWidth(width);
        column_->setContentsMargins(16, 16, 16, 16);
        column_->setSpacing(12);
    }
    // The layout makes the widget a child of the sheet, so one created without a parent may be
    // passed in and is then deleted with the sheet.
    void add(QWidget* w) { column_->addWidget(w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), theme().colors.groupedBackground);
    }

private:
    QVBoxLayout* column_;
};

// at is the start of the text's baseline, not its top left corner, which is why callers pass a y
// well below the top of their row. The font and pen stay changed afterwards, so a caller sets its
// own again before drawing more.
void label(QPainter& p, const Theme& t, const QPointF& at, const QString& text) {
    p.setFont(t.text.rowSubtitle.font());
    p.setPen(t.colors.textSecondary);
    p.drawText(at, text);
}

std::unique_ptr<QWidget> colours(const Theme& theme) {
    const auto names = ThemeColors::names();
    const int columns = 4, cell = 30, width = 1000;
    // Rounds up, so that a last row that is not full still gets its height: 9 names in 4 columns
    // give (9 + 3) / 4 = 3 rows, and so do 12.
    const int rows = static_cast<int>((names.size() + columns - 1) / columns);
    return std::make_unique<PaintedSheet>(theme, QSize(width, rows * cell + 16), [names](QPainter& p, const Theme& t,
                                                                                          const QSize&) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Entry 5 falls into column 1 and row 1, at x = 256 and y = 38. Four columns of 248
            // and the margin of 8 just fill the width of 1000, so another column needs a wider
            // sheet.
            const double x = 8 + static_cast<double>(i % columns) * 248;
            const double y = 8 + static_cast<double>(i / columns) * cell;
            p.setPen(t.colors.divider);
            // The result is used directly, so names() may list only names that byName finds.
            p.setBrush(*t.colors.byName(names[i]));
            p.drawRect(QRectF(x, y + 3, 40, 22));
            label(p, t, QPointF(x + 48, y + 19), names[i]);
        }
    });
}

std::unique_ptr<QWidget> textStyles(const Theme& theme) {
    const auto names = ThemeText::names();
    return std::make_unique<PaintedSheet>(
        theme, QSize(900, static_cast<int>(names.size()) * 30 + 16), [names](QPainter& p, const Theme& t, const QSize&) {
            double y = 8;
            for (const QString& name : names) {
                const TextStyle& s = *t.text.byName(name);
                const QColor ink = s.colorOr(t.colors.text);
                // A style meant for a coloured ground (badges, buttons, media)
                // is shown on the ground of the most contrast, so none is white on white.
                auto apart = [&ink](const QColor& g) { return std::abs(g.lightness() - ink.lightness()) >= 90; };
                // Lightness runs from 0 to 255 in Qt. White ink (255) on a white page differs by
                // 0, so the row gets a ground of its own: the accent if its lightness is 165 or
                // less, otherwise the viewer's background, which is taken without a further test.
                if (!apart(t.colors.background))
                    p.fillRect(QRectF(4, y + 1, 624, 28), apart(t.colors.accent) ? t.colors.accent : t.colors.viewerBackground);
                p.setFont(s.font());
                p.setPen(ink);
                p.drawText(QRectF(8, y, 600, 30), Qt::AlignLeft | Qt::AlignVCenter,
                           name + QStringLiteral(" Съешь ещё 12:45 😀"));
                // Size and weight of the style; a style that sets no size shows as 0.
                label(p, t, QPointF(640, y + 20),
                      QStringLiteral("%1 / %2").arg(s.size.value_or(0)).arg(s.weight));
                y += 30;
            }
        });
}

std::unique_ptr<QWidget> avatars(const Theme& theme) {
    return std::make_unique<PaintedSheet>(theme, QSize(640, 220), [](QPainter& p, const Theme& t, const QSize&) {
        const char* names[] = {"Anna Smith", "bob", "Cleo Ng", "@dan:example.org", "Эмма", "😀 Party", "#"};
        for (int i = 0; i < 7; ++i) {
            // Ids chosen so that each colour slot shows once.
            QString id;
            // Tries @user0:x, @user1:x and so on until one falls into slot i. The search has no
            // upper bound, so i must stay within the slots that avatarColorIndex can return, here
            // 0 to 6; a slot that no id reaches would keep it running for ever.
            for (int n = 0;; ++n) {
                id = QStringLiteral("@user%1:x").arg(n);
                if (avatarColorIndex(id) == i) break;
            }
            paintAvatarPlaceholder(p, QRectF(16 + i * 64, 16, 54, 54), t, id, QString::fromUtf8(names[i]));
        }
        paintSavedAvatar(p, QRectF(16, 96, 54, 54), t);
        paintAvatarPlaceholder(p, QRectF(96, 96, 54, 54), t, "@a:x", "Online Friend");
        paintOnlineDot(p, QPointF(96, 96), 54, t);
        // The image has twice the 54 units it is drawn at in each direction. Its pixels start out
        // undefined, so the gradient has to cover all of it.
        QImage photo(108, 108, QImage::Format_ARGB32);
        QPainter pp(&photo);
        QLinearGradient g(0, 0, 108, 108);
        g.setColorAt(0, QColor(0xF5, 0xA6, 0x23));
        g.setColorAt(1, QColor(0x4A, 0x90, 0xE2));
        pp.fillRect(photo.rect(), g);
        // The painter has to let go of the image before paintAvatar reads it; otherwise it would
        // stay active until the end of the function.
        pp.end();
        paintAvatar(p, QRectF(176, 96, 54, 54), t, "@p:x", "Photo", photo);
        paintAvatarPlaceholder(p, QRectF(256, 96, 54, 54), t, "!group:x", "Telegram Group");
        // The badge sits on the lower right corner: it runs from 292 to 312 across, while the
        // avatar ends at 310, so it juts out by 2, and by the same 2 below.
        paintNetworkBadge(p, QRectF(256 + 36, 96 + 36, 20, 20), ChatNetwork::telegram, t);
        label(p, t, QPointF(16, 190), QStringLiteral("slots 0-6, saved, online, picture, bridged"));
    });
}

std::unique_ptr<QWidget> badges(const Theme& theme) {
    return std::make_unique<PaintedSheet>(theme, QSize(640, 200), [](QPainter& p, const Theme& t, const QSize&) {
        paintNetworkBadge(p, QRectF(16, 16, 32, 32), ChatNetwork::telegram, t);
        paintNetworkBadge(p, QRectF(64, 16, 32, 32), ChatNetwork::whatsapp, t);
        paintNetworkBadge(p, QRectF(112, 16, 32, 32), ChatNetwork::instagram, t);
        paintVerifiedRosette(p, QRectF(160, 16, 32, 32), t.colors.accent, t.colors.onAccent);
        double x = 16;
        for (std::int64_t count : {1, 7, 42, 1250}) {
            UnreadBadgeLook look;
            look.count = count;
            paintUnreadBadge(p, QPointF(x, 70), look, t);
            // A badge's width depends on its look, so the next place is measured from the same
            // look plus a gap of 12. After the loop x is the free place for the muted badge, and
            // the two badges after that stand 40 and 80 further on.
            x += unreadBadgeSize(look, t).width() + 12;
        }
        UnreadBadgeLook muted;
        muted.count = 3;
        muted.muted = true;
        paintUnreadBadge(p, QPointF(x, 70), muted, t);
        UnreadBadgeLook marked;
        marked.markedUnread = true;
        marked.size = BadgeSize::desktop;
        paintUnreadBadge(p, QPointF(x + 40, 70), marked, t);
        UnreadBadgeLook filter;
        filter.count = 5;
        filter.size = BadgeSize::filter;
        filter.textColor = t.colors.onFilterBadge;
        paintUnreadBadge(p, QPointF(x + 80, 70), filter, t);
        // The box is measured with doubleCheckSize whatever the last argument is, so both kinds of
        // check are drawn in boxes of the same size.
        paintChecks(p, QRectF(QPointF(16, 120), doubleCheckSize(14)), 14, t.colors.chatCheck, false);
        paintChecks(p, QRectF(QPointF(56, 120), doubleCheckSize(14)), 14, t.colors.chatCheck, true);
        paintChecks(p, QRectF(QPointF(96, 116), doubleCheckSize(28)), 28, t.colors.chatCheck, true);
        label(p, t, QPointF(16, 180), QStringLiteral("network, verified, unread, checks"));
    });
}

std::unique_ptr<QWidget> panelsAndPills(const Theme& theme) {
    return std::make_unique<PaintedSheet>(theme, QSize(640, 240), [](QPainter& p, const Theme& t, const QSize& s) {
        // The glass panels lie over a gradient, because on a flat ground blurred and unblurred
        // glass would look much the same. The list of wallpaper colours must not be empty, as its
        // first and last are taken; with a single colour the ground is flat.
        QLinearGradient wall(0, 0, s.width(), s.height());
        wall.setColorAt(0, t.colors.wallpaperColors.front());
        wall.setColorAt(1, t.colors.wallpaperColors.back());
        p.fillRect(QRect(QPoint(0, 0), s), wall);
        paintGlassPanel(p, QRectF(16, 16, 300, 48), 24, t.colors.inputBar, t, true);
        paintGlassPanel(p, QRectF(330, 16, 290, 48), 24, t.colors.inputBar, t, false);
        paintPill(p, QRectF(16, 90, 120, 26), t.colors.servicePill);
        p.setFont(t.text.datePill.font());
        p.setPen(t.colors.onServicePill);
        p.drawText(QRectF(16, 90, 120, 26), Qt::AlignCenter, QStringLiteral("Today"));
        paintIconSquare(p, QPointF(16, 140), 0, t, [](QPainter& pp, const QRectF& r, const QColor& c) {
            paintSendGlyph(pp, r.adjusted(3, 3, -3, -3), c);
        });
        // Starts at 1 because tile 0 was drawn above with the send glyph; tile 1 stands at x = 56
        // and tile 6 at x = 256.
        for (int i = 1; i < 7; ++i) {
            paintIconSquare(p, QPointF(16 + i * 40, 140), i, t, [](QPainter& pp, const QRectF& r, const QColor& c) {
                paintSettingsGlyph(pp, r.adjusted(2, 2, -2, -2), true, c);
            });
        }
        p.fillRect(hairlineRect(600, 1, 200, 1).translated(16, 200), t.colors.divider);
        label(p, t, QPointF(16, 230), QStringLiteral("glass (blur, no blur), pill, icon tiles, section line"));
    });
}

std::unique_ptr<QWidget> controls(const Theme& theme) {
    auto sheet = std::make_unique<WidgetSheet>(theme, 420);
    auto* on = new SwitchRow(QStringLiteral("Notifications"), std::nullopt, true);
    // The handler writes the new value back into its own row, so a tap on the live sheet also
    // moves the switch. It captures the row as a plain pointer, which is why it belongs on that
    // row and no other.
    on->setOnChanged([on](bool v) { on->setValue(v); });
    on->setIcon([](QPainter& p, const QRectF& r, const QColor& c) { paintChatsGlyph(p, r, true, c); }, 5);
    sheet->add(on);
    auto* off = new SwitchRow(QStringLiteral("Sound"), QStringLiteral("Play a sound for new messages"), false);
    off->setOnChanged([off](bool v) { off->setValue(v); });
    sheet->add(off);
    // No change handler is set here, unlike on the two rows above, and nothing else in this
    // builder marks the row as disabled.
    sheet->add(new SwitchRow(QStringLiteral("Disabled row"), std::nullopt, true));
    sheet->add(new Hairline);
    auto* empty = new SearchPill(QStringLiteral("Search"));
    sheet->add(empty);
    auto* filled = new SearchPill(QStringLiteral("Search"));
    filled->field()->setText(QStringLiteral("anna"));
    sheet->add(filled);
    sheet->add(new ServicePill(QStringLiteral("Select a chat to start messaging")));
    // The width is fixed but the height is not, so the sheet is fitted to its rows once all of
    // them are in.
    sheet->adjustSize();
    return sheet;
}

std::unique_ptr<QWidget> progress(const Theme& theme) {
    return std::make_unique<PaintedSheet>(theme, QSize(420, 100), [](QPainter& p, const Theme& t, const QSize&) {
        double x = 16;
        for (double v : {0.0, 0.25, 0.6, 1.0}) {
            paintRadialProgress(p, QRectF(x, 16, 48, 48), v, 112, {t.colors.mediaOverlay, t.colors.onMediaOverlay});
            x += 64;
        }
        // After four steps of 64, x is 272. This ring is 4 smaller than the others and starts 2
        // lower, so its centre stays level with theirs: 18 + 22 = 16 + 24 = 40.
        paintRadialProgress(p, QRectF(x, 18, 44, 44), 0.4, 200, {Qt::transparent, t.colors.progress});
        label(p, t, QPointF(16, 90), QStringLiteral("0, 25, 60, 100 %, file ring"));
    });
}

std::unique_ptr<QWidget> backdrop(const Theme& theme) {
    return std::make_unique<PaintedSheet>(theme, QSize(420, 240), [](QPainter& p, const Theme& t, const QSize& s) {
        QImage screen(s, QImage::Format_ARGB32_Premultiplied);
        {
            // The inner block ends this painter before the image is drawn and handed to
            // paintMenuBackdrop. The first fill covers the whole image, whose pixels are undefined
            // until then.
            QPainter sp(&screen);
            sp.fillRect(screen.rect(), t.colors.chatBackground);
            for (int i = 0; i < 5; ++i) {
                sp.setBrush(i % 2 ? t.colors.bubbleIn : t.colors.bubbleOutAccent);
                sp.setPen(Qt::NoPen);
                sp.drawRoundedRect(QRectF(i % 2 ? 16 : 180, 16 + i * 44, 220, 34), 12, 12);
            }
        }
        p.drawImage(0, 0, screen);
        QPainterPath hole;
        // The hole lies exactly over the bubble of i = 2: x is 180 because 2 is even, y is 16 + 2
        // * 44 = 104, and the size of 220 by 34 and the radius of 12 are the same. A change to the
        // bubbles has to be made here too.
        hole.addRoundedRect(QRectF(180, 104, 220, 34), 12, 12);
        paintMenuBackdrop(p, QRectF(QPointF(0, 0), s), screen, 1, hole, t, true);
    });
}

std::unique_ptr<QWidget> glyphs(const Theme& theme) {
    // The drawn glyphs, then every glyph of the icon font's table, 16 a row.
    const int fontRows = static_cast<int>((allGlyphs().size() + 15) / 16);
    // The row count is rounded up: 17 glyphs take (17 + 15) / 16 = 2 rows, and the sheet becomes
    // 110 + 2 * 40 = 190 high. The font's glyphs begin at y = 104, below the drawn ones, so glyph
    // 16 opens the second row at x = 16, y = 144.
    return std::make_unique<PaintedSheet>(theme, QSize(660, 110 + fontRows * 40), [](QPainter& p, const Theme& t, const QSize&) {
        std::size_t i = 0;
        for (Glyph g : allGlyphs()) {
            const QRectF box(16 + static_cast<double>(i % 16) * 40, 104 + static_cast<double>(i / 16) * 40, 24, 24);
            paintGlyph(p, box, g, t.colors.menuIcon);
            ++i;
        }
        paintSendGlyph(p, QRectF(16, 16, 24, 24), t.colors.accent);
        paintSendGlyph(p, QRectF(56, 18, 19, 19), t.colors.accent);
        paintChatsGlyph(p, QRectF(96, 16, 24, 24), true, t.colors.navActive);
        paintChatsGlyph(p, QRectF(136, 16, 24, 24), false, t.colors.navInactive);
        paintSettingsGlyph(p, QRectF(176, 16, 24, 24), true, t.colors.navActive);
        paintSettingsGlyph(p, QRectF(216, 16, 24, 24), false, t.colors.navInactive);
        double x = 256;
        for (double pos : {0.0, 0.5, 1.0}) {
            paintSwitch(p, QRectF(x, 18, 37, 20), pos, t.colors.switchTrackOff, t.colors.switchTrackOn,
                        t.colors.switchThumb);
            x += 48;
        }
        // The three keys differ in kind: one plain emoji, a family that is several characters
        // joined into one emoji, and two emoji in one key.
        paintReactionGlyph(p, QPointF(16, 60), QString::fromUtf8("👍"), 24, std::nullopt, t);
        paintReactionGlyph(p, QPointF(56, 60), QString::fromUtf8("👨‍👩‍👧"), 24, std::nullopt, t);
        paintReactionGlyph(p, QPointF(96, 60), QString::fromUtf8("🔥🎉"), 24, std::nullopt, t);
    });
}

std::unique_ptr<QWidget> texts(const Theme& theme, bool russian) {
    return std::make_unique<PaintedSheet>(theme, QSize(640, 330), [russian](QPainter& p, const Theme& t, const QSize&) {
        const AppLocalizations l10n = russian ? AppLocalizations(AppLocalizationsRu()) : AppLocalizations(AppLocalizationsEn());
        // The times below are measured from this fixed noon, so the sheet reads the same on
        // whatever day it is made: the partner was last seen the evening before, and the day label
        // and the list time lie four and two days back.
        const QDateTime now(QDate(2026, 3, 5), QTime(12, 0));
        ChatSummary group;
        group.id = "!g:x";
        group.title = "Vantor fans";
        group.network = ChatNetwork::telegram;
        LastMessage last;
        last.senderName = "Anna Maria";
        // The text holds line breaks on purpose, though its row on the sheet has room for a single
        // line.
        last.text = "See you\n\ntomorrow";
        group.lastMessage = last;
        group.typing = {"Anna", "Bob"};
        const LastMessageLine line = lastMessageLine(l10n, group);
        // Two of these texts are optional and used directly: typingText has the two typing names
        // set above, and bridgeLeaveGroupExplain must have a text for Telegram. The presence line
        // falls back to an empty row instead.
        const QStringList rows{
            chatTitle(l10n, group),
            line.prefix + line.line,
            *typingText(l10n, group),
            presenceText(l10n, UserPresence{false, QDateTime(QDate(2026, 3, 4), QTime(21, 40))}, now).line.value_or(""),
            dayLabel(QDateTime(QDate(2026, 3, 1), QTime(9, 0)), now, l10n),
            chatListTime(QDateTime(QDate(2026, 3, 3), QTime(9, 0)), now, l10n.localeName()),
            messagePreview(l10n, MessageKind::sticker, QString::fromUtf8("😀")),
            chatErrorText(l10n, ChatError::rateLimited, std::chrono::seconds(45)),
            bridgeSendFailed(l10n, ChatNetwork::whatsapp),
            *bridgeLeaveGroupExplain(l10n, ChatNetwork::telegram),
        };
        // Ten rows of 30 starting at 12: the last begins at 282 and ends at 310, inside the height
        // of 330. Two more rows would need a higher sheet.
        double y = 12;
        for (const QString& row : rows) {
            p.setFont(t.text.rowTitle.font());
            p.setPen(t.colors.text);
            p.drawText(QRectF(16, y, 600, 28), Qt::AlignLeft | Qt::AlignVCenter, row);
            y += 30;
        }
    });
}

// Dialogs are top-level windows; the sheet shows them as its children so
// that one picture holds them.
std::unique_ptr<QWidget> dialogs(const Theme& theme) {
    auto sheet = std::make_unique<WidgetSheet>(theme, 420);
    // Qt hands a widget's locale down to its children, so this one call covers the sheet's widgets
    // and keeps the picture apart from the language of the system.
    sheet->setLocale(QLocale(QLocale::English));
    auto* confirmDialog = new ConfirmDialog(QStringLiteral("Delete"), QStringLiteral("Delete the chat?"),
                                            ConfirmOptions{QStringLiteral("confirm"), true, QStringLiteral("This cannot be undone.")});
    confirmDialog->setWindowFlags(Qt::Widget);
    sheet->add(confirmDialog);
    PromptOptions prompt;
    prompt.initial = QStringLiteral("Weekend plans");
    auto* promptDialog = new TextPromptDialog(QStringLiteral("Group name"), prompt);
    promptDialog->setWindowFlags(Qt::Widget);
    sheet->add(promptDialog);
    auto* sourceSheet = new AvatarSourceSheet(true);
    sourceSheet->setWindowFlags(Qt::Widget);
    sheet->add(sourceSheet);
    auto* translated = new TranslationSheet(TranslationAsk{QStringLiteral("Hola, ¿qué tal?"), QStringLiteral("en"), 16});
    translated->setWindowFlags(Qt::Widget);
    // The outcome is handed to the sheet directly, here a finished translation and on the next
    // sheet a failure, so both end states show.
    translated->showTranslation(Translation{QStringLiteral("Hi, how are you?"), QStringLiteral("en"), QStringLiteral("es")});
    sheet->add(translated);
    auto* failed = new TranslationSheet(TranslationAsk{QStringLiteral("Hola"), QStringLiteral("en"), 16});
    failed->setWindowFlags(Qt::Widget);
    failed->showFailure(ChatError::translationFailed, std::nullopt);
    sheet->add(failed);
    // Room below the last sheet for the snack bar, which floats at the bottom.
    auto* snackRoom = new QWidget;
    snackRoom->setFixedHeight(64);
    sheet->add(snackRoom);
    // Set by hand and before the snack bar is shown, so that the bar finds the bottom where it
    // will stay. A dialog added to this sheet needs a larger height.
    sheet->setFixedHeight(1250);
    showChatError(sheet.get(), ChatError::network);
    return sheet;
}

// Chat-list avatars: the own partner online, bridged chats with their
// badges, the two saved-messages chats, at the desktop and phone sizes.
std::unique_ptr<QWidget> chatAvatars(const Theme& theme) {
    const ServiceAccountIds ids = ServiceAccountIds::forDomain(QStringLiteral("example.org"));
    // Builds both ids from one short name: "anna" gives the chat !anna:example.org and, for a
    // direct chat, the partner @anna:example.org. A group is left without a partner.
    auto chat = [](QString id, QString title, ChatNetwork network, bool direct) {
        ChatSummary s;
        s.id = QStringLiteral("!") + id + QStringLiteral(":example.org");
        s.title = std::move(title);
        s.network = network;
        s.isDirect = direct;
        if (direct) s.partnerId = QStringLiteral("@") + id + QStringLiteral(":example.org");
        return s;
    };
    // The two saved chats are told apart by separate flags, isSaved and isTelegramSaved, and both
    // are built as chats that are not direct, so neither has a partner.
    ChatSummary saved = chat(QStringLiteral("saved"), QString(), ChatNetwork::vantor, false);
    saved.isSaved = true;
    ChatSummary tgSaved = chat(QStringLiteral("tgsaved"), QStringLiteral("Saved"), ChatNetwork::telegram, false);
    tgSaved.isTelegramSaved = true;
    const std::vector<std::pair<ChatSummary, bool>> rows = {
        {chat(QStringLiteral("anna"), QStringLiteral("Anna Lee"), ChatNetwork::vantor, true), true},
        {chat(QStringLiteral("boris"), QStringLiteral("Boris Petrov"), ChatNetwork::telegram, true), true},
        {chat(QStringLiteral("team"), QStringLiteral("Weekend Team"), ChatNetwork::whatsapp, false), false},
        {chat(QStringLiteral("clara"), QStringLiteral("clara_diaz"), ChatNetwork::instagram, true), false},
        {saved, false},
        {tgSaved, false},
    };
    auto sheet = std::make_unique<WidgetSheet>(theme, 520);
    // A widget can stand in one place only, so each size gets a row and avatars of its own, made
    // from the same six chats.
    for (double size : {54.0, 40.0}) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(18);
        for (const auto& [summary, online] : rows) {
            auto* avatar = new ChatAvatar(summary, size, true, ids);
            avatar->setOnline(online);
            line->addWidget(avatar, 0, Qt::AlignTop);
        }
        // Six avatars of 54 with five gaps of 18 take 414 of the 488 between the margins; the
        // stretch takes the rest, so they keep together on the left.
        line->addStretch();
        sheet->add(row);
    }
    sheet->adjustSize();
    return sheet;
}

namespace gallery_recording {

// A microphone that starts at once and keeps a short waveform.
class StillVoice final : public VoiceRecorder {
public:
    // None of these methods awaits anything, so each task is already finished when the caller gets
    // it and a recording can start without a turn of the event loop.
    QCoro::Task<VoiceStart> start() override { co_return VoiceStart::started; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> resume() override { co_return; }
    // Stopping yields no recording, so there is nothing to send or to discard afterwards.
    QCoro::Task<std::optional<VoiceRecording>> stop() override { co_return std::nullopt; }
    QCoro::Task<void> cancel() override { co_return; }
    QCoro::Task<void> discard(VoiceRecording) override { co_return; }
    // The stream is a member handed out by reference, so the recorder has to outlive its
    // listeners. This class puts no level into it; the bars come from waveformSoFar.
    EventStream<double>& amplitude() override { return levels_; }
    std::vector<int> waveformSoFar() const override { return {120, 600, 900, 300, 700, 200}; }
    QCoro::Task<void> openSettings() override { co_return; }

private:
    EventStream<double> levels_;
};

} // namespace gallery_recording

// Recording, on a microphone that answers at once: the desktop line, then
// the phone's bar with its circle and lock floating above it; k is the
// interface scale the sheet's theme carries.
void addRecording(WidgetSheet& sheet, const Theme& theme, double k) {
    // Static, because the bars built on it live on in the sheet after this function has returned.
    static NotBuiltChatService service;  // not built: the sheet sends nothing
    auto recorders = std::make_shared<Recorders>(std::make_unique<gallery_recording::StillVoice>(),
                                                 std::make_unique<NoRoundRecorder>());
    // The overrides hold for this scope and what is set as its child, so only the two recording
    // bars get the fake microphone and the still clock.
    auto* scope = new ProviderScope({recordersProvider.overrideWithValue(recorders),
                                     clockProvider.overrideWithValue(
                                         std::shared_ptr<Clock>(std::make_shared<screens::StillClock>()))},
                                    &sheet);
    scope->keep(recorders);
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(std::lround(12 * k)));
    auto* desk = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr,
                                 QStringLiteral("!gallery:example.org"), rows);
    column->addWidget(desk);
    // Only the brightness is taken from the sheet's theme; the phone theme is made afresh and then
    // scaled. So k is applied once, even when the sheet's theme is already scaled.
    auto* phoneLook = new ThemeScope(scaledTheme(Theme::of(theme.brightness, false), k), rows);
    auto* phoneColumn = new QVBoxLayout(phoneLook);
    // The margins keep room above the bar for the floating lock and circle, and some below. At k =
    // 1.5 they grow from 210 and 64 to 315 and 96, and the bar's width from 390 to 585.
    phoneColumn->setContentsMargins(0, int(std::lround(210 * k)), 0, int(std::lround(64 * k)));
    auto* phone = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr,
                                  QStringLiteral("!gallery:example.org"), phoneLook);
    phone->setFixedWidth(int(std::lround(390 * k)));
    phoneColumn->addWidget(phone, 0, Qt::AlignLeft);
    column->addWidget(phoneLook);
    scope->setChild(rows);
    sheet.add(scope);
    sheet.adjustSize();
    // Recording starts only now, when the bars stand in the sheet and the sheet has its size: the
    // circle and lock float on the window and so depend on where the bar lies.
    desk->recordPanel()->controller().startRecording();
    RecordController& touch = phone->recordPanel()->controller();
    touch.setScreen(390, true);
    touch.startRecording();
    // Sixty steps of a sixtieth of a second play one second of motion at once, without a timer, so
    // the picture shows the same moment of the animation each time.
    for (int frame = 0; frame < 60; ++frame) touch.motionTick(1000.0 / 60);
}

// The composer bar in its states: empty, with text, replying, editing, recording.
std::unique_ptr<QWidget> composer(const Theme& theme) {
    // The bars outlive this call, so the service they are built on has to as well.
    static NotBuiltChatService service;  // not built: the sheet sends nothing
    auto sheet = std::make_unique<WidgetSheet>(theme, 600);
    sheet->setLocale(QLocale(QLocale::English));
    // Each state gets a bar of its own, as a bar shows one view at a time. The bars are added in
    // call order, which is their order from top to bottom.
    auto bar = [&](const QString& text, const ComposerView& view) {
        auto* b = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr,
                                  QStringLiteral("!gallery:example.org"), sheet.get());
        b->setText(text);
        b->setView(view);
        sheet->add(b);
    };
    bar({}, {});
    bar(QStringLiteral("See you at six?"), {});
    ComposerView reply;
    reply.replyTo = QStringLiteral("$reply");
    reply.replyText = QStringLiteral("Anna");
    bar(QStringLiteral("Sure"), reply);
    // The text to be edited says "five" while the field already holds "six", so the strip and the
    // field can be told apart in the picture.
    ComposerView edit;
    edit.editing = QStringLiteral("$edit");
    edit.editText = QStringLiteral("See you at five");
    bar(QStringLiteral("See you at six"), edit);
    // An address typed: the link strip names its site.
    auto* linked = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr,
                                   QStringLiteral("!gallery:example.org"), sheet.get());
    linked->setLinkFollowing({true, false});
    linked->setText(QStringLiteral("The menu: https://example.org/menu"));
    sheet->add(linked);
    // "@" and a name typed: the people offered just above the bar.
    auto* mentioning = new QWidget(sheet.get());
    auto* mentionColumn = new QVBoxLayout(mentioning);
    mentionColumn->setContentsMargins(0, 0, 0, 0);
    mentionColumn->setSpacing(0);
    auto* people = new MentionPanel(theme.desktop, mentioning);
    // The "al" given here is the end of "Lunch, @al" typed into the bar below. This builder does
    // not connect the panel and the bar, so the two have to be kept alike by hand.
    people->setCandidates({{QStringLiteral("*"), QStringLiteral("Everyone"), QStringLiteral("all"), std::nullopt},
                           {QStringLiteral("@alice:example.org"), QStringLiteral("Alice Lane"), std::nullopt, std::nullopt},
                           {QStringLiteral("@albert:example.org"), QStringLiteral("Albert Stone"), std::nullopt,
                            std::nullopt}},
                          QStringLiteral("al"), 1);
    mentionColumn->addWidget(people);
    auto* asking = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr,
                                   QStringLiteral("!gallery:example.org"), mentioning);
    asking->setText(QStringLiteral("Lunch, @al"));
    mentionColumn->addWidget(asking);
    sheet->add(mentioning);
    // The phone look with text: the send button alone in its wide slot.
    auto* phoneText = new ThemeScope(Theme::of(theme.brightness, false), sheet.get());
    auto* phoneTextColumn = new QVBoxLayout(phoneText);
    phoneTextColumn->setContentsMargins(0, 0, 0, 0);
    auto* typed = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr,
                                  QStringLiteral("!gallery:example.org"), phoneText);
    // Without the fixed width and the left alignment the bar would spread over the 600 of the
    // sheet instead of the 390 of a phone.
    typed->setFixedWidth(390);
    typed->setText(QStringLiteral("See you at six?"));
    phoneTextColumn->addWidget(typed, 0, Qt::AlignLeft);
    sheet->add(phoneText);
    // The send menu and the field's format menu, drawn in place rather than
    // as pop-ups so the sheet shows them.
    auto inPlace = [&](QMenu* menu) {
        // Giving the menu a new parent together with Qt::Widget takes away its pop-up window type.
        // The size is fixed to what the menu asks for, since the column would otherwise stretch it
        // to the sheet's width.
        menu->setParent(sheet.get(), Qt::Widget);
        menu->setFixedSize(menu->sizeHint());
        sheet->add(menu);
    };
    const AppLocalizations l10n = AppLocalizations::of(sheet.get());
    // Entries and labels are two lists matched by place, so a new entry needs its label at the
    // same position. The labels come from the English locale set on the sheet above.
    inPlace(new SendMenu({SendMenuEntry::translate, SendMenuEntry::schedule, SendMenuEntry::silent},
                         {l10n.text("sendMenuTranslate") + QStringLiteral("Spanish"), l10n.text("scheduleTitle"),
                          l10n.text("sendMenuSilent")},
                         sheet.get()));
    auto* selected = new ComposerBar(composerGroupsOf(test::borrowed(service)), {}, nullptr,
                                     QStringLiteral("!gallery:example.org"), sheet.get());
    selected->setText(QStringLiteral("See you at six?"));
    sheet->add(selected);
    // The field is found by its object name, "message-field"; the cursor steps below rely on the
    // bar keeping that name.
    auto* field = selected->findChild<QTextEdit*>(QStringLiteral("message-field"));
    QTextCursor cursor = field->textCursor();
    // Position 11 lies just before the "s" and 14 just after the "x" of "See you at six?", so the
    // word "six" is selected. KeepAnchor leaves the start in place while the end moves.
    cursor.setPosition(11);
    cursor.setPosition(14, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    QMenu* format = selected->openFieldMenu({});
    // The menu comes open as a pop-up, so it is closed before it is moved into the sheet. It has
    // to be shown again by hand afterwards, because a widget that was hidden explicitly stays
    // hidden when its parent is shown.
    format->hide();
    inPlace(format);
    format->show();
    // Comes last because it fits the sheet to its whole column and only then starts the
    // recordings.
    addRecording(*sheet, theme, 1);
    return sheet;
}

// The recorder alone at 150 %: the window itself renders at the scale, so
// the circle and lock, which float on the window, show scaled too.
std::unique_ptr<QWidget> recorderAt150(const Theme& theme) {
    constexpr double k = 1.5;
    // The scaled theme does not touch a width given in code, so the sheet's own is scaled here,
    // from 600 to 900.
    auto sheet = std::make_unique<WidgetSheet>(scaledTheme(theme, k), int(600 * k));
    sheet->setLocale(QLocale(QLocale::English));
    addRecording(*sheet, sheet->theme(), k);
    return sheet;
}

// Qt's menus in the app style: plain rows, rows with icons, a shortcut, a
// disabled row, a separator and a submenu, one entry under the pointer.
std::unique_ptr<QWidget> menus(const Theme& theme) {
    auto sheet = std::make_unique<WidgetSheet>(theme, 560);
    auto* row = new QWidget;
    auto* columns = new QHBoxLayout(row);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* plain = new QMenu(sheet.get());
    plain->addAction(QStringLiteral("Reply"));
    // Qt splits the text at the tab and shows what follows it as the shortcut, in a column of its
    // own.
    plain->addAction(QStringLiteral("Copy\tCtrl+C"));
    plain->addAction(QStringLiteral("Forward"))->setEnabled(false);
    plain->addSeparator();
    plain->addMenu(QStringLiteral("Mute for"))->addAction(QStringLiteral("1 hour"));
    plain->addAction(QStringLiteral("Delete"));
    auto* icons = new QMenu(sheet.get());
    icons->addAction(glyphIcon(Glyph::push_pin, theme.colors.menuIcon), QStringLiteral("Pin"));
    icons->addAction(glyphIcon(Glyph::create_new_folder, theme.colors.menuIcon), QStringLiteral("Add to folder"));
    icons->addAction(glyphIcon(Glyph::mark_chat_read, theme.colors.menuIcon), QStringLiteral("Mark as read"));
    icons->addAction(glyphIcon(Glyph::cleaning_services, theme.colors.menuIcon), QStringLiteral("Clear history"));
    for (QMenu* menu : {plain, icons}) {
        // Shown in the sheet rather than as a pop-up, so that one picture holds them.
        menu->setWindowFlags(Qt::Widget);
        columns->addWidget(menu, 0, Qt::AlignTop);
    }
    // Entry 1 is "Add to folder". Making it the active action draws it as if the pointer were over
    // it, with no mouse event needed.
    icons->setActiveAction(icons->actions().at(1));
    columns->addStretch(1);
    sheet->add(row);
    return sheet;
}

} // namespace

const std::vector<GalleryEntry>& elementGallery() {
    // Made on the first call and returned by reference, so the reference stays good for the rest
    // of the program. The list is not const inside, because the kit's entries are still to be
    // added.
    static std::vector<GalleryEntry> entries{
        {QStringLiteral("colours"), colours},
        {QStringLiteral("text-styles"), textStyles},
        {QStringLiteral("avatars"), avatars},
        {QStringLiteral("chat-avatars"), chatAvatars},
        {QStringLiteral("badges"), badges},
        {QStringLiteral("panels"), panelsAndPills},
        {QStringLiteral("controls"), controls},
        {QStringLiteral("progress-ring"), progress},
        {QStringLiteral("menu-backdrop"), backdrop},
        {QStringLiteral("glyphs"), glyphs},
        {QStringLiteral("dialogs"), dialogs},
        {QStringLiteral("menus"), menus},
        {QStringLiteral("texts-en"), [](const Theme& t) { return texts(t, false); }},
        {QStringLiteral("texts-ru"), [](const Theme& t) { return texts(t, true); }},
        {QStringLiteral("composer"), composer},
        {QStringLiteral("recorder-150"), recorderAt150},
    };
    // The initialiser of a static runs once, so the kit's entries are appended on the first call
    // only; a plain loop here would add them again at each call. The lambda can reach entries
    // without a capture because it is static as well.
    static const bool withKit = [] {
        for (GalleryEntry& entry : kitGallery()) entries.push_back(std::move(entry));
        return true;
    }();
    (void)withKit;
    return entries;
}

std::vector<QString> elementGalleryFiles() {
    std::vector<QString> files;
    for (const auto& entry : elementGallery()) {
        for (const char* variant : {"light", "night"})
            files.push_back(QStringLiteral("element-%1-%2.png").arg(entry.name, QLatin1String(variant)));
    }
    return files;
}

} // namespace tolm
