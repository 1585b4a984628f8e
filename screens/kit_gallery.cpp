// The pictures of the settings page elements and of the phone login
// elements, with fixture data.
#include "element_gallery.h"

#include "base/registry/registry.h"
#include "data/countries.h"
#include "features/accounts/country_screen.h"
#include "features/accounts/phone_view.h"
#include "widgets/avatar.h"
#include "widgets/panels.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/icon_square.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/section_note.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/settings_kit/sheet_row.h"
#include "widgets/settings_kit/with_telegram_badge.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tolm {
namespace {

// A phone-sized frame under the theme holding one page.
class PageSheet : public ThemeScope {
public:
    // The fixed size is the size of the picture. The background is filled through the palette's
    // Window role, and the layout has no margins, so the page reaches every edge.
    PageSheet(const Theme& theme, QSize size) : ThemeScope(theme) {
        setFixedSize(size);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, theme.colors.background);
        setPalette(palette);
    }
    // The layout makes the page a child of the sheet, which then owns it and all widgets below it.
    void set(QWidget* page) { column_->addWidget(page); }
    // Each sheet has its own container, so provider state is not shared between pictures.
    ProviderContainer container;

private:
    QVBoxLayout* column_;
};

// The widgets are made without a parent and join the sheet only at the end, so colours needed
// during building come from the theme argument.
std::unique_ptr<QWidget> settingsKit(const Theme& theme) {
    auto sheet = std::make_unique<PageSheet>(theme, QSize(390, 1400));
    auto* page = new GroupedScaffold(QStringLiteral("Telegram"));
    // The colour is given as a function of the theme, not as a fixed value like the title colour
    // of the Disconnect row.
    auto* action = new GlyphButton(Glyph::more_vert, [](const Theme& t) { return t.colors.headerIcon; });
    page->addAction(action);
    page->setBusy(true);
    auto* list = new GroupedList;
    ProfileHeader::Options header;
    header.title = QStringLiteral("Anna Petrova");
    header.subtitle = QStringLiteral("+7 ••• •••-67-89");
    header.subtitleActive = true;
    // The same 90 is given to the badge and the avatar below; the three have to change together.
    header.avatarSize = 90;
    header.verifiedLabel = QStringLiteral("Verified account");
    auto* avatar = new WithTelegramBadge(
        90, new Avatar(QStringLiteral("@anna:vantor.chat"), QStringLiteral("Anna Petrova"), 90), ChatNetwork::telegram,
        theme.colors.groupedBackground);
    list->add(new ProfileHeader(avatar, header));
    list->add(new SectionHeader(QStringLiteral("Account")));
    // Cards whose rows have a leading icon are given 64, those with text-only rows 21, and the
    // card of sheet rows takes the default.
    auto* card = list->add(new SectionCard(64.0));
    auto* phone = card->add(new SettingsRow(QStringLiteral("Phone number"), QStringLiteral("Tap to copy")));
    phone->setLeading(new IconSquare(Glyph::phone_in_talk, 1));
    phone->setValue(QStringLiteral("+7 912 345-67-89"));
    // An empty handler is still a handler: the row counts as having a tap action, unlike the
    // folders row, which is given none.
    phone->setOnTap([] {});
    auto* folders = card->add(new SettingsRow(QStringLiteral("Chat folders")));
    folders->setLeading(new IconSquare(Glyph::folder, 3));
    folders->setValue(QStringLiteral("A very long value that is cut at 160 px"));
    auto* sync = card->add(new SwitchRow(QStringLiteral("Sync contacts"), std::nullopt, true));
    sync->setIcon([](QPainter& p, const QRectF& r, const QColor& c) { paintGlyph(p, r, Glyph::people, c, 24); }, 5);
    // The new value is put back into the row by its own callback. The captured pointer is the row
    // that the callback is set on.
    sync->setOnChanged([sync](bool v) { sync->setValue(v); });
    list->add(new SectionNote(QStringLiteral("Chats of the connected account appear in the Telegram folder. "
                                             "The note wraps without a line limit.")));
    list->add(new SectionGap);
    list->add(new SectionHeader(QStringLiteral("Language")));
    auto* choices = list->add(new SectionCard(21.0));
    choices->add(new ChoiceTile(QStringLiteral("English"), true));
    choices->add(new ChoiceTile(QStringLiteral("Русский"), false));
    list->add(new SectionGap);
    auto* info = list->add(new SectionCard(21.0));
    auto* bio = info->add(new InfoRow(QStringLiteral("Designer at Vantor. Loves long walks, short meetings and "
                                                     "well-kerned type; writes about colour and light."),
                                      QStringLiteral("Bio")));
    // The text is about a hundred characters long, set against a limit of two lines; the username
    // row keeps the default limit.
    bio->setMaxLines(2);
    info->add(new InfoRow(QStringLiteral("@anna"), QStringLiteral("Username")));
    list->add(new SectionGap);
    auto* actions = list->add(new SectionCard(21.0));
    auto* logout = actions->add(new SettingsRow(QStringLiteral("Disconnect")));
    logout->setTitleColor(theme.colors.danger);
    logout->setOnTap([] {});
    list->add(new SectionGap);
    auto* sheetCard = list->add(new SectionCard());
    sheetCard->add(new SheetRow(Glyph::content_copy, QStringLiteral("Copy")));
    auto* highlighted = sheetCard->add(new SheetRow(Glyph::push_pin, QStringLiteral("Pin")));
    highlighted->setHighlighted(true);
    auto* destructive = sheetCard->add(new SheetRow(Glyph::delete_, QStringLiteral("Delete")));
    destructive->setDestructive(true);
    list->add(new SectionGap);
    // The own profile's header: a tappable avatar with the camera button.
    ProfileHeader::Options own;
    own.title = QStringLiteral("Boris Orlov");
    // Matches the size of the plain avatar passed below, which has no network badge around it.
    own.avatarSize = 96;
    own.onChangePhoto = [] {};
    own.onAvatarTap = [] {};
    list->add(new ProfileHeader(new Avatar(QStringLiteral("@boris:vantor.chat"), QStringLiteral("Boris Orlov"), 96), own));
    // The list goes in complete, and only then does the sheet take the page.
    page->setBody(list);
    sheet->set(page);
    return sheet;
}

std::unique_ptr<QWidget> phoneLogin(const Theme& theme) {
    auto sheet = std::make_unique<PageSheet>(theme, QSize(780, 420));
    // Made inside the sheet, so the fields take its theme.
    auto* row = new QWidget(sheet.get());
    auto* columns = new QHBoxLayout(row);
    columns->setContentsMargins(24, 24, 24, 24);
    columns->setSpacing(48);
    // If the provider has no value, the list is empty and the picture is built without country
    // data.
    const Countries countries = sheet->container.read(countriesProvider).valueOr({});
    const std::optional<Country> russia = countryForCode(countries, u"7");
    // As the page opens, and after a refused number.
    auto* fresh = new accounts::TelegramPhoneView({}, row);
    // Equal stretch shares the width: 780 less two margins of 24 and the gap of 48 leaves 342 px
    // for each column. Top alignment keeps each view at its own height, although the refused one
    // has more text.
    columns->addWidget(fresh, 1, Qt::AlignTop);
    auto* refused =
        new accounts::TelegramPhoneView({[russia] { return russia ? russia->pattern : QString(); }, {}, {}, {}}, row);
    refused->setCountry(russia, true);
    refused->codeField()->setText(QStringLiteral("7"));
    // Seven digits, where a Russian number has ten after the 7, in keeping with the error text set
    // next.
    refused->phoneField()->setText(QStringLiteral("9123456"));
    refused->setErrorText(QStringLiteral("Invalid phone number. Please check the number and try again."));
    refused->setSubtitle(QStringLiteral("We've sent the code to the **Telegram** app."));
    columns->addWidget(refused, 1, Qt::AlignTop);
    sheet->set(row);
    return sheet;
}

// Two copies of the country screen side by side, the left as it opens and the right with a search
// typed in. Both are built from the same container.
std::unique_ptr<QWidget> countryPicker(const Theme& theme) {
    auto sheet = std::make_unique<PageSheet>(theme, QSize(780, 560));
    auto* row = new QWidget(sheet.get());
    auto* columns = new QHBoxLayout(row);
    columns->setContentsMargins(0, 0, 0, 0);
    // Leaves a line one pixel wide between the screens, where the sheet's background shows
    // through. With no alignment given, both fill the full height.
    columns->setSpacing(1);
    columns->addWidget(new accounts::TelegramCountryScreen(accounts::countryScreenUses(sheet->container), row), 1);
    auto* searched = new accounts::TelegramCountryScreen(accounts::countryScreenUses(sheet->container), row);
    searched->setQuery(QStringLiteral("uni"));
    columns->addWidget(searched, 1);
    sheet->set(row);
    return sheet;
}

} // namespace

// The entries hold the functions, not finished widgets: nothing is built until an entry is called
// with a theme, and each call makes a new sheet that the caller owns. The builders are local to
// this file, so a new one needs the same signature and a row here to be reached.
std::vector<GalleryEntry> kitGallery() {
    return {
        {QStringLiteral("settings-kit"), settingsKit},
        {QStringLiteral("phone-login"), phoneLogin},
        {QStringLiteral("country-picker"), countryPicker},
    };
}

} // namespace tolm
