# Chapter 1, Velna's own chat: a stranger writes in the night.
#
# Node ids are permanent: players' databases and content updates refer to them. Add new nodes with
# new ids; never renumber or reuse one.

chapter 1
title: Die erste Nacht

node 10 start
de: Eine Nachricht von einer unbekannten Nummer
en: A message from an unknown number
next: 11

node 11 text
online_status: 1
battery: medium
de: Hallo? Bitte sag mir, dass diese Nummer noch jemandem gehört.
en: Hello? Please tell me this number still belongs to someone.
next: 12

node 12 text
de: Ich bin Velna. Ich weiß, das klingt seltsam, aber ich brauche Hilfe.
en: I'm Velna. I know this sounds strange, but I need help.
next: 71

# Why she writes to this number: the note in her sister's coat.
node 71 text
de: Deine Nummer stand auf einem Zettel in der Manteltasche meiner Schwester. Darunter: „Falls mir was passiert.“
en: Your number was on a note in my sister's coat pocket. Underneath it: "In case anything happens to me."
next: 72

node 72 text
de: Mira hat den Mantel am Sonntag bei mir vergessen. Und seit heute Abend geht sie nicht mehr ans Telefon.
en: Mira left the coat at mine on Sunday. And since this evening she hasn't answered her phone.
next: 13

node 13 textstatus
de: Diese Unterhaltung ist verschlüsselt
en: This conversation is encrypted
next: 14

node 14 image
filename: lichtung
delay_writing: 5
text_busy: image_busy_1
next: 15

node 15 text
de: Das ist der Blick aus meinem Fenster. Die Straße ist seit Stunden leer.
en: That's the view from my window. The street has been empty for hours.
next: 16

node 16 input
input: username
de: Wie heißt du?
en: What's your name?
next: 70

# The name the player typed, as their own message.
node 70 textuser
de: Ich heiße %username%.
en: My name's %username%.
next: 17

node 17 text
de: %username% … Danke, dass du antwortest. Sonst hat sich niemand gemeldet.
en: %username% … Thank you for answering. Nobody else has.
next: 18 19

node 18 decision
set: trust 1
de: Was ist passiert?
en: What happened?
next: 20

node 19 decision
set: trust 0
de: Ist das ein Scherz?
en: Is this a joke?
next: 21

node 20 text
battery: low
de: Der Strom ist weg, und mein Handy hat noch zwanzig Prozent.
en: The power is out, and my phone is down to twenty percent.
next: 22

node 21 text
de: Ich wünschte, es wäre einer.
en: I wish it were.
next: 22

node 22 sound
filename: herzschlag
loop: 0
fadein: 0
next: 23

node 23 text
de: Hast du das gehört? Jemand klopft an meine Tür.
en: Did you hear that? Someone is knocking at my door.
next: 24

# A busy wait: Velna is away for ten minutes and the bottom bar counts down.
node 24 delay
delay_busy: 500
online_status: 0
show_push: 1
bg_brightness: 0.6
busy.de: Ich sehe nach. Bin in %delay_countdown% zurück.
busy.en: I'm going to check. Back in %delay_countdown%.
next: 25

node 25 bgsound
filename: regen
fadein: 2
fadeout: 2
next: 26

node 26 bgchange
path: stadt
next: 27

node 27 text
online_status: 1
de: Da war niemand. Nur ein Zettel unter der Tür.
en: There was nobody. Just a note under the door.
next: 28

node 28 popup
title.de: Der Zettel
title.en: The note
de: VERTRAU NIEMANDEM, DER DIR SCHREIBT.
en: DON'T TRUST ANYONE WHO WRITES TO YOU.
next: 29 30

# What Velna says next depends on the answer at node 18 or 19.
node 29 condition
if: trust eq 1
next: 31

node 30 condition
if: trust eq 0
next: 32

node 31 text
de: Aber dir vertraue ich, %username%. Du hast gefragt, was los ist.
en: But I trust you, %username%. You asked what was wrong.
next: 33

node 32 text
de: Du glaubst mir ja sowieso nicht, oder?
en: You don't believe me anyway, do you?
next: 33

node 33 anruf
filename: anruf1
de: Velna – verpasster Anruf, 0:18
en: Velna – missed call, 0:17
next: 34

node 34 text
de: Ich habe versucht, dich anzurufen. Hör dir meine Nachricht an.
en: I tried to call you. Listen to my message.
next: 35

node 35 notification
delay_notification: 3600
de: Velna: Bist du noch da, %username%?
en: Velna: Are you still there, %username%?
next: 36

node 36 soundoff
fadesound: 22
fadeout: 1
next: 37

# A stopping wait: the story holds here until the player is back in the app.
node 37 delay
delay_busy: 3000
is_stop: 1
online_status: 0
busy.de: Velna schläft. Sie meldet sich in %delay_countdown%.
busy.en: Velna is asleep. She'll be back in %delay_countdown%.
next: 73

# The player writes first after the night: their own answer, so their message goes out at once.
node 73 decision
de: Bist du wach?
en: Are you awake?
next: 38

node 38 textuser
zugestellt: "0"
de: Velna? Ist alles in Ordnung?
en: Velna? Is everything all right?
next: 39

node 39 chattype
switch_to: mira
next: 50

# Back from the chat with Mira (chat file 02_mira.story).

node 60 text
online_status: 1
de: Mira ist nicht gekommen. Sie geht nicht ans Telefon.
en: Mira didn't come. She isn't answering her phone.
next: 61 62

node 61 decision
add: courage 1
de: Geh raus und such sie.
en: Go out and look for her.
next: 63

node 62 decision
de: Bleib drinnen und warte.
en: Stay inside and wait.
next: 66

node 63 text
de: Okay. Ich ziehe meine Jacke an und gehe.
en: Okay. I'm putting on my jacket and going.
next: 64

node 64 gameover
next: 65

# The story takes the player back to the choice after a game over.
node 65 text
de: … Das war ein Fehler. Ich bin zurück in der Wohnung. Lass es uns noch einmal überlegen.
en: … That was a mistake. I'm back in the flat. Let's think it over again.
next: 61 62

node 66 text
de: Du hast recht. Ich bleibe hier und schließe ab.
en: You're right. I'll stay here and lock the door.
next: 67

node 67 social
next: 68

# The end of the story so far. It already names the next chapter, so a content update can simply
# append the new part to it.
node 68 chapterend
next_chapter_id: 2
next: 1000
