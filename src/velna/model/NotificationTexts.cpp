/*
 * Supplies the texts for reminder notifications, taking them from the story content or, failing
 * that, from two tables built in here. reminderPool brings the parts together: it collects the
 * numbered texts of the language model and turns to a table only when that gave nothing. The
 * tables are built on first use and live until the program ends, so references to them and to
 * their entries stay valid. Placeholders pass through unchanged; whoever uses a text has to fill
 * them in.
 */
#include "velna/model/NotificationTexts.h"

#include "velna/model/LanguageModel.h"

namespace velna {

// The code must match exactly: "de" finds the German text, while "DE" or "de-AT" gets the empty
// string.
const std::string& ReminderText::forLanguage(const std::string& language) const {
    // Static because the method returns a reference; a plain local would be gone by the time the
    // caller reads it.
    static const std::string none;
    if (language == "de") return de;
    if (language == "en") return en;
    return none;
}

const std::vector<ReminderText>& notificationTextsNew() {
    // The two texts of an entry need not agree on the placeholder: "Rate mal, wer wieder da ist!"
    // has none, its English text has one. Look for it in the text of the chosen language, not in
    // the entry as a whole.
    static const std::vector<ReminderText> texts = {
        {"Ich bin wieder da! Hast du kurz Zeit?", "I'm back! Do you have a minute?"},
        {"%username%, bist du da? Ich muss dir was erzählen!", "%username%, are you there? I have to tell you something!"},
        {"So, da bin ich wieder.", "Okay, I'm back."},
        {"Hey %username%, ich hab wieder Netz!", "Hey %username%, I've got signal again!"},
        {"Endlich kann ich wieder schreiben.", "Finally I can write again."},
        {"Du glaubst nicht, was gerade passiert ist!", "You won't believe what just happened!"},
        {"%username%? Ich brauche deinen Rat.", "%username%? I need your advice."},
        {"Bin zurück. Wo waren wir stehen geblieben?", "Back again. Where were we?"},
        {"Ich hab dir geschrieben!", "I wrote to you!"},
        {"Hallo %username%, jetzt hab ich Zeit.", "Hello %username%, I've got time now."},
        {"Puh, geschafft. Bist du noch wach?", "Phew, done. Are you still awake?"},
        {"Kannst du gerade reden?", "Can you talk right now?"},
        {"%username%, schau mal schnell rein!", "%username%, take a quick look!"},
        {"Neue Nachricht von mir :)", "A new message from me :)"},
        {"Ich bin wieder online.", "I'm online again."},
        {"Rate mal, wer wieder da ist!", "Guess who's back, %username%!"},
        {"Hast du mich vermisst, %username%?", "Did you miss me, %username%?"},
        {"Es gibt Neuigkeiten!", "There's news!"},
        {"Sorry, hat länger gedauert. Jetzt bin ich da.", "Sorry, that took longer. I'm here now."},
        {"%username%, ich hab eine Frage an dich.", "%username%, I have a question for you."},
        {"Bist du bereit für den nächsten Schritt?", "Are you ready for the next step?"},
        {"Ich warte auf deine Antwort!", "I'm waiting for your answer!"},
        {"Hier ist es gerade ziemlich spannend.", "It's getting pretty exciting here."},
        {"%username%, ohne dich komme ich nicht weiter.", "%username%, I can't go on without you."},
        {"Ich hab mich beeilt. Schreibst du mir?", "I hurried. Will you write to me?"},
        {"Da bin ich! Hast du schon auf mich gewartet?", "Here I am! Were you waiting for me?"},
        {"Du, %username%, jetzt geht's weiter!", "Hey %username%, we can carry on now!"},
    };
    return texts;
}

const std::vector<ReminderText>& notificationTextsOld() {
    static const std::vector<ReminderText> texts = {
        {"Wo bist du? Ich hab dir geschrieben.", "Where are you? I wrote to you."},
        {"%username%, hast du mich vergessen?", "%username%, have you forgotten me?"},
        {"Ich warte immer noch auf dich.", "I'm still waiting for you."},
        {"%username%, meldest du dich bitte?", "%username%, will you get in touch, please?"},
        {"Ist alles okay bei dir, %username%?", "Is everything okay with you, %username%?"},
        {"Ohne dich weiß ich nicht weiter, %username%.", "I don't know what to do without you, %username%."},
        {"Ich mache mir langsam Sorgen.", "I'm starting to worry."},
        {"%username%, ich brauche dich hier!", "%username%, I need you here!"},
        {"Schreibst du mir noch mal?", "Will you write to me again?"},
        {"Hallo? %username%? Bist du noch da?", "Hello? %username%? Are you still there?"},
        {"Es ist so still ohne dich.", "It's so quiet without you."},
        {"%username%, lass mich nicht allein.", "%username%, don't leave me alone."},
    };
    return texts;
}

// The language argument matters only for the built-in tables; texts from the language model are
// taken as that model returns them. The result is a copy that the caller may change.
std::vector<std::string> reminderPool(bool old, const LanguageModel* lang, const std::string& language) {
    std::vector<std::string> pool;
    const std::string prefix = old ? "reminder_old_" : "reminder_new_";
    if (lang) {
        // The loop has no upper limit and relies on a missing key to end it. With numbers 1, 2 and
        // 4 present the pool gets two texts, and 4 is not reached.
        for (int i = 1;; ++i) {
            std::string key = prefix + std::to_string(i);
            if (!lang->hasText(key)) break;
            pool.push_back(lang->getLang(key));
        }
    }
    // An unknown code such as "fr" gives a pool of empty strings, not an empty pool: 12 of them
    // when old is true. A non-empty pool therefore doesn't prove that there is a text to show.
    if (pool.empty())
        for (const auto& entry : old ? notificationTextsOld() : notificationTextsNew())
            pool.push_back(entry.forLanguage(language));
    return pool;
}

}  // namespace velna
