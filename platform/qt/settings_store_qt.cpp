#include "platform/qt/settings_store_qt.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace kvx {
namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// QSettings treats "/" and "\" as group separators; a key must stay one key.
QString KeyName(std::string_view key) {
    QString k = Q(key);
    k.replace(QLatin1Char('/'), QLatin1Char('|')).replace(QLatin1Char('\\'), QLatin1Char('|'));
    return k;
}

QString Match(const QStringList& names, const QString& wanted) {
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0) return n;
    return {};
}

// Enters the section's group as it is already spelled in the file, so a
// section saved as "Preference" is found again as "PREFERENCE". A "\" in a
// section name nests groups as it nests registry keys. Returns false when
// create is false and a level is missing.
bool EnterSection(QSettings& s, std::string_view section, bool create) {
    const QStringList parts = Q(section).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QString existing = Match(s.childGroups(), part);
        if (existing.isEmpty()) {
            if (!create) return false;
            existing = part;
        }
        s.beginGroup(existing);
    }
    return !parts.isEmpty() || create;
}

}  // namespace

QtSettingsStore::QtSettingsStore(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Korvex");
}

QString QtSettingsStore::FileFor(std::string_view app) const {
    QString name = Q(app);
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // An existing file spelled in another case is the same application.
    const QStringList files = QDir(folder_).entryList({QStringLiteral("*.ini")}, QDir::Files);
    const QString existing = Match(files, name + QStringLiteral(".ini"));
    return folder_ + QLatin1Char('/') + (existing.isEmpty() ? name + QStringLiteral(".ini") : existing);
}

std::string QtSettingsStore::GetSetting(std::string_view app, std::string_view section, std::string_view key,
                                        std::string_view def) const {
    QSettings s(FileFor(app), QSettings::IniFormat);
    if (!EnterSection(s, section, false)) return std::string(def);
    const QString k = Match(s.childKeys(), KeyName(key));
    if (k.isEmpty()) return std::string(def);
    return s.value(k).toString().toStdString();
}

void QtSettingsStore::SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                                  std::string_view value) {
    QDir().mkpath(folder_);
    QSettings s(FileFor(app), QSettings::IniFormat);
    EnterSection(s, section, true);
    QString k = Match(s.childKeys(), KeyName(key));
    if (k.isEmpty()) k = KeyName(key);
    s.setValue(k, Q(value));
    s.sync();
}

void QtSettingsStore::DeleteSetting(std::string_view app, std::string_view section, std::string_view key) {
    QSettings s(FileFor(app), QSettings::IniFormat);
    if (!EnterSection(s, section, false)) return;
    const QString k = Match(s.childKeys(), KeyName(key));
    if (k.isEmpty()) return;
    s.remove(k);
    s.sync();
}

void QtSettingsStore::DeleteSection(std::string_view app, std::string_view section) {
    QSettings s(FileFor(app), QSettings::IniFormat);
    if (!EnterSection(s, section, false)) return;
    s.remove(QString());  // everything of the current group
    s.sync();
}

SettingsStore::Pairs QtSettingsStore::GetAllSettings(std::string_view app, std::string_view section) const {
    Pairs out;
    QSettings s(FileFor(app), QSettings::IniFormat);
    if (!EnterSection(s, section, false)) return out;
    for (const QString& k : s.childKeys()) out.emplace_back(k.toStdString(), s.value(k).toString().toStdString());
    return out;
}

}  // namespace kvx
