#include "features/input/forward_box.h"

#include "base/registry/registry.h"
#include "data/chat_exception.h"
#include "data/folder_texts.h"
#include "data/forward_targets.h"
#include "data/providers.h"
#include "data/settings_controller.h"
#include "data/verified_people.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/avatar_cache.h"
#include "widgets/glyph_font.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/forward_text.h"
#include "widgets/theme/theme.h"

#include "base/clock.h"

#include <QKeyEvent>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {
namespace {

// The box's measures: its width, the rows' height and the list's bounds.
constexpr int kBoxWidth = 364;
constexpr int kRowHeight = 56;
constexpr int kListMin = 492;
constexpr int kListMax = 1476;
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
constexpr int kStatusRole = Qt::UserRole + 3;
constexpr int kOnlineRole = Qt::UserRole + 4;
constexpr int kChosenRole = Qt::UserRole + 5;
constexpr int kSavedRole = Qt::UserRole + 6;
constexpr int kFaceRole = Qt::UserRole + 7;   // the avatar's name for its initials
constexpr int kPictureRole = Qt::UserRole + 8;  // the decoded avatar, when the shared cache has it
constexpr double kAvatar = 42;

// One target row: the avatar (shrunk in an accent ring with a check while
// chosen), the title and the status line.
class RowPainter final : public QStyledItemDelegate {
public:
    explicit RowPainter(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Theme& theme = Theme::of(view_);
        // The row's measures are app pixels, k window pixels each.
        const double k = theme.metrics.scale;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) p->fillRect(row, theme.colors.rowHover);
        const bool chosen = index.data(kChosenRole).toBool();
        const QString title = index.data(Qt::DisplayRole).toString();
        QRectF avatar(row.left() + 16 * k, row.top() + 7 * k, kAvatar * k, kAvatar * k);
        if (chosen) {
            p->setPen(QPen(theme.colors.accent, 2 * k));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(avatar.adjusted(k, k, -k, -k));
            const double inset = kAvatar * k * (1 - 36.0 / 42.0) / 2;
            avatar = avatar.adjusted(inset, inset, -inset, -inset);
        }
        if (index.data(kSavedRole).toBool()) paintSavedAvatar(*p, avatar, theme);
        else paintAvatar(*p, avatar, theme, index.data(kIdRole).toString(), index.data(kFaceRole).toString(),
                         index.data(kPictureRole).value<QImage>());
        if (chosen) {
            const QRectF disc(row.left() + (16 + 24) * k, row.top() + (7 + 24) * k, 20 * k, 20 * k);
            p->setPen(QPen(theme.colors.background, 2 * k));
            p->setBrush(theme.colors.accent);
            p->drawEllipse(disc);
            QPen check(theme.colors.onAccent, 2 * k);
            check.setCapStyle(Qt::RoundCap);
            p->setPen(check);
            const QPointF c = disc.center();
            p->drawPolyline(QPolygonF{c + QPointF(-4, 0) * k, c + QPointF(-1, 3) * k, c + QPointF(4, -3) * k});
        }
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        const int textLeft = row.left() + px(74);
        const int textWidth = std::max(0, row.right() - px(16) - textLeft);
        QFont titleFont = theme.text.chatName.font();
        p->setFont(titleFont);
        p->setPen(chosen ? theme.colors.accentText : theme.colors.text);
        p->drawText(QRect(textLeft, row.top() + px(9), textWidth, px(20)), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(title, Qt::ElideRight, textWidth));
        p->setFont(theme.text.chatPreview.font());
        p->setPen(index.data(kOnlineRole).toBool() ? theme.colors.accentText : theme.colors.textSecondary);
        p->drawText(QRect(textLeft, row.top() + px(30), textWidth, px(18)), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data(kStatusRole).toString(), Qt::ElideRight, textWidth));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(0, scaledPixels(view_, kRowHeight));
    }

private:
    QWidget* view_;
};

// The chips' measures: their height, the title's most width and the
// search field's bounds beside them.
constexpr int kChipHeight = 32;
constexpr int kChipTitleMost = 128;
constexpr int kChipGap = 8;
constexpr int kFieldLeast = 42;
constexpr int kFieldMost = 240;
constexpr int kIconSlot = 36;
constexpr int kSelectMost = 104;

// A chosen chat: its avatar and title on a pill; under the pointer the
// pill turns to the accent and a close mark stands for the avatar. A click
// anywhere on it removes the chat.
class ForwardChip final : public QWidget {
public:
    ForwardChip(const ChatSummary& chat, const QString& title, const ServiceAccountIds& ids,
                std::shared_ptr<ChatService> service, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), title_(title), onClick_(std::move(onClick)) {
        setObjectName(QStringLiteral("forward-chip-") + (chat.id.isEmpty() ? QStringLiteral("saved") : chat.id));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        const ChatAvatarLook look = chatAvatarLook(chat, false, ids);
        saved_ = look.saved || chat.id.isEmpty();
        if (!saved_) {
            // The chat's picture as every avatar loads it.
            avatar_ = new Avatar(look.id, look.name, kChipHeight, look.address, this, std::move(service));
            avatar_->followScale();
            avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
            avatar_->move(0, 0);
        }
        // The flow gives it its size hint's box.
        resize(sizeHint());
    }
    bool hovered() const { return hovered_; }
    Avatar* avatar() const { return avatar_; }
    QSize sizeHint() const override {
        const Theme& theme = Theme::of(this);
        const int text = int(std::ceil(QFontMetricsF(theme.text.chatPreview.font()).horizontalAdvance(title_))) + 1;
        const auto px = [this](double v) { return scaledPixels(this, v); };
        return {px(kChipHeight + 6) + std::min(text, px(kChipTitleMost)) + px(12), px(kChipHeight)};
    }

protected:
    void enterEvent(QEnterEvent*) override { setHovered(true); }
    void leaveEvent(QEvent*) override { setHovered(false); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
    }
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(hovered_ ? theme.colors.accent : theme.colors.searchField);
        const double side = height();  // the chip's height at the scale
        const double k = theme.metrics.scale;
        p.drawRoundedRect(QRectF(rect()), side / 2.0, side / 2.0);
        const QRectF face(0, 0, side, side);
        if (hovered_) paintGlyph(p, face, Glyph::close, theme.colors.onAccent, 16 * k);
        else if (saved_) paintSavedAvatar(p, face, theme);
        p.setFont(theme.text.chatPreview.font());
        p.setPen(hovered_ ? theme.colors.onAccent : theme.colors.text);
        const int gap = scaledPixels(this, 6);
        const QRect text(int(side) + gap, 0, width() - int(side) - gap - scaledPixels(this, 12), int(side));
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(title_, Qt::ElideRight, text.width()));
    }

private:
    void setHovered(bool on) {
        if (hovered_ == on) return;
        hovered_ = on;
        if (avatar_) avatar_->setVisible(!on);
        update();
    }
    QString title_;
    std::function<void()> onClick_;
    Avatar* avatar_ = nullptr;
    bool saved_ = false;
    bool hovered_ = false;
};

// The search field's inside: with nothing chosen a search mark and the
// field across the row; with chats chosen their chips in a wrapping flow
// (8 apart both ways) and the field after them, as wide as its text
// between 42 and 240.
class ChipFlow final : public QWidget {
public:
    ChipFlow(QLineEdit* field, QWidget* parent) : QWidget(parent), field_(field) {
        field_->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    std::vector<QWidget*> chips;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override {
        const int least = scaledPixels(this, kBoxWidth - 16);
        return {least, heightForWidth(width() > 0 ? width() : least)};
    }
    void relayout() {
        updateGeometry();
        arrange(width(), true);
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }
    void paintEvent(QPaintEvent*) override {
        if (!chips.empty()) return;
        QPainter p(this);
        const double k = Theme::of(this).metrics.scale;
        paintGlyph(p, QRectF(0, 0, kIconSlot * k, kChipHeight * k), Glyph::search, Theme::of(this).colors.hint, 20 * k);
    }

private:
    int arrange(int width, bool apply) const {
        // The flow's measures are app pixels, at the scale.
        const auto px = [this](double v) { return scaledPixels(this, v); };
        const int chipHeight = px(kChipHeight);
        if (chips.empty()) {
            if (apply) field_->setGeometry(px(kIconSlot), 0, std::max(0, width - px(kIconSlot)), chipHeight);
            return chipHeight;
        }
        int x = 0;
        int y = 0;
        auto put = [&](QWidget* w, int itemWidth) {
            if (x > 0 && x + itemWidth > width) {
                x = 0;
                y += chipHeight + px(kChipGap);
            }
            if (apply) w->setGeometry(x, y, std::min(itemWidth, width), chipHeight);
            x += itemWidth + px(kChipGap);
        };
        for (QWidget* chip : chips) put(chip, chip->sizeHint().width());
        const int text = field_->fontMetrics().horizontalAdvance(
            field_->text().isEmpty() ? field_->placeholderText() : field_->text());
        put(field_, std::clamp(text + px(12), px(kFieldLeast), px(kFieldMost)));
        return y + chipHeight;
    }
    QLineEdit* field_;
};

} // namespace

ForwardBox::ForwardBox(ProviderContainer& container, bool many, QWidget* parent)
    : ThemedDialog(parent), container_(container), service_(container.read(chatServiceProvider)),
      picking_(many, [service = service_]() { return service->chatList().openSavedMessages(); }), many_(many) {
    setObjectName(QStringLiteral("forward-box"));
    // A window does not take its parent's language by itself.
    if (parent) setLocale(parent->locale());
    const AppLocalizations l10n = AppLocalizations::of(this);
    setTitle(l10n.text("forwardBoxTitle"));
    titleLabel()->setObjectName(QStringLiteral("forward-title"));
    setScaledFixedWidth(this, kBoxWidth);

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    setScaledSpacing(body, column, 6);
    search_ = new QLineEdit(body);
    search_->setObjectName(QStringLiteral("forward-search"));
    search_->setPlaceholderText(l10n.text("forwardBoxSearch"));
    search_->setClearButtonEnabled(true);
    // The field's own clear button speaks the app's word for it.
    for (QAction* action : search_->findChildren<QAction*>())
        if (action->objectName() == QLatin1String("_q_qlineeditclearaction")) action->setToolTip(l10n.text("msgActionDelete"));
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, &ForwardBox::searched);
    // The field with the chosen chats' chips before it; it scrolls past 104 high.
    select_ = new QScrollArea(body);
    select_->setObjectName(QStringLiteral("forward-select"));
    select_->setFrameShape(QFrame::NoFrame);
    select_->setWidgetResizable(false);  // the flow is sized by its chips (placeField)
    select_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    select_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    flow_ = new ChipFlow(search_, select_);
    select_->setWidget(flow_);
    select_->installEventFilter(this);
    auto* selectRow = new QVBoxLayout;
    setScaledMargins(body, selectRow, QMarginsF(8, 6, 8, 6));
    selectRow->addWidget(select_);
    column->addLayout(selectRow);
    connect(search_, &QLineEdit::textChanged, this, [this] { placeField(); });

    tabs_ = new QTabBar(body);
    tabs_->setObjectName(QStringLiteral("forward-tabs"));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0) selectTab(tabs_->tabData(index).toString());
    });
    column->addWidget(tabs_);

    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("forward-list"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setItemDelegate(new RowPainter(list_));
    list_->installEventFilter(this);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row >= 0 && row < int(rows_.size())) tap(rows_[std::size_t(row)]);
    });
    connect(list_, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
        highlight_ = list_->row(item);
        list_->setCurrentRow(*highlight_);
    });
    connect(list_, &QWidget::customContextMenuRequested, this, &ForwardBox::rowMenu);
    column->addWidget(list_, 1);

    auto* empty = new QLabel(l10n.text("forwardBoxEmpty"), body);
    empty->setObjectName(QStringLiteral("forward-empty"));
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette quiet = empty->palette();
    quiet.setColor(QPalette::WindowText, Theme::of(parent ? parent : this).colors.textSecondary);
    empty->setPalette(quiet);
    empty_ = empty;
    column->addWidget(empty_, 1);

    comment_ = new ForwardCommentBar(body);
    connect(comment_, &ForwardCommentBar::sendClicked, this, &ForwardBox::send);
    comment_->field()->installEventFilter(this);
    column->addWidget(comment_);
    setContent(body);

    cancel_ = new DialogButton(l10n.text("forwardBoxCancel"));
    cancel_->setObjectName(QStringLiteral("forward-cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (picking_.forum) back();
        else reject();
    });
    addAction(cancel_);
    sendButton_ = new DialogButton(l10n.text("forwardBoxSend"));
    sendButton_->setObjectName(QStringLiteral("forward-send-button"));
    connect(sendButton_, &QPushButton::clicked, this, &ForwardBox::send);
    addAction(sendButton_);

    picking_.onChanged = [this] { rebuild(); };
    picking_.onFinished = [this](ForwardChoice choice) {
        result_ = std::move(choice);
        accept();
    };
    picking_.onError = [this](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ChatException& e) {
            showChatError(this, e.error(), e.retryAfter());
        }
    };

    chatsFeed_ = service_->chatList().watchChats();
    chatsSub_ = chatsFeed_->listen([this](const ChatRows& rows) {
        chats_ = rows;
        rebuild();
    });
    foldersFeed_ = service_->folders().watchFolders();
    foldersSub_ = foldersFeed_->listen([this](const std::optional<ChatFolders>& folders) {
        folders_ = folders.value_or(ChatFolders{});
        rebuild();
    });
    restyleBox();
    rebuild();
    search_->setFocus();
}

void ForwardBox::restyleBox() {
    // The fields and the list in the theme's colours, readable on the night theme.
    const Theme& theme = Theme::of(parentWidget() ? parentWidget() : this);
    const QFont rows = theme.text.menuItem.font();
    for (QWidget* w : {static_cast<QWidget*>(search_), static_cast<QWidget*>(list_), static_cast<QWidget*>(tabs_)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, theme.colors.sheetBackground);
        p.setColor(QPalette::Window, theme.colors.sheetBackground);
        p.setColor(QPalette::Text, theme.colors.text);
        p.setColor(QPalette::WindowText, theme.colors.text);
        p.setColor(QPalette::ButtonText, theme.colors.textSecondary);
        p.setColor(QPalette::PlaceholderText, theme.colors.hint);
        p.setColor(QPalette::Highlight, theme.colors.rowHover);
        p.setColor(QPalette::HighlightedText, theme.colors.text);
        w->setPalette(p);
    }
    // The comment field lies on the input bar's colour.
    QPalette field = comment_->field()->palette();
    field.setColor(QPalette::Base, theme.colors.inputBar);
    field.setColor(QPalette::Text, theme.colors.inputText);
    field.setColor(QPalette::PlaceholderText, theme.colors.inputHint);
    comment_->field()->setPalette(field);
    QPalette area = select_->palette();
    area.setColor(QPalette::Window, theme.colors.sheetBackground);
    select_->setPalette(area);
    select_->viewport()->setPalette(area);
    flow_->setPalette(area);
    list_->setFont(rows);
    // The search text and its placeholder in the theme's search style, at its scale.
    TextStyle searchStyle = theme.text.searchText;
    searchStyle.letterSpacing = 0;
    search_->setFont(searchStyle.font());
    tabs_->setFont(rows);
    list_->setAutoFillBackground(true);
    list_->viewport()->setAutoFillBackground(true);
    search_->setFrame(false);
}

ForwardBox::~ForwardBox() = default;

QString ForwardBox::rowKey(const ChatSummary& chat) {
    return QStringLiteral("forward-chat-") + (chat.id.isEmpty() ? QStringLiteral("saved") : chat.id);
}

QListWidgetItem* ForwardBox::itemOf(const QString& key) const {
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(kKeyRole).toString() == key) return list_->item(i);
    return nullptr;
}

void ForwardBox::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // A tab whose folder went falls back to all chats.
    const bool known = std::any_of(folders_.folders.begin(), folders_.folders.end(),
                                   [&](const ChatFolder& f) { return f.id == picking_.tab; });
    if (!known) picking_.tab = QStringLiteral("all");
    auto titleOf = [&l10n](const ChatSummary& c) { return chatTitle(l10n, c); };
    if (picking_.forum) rows_ = forwardSearch(forwardTopics(chats_, picking_.forum->id), picking_.searchText, titleOf);
    else if (picking_.searchText.trimmed().isEmpty()) rows_ = forwardTargets(chats_, folders_, picking_.tab);
    else rows_ = forwardSearch(forwardTargets(chats_, folders_), picking_.searchText, titleOf);
    if (highlight_ && *highlight_ >= int(rows_.size())) highlight_.reset();

    // The tabs: all chats, then one per folder; only with two or more, no query and no forum.
    QSignalBlocker quietTabs(tabs_);
    while (tabs_->count() > 0) tabs_->removeTab(0);
    tabs_->addTab(l10n.text("forwardBoxAll"));
    tabs_->setTabData(0, QStringLiteral("all"));
    for (const ChatFolder& f : folders_.folders) {
        const int i = tabs_->addTab(folderName(l10n, f));
        tabs_->setTabData(i, f.id);
    }
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabData(i).toString() == picking_.tab) tabs_->setCurrentIndex(i);
    tabs_->setVisible(tabs_->count() >= 2 && picking_.searchText.trimmed().isEmpty() && !picking_.forum);

    const QDateTime now = container_.read(clockProvider)->now();
    const ServiceAccountIds ids = container_.read(serviceAccountsProvider);
    const std::shared_ptr<AvatarCache> avatars = container_.read(avatarCacheProvider);
    QSignalBlocker quietList(list_);
    list_->clear();
    for (const ChatSummaryPtr& c : rows_) {
        const bool chosen = picking_.isChosen(*c);
        const ForwardRowStatus status = forwardRowStatus(l10n, *c, now, std::nullopt, ids);
        auto* item = new QListWidgetItem(chatTitle(l10n, *c), list_);
        item->setData(kKeyRole, rowKey(*c));
        // The same face the chat list and the chips show: its colour slot,
        // initials and, once loaded anywhere, its picture.
        const ChatAvatarLook look = chatAvatarLook(*c, false, ids);
        item->setData(kIdRole, look.id);
        item->setData(kFaceRole, look.name);
        if (look.address && avatars) {
            const int side = avatarDecodeSide(kAvatar, devicePixelRatioF());
            if (auto picture = avatars->decoded(*look.address, side)) {
                item->setData(kPictureRole, *picture);
            } else if (avatars->bytes(*look.address) && decodesAsked_.insert(*look.address).second) {
                // Loaded for another view at another size: decoded for the
                // rows off the UI thread, then the rows are built again.
                QPointer<ForwardBox> self(this);
                avatars->decode(*look.address, side, [self](std::optional<QImage> image) {
                    if (!self || !image) return;
                    QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
                });
            }
        }
        item->setData(kStatusRole, status.line);
        item->setData(kOnlineRole, status.online);
        item->setData(kChosenRole, chosen);
        item->setData(kSavedRole, c->isSaved || c->id.isEmpty());
        item->setSizeHint(QSize(0, scaledPixels(this, kRowHeight)));
    }
    if (highlight_) list_->setCurrentRow(*highlight_);
    rebuildChips();
    list_->setVisible(!rows_.empty());
    empty_->setVisible(rows_.empty());

    const bool choosing = picking_.choosing();
    comment_->setVisible(choosing);
    comment_->setCount(int(picking_.chosen.size()));
    sendButton_->setVisible(choosing);
    cancel_->setText(l10n.text(picking_.forum ? "forwardBoxBack" : "forwardBoxCancel"));

    // The list grows with its rows up to its bounds, never past the window.
    const auto px = [this](double v) { return scaledPixels(this, v); };
    const int listHeight = std::clamp(px(kRowHeight) * int(rows_.size()) + px(20), px(kListMin), px(kListMax));
    int height = listHeight + px(48 + 20 + 34);
    if (QWidget* top = parentWidget() ? parentWidget()->window() : nullptr) height = std::min(height, top->height() - 20);
    setFixedHeight(std::max(height, px(200)));
}

std::vector<QWidget*> ForwardBox::chips() const {
    std::vector<QWidget*> out;
    for (const auto& [key, chip] : chips_) out.push_back(chip);
    return out;
}

void ForwardBox::rebuildChips() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const ServiceAccountIds ids = container_.read(serviceAccountsProvider);
    std::vector<std::pair<QString, QWidget*>> kept;
    for (const ChatSummaryPtr& c : picking_.chosen) {
        const QString key = rowKey(*c);
        auto it = std::find_if(chips_.begin(), chips_.end(), [&](const auto& e) { return e.first == key; });
        if (it != chips_.end()) {
            kept.push_back(*it);
            chips_.erase(it);
            continue;
        }
        // A click removes the chip's chat, after the click has ended.
        auto* chip = new ForwardChip(*c, chatTitle(l10n, *c), ids, service_, [this, c] {
            QPointer<ForwardBox> self(this);
            QMetaObject::invokeMethod(this, [self, c] {
                if (self) self->toggle(c);
            }, Qt::QueuedConnection);
        }, flow_);
        chip->show();
        kept.emplace_back(key, chip);
    }
    // Chips of chats no longer chosen go once their events are done.
    for (const auto& [key, chip] : chips_) {
        chip->hide();
        chip->deleteLater();
    }
    chips_ = std::move(kept);
    static_cast<ChipFlow*>(flow_)->chips = chips();
    placeField();
}

void ForwardBox::placeField() {
    auto* flow = static_cast<ChipFlow*>(flow_);
    const int most = scaledPixels(this, kSelectMost);
    const bool scrolls = flow->heightForWidth(std::max(1, select_->width())) > most;
    select_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int bar = scrolls ? select_->verticalScrollBar()->sizeHint().width() : 0;
    const int width = std::max(1, select_->width() - bar);
    const int height = flow->heightForWidth(width);
    flow->resize(width, height);
    flow->relayout();
    select_->setFixedHeight(std::min(height, most));
    search_->setClearButtonEnabled(chips_.empty());
    // The field stays in view as the flow grows.
    if (search_->hasFocus()) select_->ensureWidgetVisible(search_, 0, 0);
}

void ForwardBox::searched(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == picking_.searchText) return;
    highlight_.reset();
    list_->scrollToTop();
    picking_.search(trimmed);
}

void ForwardBox::toggle(const ChatSummaryPtr& chat) {
    const std::size_t before = picking_.chosen.size();
    picking_.toggle(chat);
    if (picking_.chosen.size() > before && !search_->text().isEmpty()) search_->clear();
    if (!picking_.choosing()) search_->setFocus();
}

void ForwardBox::tap(const ChatSummaryPtr& chat) {
    if (!chat) return;
    // While choosing a click toggles; with nothing chosen a forum opens or the chat finishes.
    if (chat->isForum && !picking_.choosing()) {
        highlight_.reset();
        list_->scrollToTop();
        picking_.openForum(chat);
        QSignalBlocker quiet(search_);
        search_->clear();
        return;
    }
    if (picking_.choosing() && !chat->isForum) {
        toggle(chat);
        return;
    }
    picking_.tapped(chat);
}

void ForwardBox::selectTab(const QString& id) {
    highlight_.reset();
    list_->scrollToTop();
    picking_.selectTab(id);
}

void ForwardBox::send() {
    if (!picking_.choosing()) return;
    picking_.send(comment_->comment());
}

void ForwardBox::back() {
    highlight_.reset();
    picking_.leaveForum();
    QSignalBlocker quiet(search_);
    search_->clear();
}

void ForwardBox::rowMenu(const QPoint& at) {
    QListWidgetItem* item = list_->itemAt(at);
    if (!item || !many_ || picking_.forum) return;
    const ChatSummaryPtr chat = rows_[std::size_t(list_->row(item))];
    if (chat->isForum || picking_.isChosen(*chat)) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("forward-row-menu"));
    QAction* select = menu.addAction(AppLocalizations::of(this).text("forwardBoxSelect"));
    QPointer<ForwardBox> self(this);
    if (menu.exec(list_->viewport()->mapToGlobal(at)) == select && self) toggle(chat);
}

void ForwardBox::move(int delta) {
    const int n = int(rows_.size());
    if (n == 0) return;
    const int start = highlight_ ? *highlight_ : (delta > 0 ? -1 : n);
    highlight_ = std::clamp(start + delta, 0, n - 1);
    list_->setCurrentRow(*highlight_);
    list_->scrollToItem(list_->item(*highlight_));
}

void ForwardBox::submit() {
    if (highlight_ && *highlight_ < int(rows_.size())) {
        tap(rows_[std::size_t(*highlight_)]);
        return;
    }
    if (!picking_.searchText.isEmpty() && !rows_.empty()) tap(rows_.front());
}

bool ForwardBox::handleKey(QKeyEvent* key) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    switch (key->key()) {
    case Qt::Key_Escape:
        if (!search_->text().isEmpty()) search_->clear();
        else if (picking_.forum) back();
        else reject();
        return true;
    case Qt::Key_Down: move(1); return true;
    case Qt::Key_Up: move(-1); return true;
    default: break;
    }
    if (enter) {
        submit();
        return true;
    }
    return false;
}

bool ForwardBox::eventFilter(QObject* watched, QEvent* event) {
    if (comment_ && watched == comment_->field() && event->type() == QEvent::KeyPress) {
        // In the comment only Return counts: it sends as the send setting
        // says, Shift+Return breaks the line.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        const bool command = key->modifiers() & Qt::ControlModifier;
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        const bool byCtrl = container_.read(settingsProvider).sendByCtrlEnter;
        if ((command && shift) || (byCtrl ? command && !shift : !command && !shift)) {
            send();
            return true;
        }
        return false;
    }
    if (watched == select_ && event->type() == QEvent::Resize) {
        placeField();
        return false;
    }
    if ((watched == search_ || watched == list_) && event->type() == QEvent::KeyPress &&
        handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return ThemedDialog::eventFilter(watched, event);
}

void ForwardBox::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event)) return;
    ThemedDialog::keyPressEvent(event);
}

QCoro::Task<std::optional<ForwardChoice>> showForwardBox(QWidget* parent, ProviderContainer& container, bool many) {
    auto* box = new ForwardBox(container, many, parent);
    co_return co_await openAndWait(box, [](ForwardBox& b) { return b.result(); });
}

} // namespace tolm
