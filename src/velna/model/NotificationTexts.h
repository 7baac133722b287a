// The reminder texts of the app, in both languages. The "new" pool is for the first three reminders
// (she is back and writing); the "old" pool for the four later ones (she asks where the player is).
// The first entry of each pool holds no placeholder: it is the text used while the player's name is
// unknown. Other entries may hold "%username%".
#pragma once

#include <string>
#include <vector>

namespace velna {

struct ReminderText {
    std::string de;
    std::string en;
    // The text for a language code; empty for a language the pool has no text in.
    const std::string& forLanguage(const std::string& language) const;
};

const std::vector<ReminderText>& notificationTextsNew();
const std::vector<ReminderText>& notificationTextsOld();

}  // namespace velna
