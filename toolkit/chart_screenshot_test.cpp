// Writes pictures of the chart in each of its types to the build folder's
// test-output, for a person to look at.
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "toolkit/chart.h"

namespace kvx {
namespace {

// The environment variable wins; when it is unset or empty, the folder compiled in is used. mkpath
// creates missing parents and accepts a folder that already exists.
QString OutputDir() {
    QString dir = qEnvironmentVariable("KVX_TEST_OUTPUT");
    if (dir.isEmpty()) dir = QStringLiteral(KVX_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir;
}

// Looks at every second pixel of every second row, 41600 samples for a 520 by 320 picture, so a
// detail one pixel wide can be missed.
int Colours(const QImage& img) {
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) seen.insert(img.pixel(x, y));
    return seen.size();
}

TEST(ChartScreenshots, EachChartType) {
    const double scored[] = {31, 24, 17, 42, 10, 28, 35, 21, 14, 38};
    const double allowed[] = {14, 27, 20, 7, 13, 31, 10, 24, 17, 3};
    ChartTable data(3);
    for (int j = 0; j < 10; ++j) {
        data[0].emplace_back(std::in_place_type<double>, j + 1.0);
        data[1].emplace_back(std::in_place_type<double>, scored[j]);
        data[2].emplace_back(std::in_place_type<double>, allowed[j]);
    }
    for (int type = 0; type <= 3; ++type) {
        ZozorAzodPro chart;
        ScriptedMessages messages;
        // With a recorder in place, an error message lands in shown, checked after Refresh,
        // instead of opening a box that waits for a person.
        chart.SetMessageService(&messages);
        chart.resize(520, 320);
        chart.SetBackColor(0xFFFFFF);
        chart.SetForeColor(0x000000);
        chart.SetTitle(QString("Points by week (type %1)").arg(type));
        QFont title = chart.TitleFont();
        title.setBold(true);
        chart.SetTitleFont(title);
        // Blue is the high byte and red the low one, so 0x2020C0 comes out red and 0xC06020 blue.
        chart.SetSeriesOptions(0, 0x2020C0, "Scored");
        chart.SetSeriesOptions(1, 0xC06020, "Allowed");
        chart.SetVerticalTickInterval(5);
        chart.SetHorizontalTickFrequency(1);
        chart.SetDisplayLegend(true);
        chart.SetPlotPoints(true);
        chart.SetChartType(type);
        chart.RegisterData(data);
        chart.Refresh();
        EXPECT_TRUE(messages.shown.empty());
        const QImage img = chart.grab().toImage();
        // White, black and the two series colours already make four.
        EXPECT_GT(Colours(img), 3) << type;
        const QString path = QString("%1/chart_type%2.png").arg(OutputDir()).arg(type);
        EXPECT_TRUE(img.save(path)) << path.toStdString();
    }
}

}  // namespace
}  // namespace kvx
