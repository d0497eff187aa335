#pragma once
// The per-user settings store kept on disk: one INI file per application
// (Korvex.ini for "Korvex") in the user's configuration folder, written through
// QSettings. Sections and keys are found without regard to case, so a key saved
// as "Toolbar Text" is read back as "toolbar text" too.
//
// A settings file is read whole into memory, and every save rewrites it whole:
// one beyond kMaxSettingsFileBytes, far more than Korvex ever writes, is never
// read. It is renamed "<file>.too-large" (".too-large.2" and so on when that
// name is taken) and kept for the user, a new empty file takes its place, and
// the defaults apply; so is anything under the name that is not a plain file
// (a folder, a pipe, a device), which could keep a read waiting for ever.
// When that happens while the program runs, the settings read or saved so far
// in the run stay as they were: they are written to the new file (or kept in
// memory when the file could not be set aside), and the user is told.
//
// A save the file does not take (a full disk, a folder that cannot be
// written) is told once per run, naming the file; the values saved stay in
// force until the program ends, and every later save writes them again.
#include "platform/settings.h"

#include <QString>

class QSettings;
#include <cstdint>
#include <string>
#include <vector>

namespace kvx {

inline constexpr std::uintmax_t kMaxSettingsFileBytes = std::uintmax_t{1} << 20;

class QtSettingsStore : public SettingsStore {
public:
    // folder empty: <user configuration folder>/Korvex. Every settings file of
    // the folder is looked at now, so that what was set aside can be told at
    // start.
    explicit QtSettingsStore(QString folder = {});

    // What the user is to be told of files set aside, once: each text is
    // returned by one call only, or handed to the listener.
    std::vector<std::string> TakeNotices();
    void SetNoticeListener(NoticeListener listener) override;

    QString Folder() const { return folder_; }
    QString FileFor(std::string_view app) const;

    std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                           std::string_view def = {}) const override;
    void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                     std::string_view value) override;
    void DeleteSetting(std::string_view app, std::string_view section, std::string_view key) override;
    void DeleteSection(std::string_view app, std::string_view section) override;
    Pairs GetAllSettings(std::string_view app, std::string_view section) const override;

private:
    // The file of the application, set aside first when it must not be read;
    // empty when it could not be set aside (the application's settings are
    // then kept in memory for this run).
    QString Usable(std::string_view app) const;
    QString SetAside(const QString& file, bool tooLarge) const;
    // Writes what the run has read and saved of the application into `file`,
    // the new file in place of one set aside.
    void WriteKnown(std::string_view app, const QString& file) const;
    void Tell(std::string text) const;
    // After a sync of `file`: tells the first failure of the run to write it.
    void TellIfUnwritten(const QSettings& settings, const QString& file, int number);

    QString folder_;
    mutable std::vector<std::string> notices_;
    NoticeListener listener_;
    mutable std::vector<std::string> inMemory_;  // applications whose file could not be set aside
    mutable MemorySettings memory_;
    // Every value this run has read from the files or saved to them, by the
    // names the files use: a file set aside while the program runs must not
    // change a preference under the user.
    mutable MemorySettings known_;
    // Values saved this run that their file did not take, by the names the
    // files use: they are what the run reads, and go with every later save.
    MemorySettings unwritten_;
    std::vector<QString> toldUnwritten_;  // files whose failed write the user was told of
};

}  // namespace kvx
