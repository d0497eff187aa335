#pragma once
// A QComboBox seen as a ChooserList, so core code can fill and read the
// windows' drop-down lists.
#include <QPointer>

#include "platform/services.h"

class QComboBox;

namespace kvx {

class ComboChooserList : public ChooserList {
public:
    explicit ComboChooserList(QComboBox* combo) : combo_(combo) {}
    int Count() const override;
    std::string Text(int index) const override;
    // Appended at the end, whatever the box's insert policy: the order of a
    // chooser is the order of its entries. The choice stays as it was.
    void Add(std::string_view text) override;
    void Clear() override;
    int ListIndex() const override;
    // An index outside the list leaves the choice as it is.
    void SetListIndex(int index) override;

private:
    QPointer<QComboBox> combo_;
};

}  // namespace kvx
