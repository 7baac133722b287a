# Chapter 2, the unknown number +49 160 4471203 writing to Velna (text = the number, textuser =
# Velna). Whether it is Mira's source or the people who took her stays open. Three visits: the first
# message, Mira's test question (only if the player suggests it, kai 1) and the evening, where the
# number's message depends on how far Velna trusts it (jonas) and on whether she went to the police.

chapter 2

# ---- The first message (from node 1447) --------------------------------------------------------

node 1500 textstatus
de: +49 160 4471203 ist nicht in deinen Kontakten
en: +49 160 4471203 is not in your contacts
next: 1501

node 1501 text
de: Sie sind Miras Schwester.
en: You're Mira's sister.
next: 1502

node 1502 text
de: Ich weiß, wo Ihre Schwester ist. Kommen Sie allein.
en: I know where your sister is. Come alone.
next: 1503

node 1503 textuser
de: Wer sind Sie?
en: Who are you?
next: 1504

node 1504 delay
delay_busy: 60
busy.de: Warten auf eine Antwort. Sie kommt in %delay_countdown%.
busy.en: Waiting for a reply. It comes in %delay_countdown%.
next: 1505

node 1505 text
delay_writing: 1
de: Jemand, der ihr helfen wollte. Keine Polizei. Sonst kann ich nichts mehr für sie tun.
en: Someone who tried to help her. No police. Or there's nothing more I can do for her.
next: 1506

node 1506 chattype
switch_to: velna
next: 1600

# ---- Mira's test question (from node 1607, kai 1) ----------------------------------------------

node 1510 textuser
de: Erst eine Frage. An welchem Kai arbeiten Sie?
en: One question first. Which quay do you work on?
next: 1511

node 1511 delay
delay_busy: 120
busy.de: Warten auf eine Antwort. Sie kommt in %delay_countdown%.
busy.en: Waiting for a reply. It comes in %delay_countdown%.
next: 1512

node 1512 text
de: Kai 4. Nachtschicht.
en: Quay 4. Night shift.
next: 1513

node 1513 text
de: Sie hat Ihnen also doch von mir erzählt.
en: So she did tell you about me.
next: 1514

node 1514 textuser
de: Wie heißen Sie?
en: What's your name?
next: 1515

node 1515 text
de: Jonas. Mehr nicht. Nicht hier.
en: Jonas. That's all. Not here.
next: 1516

node 1516 chattype
switch_to: velna
next: 1610

# ---- The evening: the meeting (from node 1708) -------------------------------------------------

node 1540 text
delay_writing: 1
de: Heute Nacht. Zwei Uhr. Halle 7, das Tor zur Wasserseite.
en: Tonight. Two o'clock. Warehouse 7, the gate on the water side.
next: 1541 1542 1543

# jonas is 0, 1 or 2; lt 1, eq 1 and gt 1 cover every value.
node 1541 condition
if: jonas lt 1
next: 1544

node 1542 condition
if: jonas eq 1
next: 1546

node 1543 condition
if: jonas gt 1
next: 1548

node 1544 text
delay_writing: 1
de: Sie antworten nicht mehr. Das ist klug. Aber sie hat nicht mehr viel Zeit.
en: You've stopped answering. That's smart. But she hasn't got much time left.
next: 1550 1551

node 1546 textuser
de: Woher weiß ich, dass das keine Falle ist?
en: How do I know this isn't a trap?
next: 1547

node 1547 text
delay_writing: 1
de: Gar nicht. Aber ich war da, als sie sie geholt haben. Ich hätte was tun müssen.
en: You don't. But I was there when they took her. I should have done something.
next: 1550 1551

node 1548 textuser
de: Ich komme.
en: I'll be there.
next: 1549

node 1549 text
delay_writing: 1
de: Allein. Und ohne Licht am Handy. Die Kameras am Tor sind kaputt, die anderen nicht.
en: Alone. And no light on your phone. The cameras at the gate are broken. The others aren't.
next: 1550 1551

# If Velna went to Reuter, the number knows, which makes it no easier to trust.
node 1550 condition
if: police eq 1
next: 1552

node 1551 condition
if: police ne 1
next: 1554

node 1552 text
delay_writing: 1
de: Und lassen Sie die Kommissarin aus dem Spiel. Ich weiß, wo Sie heute Nachmittag waren.
en: And leave the inspector out of it. I know where you were this afternoon.
next: 1554

node 1554 chattype
switch_to: velna
next: 1710
