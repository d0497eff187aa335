#pragma once
// The per-user settings store kept on disk: one INI file per application
// (Korvex.ini for "Korvex") in the user's configuration folder, written through
// QSettings. Sections and keys are found without regard to case, so a key saved
// as "Toolbar Text" is read back as "toolbar text" too.
#include "platform/settings.h"

#include <QString>

namespace kvx {

class QtSettingsStore : public SettingsStore {
public:
    // folder empty: <user configuration folder>/Korvex.
    explicit QtSettingsStore(QString folder = {});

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
    QString folder_;
};

}  // namespace kvx
