/*
 * Checks the jail legend dialog: its title and size, its two group boxes pairing coloured squares
 * with captions, that each square is painted in its own colour, and that Close accepts the dialog
 * when it runs modally.
 */
#include "gui/shell/legendform.h"

#include "modaldriver.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Shown
{
    QString caption;
    QColor color;
    bool operator==(const Shown &) const = default;
};

// Square and caption pairs of a group box, from the top.
QList<Shown> shownIn(QGroupBox *box)
{
    // Pairs each swatch with every label whose vertical centre lies within 4 pixels of its own, so
    // captions are matched by row rather than by parent. A label level with two swatches would be
    // listed twice.
    QList<Shown> result;
    const auto swatches = box->findChildren<TLegendSwatch *>();
    const auto labels = box->findChildren<QLabel *>();
    for (TLegendSwatch *swatch : swatches) {
        for (QLabel *label : labels) {
            if (qAbs(label->geometry().center().y() - swatch->geometry().center().y()) <= 4)
                result << Shown{label->text(), swatch->color()};
        }
    }
    return result;
}

TEST(JailLegend, ShowsTheBookingAndIncidentColours)
{
    TfrmJailLegend legend;
    legend.show();
    QApplication::processEvents();

    EXPECT_EQ(legend.windowTitle(), "Jail Legend");
    // 186 x 274 in the suite's font; wider where a larger font needs it.
    EXPECT_GE(legend.width(), 186);
    // The height is fixed while the width may grow, so each box is also checked against its
    // minimum size hint.
    EXPECT_EQ(legend.height(), 274);
    const auto boxes = legend.findChildren<QGroupBox *>();
    ASSERT_EQ(boxes.size(), 2);
    for (const QGroupBox *box : boxes)
        EXPECT_GE(box->width(), box->minimumSizeHint().width()) << box->title().toStdString();
    // A QGroupBox title displays "&&" as a single ampersand.
    EXPECT_EQ(boxes[0]->title(), "Jail Booking, Medical && Move");
    EXPECT_EQ(boxes[1]->title(), "Jail Incident");
    EXPECT_EQ(shownIn(boxes[0]), (QList<Shown>{{"Female", QColor(0, 128, 0)},
                                               {"Male", QColor(0, 0, 128)},
                                               {"Unknown", QColor(0, 0, 0)}}));
    EXPECT_EQ(shownIn(boxes[1]), (QList<Shown>{{"Unapproved", QColor(0, 128, 0)},
                                               {"Approved", QColor(192, 192, 192)}}));
    // The squares are painted in their colours.
    const QImage picture = legend.grab().toImage();
    for (TLegendSwatch *swatch : legend.findChildren<TLegendSwatch *>()) {
        // Maps each square's centre into the legend's coordinates and scales it by the device
        // pixel ratio, since grab() returns an image at that ratio.
        const QPoint centre = swatch->mapTo(&legend, swatch->rect().center());
        EXPECT_EQ(picture.pixelColor(centre * picture.devicePixelRatio()), swatch->color());
    }
}

TEST(JailLegend, CloseEndsTheModalWindow)
{
    TfrmJailLegend legend;
    ModalDriver driver;
    // The handler runs while the legend is modal and presses its Close button; exec then returns
    // the dialog's result.
    driver.whenModal<TfrmJailLegend>([](TfrmJailLegend *window) {
        auto *close = window->findChild<QPushButton *>(QStringLiteral("btnClose"));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), "&Close");
        QTest::mouseClick(close, Qt::LeftButton);
    });
    EXPECT_EQ(legend.exec(), QDialog::Accepted);
}

} // namespace
