#include "shell/standins.h"

#include "platform/qt/colours.h"

#include <QCoreApplication>
#include <QFile>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPalette>
#include <QSettings>
#include <QTextStream>
#include <QWidget>

namespace kvx {

std::string UserSettings::GetSetting(const std::string& section, const std::string& key,
                                     const std::string& fallback) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Korvex", "Korvex");
    return s.value(QString::fromStdString(section + "/" + key), QString::fromStdString(fallback))
        .toString()
        .toStdString();
}

void UserSettings::SaveSetting(const std::string& section, const std::string& key, const std::string& value) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Korvex", "Korvex");
    s.setValue(QString::fromStdString(section + "/" + key), QString::fromStdString(value));
}

std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& fallback) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return fallback;
    QTextStream in(&f);
    bool inSection = false;
    const QString wantSection = QString::fromStdString(section);
    const QString wantKey = QString::fromStdString(key);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            inSection = line.mid(1, line.indexOf(']') - 1).trimmed().compare(wantSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.startsWith(';')) continue;
        const int eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed().compare(wantKey, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().toStdString();
    }
    return fallback;
}

MsgAnswer QtMessages::Show(std::string_view text, std::string_view title, MsgButtons buttons, MsgIcon icon) {
    QMessageBox box(parent_);
    box.setWindowTitle(title.empty() ? QStringLiteral("Korvex") : QString::fromUtf8(title.data(), int(title.size())));
    box.setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    switch (icon) {
        case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::None: break;
    }
    using B = QMessageBox::StandardButton;
    switch (buttons) {
        case MsgButtons::OK: box.setStandardButtons(B::Ok); break;
        case MsgButtons::OKCancel: box.setStandardButtons(B::Ok | B::Cancel); break;
        case MsgButtons::YesNo: box.setStandardButtons(B::Yes | B::No); break;
        case MsgButtons::YesNoCancel: box.setStandardButtons(B::Yes | B::No | B::Cancel); break;
        case MsgButtons::RetryCancel: box.setStandardButtons(B::Retry | B::Cancel); break;
        case MsgButtons::AbortRetryIgnore: box.setStandardButtons(B::Abort | B::Retry | B::Ignore); break;
    }
    switch (box.exec()) {
        case B::Cancel: return MsgAnswer::Cancel;
        case B::Yes: return MsgAnswer::Yes;
        case B::No: return MsgAnswer::No;
        case B::Retry: return MsgAnswer::Retry;
        case B::Abort: return MsgAnswer::Abort;
        case B::Ignore: return MsgAnswer::Ignore;
        default: return MsgAnswer::OK;
    }
}

std::string ProgramFolder() {
    const QByteArray home = qgetenv("KORVEX_HOME");
    if (!home.isEmpty()) return home.toStdString();
    return QCoreApplication::applicationDirPath().toStdString();
}

void PaintGradient(QWidget* widget, int64_t first, int64_t second) {
    // A gradient brush in object-bounding mode stretches with the window, so
    // it stays whole through every resize without repainting by hand.
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, ColorFromWin(first));
    g.setColorAt(1, ColorFromWin(second));
    QPalette pal = widget->palette();
    pal.setBrush(QPalette::Window, QBrush(g));
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

void PaintPlain(QWidget* widget, int64_t colour) {
    QPalette pal = widget->palette();
    pal.setBrush(QPalette::Window, ColorFromWin(colour));
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

}  // namespace kvx
