#pragma once
// Rule-based layout for a window: rules registered once, applied in order on
// every resize of the target form (and on Resize). Offsets and sizes are in
// twips, converted to pixels at each control.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "toolkit/core/resizer_rules.h"

namespace kvx {

class cResizer : public QObject {
    Q_OBJECT
public:
    explicit cResizer(QObject* parent = nullptr);
    ~cResizer() override;

    // From now on the form's resizes run the layout; the form's end detaches it.
    void TargetForm(QWidget* form);
    void Resize();
    void AddRule(int32_t type, QWidget* reference, int32_t offset, const QList<QWidget*>& controls);
    void AddMaxHeight(int32_t height, const QList<QWidget*>& controls);
    void AddMaxWidth(int32_t width, const QList<QWidget*>& controls);
    // An empty list means every control of the form.
    void AddPropotional(QWidget* form, const QList<QWidget*>& controls = {});
    void KeepFormProportional(QWidget* form);
    void AddFontResizing(QWidget* form, const QList<QWidget*>& controls = {});
    // Creates a label "ctlLabel<n>" showing " " + the control's "Tag" property
    // for each control with a tag, in the container (the form when null), and
    // places it by position: 0 above, 1 below, 2 left of, 3 right of the
    // control, gap twips away. Adds no rule.
    void AddCaptions(QWidget* form, QWidget* container, int16_t gap, int32_t position,
                     const QList<QWidget*>& controls = {});

    const ResizerRules& Rules() const { return rules_; }

    // The controls of a form in the order of its control collection: every
    // named widget inside it (a control's own inner widgets are left out).
    static QList<QWidget*> FormControls(QWidget* form);

signals:
    void BeforeResizing(bool& value);
    void AfterResizing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class WidgetItem;
    LayoutItem* Item(QWidget* widget);
    std::vector<LayoutItem*> Items(const QList<QWidget*>& widgets);

    ResizerRules rules_;
    QPointer<QWidget> form_;
    // Rules keep pointers to these items, so none is freed before the object:
    // a widget that ended leaves an item that answers nothing.
    std::vector<std::unique_ptr<WidgetItem>> items_;
    std::map<QWidget*, WidgetItem*> lookup_;
    int16_t labelCounter_ = 0;
};

}  // namespace kvx
