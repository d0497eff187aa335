#include "output/frm_download.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include "platform/qt/colours.h"
#include "platform/qt/plain_text.h"
#include "toolkit/ccommondialog.h"

namespace kvx {

namespace {

constexpr const char* kCaption = "Stats Download Client";

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
std::string Trimmed(const QLineEdit* e) { return TrimBlanks(Text(e)); }

// The status line holds whatever the server said, of any length: a long text
// is cut with an ellipsis (and shown whole in the tip) rather than widening
// the window, which would move its buttons away from under the pointer.
class StatusLine : public QLabel {
public:
    StatusLine(const QString& text, QWidget* parent) : QLabel(text, parent) { PlainLabel(this); }
    QSize sizeHint() const override { return Narrow(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return Narrow(QLabel::minimumSizeHint()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        const QRect r = contentsRect().marginsRemoved(QMargins(margin() + 2, margin(), margin() + 2, margin()));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        setToolTip(shown == text() ? QString() : PlainToolTip(text()));
        style()->drawItemText(&painter, r, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                              isEnabled(), shown, foregroundRole());
    }

private:
    QSize Narrow(QSize s) const {
        s.setWidth(std::min(s.width(), fontMetrics().horizontalAdvance(QString(20, QLatin1Char('x')))));
        return s;
    }
};

// The server box keeps its width, so a long name is cut there; its list is
// opened as wide as its longest name, up to the screen's width, where the
// name's tip shows it whole.
class ServerBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        QAbstractItemView* list = view();
        list->setTextElideMode(Qt::ElideNone);
        const int names = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                          list->verticalScrollBar()->sizeHint().width();
        const auto* frame = qobject_cast<const QFrame*>(list->parentWidget());
        const int room = screen() ? screen()->availableGeometry().width() - 2 * (frame ? frame->frameWidth() : 0)
                                  : names;
        list->setMinimumWidth(std::min(names, room));
        QComboBox::showPopup();
    }
};

// The control refuses such a name on its own; telling the box here sends
// the user to what needs mending before anything is queued.
std::string UnsendableMessage(const char* box) {
    return std::string("The ") + box +
           " box holds a line break or another control character, which cannot be sent to the server.";
}

}  // namespace

std::string ShowOpenFileDialog(QWidget* owner, const std::string& title, const std::string& filter,
                               const std::string& fileName, int flags) {
    cCommonDialog dialog;
    dialog.SetHwnd(owner);
    dialog.SetDialogTitle(QString::fromStdString(title));
    dialog.SetFilter(QString::fromStdString(filter));
    dialog.SetFilename(QString::fromStdString(fileName));
    dialog.SetFlags(flags);
    dialog.ShowOpen();
    return dialog.Filename().toStdString();
}

frmDownload::frmDownload(DownloadServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName("frmDownload");
    setWindowTitle(kCaption);
    if (services_.settings) servers_ = ReadDownloadServers(*services_.settings);
    else {
        MemorySettings none;
        servers_ = ReadDownloadServers(none);
    }

    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    cmbServer = named(new ServerBox(this), "cmbServer");
    cmbServer->setEditable(true);
    // The server is chosen by its exact name: the box must not swap a text
    // differing in letter case for a listed name, nor add what was typed.
    cmbServer->completer()->setCaseSensitivity(Qt::CaseSensitive);
    cmbServer->setInsertPolicy(QComboBox::NoInsert);
    // A server name may be as long as a host name gets: the box keeps its
    // width and cuts a long name, or the window would grow past the screen
    // and take its buttons with it.
    cmbServer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbServer->setMinimumContentsLength(20);
    txtLogonName = named(new QLineEdit("anonymous", this), "txtLogonName");
    txtLogonPassword = named(new QLineEdit(this), "txtLogonPassword");
    txtLogonPassword->setEchoMode(QLineEdit::Password);
    txtDirectory = named(new QLineEdit("/pub/stats", this), "txtDirectory");
    List1 = named(new QListWidget(this), "List1");
    txtServerFile = named(new QLineEdit(this), "txtServerFile");
    txtLocalFile = named(new QLineEdit(this), "txtLocalFile");
    cmdConnect = named(new QPushButton("Connect", this), "cmdConnect");
    CmdDisconnect = named(new QPushButton("Disconnect", this), "CmdDisconnect");
    cmdGetFile = named(new QPushButton("Get / Import File", this), "cmdGetFile");
    lblServer = named(new QLabel("Server:", this), "lblServer");
    lblFileList = named(new QLabel("File List:", this), "lblFileList");
    lblImport = named(new QLabel("To import a file from the internet click 'Connect'. After the list is received, "
                                 "select the file and click 'Get/Import'. If you already downloaded, just click "
                                 "'Get / Import'\"",
                                 this),
                      "lblImport");
    lblImport->setWordWrap(true);
    lblStatus = named(new StatusLine("Idle...", this), "lblStatus");
    lblStatus->setFrameShape(QFrame::Panel);
    lblStatus->setFrameShadow(QFrame::Sunken);
    // Button captions stay on one line; the buttons never shrink under them.
    for (QPushButton* b : {cmdConnect, CmdDisconnect, cmdGetFile}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(b->sizeHint().width() + 12);
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblServer, 0, 0);
    grid->addWidget(cmbServer, 0, 1, 1, 2);
    grid->addWidget(new QLabel("User:", this), 1, 0);
    grid->addWidget(txtLogonName, 1, 1, 1, 2);
    grid->addWidget(new QLabel("Password:", this), 2, 0);
    grid->addWidget(txtLogonPassword, 2, 1, 1, 2);
    grid->addWidget(new QLabel("Directory:", this), 3, 0);
    grid->addWidget(txtDirectory, 3, 1, 1, 2);
    grid->addWidget(lblFileList, 4, 0, Qt::AlignTop);
    grid->addWidget(List1, 4, 1, 1, 2);
    grid->addWidget(new QLabel("Server file:", this), 5, 0);
    grid->addWidget(txtServerFile, 5, 1, 1, 2);
    grid->addWidget(new QLabel("Local file:", this), 6, 0);
    grid->addWidget(txtLocalFile, 6, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdConnect);
    buttons->addWidget(CmdDisconnect);
    buttons->addStretch();
    buttons->addWidget(cmdGetFile);
    grid->addLayout(buttons, 7, 0, 1, 3);
    grid->addWidget(lblImport, 8, 0, 1, 3);
    grid->addWidget(lblStatus, 9, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    resize(520, 460);

    connect(cmdConnect, &QPushButton::clicked, this, [this] { cmdConnect_Click(); });
    connect(CmdDisconnect, &QPushButton::clicked, this, [this] { CmdDisconnect_Click(); });
    connect(cmdGetFile, &QPushButton::clicked, this, [this] { cmdGetFile_Click(); });
    connect(List1, &QListWidget::itemClicked, this, [this] { List1_Click(); });
    Form_Load();
}

frmDownload::~frmDownload() { Form_Unload(); }

void frmDownload::Form_Load() {
    Ftp1 = new FtpControlQt(services_.controlFactory, this);
    connect(Ftp1, &FtpControlQt::Connected, this, [this] { Ftp1_Connected(); });
    connect(Ftp1, &FtpControlQt::DirItem, this, [this](const QString& e) { FTP1_DirItem(e); });
    connect(Ftp1, &FtpControlQt::Disconnected, this, [this] { Ftp1_Disconnected(); });
    connect(Ftp1, &FtpControlQt::Done, this,
            [this](int code, long error, const QString& text) { Ftp1_Done(code, error, text); });
    connect(Ftp1, &FtpControlQt::Progress, this, [this](qint64 bytes) { FTP1_Progress(bytes); });

    // The names come from the settings file: the list shows them as text, and
    // their tips (which Qt would lay out as markup) go the plain way too.
    for (const std::string& name : {servers_.second, servers_.first}) {
        cmbServer->addItem(QString::fromStdString(name));
        cmbServer->setItemData(cmbServer->count() - 1, PlainToolTip(QString::fromStdString(name)), Qt::ToolTipRole);
    }
    cmbServer->setCurrentText(QString::fromStdString(servers_.second).toLower());
    txtLogonPassword->setText(QString::fromStdString(servers_.password));

    if (services_.themeForeColour != 0) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, ColorFromWin(services_.themeForeColour));
        setPalette(pal);
    }
    // Kept for the window's life: the gradient is painted on every repaint.
    background_ = std::make_unique<cBackGround>();
    background_->GradientForm(this, services_.themeForeColour, services_.themeBackColour, 2, true);
    // Labels in the theme's fore colour would vanish where the gradient
    // reaches that colour: each sits on its own plain ground.
    for (QLabel* l : findChildren<QLabel*>()) {
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
        l->setPalette(pal);
    }
    Show();
}

void frmDownload::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    // Stops a transfer under way, ends the connection and joins the worker;
    // events still queued for the control die with it.
    delete Ftp1.data();
    lblStatus->setText("Disconnecting...");
}

void frmDownload::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

void frmDownload::Show() {
    lblStatus->setText(QString::fromStdString(state_.status));
    cmdConnect->setEnabled(state_.ConnectEnabled());
    CmdDisconnect->setEnabled(state_.DisconnectEnabled());
    cmdGetFile->setEnabled(state_.GetEnabled());
}

void frmDownload::cmdConnect_Click() {
    if (!Ftp1 || state_.busy) return;
    const ServerChoice choice = ChooseServer(cmbServer->currentText().toStdString(), servers_);
    const char* unsendable = !FtpSendable(choice.host)                 ? "Server"
                             : !FtpSendable(Trimmed(txtLogonName))     ? "User"
                             : !FtpSendable(Trimmed(txtLogonPassword)) ? "Password"
                                                                       : nullptr;
    if (unsendable) {
        if (services_.messages) services_.messages->Show(UnsendableMessage(unsendable), {}, MsgButtons::OK);
        return;
    }
    if (!state_.ConnectClicked(cmbServer->currentText().toStdString(), Text(txtLogonName), Text(txtLogonPassword))) {
        if (services_.messages) services_.messages->Show("Please fill in all of the boxes.", {}, MsgButtons::OK);
        return;
    }
    txtDirectory->setText(QString::fromStdString(choice.directory));
    FtpControl& ftp = Ftp1->Control();
    ftp.Host = choice.host;
    ftp.UserName = Trimmed(txtLogonName);
    ftp.Password = Trimmed(txtLogonPassword);
    ftp.Connect();
    ftp.RemoteDirectory = Trimmed(txtDirectory);
    ftp.ChangeDirectory();
    List1->clear();
    ftp.ListDirectory("*.*");
    Show();
}

void frmDownload::CmdDisconnect_Click() {
    if (!Ftp1 || state_.busy) return;
    state_.DisconnectClicked();
    Show();
    Ftp1->Control().Disconnect();
}

void frmDownload::cmdGetFile_Click() {
    if (state_.busy) return;
    if (!FtpSendable(Trimmed(txtServerFile))) {
        if (services_.messages) services_.messages->Show(UnsendableMessage("Server file"), {}, MsgButtons::OK);
        return;
    }
    switch (state_.GetClicked(Text(txtServerFile), Text(txtLocalFile))) {
        case DownloadState::GetRoad::Fetch:
            if (!Ftp1) return;
            Ftp1->Control().RemoteFile = Trimmed(txtServerFile);
            Ftp1->Control().LocalFile = Trimmed(txtLocalFile);
            Ftp1->Control().MaxFileBytes = servers_.maxFileBytes;
            fetching_.push_back(Ftp1->Control().LocalFile);
            Show();
            Ftp1->Control().GetFile();
            break;
        case DownloadState::GetRoad::Close: close(); break;
        case DownloadState::GetRoad::OpenDialog: {
            const std::string path = (services_.openFile ? services_.openFile : ShowOpenFileDialog)(
                this, " Import A Stat File ", "*.C01", "*.C01", 4096);
            if (!path.empty()) ImportFile(path, false);
            break;
        }
    }
}

void frmDownload::List1_Click() {
    const QListWidgetItem* item = List1->currentItem();
    if (!item) return;
    std::string serverFile, localFile;
    if (!state_.ListClicked(item->text().toStdString(), services_.programFolder, serverFile, localFile)) return;
    txtServerFile->setText(QString::fromStdString(serverFile));
    txtLocalFile->setText(QString::fromStdString(localFile));
    Show();
}

void frmDownload::Ftp1_Connected() {
    state_.Connected();
    Show();
}

void frmDownload::FTP1_DirItem(const QString& entry) {
    const size_t before = state_.list.size();
    state_.DirItem(entry.toStdString());
    if (state_.list.size() > before) List1->addItem(QString::fromStdString(state_.list.back()));
}

void frmDownload::Ftp1_Disconnected() {
    state_.Disconnected();
    Show();
}

void frmDownload::FTP1_Progress(qint64 bytes) {
    state_.Progress(bytes);
    Show();
}

void frmDownload::Ftp1_Done(int code, long error, const QString& description) {
    const std::string directory = Ftp1 ? Ftp1->Control().CurrentDirectory() : std::string();
    // The boxes may have been pointed at another file while this one arrived;
    // what is imported is the file the control wrote. Gets finish in the order
    // they were asked for.
    std::string received;
    if (code == kFtpGet && !fetching_.empty()) {
        received = std::move(fetching_.front());
        fetching_.pop_front();
    }
    const auto action = state_.Done(code, error, description.toStdString(), directory, received);
    // The list follows the state: cleared on a directory change, the
    // "No Files Found" entry after an empty listing.
    if (List1->count() != static_cast<int>(state_.list.size())) {
        List1->clear();
        for (const std::string& e : state_.list) List1->addItem(QString::fromStdString(e));
    }
    Show();
    if (action == DownloadState::DoneAction::ShowStatus && services_.messages)
        services_.messages->Show(state_.status, {}, MsgButtons::OK, MsgIcon::Information);
    else if (action == DownloadState::DoneAction::Import)
        ImportFile(received, true);
}

void frmDownload::ImportFile(const std::string& path, bool fetched) {
    // The import's message boxes let events in, so another file may arrive
    // meanwhile; it waits its turn rather than start an import inside this one.
    waiting_.push_back({path, fetched});
    if (state_.busy) return;
    state_.busy = true;
    Show();
    while (!waiting_.empty()) {
        const auto [next, wasFetched] = waiting_.front();
        waiting_.pop_front();
        ImportResult result;
        if (services_.import) result = services_.import(next);
        if (services_.refresh) services_.refresh();
        if (wasFetched) state_.Imported(result);
    }
    state_.busy = false;
    Show();
}

}  // namespace kvx
