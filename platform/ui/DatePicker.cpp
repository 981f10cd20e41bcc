/*
 * A date and time editor with a calendar popup that starts at the current moment. Its valueChanged
 * fires on user edits only: setDate raises m_settingDate around its own change so the relay below
 * stays quiet.
 */
#include "platform/ui/DatePicker.h"

namespace platform {

DatePicker::DatePicker(QWidget *parent) : QDateTimeEdit(QDateTime::currentDateTime(), parent)
{
    setCalendarPopup(true);
    // Every change of the underlying editor passes through here, whether typed, picked or set in
    // code.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_settingDate)
            emit valueChanged();
    });
}

void DatePicker::setDate(const QDateTime &date)
{
    m_settingDate = true;
    setDateTime(date);
    m_settingDate = false;
}

void DatePicker::setDatePickerMode(int mode)
{
    m_mode = mode;
    // The mode only picks the display format; a mode outside the three shows both date and time.
    setDisplayFormat(mode == Time ? QStringLiteral("HH:mm") : mode == Date ? QStringLiteral("yyyy-MM-dd")
                                                                          : QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace platform
