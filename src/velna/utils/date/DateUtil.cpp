/*
 * Turns a UTC moment into calendar fields by integer arithmetic and words those fields as a clock
 * time or a day label. Both public formatters go through localDate, which adds the offset before
 * dateAt splits the sum into day and time of day. Day labels compare two such local dates, so
 * "today" follows local midnight.
 */
#include "velna/utils/date/DateUtil.h"

#include <cstdio>

#include "platform/clock/SystemClock.h"
#include "velna/model/LanguageModel.h"

namespace velna {

namespace {

// Rounds down where plain division rounds towards zero: one millisecond before 1970 gives day -1,
// not 0, which keeps msOfDay within 0 to 86,399,999.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

const char* const kMonths[] = {"januar", "februar", "maerz",     "april",   "mai",      "juni",
                               "juli",   "august",  "september", "oktober", "november", "dezember"};
const char* const kWeekdays[] = {"sonntag", "montag", "dienstag", "mittwoch", "donnerstag", "freitag", "samstag"};

}  // namespace

DateUtil::DateUtil(AppContext& app, OffsetFn offset) : m_app(app), m_offset(std::move(offset)) {
    if (!m_offset) m_offset = [](int64_t ms) { return platform::localUtcOffsetMinutes(ms); };
}

DateUtil::LocalDate DateUtil::dateAt(int64_t ms, int offsetMinutes) {
    const int64_t local = ms + static_cast<int64_t>(offsetMinutes) * 60'000;
    const int64_t days = floorDiv(local, 86'400'000);
    const int64_t msOfDay = local - days * 86'400'000;
    // Civil date from a day count (days since 1970-01-01), proleptic Gregorian calendar.
    const int64_t z = days + 719468;
    // The count now starts at 1 March of year 0, so a leap day falls at the end of its year; an
    // era is 400 years. For 1970-01-01, z is 719468: era 4, doe 135080, yoe 369, doy 306, mp 10,
    // hence day 1, month 1, and 369 + 1600 + 1 = 1970.
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    LocalDate out;
    out.year = y;
    out.month = m;
    out.day = d;
    out.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    out.hour = static_cast<int>(msOfDay / 3'600'000);
    out.minute = static_cast<int>((msOfDay / 60'000) % 60);
    return out;
}

// The offset is asked for the moment itself, not for now, so an offset function that follows
// daylight saving gives older messages their own clock time.
DateUtil::LocalDate DateUtil::localDate(int64_t ms) const { return dateAt(ms, m_offset(ms)); }

std::string DateUtil::text(const std::string& id) const { return m_app.langModel ? m_app.langModel->getLang(id) : id; }

std::string DateUtil::getTime(int64_t ms) const {
    auto d = localDate(ms);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", d.hour, d.minute);
    return buf;
}

std::string DateUtil::getFormattedDay(int64_t ms) const {
    const auto date = localDate(ms);
    const auto today = localDate(m_app.now());
    const bool sameMonth = date.year == today.year && date.month == today.month;
    if (sameMonth && date.day == today.day) return text("heute");
    if (sameMonth && date.day + 1 == today.day) return text("gestern");
    // Equal differences prove the same Sunday-based week: on Friday the 16th, Tuesday the 13th
    // matches (3 and 3), Tuesday the 6th does not (10 and 3). Later dates never match.
    if (sameMonth && today.weekday > date.weekday && today.day - date.day == today.weekday - date.weekday)
        return text(kWeekdays[date.weekday]);
    return std::to_string(date.day) + ". " + text(kMonths[date.month - 1]) + " " + std::to_string(date.year);
}

}  // namespace velna
