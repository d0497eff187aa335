#include "shell/main_frame.h"

#include "shell/addresses.h"
#include "shell/exceptions.h"
#include "shell/help_viewer.h"
#include "shell/notice.h"
#include "shell/opening.h"
#include "shell/shell_rules.h"

#include "engine/ini_file.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/values.h"
#include "toolkit/mouse.h"
#include "toolkit/picture_face.h"

#include "platform/qt/colours.h"
#include "platform/qt/pictures.h"
#include "platform/qt/plain_text.h"
#include "platform/qt/twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

// The icons and help pages live in the library; a static library's resources
// are registered by hand.
static void InitShellResources() { Q_INIT_RESOURCE(shell); }

namespace kvx {

namespace {
Main* g_main = nullptr;

struct ChildInfo {
    const char* name;
    const char* title;
};
constexpr std::array<ChildInfo, kChildCount> kChildren = {{
    {"Form1", "Standings"},
    {"lines", "Enter Lines"},
    {"FORM6", "Statistics"},
    {"FORM2", "Input Stats"},
    {"PREDICT", "Predictions"},
    {"Power", "Power Ratings / Strength of Schedule"},
    {"INJURIES", "Other Factors"},
    {"TSTFORM", "Test Formula"},
}};

constexpr const char* kBusyText =
    "Korvex is still working on the current task. Please wait until it has finished.";

// Each toolbar button closes the other children in its own order.
using C = ChildId;
const std::vector<ChildId> kUnloadForStandings = {C::FORM2, C::PREDICT, C::TSTFORM, C::FORM6, C::INJURIES, C::Power, C::lines};
const std::vector<ChildId> kUnloadForLines = {C::FORM2, C::PREDICT, C::TSTFORM, C::FORM6, C::INJURIES, C::Power, C::Form1};
const std::vector<ChildId> kUnloadForPredict = {C::FORM2, C::FORM6, C::TSTFORM, C::lines, C::INJURIES, C::Power, C::Form1};
const std::vector<ChildId> kUnloadForStats = {C::Power, C::FORM2, C::PREDICT, C::TSTFORM, C::INJURIES, C::lines, C::Form1};
const std::vector<ChildId> kUnloadForTest = {C::FORM2, C::PREDICT, C::lines, C::FORM6, C::INJURIES, C::Power, C::Form1};
const std::vector<ChildId> kUnloadForPower = {C::FORM2, C::PREDICT, C::lines, C::FORM6, C::INJURIES, C::TSTFORM, C::Form1};
const std::vector<ChildId> kUnloadForInput = {C::lines, C::PREDICT, C::TSTFORM, C::FORM6, C::INJURIES, C::Power, C::Form1};
const std::vector<ChildId> kUnloadForFactors = {C::FORM2, C::PREDICT, C::TSTFORM, C::FORM6, C::lines, C::Power, C::Form1};
const std::vector<ChildId> kExitOrder = {C::lines, C::PREDICT, C::TSTFORM, C::FORM6, C::INJURIES, C::Power, C::Form1, C::FORM2};

void PaintPlain(QWidget* widget, int64_t colour) {
    QPalette pal = widget->palette();
    pal.setBrush(QPalette::Window, ColorFromWin(colour));
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

QIcon ToolbarImage(int image) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(image)); }
}  // namespace

// What the season loader and the import need of the frame and the splash.
class MainHost : public ShellHost {
public:
    explicit MainHost(Main& m) : m_(m) {}
    // Paints what is waiting, but takes no clicks or keys in the middle of
    // work: no handler may start a second load or close a window under it.
    void LetMessagesRun() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
    std::string ActiveWindowCaption() const override {
        if (QWidget* child = m_.ActiveChild()) return child->windowTitle().toStdString();
        return "Korvex";
    }
    void RefreshActiveWindow() override { m_.RefreshActiveWindow(); }
    void ShowSelfClosingNotice(std::string_view text, std::string_view title) override {
        auto* notice = new SelfClosingNotice(QString::fromUtf8(text.data(), static_cast<int>(text.size())),
                                             QString::fromUtf8(title.data(), static_cast<int>(title.size())), &m_);
        notice->show();
    }

private:
    Main& m_;
};

// The splash as the loader's progress window; a splash closed meanwhile is
// made again when the loader shows it.
class MainSplash : public SplashScreen {
public:
    explicit MainSplash(Main& m) : m_(m) {}
    bool IsVisible() const override { return m_.splash_ && m_.splash_->isVisible(); }
    void Show() override {
        if (!m_.quietLoad_) m_.Splash()->show();
    }
    void Unload() override {
        if (m_.splash_) m_.splash_->close();
    }
    void SetProgress(int value, std::string_view caption) override {
        if (!m_.quietLoad_) m_.Splash()->SetProgress(value, caption);
    }

private:
    Main& m_;
};

const char* ChildTitle(ChildId id) { return kChildren[static_cast<size_t>(id)].title; }
const char* ChildName(ChildId id) { return kChildren[static_cast<size_t>(id)].name; }

Main* Main::Instance() { return g_main; }

Main::Main(ShellServices services, QWidget* parent)
    : QMainWindow(parent),
      services_(std::move(services)),
      ownMessages_(this),
      weekList_(nullptr),
      confList_(nullptr) {
    if (!services_.tables) throw std::invalid_argument("The main frame needs the shared tables");
    InitShellResources();
    g_main = this;
    setObjectName("Main");
    setWindowTitle("Korvex");
    setProperty("HelpContextID", kHelpMain);
    setWindowIcon(ToolbarImage(10));
    if (!services_.openUrl) services_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (services_.currentYear == 0) services_.currentYear = QDate::currentDate().year();
    // Every window of the program lives under the frame; the style's greyed
    // text (a box that cannot be changed yet) must still read on its ground.
    QApplication::setPalette(WithReadableDisabledText(QApplication::palette()));

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The rebar: two rows of bands in the picture box.
    Picture1 = new QWidget(central);
    Picture1->setObjectName("Picture1");
    Picture1->setAutoFillBackground(true);
    auto* bands = new QVBoxLayout(Picture1);
    bands->setContentsMargins(4, 2, 4, 2);
    bands->setSpacing(2);
    QFont arial("Arial");
    cboWeek = new QComboBox(Picture1);
    cboWeek->setObjectName("cboWeek");
    cboWeek->setFont(arial);
    cboWeek->setPlaceholderText("Weeks");
    cboWeek->setMinimumWidth(TwipsToPixels(60 * 15 * 2));
    cboWeek->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cboYears = new QComboBox(Picture1);
    cboYears->setObjectName("cboYears");
    cboYears->setFont(arial);
    cboYears->setPlaceholderText("Years");
    cboYears->setMinimumWidth(TwipsToPixels(60 * 15 * 2));
    cboConf = new QComboBox(this);
    cboConf->setObjectName("cboConf");
    cboConf->setFont(arial);
    cboConf->hide();
    weekList_ = ComboChooserList(cboWeek);
    confList_ = ComboChooserList(cboConf);
    host_ = std::make_unique<MainHost>(*this);
    splashSeam_ = std::make_unique<MainSplash>(*this);
    loader_ = std::make_unique<SeasonLoader>(
        *services_.tables, LoadServices{Messages(), weekList_, *splashSeam_, *host_});
    childGradient_ = std::make_unique<cBackGround>();
    editorGradient_ = std::make_unique<cBackGround>();

    cToolbar1 = new QToolBar("Windows", Picture1);
    cToolbar1->setObjectName("cToolbar1");
    cToolbar2 = new QToolBar("Settings", Picture1);
    cToolbar2->setObjectName("cToolbar2");
    for (QToolBar* tb : {cToolbar1, cToolbar2}) {
        tb->setIconSize(QSize(16, 16));
        tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tb->setMovable(false);
        tb->setFloatable(false);
    }
    // Shows a formula file's name, which may hold anything a file name can.
    lblBand = PlainLabel(new QLabel("default", Picture1));
    lblBand->setObjectName("lblBand");
    lblBand->setToolTip("Current formula");

    auto* row1 = new QHBoxLayout;
    row1->addWidget(cboWeek);
    row1->addWidget(cToolbar2);
    row1->addStretch();
    auto* row2 = new QHBoxLayout;
    row2->addWidget(cboYears);
    row2->addWidget(lblBand);
    row2->addWidget(cToolbar1);
    row2->addStretch();
    bands->addLayout(row1);
    bands->addLayout(row2);

    mdiArea = new QMdiArea(central);
    mdiArea->setObjectName("mdiArea");
    mdiArea->setBackground(ColorFromWin(kAppWorkspace));
    outer->addWidget(Picture1);
    outer->addWidget(mdiArea, 1);
    setCentralWidget(central);

    cPop = new QMenu(this);
    cPop->setObjectName("cPop");
    cPop->setTitle("Theme List");

    BuildToolbars();
    BuildMenus();
    UpdateButtonStates();

    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { ChildActivated(); });
    connect(cboYears, &QComboBox::currentIndexChanged, this, [this](int) { cboYears_Click(); });
    connect(cboWeek, &QComboBox::currentIndexChanged, this, [this](int) { cboWeek_Click(); });

    // F1 in any window of the program, modal ones included, opens the topic of
    // the window it was pressed in.
    qApp->installEventFilter(this);
}

Main::~Main() {
    // The children go with the frame; their going must not reach the menu bar
    // that is already gone.
    disconnect(mdiArea, nullptr, this, nullptr);
    if (!unloaded_) Form_Unload();
    if (g_main == this) g_main = nullptr;
}

void Main::BuildToolbars() {
    struct Button {
        const char* tip;
        const char* caption;
        int image;
    };
    const Button tb1[] = {{"Standings", "Standings", 0},       {"Lines", "Lines", 1},
                          {"Predict", "Predict", 2},           {"View Stats", "Statistics", 3},
                          {"Test Formula", "Test Formula", 4}, {"Power Ratings", "Power Rating", 5},
                          {"Formula", "Formula", 6}};
    const Button tb2[] = {{"Import Stats", "Import Stats", 7},
                          {"Manually Input Stats", "Input Stats", 8},
                          {"Other Factors", "Other Factors", 9},
                          {"Predict a Single Game", "Single Game", 10},
                          {"Set program Colors", "Program Colors", 11},
                          {"Exit Program", "  Exit  ", 13}};
    auto fill = [this](QToolBar* tb, const Button* buttons, int count, std::vector<QAction*>& out, int which) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) out.push_back(tb->addSeparator());
            QAction* a = tb->addAction(ToolbarImage(buttons[i].image), buttons[i].caption);
            a->setToolTip(buttons[i].tip);
            a->setObjectName(QString::fromLatin1(buttons[i].tip).remove(' '));
            const int index = static_cast<int>(out.size());
            out.push_back(a);
            connect(a, &QAction::triggered, this, [this, which, index] {
                if (which == 1) cToolbar1_ButtonClick(index);
                else cToolbar2_ButtonClick(index);
            });
        }
    };
    fill(cToolbar1, tb1, 7, buttons1_, 1);
    fill(cToolbar2, tb2, 6, buttons2_, 2);
}

void Main::BuildMenus() {
    file = menuBar()->addMenu("&File");
    exit = file->addAction("E&xit");
    connect(exit, &QAction::triggered, this, &Main::exit_Click);
    // The Help menu sits at the right end of the menu bar.
    rightBar_ = new QMenuBar(menuBar());
    rightBar_->setObjectName("rightBar");
    Help = rightBar_->addMenu("Help");
    menuBar()->setCornerWidget(rightBar_, Qt::TopRightCorner);
    Hlp = Help->addAction("Help");
    Hlp->setShortcut(QKeySequence(Qt::Key_F1));
    Hlp->setShortcutContext(Qt::WidgetShortcut);  // F1 itself is handled application-wide
    web = Help->addAction("Go To our Web Page");
    email = Help->addAction("Send us E-mail");
    About = Help->addAction("About");
    connect(Hlp, &QAction::triggered, this, &Main::Hlp_Click);
    connect(web, &QAction::triggered, this, &Main::web_Click);
    connect(email, &QAction::triggered, this, &Main::email_Click);
    connect(About, &QAction::triggered, this, &Main::About_Click);
}

double Main::Width() const {
    return PixelsToTwips(mdiArea->viewport()->width(), mdiArea);
}

void Main::ChildActivated() {
    QWidget* w = ActiveChild();
    setWindowTitle(w ? "Korvex - [" + w->windowTitle() + "]" : QString("Korvex"));
    ShowMenusOf(dynamic_cast<ChildWindow*>(w));
}

void Main::ShowMenusOf(ChildWindow* child) {
    QMenuBar* bar = menuBar();
    std::vector<QMenu*> menus = child ? child->ChildMenus() : std::vector<QMenu*>{};
    bar->clear();
    rightBar_->clear();
    if (menus.empty()) {
        bar->addMenu(file);
        rightBar_->addMenu(Help);
    } else {
        for (QMenu* m : menus) {
            // A leading backspace puts the menu at the right end of the bar.
            QString title = m->title();
            if (title.startsWith(QChar(8))) {
                m->setTitle(title.mid(1));
                m->setProperty("kvxRightEnd", true);
            }
            if (m->property("kvxRightEnd").toBool()) rightBar_->addMenu(m);
            else bar->addMenu(m);
        }
    }
    rightBar_->adjustSize();
    bar->setCornerWidget(rightBar_, Qt::TopRightCorner);
    rightBar_->show();
}

QAction* Main::ToolbarButton(int toolbar, int index) const {
    const auto& list = toolbar == 1 ? buttons1_ : buttons2_;
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}

void Main::UpdateButtonStates() {
    auto has = [this](ChildId id) { return static_cast<bool>(childFactories_[static_cast<size_t>(id)]); };
    buttons1_[0]->setEnabled(has(C::Form1));
    buttons1_[2]->setEnabled(has(C::lines));
    buttons1_[4]->setEnabled(has(C::PREDICT));
    buttons1_[6]->setEnabled(has(C::FORM6));
    buttons1_[8]->setEnabled(has(C::TSTFORM));
    buttons1_[10]->setEnabled(has(C::Power));
    buttons1_[12]->setEnabled(static_cast<bool>(formulaEditorFactory_));
    buttons2_[0]->setEnabled(static_cast<bool>(importFactory_));
    buttons2_[2]->setEnabled(has(C::FORM2));
    buttons2_[4]->setEnabled(has(C::INJURIES));
    buttons2_[6]->setEnabled(static_cast<bool>(singleGameFactory_));
}

void Main::SetChildFactory(ChildId id, ChildFactory factory) {
    childFactories_[static_cast<size_t>(id)] = std::move(factory);
    UpdateButtonStates();
}
void Main::SetFormulaEditorFactory(ChildFactory factory) {
    formulaEditorFactory_ = std::move(factory);
    UpdateButtonStates();
}
void Main::SetImportDialogFactory(DialogFactory factory) {
    importFactory_ = std::move(factory);
    UpdateButtonStates();
}
void Main::SetSingleGameFactory(DialogFactory factory) {
    singleGameFactory_ = std::move(factory);
    UpdateButtonStates();
}
void Main::SetFormulaSettingsLoader(std::function<void()> loader) { formulaSettingsLoader_ = std::move(loader); }

opening* Main::Splash() {
    if (!splash_) splash_ = new opening();
    return splash_;
}
void Main::AdoptSplash(opening* splash) { splash_ = splash; }

std::string Main::FindFile(const std::string& path) const {
    if (path.empty() || path.find_first_of("*?") != std::string::npos) return {};
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    return FindFileIgnoringCase(folder, path.substr(slash == std::string::npos ? 0 : slash + 1));
}

bool Main::FileExists(const std::string& path) const { return !FindFile(path).empty(); }

// ---------------------------------------------------------------- load

void Main::Form_Load() {
    // The frame load skips whatever fails and goes on: a missing picture or
    // setting must not keep the program from starting.
    auto step = [this](auto&& f) {
        try {
            f();
        } catch (const std::exception&) {
        }
    };
    const std::string folder = services_.programFolder;
    step([&] { InstallFaultHandlers(folder); });
    // Temporary files of writes a kill or a power cut interrupted.
    step([&] { RemoveStaleTemporaryFiles(folder); });
    InitHelp(this);
    step([&] { FitToScreen(); });
    step([&] {
        double colours = services_.screenColours;
        if (colours <= 0) {
            QScreen* screen = QGuiApplication::primaryScreen();
            colours = std::pow(2.0, screen ? screen->depth() : 24);
        }
        const std::string picture = BackgroundPictureFor(colours, folder);
        const size_t slash = picture.find_last_of('/');
        const std::string found = FindFileIgnoringCase(picture.substr(0, slash), picture.substr(slash + 1));
        const QPixmap pix = found.empty() ? QPixmap() : QPixmap::fromImage(ReadPictureFile(found));
        if (!pix.isNull()) {
            picture1_ = pix;
            QPalette pal = Picture1->palette();
            pal.setBrush(QPalette::Window, QBrush(pix));
            Picture1->setPalette(pal);
            // The bars' captions and the band's stand on the picture: in the
            // style's black they were lost on a dark one.
            WearPicture(lblBand, pix);
            for (QToolBar* bar : {cToolbar1, cToolbar2})
                for (QAction* a : bar->actions())
                    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a))) WearPicture(button, pix);
        }
    });
    step([&] {
        if (services_.settings &&
            QString::fromStdString(services_.settings->GetSetting("Korvex", "Preference", "Toolbar Text", "False"))
                    .compare("True", Qt::CaseInsensitive) == 0) {
            cToolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
            cToolbar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    });
    if (services_.tables) services_.tables->SuppressRefresh = true;
    QDir::setCurrent(QString::fromStdString(folder));

    const std::vector<int> years = ListSeasonYears(folder, services_.currentYear);
    {
        const QSignalBlocker block(cboYears);
        cboYears->clear();
        for (int y : years) cboYears->addItem(QString::number(y));
        cboYears->setCurrentIndex(-1);
    }
    step([&] { ApplyTheme(0); });
    if (years.empty()) {
        // A first start on an empty folder: say so once; every window shows
        // its empty state on the empty tables.
        SharedTables& t = *services_.tables;
        // The empty tables the loader leaves when a season file is missing, so
        // a window that reads week 0 finds zeros.
        t.WeekCount = 0;
        t.SeasonStart.clear();
        t.WeekLabels.clear();
        t.Games.assign(kWeekStride, 0);
        t.GameLines.assign(1952, 0.0f);
        t.FormulaSettings[13] = 0;
        t.ConferenceCodes.clear();
        Messages().Show("No season files (such as " + std::to_string(services_.currentYear) +
                            ".kvx) were found in the program folder " + folder + ". Korvex starts without data.",
                        "No Seasons", MsgButtons::OK, MsgIcon::Exclamation);
        if (splash_) splash_->close();
    } else {
        try {
            // The choice is made with the chooser quiet and its handler called
            // here, so that a failing load never unwinds through Qt's signal
            // code (which would leak its temporaries).
            {
                const QSignalBlocker block(cboYears);
                cboYears->setCurrentIndex(cboYears->count() - 1);
            }
            cboYears_Click();
        } catch (const std::exception& e) {
            // The frame still comes up, on whatever the load left.
            Messages().Show(e.what(), "", MsgButtons::OK, MsgIcon::None);
        }
    }
    show();
    // The window manager frames the frame some time after it is shown, and
    // not every window manager moves it in doing so: the frame looks for its
    // title bar and borders a little while.
    step([&] {
        RefitToFrame();
        auto* poll = new QTimer(this);
        poll->setInterval(100);
        connect(poll, &QTimer::timeout, this, [this, poll, ticks = 0]() mutable {
            RefitToFrame();
            if (++ticks >= 30 || !fittedMargins_.isNull()) poll->deleteLater();
        });
        poll->start();
    });
    step([&] {
        if (childFactories_[static_cast<size_t>(ChildId::Form1)]) ShowChild(ChildId::Form1);
    });
    step([&] { UpdateBackground(); });
}

namespace {

// The title bar and borders around a window, as far as the window manager has
// reported them (none before it has framed the window, or without one).
QMargins DecorationMargins(const QWidget* w) {
    const QRect out = w->frameGeometry(), in = w->geometry();
    return QMargins(std::max(0, in.left() - out.left()), std::max(0, in.top() - out.top()),
                    std::max(0, out.right() - in.right()), std::max(0, out.bottom() - in.bottom()));
}

}  // namespace

// The frame spans the screen's width with the height of a 4:3 screen; on a
// wider screen that height would reach below the screen's edge, hiding the
// lower part of the frame and of whatever is centred on it, so the frame then
// takes the height the screen has. Both count the window manager's title bar
// and borders, which it reports only once the frame is shown: until then the
// frame is fitted without them, and fitted again when they arrive (event()).
void Main::FitToScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QMargins edges = DecorationMargins(this);
    const int width = area.width() - edges.left() - edges.right();
    const int height = std::min(static_cast<int>(width / 1.33), area.height() - edges.top() - edges.bottom());
    fittedMargins_ = edges;
    fitToScreen_ = true;
    resize(width, height);
    move(area.topLeft());
}

void Main::RefitToFrame() {
    if (fitToScreen_ && isVisible() && !isMaximized() && !isFullScreen() && DecorationMargins(this) != fittedMargins_)
        FitToScreen();
}

QRect Main::OuterRect(const QWidget* w) const {
    if (!w) return {};
    const QMargins known = DecorationMargins(w);
    if (!known.isNull()) return w->frameGeometry();
    const QMargins edges = w == this || (w->windowFlags() & Qt::FramelessWindowHint) ? QMargins()
                                                                                   : DecorationMargins(this);
    // A window not created yet is placed by its frame's corner; a created one
    // by its own.
    if (!w->testAttribute(Qt::WA_WState_Created)) return QRect(w->pos(), w->size().grownBy(edges));
    return w->geometry().marginsAdded(edges);
}

void Main::MoveOuterTo(QWidget* w, QPoint at) const {
    if (!w) return;
    const QRect outer = OuterRect(w);
    w->move(w->pos() + (at - outer.topLeft()));
}

QRect Main::VisibleFrameArea() const {
    QRect frame = frameGeometry();
    if (QScreen* s = screen()) frame = frame.intersected(s->availableGeometry());
    return frame;
}

void Main::CentreOnVisibleFrame(QWidget* w) const {
    if (!w) return;
    const QRect area = VisibleFrameArea();
    if (area.isEmpty()) return;
    const QSize size = OuterRect(w).size();
    MoveOuterTo(w, QPoint(area.center().x() - size.width() / 2,
                          std::max(area.top(), area.center().y() - size.height() / 2)));
}

void Main::MoveClearOf(QWidget* w, const QWidget* other, QSize smallest) const {
    if (!w || !other || other == w || !other->isVisible()) return;
    const QRect area = VisibleFrameArea();
    const QRect mine = OuterRect(w), theirs = OuterRect(other);
    if (area.isEmpty() || !mine.intersects(theirs)) return;
    // Below the other window, else above it, else beside it: whichever fits
    // the visible frame first; where none fits, the frame's edge nearest it.
    const int gap = 8;
    const QPoint tries[] = {
        {mine.x(), theirs.bottom() + 1 + gap},
        {mine.x(), theirs.top() - gap - mine.height()},
        {theirs.right() + 1 + gap, mine.y()},
        {theirs.left() - gap - mine.width(), mine.y()},
    };
    for (const QPoint& at : tries) {
        if (area.contains(QRect(at, mine.size()))) {
            MoveOuterTo(w, at);
            return;
        }
    }
    // A window that may be made smaller takes the largest free room beside,
    // below or above the other one, when that room is not too small for it.
    if (!smallest.isEmpty()) {
        const QRect rooms[] = {
            QRect(QPoint(theirs.right() + 1 + gap, area.top()), area.bottomRight()),
            QRect(area.topLeft(), QPoint(theirs.left() - 1 - gap, area.bottom())),
            QRect(QPoint(area.left(), theirs.bottom() + 1 + gap), area.bottomRight()),
            QRect(area.topLeft(), QPoint(area.right(), theirs.top() - 1 - gap)),
        };
        QRect best;
        for (const QRect& room : rooms)
            if (room.width() >= smallest.width() && room.height() >= smallest.height() &&
                room.width() * room.height() > best.width() * best.height())
                best = room;
        if (!best.isEmpty()) {
            const QSize edges = mine.size() - w->size();  // the window manager's frame
            QRect r(QPoint(), mine.size().boundedTo(best.size()));
            r.moveCenter(best.center());
            w->resize(r.size() - edges);
            MoveOuterTo(w, r.topLeft());
            return;
        }
    }
    // Too big to stand clear: the place on the visible frame that covers
    // the least of the other window and never its title bar, so that the
    // user can still take it aside.
    const int clientTop = other->geometry().top();
    const QRect titleBar(theirs.left(), theirs.top(), theirs.width(), std::max(1, clientTop - theirs.top()));
    auto clamp = [&](QPoint at) {
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - mine.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - mine.height())));
        return at;
    };
    std::vector<QPoint> places;
    for (const QPoint& at : tries) places.push_back(clamp(at));
    const int right = area.right() + 1 - mine.width(), bottom = area.bottom() + 1 - mine.height();
    for (const QPoint& corner : {area.topLeft(), QPoint(right, area.top()), QPoint(area.left(), bottom),
                                 QPoint(right, bottom)})
        places.push_back(clamp(corner));
    places.push_back(clamp(QPoint(mine.x(), clientTop + gap)));
    std::optional<QPoint> best;
    long long least = 0;
    for (const QPoint& at : places) {
        const QRect r(at, mine.size());
        if (r.intersects(titleBar)) continue;
        const QRect common = r.intersected(theirs);
        const long long covered = static_cast<long long>(common.width()) * common.height();
        if (!best || covered < least) {
            best = at;
            least = covered;
        }
    }
    MoveOuterTo(w, best ? *best : clamp(QPoint(mine.x(), area.bottom() + 1 - mine.height())));
}

void Main::Form_Activate() {
    // The frame is activated again while its own theme popup is open; the
    // entries must stay whole until the choice is read.
    if (!themePopupOpen_) RebuildThemePopup();
    if (services_.tables) services_.tables->SuppressRefresh = false;
}

bool Main::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    // The window manager has framed the frame (or framed it anew): the fit
    // counts its title bar and borders now. A move or a resize by the user
    // leaves them alone and keeps the place the user chose.
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::WindowActivate)
        RefitToFrame();
    return QMainWindow::event(e);
}

void Main::Form_Unload() {
    unloaded_ = true;
    RemoveFaultHandlers();
    cPop->clear();
    QuitHelp();
}

int Main::GetYearsToLoad() {
    const std::filesystem::path ini =
        ResolveNoCase(std::filesystem::path(services_.programFolder), kIniFileName);
    bool tooLarge = false;
    const std::optional<std::string> value = IniRead(ini, kIniSection, kYearToLoadKey, &tooLarge);
    // Read at every change of season: said once.
    if (tooLarge && FirstRefusalOf(ini))
        Messages().Show(IniTooLargeText(ini.filename().string(), "the number of seasons to load is 2, as when it is missing."));
    return YearsToLoadFromIni(value.value_or("02"));
}

LoadResult Main::LOAD_ARRAY(int16_t& n) {
    BusyScope busy(*this);
    LoadResult result;
    // The splash goes when the load ends, whatever window is active and even
    // when the load fails.
    struct CloseSplash {
        QPointer<opening>& splash;
        ~CloseSplash() {
            if (splash) splash->close();
        }
    } closeSplash{splash_};
    {
        // Entries arrive one by one; the chooser's automatic selection of the
        // first entry must not count as the user's choice of a week.
        fillingWeeks_ = true;
        const QSignalBlocker block(cboWeek);
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{fillingWeeks_};
        if (services_.loadSeasons) {
            services_.loadSeasons(n, weekList_, *splashSeam_);
            result.outcome = LoadResult::Loaded;
        } else {
            LoadRequest request;
            request.folder = services_.programFolder;
            request.seasonChooserText = cboYears->currentText().toStdString();
            if (services_.today) request.today = services_.today;
            result = loader_->LOAD_ARRAY(n, request);
        }
        cboWeek->setCurrentIndex(-1);
    }
    return result;
}

// ---------------------------------------------------------------- choosers

MessageService& Main::Messages() { return services_.messages ? *services_.messages : ownMessages_; }

bool Main::RefuseWhenBusy() {
    if (!IsBusy()) return false;
    Messages().Show(kBusyText, "", MsgButtons::OK, MsgIcon::Information);
    return true;
}

ImportResult Main::Import(const std::string& path) {
    if (RefuseWhenBusy()) return {};
    BusyScope busy(*this);
    ImportServices services{Messages(), weekList_, *host_, [this] { ReloadAfterImport(); }};
    return kvx::Import(*services_.tables, path, services_.programFolder, services);
}

// The import has changed the season file in a way the tables cannot follow
// slot by slot (a new week, say). The user stays on the season and week in
// force, no splash interrupts the import, and the import refreshes the active
// window once when it ends.
void Main::ReloadAfterImport() {
    SharedTables& t = *services_.tables;
    const QString week = cboWeek->currentText();
    const int oldIndex = cboWeek->currentIndex();
    {
        const QSignalBlocker block(cboWeek);
        cboWeek->clear();
    }
    int16_t n = static_cast<int16_t>(GetYearsToLoad());
    quietLoad_ = true;
    struct Loud {
        bool& quiet;
        ~Loud() { quiet = false; }
    } loud{quietLoad_};
    LOAD_ARRAY(n);
    int index = cboWeek->findText(week);
    if (index < 0) index = std::min(oldIndex, cboWeek->count() - 1);
    const QSignalBlocker block(cboWeek);
    cboWeek->setCurrentIndex(index);
    t.FormulaSettings[13] = static_cast<float>(index + 1);
}

void Main::cboYears_Click() {
    if (IsBusy()) {
        // Put the chooser back; the season in force is still loaded.
        const QSignalBlocker block(cboYears);
        cboYears->setCurrentIndex(lastYearIndex_);
        RefuseWhenBusy();
        return;
    }
    if (cboYears->currentIndex() < 0) return;
    lastYearIndex_ = cboYears->currentIndex();
    SeasonChanged();
}

void Main::SeasonChanged() {
    SharedTables& t = *services_.tables;
    const QString text = cboYears->currentText();
    if (text.size() >= 4) t.SeasonYear = static_cast<int16_t>(RoundHalfEven(LeadingNumber(text.right(4).toStdString())));
    CMouse mouse;
    mouse.SetPointer(11);

    const std::vector<std::string> codes = ConferenceCodesForSeason(t.SeasonYear);
    cboConf->clear();
    for (const std::string& c : codes) cboConf->addItem(QString::fromStdString(c));
    t.ConferenceCodes = codes;
    {
        const QSignalBlocker block(cboWeek);
        cboWeek->clear();
    }
    int16_t n = static_cast<int16_t>(GetYearsToLoad());
    LOAD_ARRAY(n);

    const int index = InitialWeekIndex(t.FormulaSettings[13], cboWeek->count());
    if (index >= 0) {
        if (t.FormulaSettings[13] <= 0) t.FormulaSettings[13] = 1;
        if (cboWeek->currentIndex() == index) cboWeek_Click();
        else cboWeek->setCurrentIndex(index);  // runs cboWeek_Click
    }
    RefreshActiveWindow();
}

void Main::cboWeek_Click() {
    if (IsBusy() && !fillingWeeks_) {
        // A search reads the week range it began with; put the chooser back.
        if (cboWeek->currentIndex() != lastWeekIndex_) {
            const QSignalBlocker block(cboWeek);
            cboWeek->setCurrentIndex(lastWeekIndex_);
            RefuseWhenBusy();
        }
        return;
    }
    lastWeekIndex_ = cboWeek->currentIndex();
    if (fillingWeeks_ || cboWeek->currentIndex() < 0 || !services_.tables) return;
    if (IsBusy()) {
        // The week in force is the one the running work reads.
        const QSignalBlocker block(cboWeek);
        cboWeek->setCurrentIndex(lastWeekIndex_);
        RefuseWhenBusy();
        return;
    }
    lastWeekIndex_ = cboWeek->currentIndex();
    SharedTables& t = *services_.tables;
    const int k = cboWeek->currentIndex() + 1;
    if (static_cast<float>(k) != t.FormulaSettings[13]) {
        t.FormulaSettings[13] = static_cast<float>(k);
        RefreshActiveWindow();
    }
}

// ---------------------------------------------------------------- windows

int Main::ChildIndexOf(const QWidget* w) const {
    for (int i = 0; i < kChildCount; ++i)
        if (children_[static_cast<size_t>(i)] && (children_[static_cast<size_t>(i)] == w ||
                                                  children_[static_cast<size_t>(i)]->widget() == w))
            return i;
    return -1;
}

QWidget* Main::Child(ChildId id) const {
    const auto& sub = children_[static_cast<size_t>(id)];
    return sub ? sub->widget() : nullptr;
}

QWidget* Main::ActiveChild() const {
    // The MDI area keeps its current child while an owned or modal window has
    // the focus, which a comparison of the focused window's caption would miss.
    QMdiSubWindow* sub = mdiArea->currentSubWindow();
    if (!sub) return nullptr;
    return ChildIndexOf(sub) >= 0 ? sub->widget() : nullptr;
}

void Main::ShowChild(ChildId id) {
    auto& sub = children_[static_cast<size_t>(id)];
    if (!sub) {
        const auto& factory = childFactories_[static_cast<size_t>(id)];
        if (!factory) return;
        QWidget* w = factory(*this);
        if (!w) return;
        w->setWindowTitle(ChildTitle(id));
        w->setAttribute(Qt::WA_DeleteOnClose);
        // Children fill the frame, without a frame of their own, so grids sized
        // from the frame's width fit their window.
        sub = mdiArea->addSubWindow(w, Qt::SubWindow | Qt::FramelessWindowHint);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(ToolbarImage(10));
    }
    sub->showMaximized();
    sub->widget()->show();
    mdiArea->setActiveSubWindow(sub);
}

void Main::UnloadChild(ChildId id) {
    auto& sub = children_[static_cast<size_t>(id)];
    if (!sub) return;
    QPointer<QMdiSubWindow> s = sub;
    sub = nullptr;
    // The window goes even when its unload steps fail; the failure goes on
    // to the caller. The objects go with deleteLater, never under the code
    // that is running now.
    struct Close {
        QPointer<QMdiSubWindow> s;
        ~Close() {
            if (s) s->close();
        }
    } closer{s};
    if (auto* child = dynamic_cast<ChildWindow*>(s->widget())) child->RunUnload();
}

void Main::cToolbar1_ButtonClick(int index) {
    if (index != 12 && RefuseWhenBusy()) return;
    auto switchTo = [this](ChildId show, const std::vector<ChildId>& unload, bool showFirst) {
        if (showFirst) ShowChild(show);
        for (ChildId id : unload) UnloadChild(id);
        if (!showFirst) ShowChild(show);
    };
    switch (index) {
        case 0: switchTo(C::Form1, kUnloadForStandings, false); break;
        case 2: switchTo(C::lines, kUnloadForLines, false); break;
        case 4: switchTo(C::PREDICT, kUnloadForPredict, false); break;
        case 6: switchTo(C::FORM6, kUnloadForStats, true); break;
        case 8: switchTo(C::TSTFORM, kUnloadForTest, true); break;
        case 10: switchTo(C::Power, kUnloadForPower, true); break;
        case 12: ShowFormulaEditor(); break;
        default: break;
    }
    UpdateBackground();
}

void Main::ShowFormulaEditor() {
    if (!formulaEditor_) {
        if (!formulaEditorFactory_) return;
        formulaEditor_ = formulaEditorFactory_(*this);
        if (!formulaEditor_) return;
        formulaEditor_->setParent(this, Qt::Tool);
    }
    const int w = TwipsToPixels(7785, this), h = TwipsToPixels(3735, this);
    formulaEditor_->resize(w, h);
    CentreOnVisibleFrame(formulaEditor_);
    formulaEditor_->show();
    formulaEditor_->raise();
}

void Main::cToolbar2_ButtonClick(int index) {
    if (index != 8 && index != 10 && RefuseWhenBusy()) return;
    switch (index) {
        case 0:
            if (importFactory_) RunModal(importFactory_(*this));
            UpdateBackground();
            break;
        case 2:
            for (ChildId id : kUnloadForInput) UnloadChild(id);
            ShowChild(C::FORM2);
            UpdateBackground();
            break;
        case 4:
            for (ChildId id : kUnloadForFactors) UnloadChild(id);
            ShowChild(C::INJURIES);
            UpdateBackground();
            break;
        case 6:
            if (singleGameFactory_) RunModal(singleGameFactory_(*this));
            UpdateBackground();
            break;
        case 8:
            ThemePopup();
            UpdateBackground();
            break;
        case 10: ExitProgram(); break;
        default: break;
    }
}

void Main::RunModal(QDialog* dialog) {
    // The dialog may delete itself when it closes; it is gone either way once
    // the modal loop has returned.
    QPointer<QDialog> d = dialog;
    if (!d) return;
    // Modal to the frame only: the help viewer stays usable beside it.
    d->setWindowModality(Qt::WindowModal);
    CentreOnVisibleFrame(d);
    // The formula editor is centred on the frame too; a dialog opened over it
    // would hide it.
    MoveClearOf(d, formulaEditor_);
    d->exec();
    delete d.data();
}

bool Main::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && watched->isWidgetType()) {
        ShowHelp(HelpContextOf(static_cast<QWidget*>(watched)));
        return true;
    }
    // A child closed by the user runs its unload steps too.
    if (event->type() == QEvent::Close) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && ChildIndexOf(sub) >= 0 && IsBusy()) {
            // No window goes while long work runs.
            event->ignore();
            RefuseWhenBusy();
            return true;
        }
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && ChildIndexOf(sub) >= 0) {
            if (auto* child = dynamic_cast<ChildWindow*>(sub->widget())) {
                try {
                    child->RunUnload();
                } catch (const std::exception& e) {
                    Messages().Show(e.what(), "", MsgButtons::OK, MsgIcon::None);
                }
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- menus

void Main::exit_Click() { ExitProgram(); }
void Main::Hlp_Click() { ShowHelp(ActiveHelpContext()); }
void Main::web_Click() { OpenInBrowser(kWebAddress, false); }
void Main::email_Click() { OpenInBrowser(kMailAddress, false); }
void Main::About_Click() {
    opening* about = Splash();
    // Owned by the frame, the window manager keeps it above the frame while
    // it is open.
    if (about->parentWidget() != this) about->setParent(this, about->windowFlags());
    CentreOnVisibleFrame(about);
    MoveClearOf(about, formulaEditor_);
    about->ShowAbout();
}

// ---------------------------------------------------------------- themes

void Main::RebuildThemePopup() {
    cPop->clear();
    for (int n = 1; n <= kThemeCount; ++n) {
        const ThemeEntry* t = ThemeByNumber(n);
        QAction* a = n == 1 ? cPop->addAction(t->popupText) : cPop->addAction(ToolbarImage(14), t->popupText);
        a->setData(n);
    }
}

void Main::ThemePopup() {
    if (cPop->isEmpty()) RebuildThemePopup();
    QWidget* button = cToolbar2->widgetForAction(buttons2_[8]);
    const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height()))
                             : Picture1->mapToGlobal(QPoint(cboWeek->width(), Picture1->height() / 2));
    // The popup hides before its loop returns the choice; an activation of
    // the frame in between must not rebuild (and so delete) the entries.
    themePopupOpen_ = true;
    QPointer<QAction> chosen = cPop->exec(at);
    themePopupOpen_ = false;
    // Dismissing the popup chooses nothing: the theme in force stays.
    if (!chosen) return;
    const int n = chosen->data().toInt();
    if (services_.settings) services_.settings->SaveSetting("Korvex", "Settings", "Theme", std::to_string(n));
    ApplyTheme(n);
    UpdateBackground();
}

std::string Main::ApplyTheme(int n) {
    const std::string stored =
        n == 0 && services_.settings ? services_.settings->GetSetting("Korvex", "Settings", "Theme", "") : std::string();
    return kvx::ApplyTheme(theme_, n, stored, services_.programFolder,
                           [this](const std::string& p) { return FindFile(p); });
}

void Main::UpdateBackground() {
    const bool themed = !theme_.ThemeOn.empty();
    if (QWidget* w = ActiveChild()) {
        if (themed) {
            childGradient_->GradientForm(w, theme_.ThemeBackColour, theme_.ThemeForeColour, 2, true);
        } else {
            childGradient_ = std::make_unique<cBackGround>();  // lets go of the gradient
            PaintPlain(w, theme_.ThemeForeColour);
        }
        if (auto* child = dynamic_cast<ChildWindow*>(w)) {
            child->ApplyThemeColours(theme_, themed);
            if (FileExists(theme_.BackgroundPicture)) child->SetBackgroundPicture(theme_.BackgroundPicture);
        }
    }
    if (!formulaEditor_ && formulaEditorFactory_) {
        formulaEditor_ = formulaEditorFactory_(*this);
        if (formulaEditor_) {
            formulaEditor_->setParent(this, Qt::Tool);
            formulaEditor_->hide();
        }
    }
    if (formulaEditor_) {
        if (themed) {
            editorGradient_->GradientForm(formulaEditor_, theme_.ThemeForeColour, theme_.ThemeBackColour, 2, true);
        } else {
            editorGradient_ = std::make_unique<cBackGround>();
            PaintPlain(formulaEditor_, theme_.ThemeForeColour);
        }
        if (auto* editor = dynamic_cast<ThemedWindow*>(formulaEditor_.data()))
            editor->ApplyThemeColours(theme_, themed);
    }
}

void Main::SetFormulaName(const std::string& name) { lblBand->setText(QString::fromStdString(name)); }

// ---------------------------------------------------------------- shared procedures

void Main::BusyEnded() {
    if (!refreshPending_) return;
    refreshPending_ = false;
    RefreshActiveWindow();
}

void Main::RefreshActiveWindow() {
    if (IsBusy()) {
        refreshPending_ = true;
        return;
    }
    SharedTables* t = services_.tables;
    auto report = [this](const std::string& text) {
        Messages().Show(text, "", MsgButtons::OK, MsgIcon::None);
    };
    try {
        if (formulaSettingsLoader_) formulaSettingsLoader_();
        else if (t && cboWeek->currentIndex() >= 0) t->FormulaSettings[13] = static_cast<float>(cboWeek->currentIndex() + 1);
    } catch (const std::exception& e) {
        report(e.what());
    }
    if (t)
        for (auto& row : t->ConfRatings) row.fill(0.0f);
    // Paint what is pending, but take no user input in the middle of a refresh.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QWidget* w = ActiveChild();
    if (!w) return;
    auto* child = dynamic_cast<ChildWindow*>(w);
    QAbstractButton* button = child ? child->RefreshButton() : nullptr;
    if (!button) {
        // Object not set: bring the frame up once and look again, then report.
        show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        w = ActiveChild();
        child = w ? dynamic_cast<ChildWindow*>(w) : nullptr;
        button = child ? child->RefreshButton() : nullptr;
        if (!button) {
            if (w) report("Object variable or With block variable not set");
            return;
        }
    }
    try {
        button->click();
    } catch (const std::exception& e) {
        report(e.what());
    }
}

void Main::ExitProgram() {
    if (exiting_) return;
    if (RefuseWhenBusy()) return;
    // Any other window of the program goes first: one that stays (a document
    // whose unsaved edits the user chose to keep) holds the exit back with
    // the frame and its windows untouched. Going on would hide the frame and
    // leave that window - and after it nothing - with no way to end the
    // program. The editor and the splash go in their places below.
    QList<QPointer<QWidget>> others;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w != formulaEditor_ && w != splash_ && w->isVisible()) others.append(w);
    for (const QPointer<QWidget>& w : others) {
        if (w) w->close();
        if (w && w->isVisible()) return;
    }
    exiting_ = true;
    std::vector<std::string> failures;
    auto attempt = [&failures](const std::string& name, auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            failures.push_back(name + ": " + e.what());
        } catch (...) {
            failures.push_back(name + ": unknown error");
        }
    };
    attempt("Names", [this] {
        if (services_.settings)
            services_.settings->SaveSetting("Korvex", "Preference", "Names", buttons2_[8]->isChecked() ? "True" : "False");
    });
    for (ChildId id : kExitOrder) attempt(ChildName(id), [&] { UnloadChild(id); });
    attempt("frmFormula", [this] {
        if (formulaEditor_) {
            QPointer<QWidget> e = formulaEditor_;
            formulaEditor_ = nullptr;
            e->close();
            e->deleteLater();
        }
    });
    attempt("opening", [this] {
        if (splash_) splash_->close();
    });
    if (!failures.empty()) {
        std::string text = "Some windows reported errors while closing:";
        for (const auto& f : failures) text += "\n" + f;
        Messages().Show(text, "", MsgButtons::OK, MsgIcon::Exclamation);
    }
    attempt("Main", [this] {
        Form_Unload();
        hide();
    });
    // Every window was asked above and the frame is gone: the end is not put
    // to the windows a second time.
    QCoreApplication::exit(0);
}

void Main::closeEvent(QCloseEvent* event) {
    if (exiting_) {
        event->accept();
        return;
    }
    event->ignore();
    ExitProgram();
}

void Main::OpenInBrowser(const std::string& target, bool maximized) {
    (void)maximized;  // the user's program decides how its window opens
    const QString text = QString::fromStdString(target);
    QUrl url = QUrl::fromUserInput(text, QString::fromStdString(services_.programFolder));
    if (text.isEmpty() || !url.isValid() || !services_.openUrl(url)) {
        Messages().Show("An error occured trying to launch your application", "Error launching browser",
                        MsgButtons::OK, MsgIcon::Critical);
    }
}

// ---------------------------------------------------------------- help

int Main::HelpContextOf(const QWidget* w) const {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p == this) break;  // the frame's own topic, unless a child is active
        const QVariant v = p->property("HelpContextID");
        if (v.isValid()) return v.toInt();
    }
    return ActiveHelpContext();
}

int Main::ActiveHelpContext() const {
    QWidget* w = QApplication::activeWindow();
    if (!w || w == this) {
        if (QWidget* child = ActiveChild()) w = child;
        else w = const_cast<Main*>(this);
    }
    for (QWidget* p = w; p; p = p->parentWidget()) {
        const QVariant v = p->property("HelpContextID");
        if (v.isValid()) return v.toInt();
    }
    return kHelpMain;
}

void Main::ShowHelp(int context) {
    const bool first = !CurrentHelpViewer();
    HelpViewer* help = ShowHelpTopic(context);
    // Opened over the formula editor it would hide it; a help window the user
    // has already placed stays where it is.
    if (first && help) MoveClearOf(help, formulaEditor_, QSize(320, 240));
}

// ---------------------------------------------------------------- globals

void RefreshActiveWindow() {
    if (Main* m = Main::Instance()) m->RefreshActiveWindow();
}
void ExitProgram() {
    if (Main* m = Main::Instance()) m->ExitProgram();
}
void OpenInBrowser(const std::string& target, bool maximized) {
    if (Main* m = Main::Instance()) m->OpenInBrowser(target, maximized);
}

}  // namespace kvx
