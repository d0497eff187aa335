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
// (a pipe, a device), which could keep a read waiting for ever.
#include "platform/settings.h"

#include <QString>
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
    // returned by one call only.
    std::vector<std::string> TakeNotices();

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

    QString folder_;
    mutable std::vector<std::string> notices_;
    mutable std::vector<std::string> inMemory_;  // applications whose file could not be set aside
    mutable MemorySettings memory_;
};

}  // namespace kvx
