#pragma once
// One component's preferred and local data side by side, with the focus on
// the first value that differs.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "checker/core/checker.h"

class DLG_VERSION_INFO : public QDialog {
    Q_OBJECT
public:
    DLG_VERSION_INFO(const QString& name, const mendar::FoundComponent& found, QWidget* parent = nullptr);

    QLineEdit* txtPreferred[9];  // boxes 9001..9009
    QLineEdit* txtLocal[9];      // boxes 9010..9018
    QPushButton* cmdOK;
    // The box with the given id (9001..9018).
    QLineEdit* Box(int id) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Builds the boxes and fills them with the two records.
    void VersionInfoDlgProc(const QString& name, const mendar::FoundComponent& found);
    int firstDifference_ = 0;
    bool focused_ = false;
};
