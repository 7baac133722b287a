# Texts of the app's screens, looked up by these keys. "\n" in a text is a line break.

text benutzer_online
de: online
en: online

text user_offline
de: offline
en: offline

text waiting_skip_title
de: Warten überspringen?
en: Skip the wait?

text waiting_skip_desc
de: Für %s Duviduzos schreibt Velna sofort weiter. Du hast %s1 Duviduzos.
en: For %s Duviduzos Velna writes back right away. You have %s1 Duviduzos.

text waiting_skip_notenough
de: Das Überspringen kostet %s Duviduzos, du hast aber nur %s1. Möchtest du welche dazubekommen?
en: Skipping costs %s Duviduzos, but you only have %s1. Would you like to get more?

text push_popup_title
de: Benachrichtigungen
en: Notifications

text push_popup_content
de: Darf Velna dir Bescheid geben, wenn sie wieder schreibt?
en: May Velna let you know when she writes again?

text is_writing
de: %s schreibt …
en: %s is typing …

text decision_text
de: Wähle deine Antwort
en: Choose your reply

text nutzt_kamera
de: Velna nutzt die Kamera …
en: Velna is using the camera …

text sendet_foto
de: Velna sendet ein Foto …
en: Velna is sending a photo …

text busy_minutes_singular
de: einer Minute
en: one minute

text busy_minutes_plural
de: %s Minuten
en: %s minutes

text busy_hours_singular
de: einer Stunde
en: one hour

text busy_hours_plural
de: %s Stunden
en: %s hours

text enter_name
de: Bitte gib zuerst etwas ein.
en: Please type something first.

text januar
de: Januar
en: January

text februar
de: Februar
en: February

text maerz
de: März
en: March

text april
de: April
en: April

text mai
de: Mai
en: May

text juni
de: Juni
en: June

text juli
de: Juli
en: July

text august
de: August
en: August

text september
de: September
en: September

text oktober
de: Oktober
en: October

text november
de: November
en: November

text dezember
de: Dezember
en: December

text sonntag
de: Sonntag
en: Sunday

text montag
de: Montag
en: Monday

text dienstag
de: Dienstag
en: Tuesday

text mittwoch
de: Mittwoch
en: Wednesday

text donnerstag
de: Donnerstag
en: Thursday

text freitag
de: Freitag
en: Friday

text samstag
de: Samstag
en: Saturday

text heute
de: Heute
en: Today

text gestern
de: Gestern
en: Yesterday

text mainmenu_title
de: Menü
en: Menu

text sound
de: Ton
en: Sound

text push
de: Mitteilungen
en: Notifications

text sprache
de: Sprache
en: Language

text ein
de: An
en: On

text aus
de: Aus
en: Off

text weitere spiele
de: Weitere Spiele
en: More games

text support
de: Hilfe und Kontakt
en: Help and contact

text news zu velna
de: Neues zu Velna
en: News about Velna

text Unsere Apps (Ads)
de: Unsere Apps (Werbung)
en: Our apps (ads)

text currencyshop_desc
de: Mit Duviduzos überspringst du Wartezeiten. Teile die App oder bewerte sie, um welche zu bekommen.
en: Duviduzos let you skip waiting times. Share or rate the app to earn some.

text Du hast zurzeit noch
de: Du hast zurzeit noch
en: You currently have

text Duviduzos!
de: Duviduzos!
en: Duviduzos!

text offerwall_credited
de: Dir wurden %s Duviduzos gutgeschrieben.
en: You have been credited %s Duviduzos.

text fb_title
de: Velna braucht Hilfe
en: Velna needs help

text fb_desc
de: Eine Fremde schreibt mir mitten in der Nacht und bittet um Hilfe. Hilfst du mit?
en: A stranger writes to me in the middle of the night and asks for help. Will you help too?

text fb_link
de: https://velna.example/de/
en: https://velna.example/en/

text social_bewertung
de: App bewerten
en: Rate the app

text social_facebook
de: Mit Freunden teilen
en: Share with friends

text social_weiter
de: Weiter
en: Continue

text Ja
de: Ja
en: Yes

text Nein
de: Nein
en: No

text start_text
de: Eine Nachricht von einer unbekannten Nummer. Jemand braucht dich – jetzt, in Echtzeit.\nAntworte, und die Geschichte geht weiter.
en: A message from an unknown number. Someone needs you – now, in real time.\nAnswer, and the story goes on.

text wird_gewaehlt
de: Wird gewählt
en: Calling

text Mobil
de: Mobil
en: Mobile

text Du
de: Du
en: You

text con_error
de: Keine Verbindung zum Server. Bitte versuche es später noch einmal.
en: No connection to the server. Please try again later.

text con_error_1571
de: Die Verbindung ist fehlgeschlagen. Fehlercode:
en: The connection failed. Error code:
