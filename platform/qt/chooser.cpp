#include "platform/qt/chooser.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace kvx {

int ComboChooserList::Count() const { return combo_ ? combo_->count() : 0; }

std::string ComboChooserList::Text(int index) const {
    if (!combo_ || index < 0 || index >= combo_->count()) return {};
    return combo_->itemText(index).toStdString();
}

void ComboChooserList::Add(std::string_view text) {
    if (!combo_) return;
    // A box chooses its first entry by itself when it is filled from empty
    // (and says so); adding an entry chooses nothing, so the windows' choice
    // handlers run only for a real choice.
    const QSignalBlocker quiet(combo_.data());
    const int chosen = combo_->currentIndex();
    combo_->insertItem(combo_->count(),
                       QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (combo_->currentIndex() != chosen) combo_->setCurrentIndex(chosen);
}

void ComboChooserList::Clear() {
    if (!combo_) return;
    // Emptying the list is no choice either.
    const QSignalBlocker quiet(combo_.data());
    combo_->clear();
}

int ComboChooserList::ListIndex() const { return combo_ ? combo_->currentIndex() : -1; }

void ComboChooserList::SetListIndex(int index) {
    if (!combo_ || index < -1 || index >= combo_->count()) return;
    combo_->setCurrentIndex(index);
}

}  // namespace kvx
