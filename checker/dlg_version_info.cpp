/*
 * Builds a fixed-size dialog that sets nine values of a component's preferred record beside those
 * of its local one. The constructor creates and fills the widgets, then keeps the result of
 * comparing the two records. The first show event turns that result into a box id and puts the
 * focus there, or on OK when the result is not positive.
 */
#include "checker/dlg_version_info.h"

#include <QFrame>
#include <algorithm>

#include "checker/dialog_units.h"

DLG_VERSION_INFO::DLG_VERSION_INFO(const QString& name, const mendar::FoundComponent& found, QWidget* parent)
    : QDialog(parent) {
    VersionInfoDlgProc(name, found);
}

void DLG_VERSION_INFO::VersionInfoDlgProc(const QString& name, const mendar::FoundComponent& found) {
    setObjectName(QStringLiteral("DLG_VERSION_INFO"));
    setWindowTitle(QStringLiteral("Component Version Info for: %1").arg(name));
    DialogUnits du(font());
    static const char* labels[9] = {"Date && Size",     "Product Name:",   "Product Version",
                                    "Company Name:",    "File Description:", "File Version:",
                                    "Internal Name:",   "Legal Copyright:", "Original Filename:"};
    // The labels are written as a resource writes them: "&&" shows one "&".
    // A desktop font wider than the designed one widens the label column
    // rather than cutting the labels.
    QLabel* fieldLabels[9];
    int labelWidth = du.X(57);
    for (int i = 0; i < 9; ++i) {
        fieldLabels[i] = new QLabel(QString::fromLatin1(labels[i]).replace(QStringLiteral("&&"), QStringLiteral("&")), this);
        labelWidth = std::max(labelWidth, fieldLabels[i]->sizeHint().width());
    }
    // Extra pixels the labels need beyond their designed 57 units. If they need 20 more, both box
    // columns move right by 20, the window grows by 20 and OK moves by 10, which keeps it centred.
    const int shift = labelWidth - du.X(57);
    auto right = [&](int x, int y, int w, int h) { return du(x, y, w, h).translated(shift, 0); };
    setFixedSize(du(0, 0, 387, 188).size() + QSize(shift, 0));

    auto heading = [this](const char* text, QRect r) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setGeometry(r);
    };
    heading("Preferred Version", right(69, 6, 152, 14));
    heading("Local Version", right(227, 6, 153, 14));

    for (int i = 0; i < 9; ++i) {
        // Rows are 15 units apart: the first starts at 25 and the last at 145, ending at 159,
        // above the button at 171.
        int top = 25 + 15 * i;
        // Centred on its boxes' line, which is where the designed label sits.
        QRect labelRect = du(7, top, 57, 14);
        labelRect.setWidth(labelWidth);
        fieldLabels[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        fieldLabels[i]->setGeometry(labelRect);
        auto box = [&](int x, int id, const std::string& value) {
            auto* e = new QLineEdit(QString::fromStdString(value), this);
            e->setObjectName(QString::number(id));
            e->setReadOnly(true);
            e->setGeometry(right(x, top, 153, 14));
            // Shows the start of a value too long for its box; the cursor would otherwise sit at
            // the end and scroll it.
            e->setCursorPosition(0);
            return e;
        };
        // Compared fields count from 1, so row 0 shows field 1 in boxes 9001 and 9010.
        txtPreferred[i] = box(68, 9001 + i, mendar::ComparedField(found.preferred, i + 1));
        txtLocal[i] = box(227, 9010 + i, mendar::ComparedField(found.local, i + 1));
    }
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("1"));
    cmdOK->setGeometry(du(168, 171, 50, 14).translated(shift / 2, 0));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    firstDifference_ = mendar::CompareComponentRecords(found.preferred, found.local);
}

QLineEdit* DLG_VERSION_INFO::Box(int id) const {
    if (id >= 9001 && id <= 9009) return txtPreferred[id - 9001];
    if (id >= 9010 && id <= 9018) return txtLocal[id - 9010];
    return nullptr;
}

void DLG_VERSION_INFO::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown again, so only the first show moves the focus.
    if (focused_) return;
    focused_ = true;
    if (firstDifference_ > 0) {
        // A result of 3 gives id 9003, which is txtPreferred[2]: the preferred box gets the focus,
        // not the local one.
        QLineEdit* box = Box(9000 + firstDifference_);
        box->setFocus();
        box->selectAll();
    } else {
        cmdOK->setFocus();
    }
}
