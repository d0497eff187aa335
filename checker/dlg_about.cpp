/*
 * Builds the About box in its constructor and closes it on a left click. The texts are set once,
 * so the system's version is the one read when the box was made. Places and sizes come from dialog
 * units of the dialog's own font, which is why the converter is made before the labels.
 */
#include "checker/dlg_about.h"

#include <QMouseEvent>
#include <QSysInfo>

#include "checker/core/checker.h"
#include "checker/dialog_units.h"

DLG_ABOUT::DLG_ABOUT(QWidget* parent) : QDialog(parent) { AboutDlgProc(); }

void DLG_ABOUT::AboutDlgProc() {
    setObjectName(QStringLiteral("DLG_ABOUT"));
    setWindowTitle(QStringLiteral("About"));
    setWindowModality(Qt::ApplicationModal);
    DialogUnits du(font());
    setFixedSize(du(0, 0, 162, 115).size());

    lblProduct = new QLabel(QStringLiteral("Quelva Mendar 3.0\n\nChecks that the components Korvex needs "
                                           "are installed as expected."),
                            this);
    lblProduct->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblProduct->setWordWrap(true);
    lblProduct->setGeometry(du(2, 7, 160, 54));

    lblSystem = new QLabel(this);
    lblSystem->setTextFormat(Qt::PlainText);  // the system's own name, read from its files
    lblSystem->setObjectName(QStringLiteral("1001"));
    lblSystem->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblSystem->setWordWrap(true);
    lblSystem->setGeometry(du(2, 67, 160, 48));
    mendar::OsVersion os = mendar::ReadOsVersion();
    // The kernel's build text is long and says little; the distribution's name
    // is what a user looks for in its place.
    os.servicePack = QSysInfo::prettyProductName().toStdString();
    lblSystem->setText(QString::fromStdString(mendar::AboutSystemText(os)));
}

// A label without links does not take mouse presses, so Qt hands a press on either text to the
// dialog and it closes as well. Other buttons go to the base class.
void DLG_ABOUT::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        accept();
        return;
    }
    QDialog::mousePressEvent(event);
}
