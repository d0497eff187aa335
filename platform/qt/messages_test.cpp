/*
 * Message boxes are tested in two ways: most tests take an unrun box from Build and read its
 * buttons, title, icon or size, while the Show test runs the real modal loop and has a queued
 * timer press a button. Sizes are read after show(), because a box takes its width as it is shown.
 * The last two tests drive a ComboChooserList over a plain QComboBox and check it through both the
 * list and the combo. Widgets are created throughout, so a QApplication must exist before any test
 * runs.
 */
#include "platform/qt/messages.h"
#include "platform/qt/chooser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace kvx {
namespace {

TEST(QtMessages, BoxCarriesButtonsIconAndTitle) {
    using B = QMessageBox::StandardButton;
    const struct {
        MsgButtons buttons;
        QMessageBox::StandardButtons expected;
        B def;
    } cases[] = {
        {MsgButtons::OK, B::Ok, B::Ok},
        {MsgButtons::OKCancel, B::Ok | B::Cancel, B::Ok},
        {MsgButtons::YesNo, B::Yes | B::No, B::Yes},
        {MsgButtons::YesNoCancel, B::Yes | B::No | B::Cancel, B::Yes},
        {MsgButtons::RetryCancel, B::Retry | B::Cancel, B::Retry},
        {MsgButtons::AbortRetryIgnore, B::Abort | B::Retry | B::Ignore, B::Abort},
    };
    for (const auto& c : cases) {
        auto box = QtMessageService::Build("text", "", c.buttons, MsgIcon::None);
        EXPECT_EQ(box->standardButtons(), c.expected);
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(c.def));
    }
    auto box = QtMessageService::Build("Cannot plot", "Plot Error", MsgButtons::OK, MsgIcon::Critical);
    EXPECT_EQ(box->windowTitle(), "Plot Error");
    EXPECT_EQ(box->text(), "Cannot plot");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    // An empty title falls back to kProgramTitle, and Exclamation maps to Qt's Warning icon.
    EXPECT_EQ(QtMessageService::Build("x", "", MsgButtons::OK, MsgIcon::Exclamation)->windowTitle(),
              "Korvex");
    EXPECT_EQ(QtMessageService::Build("x", "", MsgButtons::OK, MsgIcon::Exclamation)->icon(),
              QMessageBox::Warning);
}

// A window manager sets the title beside its icon and buttons; a box only as
// wide as "OK" cut "File saved" to its first letter. A wide text keeps the
// width it needs.
TEST(QtMessages, BoxIsWideEnoughForItsTitle) {
    const struct {
        const char* text;
        const char* title;
    } cases[] = {{"Saved.", "File saved"}, {"x", "Error Reading the Season File"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto box = QtMessageService::Build(c.text, c.title, MsgButtons::OK, MsgIcon::None);
        box->show();
        // The title is read back from the box, not from the case: the empty one has become
        // "Korvex" by now. Build's box caps its widening at three quarters of the screen, so the
        // titles here must stay short enough to fit under that.
        EXPECT_GE(box->width(), MessageBoxWidthForTitle(box->windowTitle(), box->font()));
        QFont bold = box->font();
        bold.setBold(true);
        EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 80);
    }
    const std::string longText(300, 'w');
    auto wide = QtMessageService::Build(longText, "Note", MsgButtons::OK, MsgIcon::None);
    QMessageBox plain;
    plain.setText(QString::fromStdString(longText));
    plain.setWindowTitle("Note");
    wide->show();
    plain.show();
    // The text is already wider than "Note" needs, so the spacer row laid in for the title must
    // change neither width nor height.
    EXPECT_EQ(wide->size(), plain.size());
}

// A message quotes what the user pasted; markup in it is text to show, never
// an instruction to the box (an image it names would be read from the disk).
TEST(QtMessages, MarkupInAMessageIsShownAsText) {
    const QString image = QDir::temp().filePath(QString("kvx_tall_%1.png").arg(QCoreApplication::applicationPid()));
    QImage tall(4, 3000, QImage::Format_RGB32);
    tall.fill(Qt::black);
    // Without the file on disk the height check below would pass even if the markup were rendered.
    ASSERT_TRUE(tall.save(image));
    const std::string text = "The box \"H.F.A.\" holds \"<img src=" + image.toStdString() + ">\", which is not a number.";
    auto box = QtMessageService::Build(text, "", MsgButtons::OK, MsgIcon::Exclamation);
    box->show();
    QApplication::processEvents();
    // Rendered, the picture alone would make the box 3000 pixels high; as text the message takes a
    // few lines.
    EXPECT_LT(box->sizeHint().height(), 1000);
    box->hide();
    QFile::remove(image);
}

// Clicks the named button of the next modal box and reports the box's title.
void ClickWhenShown(QMessageBox::StandardButton which, QString* title) {
    // Call this before Show: the zero timer cannot fire until exec() runs its event loop, when the
    // box is already the active modal widget. `title` must live until then.
    QTimer::singleShot(0, [which, title] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *title = box->windowTitle();
        // The click ends exec() and Show then destroys the box, so the title is copied first.
        box->button(which)->click();
    });
}

TEST(QtMessages, ShowReturnsTheButtonTheUserPressed) {
    QtMessageService service;
    QString title;
    ClickWhenShown(QMessageBox::No, &title);
    EXPECT_EQ(service.Show("Save changes?", "", MsgButtons::YesNoCancel, MsgIcon::Question),
              MsgAnswer::No);
    EXPECT_EQ(title, "Korvex");
    ClickWhenShown(QMessageBox::Retry, &title);
    EXPECT_EQ(service.Show("Again?", "Download", MsgButtons::RetryCancel), MsgAnswer::Retry);
    EXPECT_EQ(title, "Download");
}

TEST(ComboChooser, KeepsInsertionOrderAndFindsIgnoringCase) {
    QComboBox combo;
    ComboChooserList list(&combo);
    for (const char* t : {"SEC", "ACC", "1AA", "Big 10"}) list.Add(t);
    ASSERT_EQ(list.Count(), 4);
    // Sorted, "1AA" would come first; "SEC" at 0 shows the order of adding is kept.
    EXPECT_EQ(list.Text(0), "SEC");
    EXPECT_EQ(list.Text(3), "Big 10");
    EXPECT_EQ(list.Text(4), "");
    EXPECT_EQ(list.FindExact("big 10"), 3);
    EXPECT_EQ(list.FindExact("big"), -1);
    list.SetListIndex(2);
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_EQ(combo.currentText(), "1AA");
    list.SetListIndex(9);  // out of range: the choice stays
    EXPECT_EQ(list.ListIndex(), 2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ListIndex(), -1);
}

TEST(ComboChooser, FillingChoosesNothingAndRaisesNoChoice) {
    QComboBox combo;
    ComboChooserList list(&combo);
    int changes = 0;
    // Connected before the first Add, since a plain QComboBox picks its first item as it is filled
    // and would signal that.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&](int) { ++changes; });
    list.Add("SEC");
    list.Add("ACC");
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(changes, 0);
    list.SetListIndex(1);
    EXPECT_EQ(changes, 1);  // a real choice is reported
    list.Add("1AA");
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(changes, 1);
    list.Clear();
    // The choice goes from 1 to -1 here, yet the count of changes stays at 1: clearing is not
    // reported as a choice.
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace kvx
