# Chapter 3, the chat between Kommissarin Reuter (left) and Velna (right), which Velna lets the player
# read. Velna writes to her at most once a night, from one of two places in 20_halle_velna.story:
#   2800  at home, before she leaves (choice 2012)
#   2840  at the warehouse door, if she has not written yet (choice 2094)
# Both visits end with a switch back to Velna's own chat. Reuter answers a stranger coolly; Velna is no
# stranger to her if she went to the station in chapter 2 (police 1).

chapter 3

# ---- At home -----------------------------------------------------------------------------------

node 2800 textstatus
de: Velna hat dich zum Chat mit R. Reuter hinzugefügt
en: Velna added you to her chat with R. Reuter
next: 2801

node 2801 textuser
de: Frau Reuter, hier ist Velna, Miras Schwester. Entschuldigung, dass ich so spät schreibe.
en: Ms Reuter, this is Velna, Mira's sister. I'm sorry to write so late.
next: 2802

node 2802 textuser
de: Ich habe eine Nachricht bekommen: Halle 7, Nordlicht, heute um zwei. Ich glaube, Mira ist dort.
en: I got a message: Warehouse 7, Nordlicht, tonight at two. I think Mira is there.
next: 2803 2804

node 2803 condition
if: police eq 1
next: 2805

node 2804 condition
if: police ne 1
next: 2810

node 2805 text
delay_writing: 6
de: Velna. Ihre Anzeige liegt hier vor mir.
en: Velna. I've got your report right here in front of me.
next: 2806

node 2806 text
de: Gehen Sie da nicht hin. Ohne Beschluss komme ich nicht in die Halle, aber ich kann einen Wagen am Kai vorbeischicken.
en: Don't go there. I can't get into that warehouse without a warrant, but I can send a car past the quay.
next: 2807

node 2807 text
de: Bleiben Sie zu Hause und schließen Sie ab. Und falls Sie doch gehen, schicken Sie mir Ihren Standort. Ich kenne Sie ja inzwischen.
en: Stay at home and lock the door. And if you go anyway, send me your location. I know you a little by now.
next: 2815

node 2810 text
delay_writing: 8
de: Es ist Viertel nach eins. Woher haben Sie diese Nummer?
en: It's a quarter past one. Where did you get this number?
next: 2811

node 2811 textuser
de: Aus dem Handy-Backup meiner Schwester. Mira. Sie ist seit Dienstagnacht verschwunden.
en: From my sister's phone backup. Mira. She's been missing since Tuesday night.
next: 2812

node 2812 text
de: Dann kommen Sie morgen früh auf die Wache und erstatten Anzeige. Wegen einer anonymen Nachricht kann ich keine Streife schicken.
en: Then come to the station first thing tomorrow and report it. I can't send a patrol because of an anonymous message.
next: 2813

node 2813 text
de: Bleiben Sie zu Hause. Und falls Sie doch gehen, schicken Sie mir Ihren Standort.
en: Stay at home. And if you go anyway, send me your location.
next: 2815

node 2815 textuser
de: Mache ich.
en: I will.
next: 2816

node 2816 chattype
switch_to: velna
next: 2027

# ---- At the warehouse door ---------------------------------------------------------------------

node 2840 textstatus
de: Velna hat dich zum Chat mit R. Reuter hinzugefügt
en: Velna added you to her chat with R. Reuter
next: 2841

node 2841 textuser
de: Frau Reuter, hier ist Velna, Miras Schwester. Ich bin im Hafen, an Halle 7 von Nordlicht.
en: Ms Reuter, this is Velna, Mira's sister. I'm at the harbour, at Nordlicht's Warehouse 7.
next: 2842

node 2842 textstatus
de: Velna hat ihren Standort geteilt
en: Velna shared her location
next: 2843

node 2843 textuser
de: Ich glaube, Mira ist da drin. Ich gehe jetzt rein.
en: I think Mira is in there. I'm going in now.
next: 2844 2845

node 2844 condition
if: police eq 1
next: 2846

node 2845 condition
if: police ne 1
next: 2848

node 2846 text
delay_writing: 4
de: Velna, nein! Warten Sie am Tor. Ich bin in zwanzig Minuten da.
en: Velna, no! Wait at the gate. I'll be there in twenty minutes.
next: 2850

node 2848 text
delay_writing: 8
de: Ich kenne Sie nicht. Aber ich schicke eine Streife vorbei, sobald eine frei ist. Gehen Sie da nicht rein.
en: I don't know you. But I'll send a patrol as soon as one is free. Don't go in there.
next: 2850

node 2850 chattype
switch_to: velna
next: 2099
