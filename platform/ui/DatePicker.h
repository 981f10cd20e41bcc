/*
 * Declares a date picker whose mode chooses time, date or both, with a signal for user changes
 * only.
 */
#pragma once

#include <QDateTimeEdit>

namespace platform {

// A date picker; valueChanged reports the user's changes.
class DatePicker : public QDateTimeEdit
{
    Q_OBJECT
public:
    enum Mode { Time = 0, Date = 1, DateAndTime = 2 };

    explicit DatePicker(QWidget *parent = nullptr);

    QDateTime date() const { return dateTime(); }
    void setDate(const QDateTime &date);
    int datePickerMode() const { return m_mode; }
    void setDatePickerMode(int mode);

signals:
    void valueChanged();

private:
    int m_mode = DateAndTime;
    // True only while setDate is running.
    bool m_settingDate = false;
};

} // namespace platform
