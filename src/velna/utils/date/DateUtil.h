// Clock times and day labels of the chat in the player's language and in local time. The local offset
// from UTC is read through an injectable function (the platform's time zone by default), so tests can
// place "today" anywhere. Names come from the text model on every call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "velna/AppContext.h"

namespace velna {

class DateUtil {
public:
    // Offset of local time from UTC in minutes at a moment (milliseconds since the epoch).
    using OffsetFn = std::function<int(int64_t)>;

    struct LocalDate {
        int64_t year;
        int month;    // 1 to 12
        int day;      // 1 to 31
        int weekday;  // Sunday 0 to Saturday 6
        int hour;
        int minute;
    };

    explicit DateUtil(AppContext& app, OffsetFn offset = nullptr);

    // "07:05": hours and minutes in local time, two digits each.
    std::string getTime(int64_t ms) const;
    // "heute", "gestern", a weekday of the current week within the current month, or the full date
    // ("3. januar 2026" with the names looked up).
    std::string getFormattedDay(int64_t ms) const;

    LocalDate localDate(int64_t ms) const;
    static LocalDate dateAt(int64_t ms, int offsetMinutes);

private:
    std::string text(const std::string& id) const;

    AppContext& m_app;
    OffsetFn m_offset;
};

}  // namespace velna
