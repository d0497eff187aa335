#pragma once
// The About box: the product line and the system's version.
#include <QDialog>
#include <QLabel>

class DLG_ABOUT : public QDialog {
    Q_OBJECT
public:
    explicit DLG_ABOUT(QWidget* parent = nullptr);
    QLabel* lblProduct;
    QLabel* lblSystem;  // static 1001

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Lays the box out and fills in the product and the system's version.
    void AboutDlgProc();
};
