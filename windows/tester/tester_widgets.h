#pragma once
// The tab strip and the formatted-text box of the Test Formula window.
#include <QMimeData>
#include <QPointer>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <string>

namespace kvx {

// Tabs over a page area; the pages are the caller's widgets, moved onto
// PageArea() and shown or hidden by the caller when a tab is chosen.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);
    // Appended at the end; the key names the tab for the caller.
    void Add(const QString& key, const QString& caption);
    int Count() const { return bar_->count(); }
    QString Key(int position) const;  // 1-based
    // The page area in the coordinates of the strip's parent.
    QRect PageArea() const;
    // Chooses a tab as a click would, 1-based.
    void Select(int position);
    int Selected() const { return bar_->currentIndex() + 1; }
    QTabBar* Bar() const { return bar_; }

signals:
    // The 1-based position of the chosen tab.
    void TabSelected(int position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTabBar* bar_;
};

// The breakdown box: emptied, coloured and filled piece by piece, saved as a
// rich-text or plain file, read back as plain text. Its context menu offers
// "Save Breakdown".
class RichTextBox : public QTextEdit {
    Q_OBJECT
public:
    enum Format { Plain = 1, Rtf = 2 };
    explicit RichTextBox(QWidget* parent = nullptr);

    void Empty();
    void SetTextColour(const QColor& colour);
    // Appends text with the two heading attributes (bold, underline).
    void Insert(const QString& text, bool bold, bool underline);
    // True when the whole contents were written to path; else the system's
    // reason in *why (when given).
    bool SaveFile(const std::string& path, Format format, std::string* why = nullptr);
    QString PlainText() const { return toPlainText(); }

    // Writes the document as a rich-text file, false with the system's reason
    // in *why when it could not; empty: rich text cannot be saved.
    std::function<bool(const QTextDocument& doc, const std::string& path, std::string* why)> writeRtf;

signals:
    void SaveBreakdownRequested();
    // A paste or a drop was refused; `why` says why, as a sentence.
    void PasteRefused(const QString& why);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* event) override;

private:
    QColor colour_;
    // The last selection this box gave a drag or the clipboard, while it lives.
    mutable QPointer<QMimeData> ownSelection_;
};

}  // namespace kvx
