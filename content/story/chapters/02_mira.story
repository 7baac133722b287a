# Chapter 1, the chat between Velna (right) and her sister Mira (left), which Velna lets the player
# read.

chapter 1

node 50 textstatus
de: Velna hat dich zum Chat mit Mira hinzugefügt
en: Velna added you to her chat with Mira
next: 57

# Mira's last messages, from early that evening, before her phone went silent.
node 57 textstatus
de: Heute, 20:47
en: Today, 8:47 pm
next: 51

node 51 text
de: Velna, bist du zu Hause? Geh heute Abend nicht mehr raus, ja?
en: Velna, are you at home? Don't go out again tonight, okay?
next: 52

node 52 textuser
de: Ich bin in der Wohnung. Was ist los? Du klingst komisch.
en: I'm in the flat. What's going on? You sound weird.
next: 53

node 53 text
de: Erklär ich dir morgen früh. Ich komm vorbei. Schließ ab und mach niemandem auf.
en: I'll explain in the morning. I'll come round. Lock the door and don't open it to anyone.
next: 58

node 58 textuser
de: Mira? Hallo?
en: Mira? Hello?
next: 54

node 54 payment
next: 55

node 55 fadetext
de: Am nächsten Morgen
en: The next morning
next: 56

node 56 chattype
switch_to: velna
next: 60
