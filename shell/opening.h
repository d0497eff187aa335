#pragma once
// The splash: shown at start, the season loader's progress window, and the
// About box.
#include "platform/services.h"

#include "toolkit/progbar.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace kvx {

class opening : public QWidget, public ProgressSink {
    Q_OBJECT
public:
    // mainLoader runs once, from the timer tick: it loads the main frame.
    explicit opening(std::function<void()> mainLoader = {}, QWidget* parent = nullptr);
    ~opening() override;

    QLabel* lblBuild;
    QLabel* lblProduct;
    kvx::ProgBar* ProgBar;
    QTimer* timer1;

    void Form_Load();
    void timer1_Timer();
    void ProgBar_Click();

    // Progress of a load: value 0..100 and the caption; shows the splash when
    // it is hidden and paints the bar at once (no event loop runs meanwhile),
    // at most every kProgressPaintMs and always at 100.
    void SetProgress(int value, std::string_view caption) override;
    // The About box: the bar reads "OK" and a click on it closes the splash.
    void ShowAbout();

    static constexpr qint64 kProgressPaintMs = 15;

protected:
    // As About it also closes on Return, Enter and Escape.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool about_ = false;
    std::function<void()> mainLoader_;
    QElapsedTimer lastPaint_;
};

}  // namespace kvx
