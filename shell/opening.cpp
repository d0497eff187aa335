/*
 * Runs one frameless window in two roles: a splash with a progress bar during start-up, and an
 * about box. Form_Load shows the splash and arms timer1, whose tick runs the loader given to the
 * constructor; SetProgress updates the bar. ShowAbout turns the same bar into an OK button and
 * lets keys close the window. Closing deletes the object in either role.
 */
#include "shell/opening.h"

#include "shell/shell_rules.h"
#include "platform/files.h"
#include "shell/version.h"
#include "toolkit/mouse.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace kvx {

opening::opening(std::function<void()> mainLoader, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), mainLoader_(std::move(mainLoader)) {
    setObjectName("opening");
    setWindowTitle("Korvex");
    setProperty("HelpContextID", kHelpSplash);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    QLinearGradient g(0, 0, 0, 1);
    // Coordinates are fractions of the painted area, so 0 to 1 runs from top to bottom at any
    // window size.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, QColor(0x00, 0x00, 0x80));
    g.setColorAt(1, QColor(0x10, 0x60, 0x30));
    pal.setBrush(QPalette::Window, g);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 18);
    auto* title = new QLabel("Korvex", this);
    QFont big = title->font();
    big.setPointSize(28);
    big.setBold(true);
    title->setFont(big);
    lblProduct = new QLabel("College football statistics and predictions against the line", this);
    lblBuild = new QLabel(this);
    lblBuild->setObjectName("lblBuild");
    ProgBar = new kvx::ProgBar(this);
    ProgBar->setObjectName("ProgBar");
    ProgBar->setMinimumHeight(22);
    layout->addWidget(title);
    layout->addWidget(lblProduct);
    layout->addStretch();
    layout->addWidget(lblBuild);
    layout->addWidget(ProgBar);
    resize(460, 240);

    timer1 = new QTimer(this);
    timer1->setInterval(10);
    timer1->setSingleShot(true);
    connect(timer1, &QTimer::timeout, this, &opening::timer1_Timer);
    connect(ProgBar, &kvx::ProgBar::Click, this, &opening::ProgBar_Click);
}

opening::~opening() = default;

void opening::Form_Load() {
    // Changes the directory for the whole process: relative paths opened by the loader resolve
    // against the program folder.
    QDir::setCurrent(QString::fromStdString(ProgramFolder().string()));
    lblBuild->setText(QString::fromStdString(BuildLabel(kVersionMajor, kVersionMinor, kVersionRevision)));
    show();
    CMouse mouse;
    mouse.SetPointer(11);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 by 1080 screen at 0,0 a 460 by 240 window lands at 730,420. The screen's own
        // origin is added because it need not be zero.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    if (mainLoader_) timer1->start();
}

void opening::timer1_Timer() {
    timer1->stop();
    // Moved to a local and the member cleared, so the loader runs at most once, even if the timer
    // is started again.
    auto loader = std::move(mainLoader_);
    mainLoader_ = nullptr;
    if (loader) loader();
}

void opening::ProgBar_Click() { close(); }

void opening::SetProgress(int value, std::string_view caption) {
    if (!isVisible()) show();
    ProgBar->SetValue(std::clamp(value, 0, 100));
    ProgBar->SetCaption(QString::fromUtf8(caption.data(), static_cast<int>(caption.size())));
    // The load runs without an event loop; paint now so the user sees it move.
    // A paint per report would cost more than the load itself, so the bar is
    // painted only as often as the eye can follow, and at the end.
    const int shown = std::clamp(value, 0, 100);
    // The first report paints because lastPaint_ is not yet valid. The clock restarts only after a
    // paint, so skipped reports do not postpone the next one. A value of 130 clamps to 100 and
    // paints at once.
    if (shown == 100 || !lastPaint_.isValid() || lastPaint_.elapsed() >= kProgressPaintMs) {
        ProgBar->repaint();
        lastPaint_.start();
    }
}

void opening::ShowAbout() {
    ProgBar->SetValue(0);
    ProgBar->SetBackColor(0x8000000F);  // button face
    ProgBar->SetBorderStyle(6);
    ProgBar->SetCaption("OK");
    ProgBar->setCursor(Qt::PointingHandCursor);
    lblBuild->setText(QString::fromStdString(BuildLabel(kVersionMajor, kVersionMinor, kVersionRevision)));
    about_ = true;
    setFocusPolicy(Qt::StrongFocus);
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void opening::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Until ShowAbout sets about_, these keys go to the base class and do not close the
            // splash.
            if (about_) {
                ProgBar_Click();
                return;
            }
            break;
        default: break;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kvx
