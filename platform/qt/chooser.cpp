#include "platform/qt/chooser.h"

#include <QComboBox>

namespace kvx {

int ComboChooserList::Count() const { return combo_ ? combo_->count() : 0; }

std::string ComboChooserList::Text(int index) const {
    if (!combo_ || index < 0 || index >= combo_->count()) return {};
    return combo_->itemText(index).toStdString();
}

void ComboChooserList::Add(std::string_view text) {
    if (!combo_) return;
    combo_->insertItem(combo_->count(),
                       QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void ComboChooserList::Clear() {
    if (combo_) combo_->clear();
}

int ComboChooserList::ListIndex() const { return combo_ ? combo_->currentIndex() : -1; }

void ComboChooserList::SetListIndex(int index) {
    if (!combo_ || index < -1 || index >= combo_->count()) return;
    combo_->setCurrentIndex(index);
}

}  // namespace kvx
