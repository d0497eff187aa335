#pragma once
// The Other Factors window: the injuries, weather, situation and
// psychological ratings and the comment of one game of the current week at a
// time. Leaving a factor's boxes or the comment stores it at once in the
// game's season file record (and the factor in the shared tables).
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/qt/messages.h"
#include "shell/frame_messages.h"
#include "shell/child_window.h"
#include "windows/entry/core/input_stats.h"
#include "windows/entry/core/other_factors.h"

namespace kvx {

class Main;
class cResizer;

class INJURIES : public QWidget, public ChildWindow {
    Q_OBJECT
public:
    using Row = std::array<QPushButton*, kFactorBoxes>;

    explicit INJURIES(Main& main, QWidget* parent = nullptr);
    ~INJURIES() override;

    // Controls.
    QLabel* lblAway;
    QLabel* lblHome;
    QLabel* lblInjuries;
    QLabel* lblWeather;
    QLabel* lblSituation;
    QLabel* lblPsycological;
    QLabel* lblComment;
    Row injh3d{}, inja3d{}, weath3d{}, weata3d{}, sith3d{}, sita3d{}, psyh3d{}, psya3d{};
    QLineEdit* txtComment;
    QPushButton* cmdFirst;
    QPushButton* cmdPrev;
    QPushButton* cmdNext;
    QPushButton* cmdLast;
    QPushButton* Command1;

    // The rows of factor `f` (in the order of OtherFactors()).
    Row& HomeRow(int f);
    Row& AwayRow(int f);
    const FactorBoxes& Factor(int f) const { return factors_[static_cast<size_t>(f)]; }
    const std::optional<ShownGame>& Shown() const { return shown_; }

    // ChildWindow.
    QAbstractButton* RefreshButton() override { return Command1; }
    void SetBackgroundPicture(const std::string& /*path*/) override {}
    void ApplyThemeColours(const ThemeState& theme, bool themed) override;

    void Form_Load();

    // Handlers.
    void Command1_Click();
    void injh3d_Click(int index) { Box_Click(0, FactorSide::Home, index); }
    void inja3d_Click(int index) { Box_Click(0, FactorSide::Away, index); }
    void weath3d_Click(int index) { Box_Click(1, FactorSide::Home, index); }
    void weata3d_Click(int index) { Box_Click(1, FactorSide::Away, index); }
    void sith3d_Click(int index) { Box_Click(2, FactorSide::Home, index); }
    void sita3d_Click(int index) { Box_Click(2, FactorSide::Away, index); }
    void psyh3d_Click(int index) { Box_Click(3, FactorSide::Home, index); }
    void psya3d_Click(int index) { Box_Click(3, FactorSide::Away, index); }
    void injh3d_LostFocus(int /*index*/) { StoreFactor(0); }
    void inja3d_LostFocus(int /*index*/) { StoreFactor(0); }
    void weath3d_LostFocus(int /*index*/) { StoreFactor(1); }
    void weata3d_LostFocus(int /*index*/) { StoreFactor(1); }
    void sith3d_LostFocus(int /*index*/) { StoreFactor(2); }
    void sita3d_LostFocus(int /*index*/) { StoreFactor(2); }
    void psyh3d_LostFocus(int /*index*/) { StoreFactor(3); }
    void psya3d_LostFocus(int /*index*/) { StoreFactor(3); }
    void txtComment_GotFocus();
    void txtComment_LostFocus();
    void cmdFirst_Click();
    void cmdPrev_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void Resize_BeforeResizing(bool& value);

protected:
    void Form_Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageService& Messages() { return messages_.Get(); }
    SharedTables& Tables();
    void Box_Click(int factor, FactorSide side, int index);
    void ShowFactor(int factor);
    void StoreFactor(int factor);
    void StorePending();
    // `shown`: what ShowStored left the window showing.
    void Report(const FileStatus& st, ShownAfterRefusal shown);
    void Navigate(Step step);
    void ShowNoGame();
    void ShowRecord(const GameRecord& rec);
    // What the window shows once a store was refused: the file's game, or
    // the game as last read or stored where the file cannot give it back.
    ShownAfterRefusal ShowStored();
    void PlaceControls();
    void FitCommentCaption();
    void TellRefusedCharacters();

    Main& main_;
    FrameMessages messages_;
    std::unique_ptr<cResizer> Resize_;
    WeekRecords week_;
    std::optional<ShownGame> shown_;
    std::array<FactorBoxes, kFactorCount> factors_{};
    std::array<bool, kFactorCount> factorPending_{};  // clicked, not stored yet
    bool commentPending_ = false;                     // typed, not stored yet
    std::string storedComment_;                       // the shown game's comment, as shown
    std::string lastReport_;                          // said once until a store succeeds
    std::u32string refusedChars_;                     // kept out of the comment, not told yet
    bool closing_ = false;
};

}  // namespace kvx
