#pragma once
// Date helpers for the windows: comparison by operator word, anniversaries,
// weekday names, date parts, and schedules of recurring dates listed in a list
// box or combo box.
#include "toolkit/core/date_rules.h"

#include <QPointer>
#include <QWidget>
#include <string>

namespace kvx {

class MessageService;

class CDates {
public:
    // messages: where the wrong-container message goes; a plain message box
    // when none is given.
    explicit CDates(MessageService* messages = nullptr) : messages_(messages) {}

    bool Compare(const DateValue& d1, const DateValue& d2, std::string_view op) const {
        return CompareDates(d1, d2, op);
    }
    int16_t AnnivYears(const DateValue& d1, const DateValue& d2) const {
        return static_cast<int16_t>(kvx::AnnivYears(d1, d2));
    }
    std::string DayOfWeek(const DateValue& d) const { return DayOfWeekName(d); }
    int16_t DayofYear(const DateValue& d) const { return static_cast<int16_t>(DayOfYear(d)); }
    int16_t Month(const DateValue& d) const { return static_cast<int16_t>(MonthOf(d)); }
    int16_t Day(const DateValue& d) const { return static_cast<int16_t>(DayOf(d)); }
    int16_t Year(const DateValue& d) const { return static_cast<int16_t>(YearOf(d)); }

    // A QListWidget or QComboBox; anything else is refused with a message and
    // the previous container stays.
    void Container(QWidget* list);
    // Adds the schedule's dates to the container, month/day/year.
    void ComputeSchedule(const DateValue& start, const DateValue& frequency, const DateValue& end = {},
                         const DateValue& count = {});

private:
    MessageService* messages_;
    QPointer<QWidget> container_;
    DateSchedule schedule_;
};

}  // namespace kvx
