/*
 * Sends hand-made drag events to a plain widget and checks what the drop area on it does with
 * them. An enter with usable files shows two zones, moves switch the active one, and a drop passes
 * the local paths to a callback with a flag for documents or media. A leave hides the zones and
 * sends nothing. The tests keep the order of a real drag, with an enter before each drop, and read
 * the results from the rig's list of drops.
 */
#include "features/conversation/chat_drop_area.h"

#include "widgets/theme/conversation_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace tolm::chat_drop_area_test {

// A 400 by 600 area with a drop area on it, which puts the line between the halves at y = 300.
// Each call of the drop callback is kept as one entry of paths and flag. The area is a child of
// scope and is deleted with it.
struct DropRig {
    ThemeScope scope{Theme::light(true)};
    QWidget* area = new QWidget(&scope);
    std::vector<std::pair<QStringList, bool>> drops;
    ChatDropArea* drop = nullptr;
    DropRig() {
        area->setGeometry(0, 0, 400, 600);
        drop = new ChatDropArea(area, [this](const QStringList& paths, bool docs) { drops.emplace_back(paths, docs); });
        scope.resize(400, 600);
        // A child widget counts as visible only when its parents are shown, so the zone checks
        // depend on this.
        scope.show();
    }
    // Enter and move events take whole pixels, so 299.5 reaches them as 299, while a drop keeps
    // the fraction. A leave carries no position or data and ignores both arguments. The events
    // only borrow the data, which the caller must keep alive during the call.
    void send(QEvent::Type type, double y, const QMimeData& data) {
        if (type == QEvent::DragLeave) {
            QDragLeaveEvent e;
            QApplication::sendEvent(area, &e);
        } else if (type == QEvent::Drop) {
            QDropEvent e(QPointF(100, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &e);
        } else if (type == QEvent::DragEnter) {
            QDragEnterEvent e(QPoint(100, int(y)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &e);
        } else {
            QDragMoveEvent e(QPoint(100, int(y)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &e);
        }
    }
};

// The caller owns the returned data, and the tests put it straight into a unique_ptr.
QMimeData* filesOf(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// The cases sit close around the middle at 300: a drop at 299.5 is still in the upper half and
// goes out as documents, one at 300 already belongs to the lower half.
TEST(ChatDropAreaTest, TheHalfUnderTheDropChoosesDocumentsOrMedia) {
    struct Case {
        double y;
        bool asDocuments;
    };
    // Exactly on the middle line goes out as media.
    for (const Case c : {Case{10, true}, Case{299.5, true}, Case{300, false}, Case{590, false}}) {
        SCOPED_TRACE(c.y);
        DropRig rig;
        std::unique_ptr<QMimeData> data(filesOf({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))}));
        rig.send(QEvent::DragEnter, c.y, *data);
        EXPECT_TRUE(rig.drop->dragging());
        rig.send(QEvent::Drop, c.y, *data);
        EXPECT_FALSE(rig.drop->dragging());
        ASSERT_EQ(rig.drops.size(), 1u);
        EXPECT_EQ(rig.drops[0].first, QStringList{QStringLiteral("/tmp/a.png")});
        EXPECT_EQ(rig.drops[0].second, c.asDocuments);
    }
}

// Of the four urls only the two local files remain, b.pdf before a.pdf, so the order is that of
// the drag and not alphabetical. A drag with no usable url shows no zones and adds no drop, which
// leaves the count at 1.
TEST(ChatDropAreaTest, OnlyLocalNonEmptyPathsAreSentInOrder) {
    DropRig rig;
    std::unique_ptr<QMimeData> mixed(filesOf({QUrl::fromLocalFile(QStringLiteral("/tmp/b.pdf")), QUrl(),
                                              QUrl(QStringLiteral("https://example.org/x.png")),
                                              QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"))}));
    // Qt hands a drop only to the widget that took the drag.
    rig.send(QEvent::DragEnter, 500, *mixed);
    rig.send(QEvent::Drop, 500, *mixed);
    ASSERT_EQ(rig.drops.size(), 1u);
    EXPECT_EQ(rig.drops[0].first, (QStringList{QStringLiteral("/tmp/b.pdf"), QStringLiteral("/tmp/a.pdf")}));
    std::unique_ptr<QMimeData> none(filesOf({QUrl(), QUrl(QStringLiteral("https://example.org/x.png"))}));
    rig.send(QEvent::DragEnter, 100, *none);
    EXPECT_FALSE(rig.drop->dragging()) << "nothing to drop: no zones";
    rig.send(QEvent::Drop, 100, *none);
    EXPECT_EQ(rig.drops.size(), 1u) << "nothing sent";
}

// The pointer goes from 100 to 120 within the upper half and then to 400 in the lower one. The
// active zone may change only on the last move.
TEST(ChatDropAreaTest, ZonesFollowThePointerAndGoOnLeave) {
    DropRig rig;
    std::unique_ptr<QMimeData> data(filesOf({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))}));
    rig.send(QEvent::DragEnter, 100, *data);
    DropZones* zones = rig.drop->zones();
    ASSERT_NE(zones, nullptr);
    EXPECT_TRUE(zones->isVisible());
    EXPECT_EQ(zones->geometry(), rig.area->rect());
    EXPECT_TRUE(zones->upperActive());
    // Each zone fills its half of the area less the margin on every side.
    const double m = kConversationMetrics.dropArea.zoneMargin;
    const QRectF area = QRectF(rig.area->rect());
    // With a height of 600 the half is 300, so the upper zone starts at m and the lower at 300 +
    // m, each 300 - 2m high. That leaves a gap of 2m between them.
    const double half = area.height() / 2;
    EXPECT_EQ(zones->zoneRect(true), QRectF(m, m, area.width() - 2 * m, half - 2 * m));
    EXPECT_EQ(zones->zoneRect(false), QRectF(m, half + m, area.width() - 2 * m, half - 2 * m));
    rig.send(QEvent::DragMove, 120, *data);
    EXPECT_TRUE(zones->upperActive());
    rig.send(QEvent::DragMove, 400, *data);
    EXPECT_FALSE(zones->upperActive());
    EXPECT_FALSE(rig.drop->upperHalf());
    rig.send(QEvent::DragLeave, 0, *data);
    EXPECT_FALSE(rig.drop->dragging());
    EXPECT_FALSE(zones->isVisible());
    EXPECT_TRUE(rig.drops.empty());
}

// The first flag picks the upper or lower zone and the second the language, true for Russian.
TEST(ChatDropAreaTest, ZoneTextsInBothLanguages) {
    EXPECT_EQ(DropZones::title(true, false), QStringLiteral("Drop files here"));
    EXPECT_EQ(DropZones::subtitle(true, false), QStringLiteral("to send them as documents"));
    EXPECT_EQ(DropZones::title(false, false), QStringLiteral("Drop photos and videos"));
    EXPECT_EQ(DropZones::subtitle(false, false), QStringLiteral("to send them as media files"));
    EXPECT_EQ(DropZones::title(true, true), QStringLiteral("Перетащите сюда файлы"));
    EXPECT_EQ(DropZones::subtitle(false, true), QStringLiteral("для отправки в виде медиафайлов"));
}

} // namespace tolm::chat_drop_area_test
