// Labels and tips that show what comes from outside (season files, formula
// and file names, notices, prompts, names from the settings) set it as plain
// text: markup there is never laid out, so an image it names is never read
// from the disk.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QDir>
#include <memory>
#include <functional>
#include <initializer_list>
#include <vector>

#include "app/windows.h"
#include "output/frm_rich_edit.h"
#include "platform/address_space_bound_test.h"
#include "platform/qt/shown_tip_test.h"
#include "platform/qt/messages.h"
#include "shell/notice.h"
#include "shell/program_fixture_test.h"
#include "toolkit/common_dialog_driver_test.h"
#include "windows/download/download_window.h"
#include "windows/entry/other_factors_window.h"
#include "windows/predictions/predict.h"
#include "windows/standings/power_window.h"
#include "windows/statistics/statistics_window.h"

namespace kvx {
namespace {

class PlainLabels : public test::ProgramFixture {
protected:
    void SetUp() override { MakeProgramFolder(2000, 1); }
    void TearDown() override {
        QDir::setCurrent(QDir::tempPath());
        test::ProgramFixture::TearDown();
    }
};

// The format each label is set to, read while its window is up.
std::vector<Qt::TextFormat> Formats(std::initializer_list<const QLabel*> labels) {
    std::vector<Qt::TextFormat> f;
    for (const QLabel* l : labels) f.push_back(l ? l->textFormat() : Qt::AutoText);
    return f;
}

// A tip has no format of its own: Qt lays it out as markup whenever it looks
// like markup. It counts as plain when what Qt shows of it is the outside
// text, line breaks aside.
Qt::TextFormat TipFormat(const QString& tip, const QString& outside) {
    return testing::Packed(testing::ShownTipText(tip)) == testing::Packed(outside) ? Qt::PlainText : Qt::RichText;
}

// The formats of the tips a box gives its items through the item role, each
// showing the item's own text.
std::vector<Qt::TextFormat> ItemTipFormats(const QComboBox* box) {
    std::vector<Qt::TextFormat> f;
    for (int i = 0; i < box->count(); ++i)
        f.push_back(TipFormat(box->itemData(i, Qt::ToolTipRole).toString(), box->itemText(i)));
    return f;
}

TEST_F(PlainLabels, LabelsShowingOutsideTextAreSetAsPlainText) {
    StartFrame(RegisterWindows);
    auto child = [this]<class W>(ChildId id, W*) {
        frame->ShowChild(id);
        return dynamic_cast<W*>(frame->Child(id));
    };
    frmRichEdit viewer{ViewerServices{}};
    struct Case {
        const char* name;
        std::function<std::vector<Qt::TextFormat>()> formats;
    };
    const Case cases[] = {
        {"Statistics heading", [&] { return Formats({child(ChildId::FORM6, (FORM6*)nullptr)->lblHeading}); }},
        {"Power Ratings formula", [&] { return Formats({child(ChildId::Power, (Power*)nullptr)->lblDatabase}); }},
        {"Predictions header", [&] { return Formats({child(ChildId::PREDICT, (PREDICT*)nullptr)->lblHeader}); }},
        {"Other Factors teams",
         [&] {
             auto* w = child(ChildId::INJURIES, (INJURIES*)nullptr);
             return Formats({w->lblAway, w->lblHome});
         }},
        {"viewer status", [&] { return Formats({viewer.lblStatus, viewer.lblLoadStatus}); }},
        {"notice",
         [&] { return Formats({(new SelfClosingNotice("<font size=7>BIG", "Notice", frame.get()))->lblText}); }},
        {"input prompt",
         [] {
             std::vector<Qt::TextFormat> f;
             testing::WhenShown<QInputDialog>([&](QInputDialog* d) {
                 for (const QLabel* l : d->findChildren<QLabel*>()) f.push_back(l->textFormat());
                 d->reject();
             });
             AskText(nullptr, "Name", "<font size=7>BIG", "");
             return f;
         }},
        {"download server tips",
         [&] {
             settings.SaveSetting("Korvex", "Download", "Server2", "<img src=/dev/zero width=3000 height=3000>zzz");
             testing::AddressSpaceBound bound;
             const std::unique_ptr<QDialog> window(NewDownloadWindow(*frame));
             return ItemTipFormats(dynamic_cast<frmDownload*>(window.get())->cmbServer);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Qt::TextFormat> formats = c.formats();
        ASSERT_FALSE(formats.empty());
        for (Qt::TextFormat f : formats) EXPECT_EQ(f, Qt::PlainText);
    }
}

}  // namespace
}  // namespace kvx
