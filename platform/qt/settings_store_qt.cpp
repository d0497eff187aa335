#include "platform/qt/settings_store_qt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace kvx {
namespace {

// What may stand under a settings file's name: files, and what is no plain
// file (folders, pipes, devices, links to them).
constexpr QDir::Filters kSettingsEntries = QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot;

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// QSettings treats "/" and "\" as group separators; a key must stay one key.
QString KeyName(std::string_view key) {
    QString k = Q(key);
    k.replace(QLatin1Char('/'), QLatin1Char('|')).replace(QLatin1Char('\\'), QLatin1Char('|'));
    return k;
}

std::string KeyText(std::string_view key) { return KeyName(key).toStdString(); }

QStringList SectionParts(std::string_view section) {
    return Q(section).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
}

// The section as the file nests it: "A/B" and "A\B" are one section.
std::string SectionText(std::string_view section) {
    return SectionParts(section).join(QLatin1Char('\\')).toStdString();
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
    const QStringList parts = SectionParts(section);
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

// The value of the key in the section, when the store holds one.
std::optional<std::string> Held(const MemorySettings& store, std::string_view app, std::string_view section,
                                std::string_view key) {
    for (const auto& [k, v] : store.GetAllSettings(app, SectionText(section)))
        if (SameNameIgnoringCase(k, KeyText(key))) return v;
    return std::nullopt;
}

}  // namespace

QtSettingsStore::QtSettingsStore(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Korvex");
    // Folders too: one under a settings file's name is told now, with the rest.
    for (const QString& file : QDir(folder_).entryList({QStringLiteral("*.ini")}, kSettingsEntries))
        Usable(file.chopped(4).toStdString());
}

std::vector<std::string> QtSettingsStore::TakeNotices() { return std::exchange(notices_, {}); }

void QtSettingsStore::SetNoticeListener(NoticeListener listener) {
    listener_ = std::move(listener);
    if (listener_)
        for (const std::string& text : TakeNotices()) listener_(text);
}

// A file can be set aside at any read, long after the start's notices were
// taken: a listener hears of it at once.
void QtSettingsStore::Tell(std::string text) const {
    if (listener_)
        listener_(text);
    else
        notices_.push_back(std::move(text));
}

void QtSettingsStore::TellIfUnwritten(const QSettings& settings, const QString& file, int number) {
    if (settings.status() == QSettings::NoError) return;
    if (std::find(toldUnwritten_.begin(), toldUnwritten_.end(), file) != toldUnwritten_.end()) return;
    toldUnwritten_.push_back(file);
    Tell("The settings file " + file.toStdString() + " could not be written" +
         (number ? std::string(": ") + std::strerror(number) : std::string()) +
         ". The settings chosen stay in force until Korvex ends, and are written with the next setting saved "
         "once the file can be written.");
}

void QtSettingsStore::WriteKnown(std::string_view app, const QString& file) const {
    const std::vector<std::string> sections = known_.SectionsOf(app);
    if (sections.empty()) return;
    QSettings s(file, QSettings::IniFormat);
    for (const std::string& section : sections) {
        EnterSection(s, section, true);
        for (const auto& [key, value] : known_.GetAllSettings(app, section)) s.setValue(Q(key), Q(value));
        while (!s.group().isEmpty()) s.endGroup();
    }
    s.sync();
}

QString QtSettingsStore::Usable(std::string_view app) const {
    auto sameApp = [&](const std::string& a) { return SameNameIgnoringCase(a, app); };
    if (std::any_of(inMemory_.begin(), inMemory_.end(), sameApp)) return {};
    const QString file = FileFor(app);
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = file.toStdString();
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return file;  // nothing yet, or nothing to read: QSettings starts empty
    const bool plain = fs::is_regular_file(st);
    const std::uintmax_t size = plain ? fs::file_size(path, ec) : 0;
    if (plain && (ec || size <= kMaxSettingsFileBytes)) return file;
    const QString kept = SetAside(file, plain);
    const std::string shown = file.toStdString();
    static_assert(kMaxSettingsFileBytes == 1024 * 1024, "the notice names the bound");
    const std::string why = plain ? "is larger than 1 MB, far more than Korvex ever writes there"
                                  : "is not a plain file";
    // Settings this run has already read or saved stay in force.
    const bool known = !known_.SectionsOf(app).empty();
    if (kept.isEmpty()) {
        inMemory_.emplace_back(app);
        for (const std::string& section : known_.SectionsOf(app))
            for (const auto& [key, value] : known_.GetAllSettings(app, section))
                memory_.SaveSetting(app, section, key, value);
        Tell("The settings file " + shown + " " + why + ", so it was not read, and it could not be renamed. " +
             (known ? "Korvex keeps the settings it has used since it started, "
                    : "Korvex uses its default settings, ") +
             "and changes to them last until Korvex ends.");
        return {};
    }
    // A new file in its place, so that the next start finds a plain one.
    QFile fresh(file);
    if (fresh.open(QIODevice::WriteOnly)) fresh.close();
    WriteKnown(app, file);
    Tell("The settings file " + shown + " " + why + ", so it was not read. It was kept as " + kept.toStdString() +
         (known ? "; Korvex keeps the settings it has used since it started and writes them to a new settings file."
                : "; Korvex uses its default settings and writes a new settings file."));
    return file;
}

QString QtSettingsStore::SetAside(const QString& file, bool tooLarge) const {
    const QString base = file + (tooLarge ? QStringLiteral(".too-large") : QStringLiteral(".not-a-file"));
    for (int n = 1; n <= 100; ++n) {
        const QString name = n == 1 ? base : base + QLatin1Char('.') + QString::number(n);
        // A rename onto a free name only: an earlier file set aside is the user's too.
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink()) continue;
        if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0) return name;
        return {};
    }
    return {};
}

QString QtSettingsStore::FileFor(std::string_view app) const {
    QString name = Q(app);
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // An existing file spelled in another case is the same application; so is
    // a folder or a device under such a name, which Usable sets aside rather
    // than let a new file beside it hide what was read.
    const QStringList files = QDir(folder_).entryList({QStringLiteral("*.ini")}, kSettingsEntries);
    const QString existing = Match(files, name + QStringLiteral(".ini"));
    return folder_ + QLatin1Char('/') + (existing.isEmpty() ? name + QStringLiteral(".ini") : existing);
}

std::string QtSettingsStore::GetSetting(std::string_view app, std::string_view section, std::string_view key,
                                        std::string_view def) const {
    const QString file = Usable(app);
    if (file.isEmpty()) return memory_.GetSetting(app, SectionText(section), KeyText(key), def);
    if (std::optional<std::string> saved = Held(unwritten_, app, section, key)) return *saved;
    QSettings s(file, QSettings::IniFormat);
    if (!EnterSection(s, section, false)) return std::string(def);
    const QString k = Match(s.childKeys(), KeyName(key));
    if (k.isEmpty()) return std::string(def);
    std::string value = s.value(k).toString().toStdString();
    known_.SaveSetting(app, SectionText(section), k.toStdString(), value);
    return value;
}

void QtSettingsStore::SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                                  std::string_view value) {
    QDir().mkpath(folder_);
    const QString file = Usable(app);
    known_.SaveSetting(app, SectionText(section), KeyText(key), value);
    if (file.isEmpty()) return memory_.SaveSetting(app, SectionText(section), KeyText(key), value);
    unwritten_.SaveSetting(app, SectionText(section), KeyText(key), value);
    // With the values earlier saves could not write.
    QSettings s(file, QSettings::IniFormat);
    const std::vector<std::string> sections = unwritten_.SectionsOf(app);
    for (const std::string& name : sections) {
        EnterSection(s, name, true);
        for (const auto& [key, text] : unwritten_.GetAllSettings(app, name)) {
            QString k = Match(s.childKeys(), Q(key));
            if (k.isEmpty()) k = Q(key);
            s.setValue(k, Q(text));
        }
        while (!s.group().isEmpty()) s.endGroup();
    }
    errno = 0;
    s.sync();
    const int failure = errno;
    if (s.status() == QSettings::NoError) {
        for (const std::string& name : sections) unwritten_.DeleteSection(app, name);
        return;
    }
    TellIfUnwritten(s, file, failure);
}

void QtSettingsStore::DeleteSetting(std::string_view app, std::string_view section, std::string_view key) {
    const QString file = Usable(app);
    known_.DeleteSetting(app, SectionText(section), KeyText(key));
    unwritten_.DeleteSetting(app, SectionText(section), KeyText(key));
    if (file.isEmpty()) return memory_.DeleteSetting(app, SectionText(section), KeyText(key));
    QSettings s(file, QSettings::IniFormat);
    if (!EnterSection(s, section, false)) return;
    const QString k = Match(s.childKeys(), KeyName(key));
    if (k.isEmpty()) return;
    s.remove(k);
    errno = 0;
    s.sync();
    TellIfUnwritten(s, file, errno);
}

void QtSettingsStore::DeleteSection(std::string_view app, std::string_view section) {
    const QString file = Usable(app);
    // The file's group goes with the groups nested in it.
    const std::string name = SectionText(section);
    for (MemorySettings* store : {&known_, &memory_, &unwritten_})
        for (const std::string& other : store->SectionsOf(app))
            if (SameNameIgnoringCase(other, name) ||
                (other.size() > name.size() && other[name.size()] == '\\' &&
                 SameNameIgnoringCase(std::string_view(other).substr(0, name.size()), name)))
                store->DeleteSection(app, other);
    if (file.isEmpty()) return;
    QSettings s(file, QSettings::IniFormat);
    if (!EnterSection(s, section, false)) return;
    s.remove(QString());  // everything of the current group
    errno = 0;
    s.sync();
    TellIfUnwritten(s, file, errno);
}

SettingsStore::Pairs QtSettingsStore::GetAllSettings(std::string_view app, std::string_view section) const {
    const QString file = Usable(app);
    if (file.isEmpty()) return memory_.GetAllSettings(app, SectionText(section));
    Pairs out;
    QSettings s(file, QSettings::IniFormat);
    if (EnterSection(s, section, false))
        for (const QString& k : s.childKeys()) out.emplace_back(k.toStdString(), s.value(k).toString().toStdString());
    for (const auto& [key, value] : unwritten_.GetAllSettings(app, SectionText(section))) {
        const auto same =
            std::find_if(out.begin(), out.end(), [&](const auto& kv) { return SameNameIgnoringCase(kv.first, key); });
        if (same != out.end())
            same->second = value;
        else
            out.emplace_back(key, value);
    }
    for (const auto& [key, value] : out) known_.SaveSetting(app, SectionText(section), key, value);
    return out;
}

}  // namespace kvx
