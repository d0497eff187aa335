#pragma once
// The per-user settings store: text values filed by application, section and
// key ("Korvex" / "Preference" / "Toolbar Text"). Names are matched without
// regard to case, as users' existing settings were. The program holds one
// store and hands it to whoever reads preferences; tests use MemorySettings.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvx {

class SettingsStore {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    virtual ~SettingsStore() = default;
    // The stored text, or def when the application, section or key is missing.
    virtual std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                                   std::string_view def = {}) const = 0;
    // Creates the application and section as needed.
    virtual void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                             std::string_view value) = 0;
    // Removing something that is not there is not an error.
    virtual void DeleteSetting(std::string_view app, std::string_view section, std::string_view key) = 0;
    virtual void DeleteSection(std::string_view app, std::string_view section) = 0;
    // Every key of the section with its value, in the order they were first saved.
    virtual Pairs GetAllSettings(std::string_view app, std::string_view section) const = 0;

    // What the user is to be told of the store's own files (one set aside
    // while the program runs, say) goes to `listener`, each text once; texts
    // that came before a listener was set are handed to it at once. An empty
    // listener stops the telling; texts are then kept for the next one. A
    // store with no files of its own has nothing to tell.
    using NoticeListener = std::function<void(const std::string&)>;
    virtual void SetNoticeListener(NoticeListener listener) { (void)listener; }
};

// Held in memory only: for tests and for a program run that must not touch
// the user's settings.
class MemorySettings : public SettingsStore {
public:
    std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                           std::string_view def = {}) const override;
    void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                     std::string_view value) override;
    void DeleteSetting(std::string_view app, std::string_view section, std::string_view key) override;
    void DeleteSection(std::string_view app, std::string_view section) override;
    Pairs GetAllSettings(std::string_view app, std::string_view section) const override;
    // The sections of the application, each as it was first saved.
    std::vector<std::string> SectionsOf(std::string_view app) const;

private:
    struct Section {
        std::string app, name;
        Pairs values;
    };
    std::vector<Section> sections_;
    Section* Find(std::string_view app, std::string_view section);
    const Section* Find(std::string_view app, std::string_view section) const;
};

// Case-blind comparison of ASCII names as the settings store and registry use it.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kvx
