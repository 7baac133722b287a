# Chapter 1, the chat between Velna (right) and her sister Mira (left), which Velna lets the player
# read.

chapter 1

node 50 textstatus
de: Velna hat dich zum Chat mit Mira hinzugefügt
en: Velna added you to her chat with Mira
next: 51

node 51 text
de: Velna, wo bist du? Mama hat die ganze Nacht versucht, dich zu erreichen.
en: Velna, where are you? Mum tried to reach you all night.
next: 52

node 52 textuser
de: Ich bin in der Wohnung. Jemand war an der Tür.
en: I'm in the flat. Someone was at the door.
next: 53

node 53 text
de: Bleib, wo du bist. Ich komme morgen früh vorbei.
en: Stay where you are. I'll come over first thing in the morning.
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
