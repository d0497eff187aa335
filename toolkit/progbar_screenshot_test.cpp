// Writes pictures of the progress bar in each border style to the build
// folder's test-output, for a person to look at.
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QApplication>
#include <gtest/gtest.h>

#include "toolkit/progbar.h"

namespace kvx {
namespace {

TEST(ProgBarScreenshots, EachBorderStyle) {
    QString dir = qEnvironmentVariable("KVX_TEST_OUTPUT");
    if (dir.isEmpty()) dir = QStringLiteral(KVX_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    for (int style = 0; style <= 6; ++style) {
        ProgBar bar;
        bar.resize(300, 28);
        bar.SetBorderStyle(style);
        bar.SetBorderWidth(2);
        bar.SetCaption(QString("Loading Data for Week %1 of 2001...").arg(style + 1));
        bar.SetAddPercent(true);
        bar.SetCaptionColor(0x000000);
        bar.SetMax(3);
        bar.SetValue(1);
        if (style == 5) {  // the flat style only shows its border under the pointer
            QMouseEvent move(QEvent::MouseMove, QPointF(150, 14), QPointF(150, 14), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&bar, &move);
        }
        const QImage img = bar.grab().toImage();
        const QString path = QString("%1/progbar_style%2.png").arg(dir).arg(style);
        EXPECT_TRUE(img.save(path)) << path.toStdString();
    }
}

}  // namespace
}  // namespace kvx
