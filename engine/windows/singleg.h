#pragma once
// The single-game window: any two teams, the current formula and week, and
// the pick the formula would make against a typed spread and total.
#include <QDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/dezarirar.h"
#include "platform/services.h"
#include "season/tables.h"
#include "toolkit/background.h"

namespace kvx {

struct SingleGameServices {
    SharedTables* tables = nullptr;
    MessageService* messages = nullptr;
    int64_t themeForeColour = 0x800000;   // 0x00BBGGRR
    int64_t themeBackColour = 0xFFFFC0;
};

class Singleg : public QDialog {
    Q_OBJECT
public:
    explicit Singleg(SingleGameServices services, QWidget* parent = nullptr);
    ~Singleg() override;

    QLabel* lblHomeTeam;
    QComboBox* cboHome;
    QLabel* lblAwayTeam;
    QComboBox* cboAway;
    QLabel* lblLine;
    QLineEdit* Text1;
    QLabel* lblTotal;
    QLineEdit* txtOU;
    std::array<QLabel*, 2> lblPredictedScore{};
    QLabel* lblHome;
    QLabel* lblAway;
    QPushButton* Command3d1;   // "Predict"
    QPushButton* Command3d2;   // "Exit"
    std::unique_ptr<DEZarirar> DEZarirar1;

    void Form_Load();
    void Command3d1_Click();
    void Command3d2_Click();
    void DEZarirar1_Weekly(const WeeklyTable& results);

    // The pick colour and the labels' usual background.
    static QColor PickColour();
    static QColor NormalColour();
    bool HomeMarked() const;
    bool AwayMarked() const;
    bool OverMarked() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClearResult();  // no points shown, nothing marked
    void Mark(QWidget* w, bool pick);
    static bool Marked(const QWidget* w);

    SingleGameServices services_;
    cBackGround background_;
};

}  // namespace kvx
