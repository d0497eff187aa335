/*
 * Lists a schedule of recurring dates in a list box or combo box: the widget is chosen first, then
 * the computed dates are added as text to the items it already holds.
 */
#include "toolkit/cdates.h"

#include "platform/qt/messages.h"
#include "platform/services.h"

#include <QComboBox>
#include <QListWidget>

namespace kvx {

void CDates::Container(QWidget* list) {
    // Null fails both casts, so it is refused like a wrong widget.
    if (qobject_cast<QListWidget*>(list) || qobject_cast<QComboBox*>(list)) {
        container_ = list;
        return;
    }
    static const char* text = "Dates container must be a list box or combo box.";
    if (messages_) {
        messages_->Show(text, "Dates", MsgButtons::OK);
    } else {
        QtMessageService boxes;
        boxes.Show(text, "Dates", MsgButtons::OK);
    }
}

void CDates::ComputeSchedule(const DateValue& start, const DateValue& frequency, const DateValue& end,
                             const DateValue& count) {
    const auto dates = schedule_.Compute(start, frequency, end, count);
    for (Date d : dates) {
        const QString text = QString::fromStdString(DateText(d));
        // The QPointer reads as null once the widget is destroyed; then, or before a container is
        // set, the dates go nowhere.
        if (auto* l = qobject_cast<QListWidget*>(container_.data()))
            l->addItem(text);
        else if (auto* c = qobject_cast<QComboBox*>(container_.data()))
            c->addItem(text);
    }
}

}  // namespace kvx
