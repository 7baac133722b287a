# Chapter 4, Velna's chats with Reuter (3440) and with Tom (3460): text is the other party (left),
# textuser Velna (right).

chapter 4

# ---- Reuter (from node 3244) -----------------------------------------------------------------

node 3440 textuser
de: Frau Reuter, hier ist Velna. Strandhütten am Nordstrand, die blaue. Zwei Männer von Nordlicht. Ich hab Miras Beweise.
en: Ms Reuter, it's Velna. The beach huts on the north beach, the blue one. Two men from Nordlicht. I've got Mira's evidence.
next: 3441

node 3441 text
delay_writing: 1
de: Bleiben Sie drin. Tür zu. Eine Streife ist unterwegs, ich auch.
en: Stay inside. Door shut. A patrol car's on its way, and so am I.
next: 3442

node 3442 text
delay_writing: 1
de: Und Velna: nicht ans Fenster. Nicht antworten, wenn jemand klopft.
en: And Velna: stay away from the window. Don't answer if anyone knocks.
next: 3443

node 3443 textuser
de: Verstanden.
en: Understood.
next: 3444

node 3444 chattype
switch_to: velna
next: 3245

# ---- Tom (from node 3302) --------------------------------------------------------------------

node 3460 text
de: Velna. Ich hab Miras Dateien gesehen. Das ist die Geschichte des Jahrzehnts.
en: Velna. I've seen Mira's files. This is the story of the decade.
next: 3461

node 3461 text
delay_writing: 1
de: Nordlichts Anwälte haben schon zweimal angerufen. Ich hab zweimal aufgelegt. Das hat sich gut angefühlt.
en: Nordlicht's lawyers have already called twice. I hung up twice. It felt good.
next: 3462

node 3462 textuser
de: Mira schläft. Zum ersten Mal seit einer Woche.
en: Mira's asleep. For the first time in a week.
next: 3463

node 3463 text
de: Dann lass sie. Sag ihr: erste Seite. Und sag ihr, dass ich mich entschuldige.
en: Then let her sleep. Tell her: front page. And tell her I'm sorry.
next: 3464

node 3464 textuser
de: Wofür?
en: What for?
next: 3465

node 3465 text
delay_writing: 1
de: Dafür, dass ich ihr vor drei Wochen gesagt hab, sie soll die Finger von Nordlicht lassen.
en: For telling her three weeks ago to keep her hands off Nordlicht.
next: 3466

node 3466 chattype
switch_to: velna
next: 3310
