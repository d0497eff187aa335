#pragma once
// Small stand-ins for services other parts of the program provide, kept in one
// place so each is swapped for the real one as it arrives: the per-user
// settings store, the INI read, the Qt message box and the combo adapter.
#include "platform/services.h"

#include <QComboBox>
#include <map>
#include <string>

class QWidget;

namespace kvx {

// Per-user settings under the application name "Korvex".
class SettingsAccess {
public:
    virtual ~SettingsAccess() = default;
    virtual std::string GetSetting(const std::string& section, const std::string& key,
                                   const std::string& fallback = {}) = 0;
    virtual void SaveSetting(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
};

class MemorySettings : public SettingsAccess {
public:
    std::map<std::string, std::string> values;  // "section/key"
    std::string GetSetting(const std::string& section, const std::string& key,
                           const std::string& fallback) override {
        auto it = values.find(section + "/" + key);
        return it == values.end() ? fallback : it->second;
    }
    void SaveSetting(const std::string& section, const std::string& key, const std::string& value) override {
        values[section + "/" + key] = value;
    }
};

// The user's own store, a QSettings INI file in the configuration folder.
class UserSettings : public SettingsAccess {
public:
    std::string GetSetting(const std::string& section, const std::string& key,
                           const std::string& fallback) override;
    void SaveSetting(const std::string& section, const std::string& key, const std::string& value) override;
};

// GetPrivateProfileString: the value of key in [section] of an INI file, or
// fallback; section and key names ignore case.
std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& fallback);

// Message boxes on QMessageBox; the default title is "Korvex".
class QtMessages : public MessageService {
public:
    explicit QtMessages(QWidget* parent = nullptr) : parent_(parent) {}
    MsgAnswer Show(std::string_view text, std::string_view title, MsgButtons buttons, MsgIcon icon) override;

private:
    QWidget* parent_;
};

// A QComboBox as a chooser list: entries kept in insertion order.
class ComboChooser : public ChooserList {
public:
    explicit ComboChooser(QComboBox* box) : box_(box) {}
    int Count() const override { return box_->count(); }
    std::string Text(int index) const override { return box_->itemText(index).toStdString(); }
    void Add(std::string_view text) override {
        box_->addItem(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    }
    void Clear() override { box_->clear(); }
    int ListIndex() const override { return box_->currentIndex(); }
    void SetListIndex(int index) override { box_->setCurrentIndex(index); }

private:
    QComboBox* box_;
};

// The program folder: $KORVEX_HOME, or the executable's folder.
std::string ProgramFolder();

// Paints widget's background as a top-to-bottom blend of two colours
// (0x00BBGGRR), kept through resizes.
void PaintGradient(QWidget* widget, int64_t first, int64_t second);
// A plain background colour, dropping any gradient.
void PaintPlain(QWidget* widget, int64_t colour);

}  // namespace kvx
