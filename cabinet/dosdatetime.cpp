/*
 * Converts between QDateTime and packed 16-bit date and time words. Seconds are stored halved, so
 * an odd second comes back one lower.
 */
#include "cabinet/dosdatetime.h"

QDateTime DosDateTime::toDateTime(uint16_t date, uint16_t time)
{
    if (date == 0 && time == 0)
        return QDateTime::currentDateTime();
    // For example, 0x5A21 splits into 45, 1 and 1, which is 2025-01-01.
    const QDate day(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime clock(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    if (!day.isValid() || !clock.isValid())
        return {};
    return QDateTime(day, clock, Qt::LocalTime);
}

void DosDateTime::fromDateTime(const QDateTime &when, uint16_t &date, uint16_t &time)
{
    const QDateTime local = when.toLocalTime();
    QDate day = local.date();
    QTime clock = local.time();
    // An invalid moment becomes date word 0x0021 and time word 0, which toDateTime does not
    // mistake for "no time stored".
    if (!local.isValid() || day.year() < 1980) {
        day = QDate(1980, 1, 1);
        clock = QTime(0, 0, 0);
    } else if (day.year() > 2107) {
        day = QDate(2107, 12, 31);
        clock = QTime(23, 59, 58);
    }
    date = static_cast<uint16_t>(((day.year() - 1980) << 9) | (day.month() << 5) | day.day());
    time = static_cast<uint16_t>((clock.hour() << 11) | (clock.minute() << 5) | (clock.second() / 2));
}
