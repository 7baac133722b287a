# Chapter 2, the house group chat of Kettenweg 12, which Velna lets the player read. Every text
# names its writer ("Okafor: ..."), as the group shows one name for all of them; textuser nodes are
# Velna. Three visits: the morning (the grey van), the number plate (only if the player asked for
# Paul's photo, kennzeichen 1) and the evening (the van is back).

chapter 2

# ---- The morning: the grey van (from node 1016) ------------------------------------------------

node 1100 textstatus
de: Velna hat dich zur Gruppe „Kettenweg 12“ hinzugefügt
en: Velna added you to the group "Kettenweg 12"
next: 1101

node 1101 text
delay_writing: 1
de: Okafor: Guten Morgen zusammen. Hat noch jemand heute Nacht den grauen Lieferwagen gesehen?
en: Okafor: Good morning, everyone. Did anyone else see the grey van last night?
next: 1102

node 1102 text
delay_writing: 1
de: Lindqvist: Stand ab halb zwei vor der Nummer 10. Motor an, Licht aus.
en: Lindqvist: Parked outside number 10 from half past one. Engine on, lights off.
next: 1103

node 1103 text
delay_writing: 1
de: Paul: hab ich auch gesehen, war noch wach. zwei typen. einer hat die ganze zeit zu uns hochgeguckt
en: Paul: saw it too, i was still up. two guys. one of them kept looking up at our windows
next: 1104

node 1104 textuser
de: Bei mir hat heute Nacht jemand geklopft. Gegen zwei.
en: Someone knocked on my door last night. Around two.
next: 1105

node 1105 text
delay_writing: 1
de: Okafor: Bei Ihnen, Velna? Ich hab Schritte im Treppenhaus gehört und dachte, das wäre Paul.
en: Okafor: At your door, Velna? I heard footsteps on the stairs and thought it was Paul.
next: 1106

node 1106 text
de: Paul: war ich nicht. hab bis fünf gezockt
en: Paul: wasn't me. i was gaming till five
next: 1107

node 1107 text
delay_writing: 1
de: Lindqvist: Auf der Seite war die Schrift abgeklebt. Aber das N hat man noch gesehen. Groß und blau.
en: Lindqvist: The lettering on the side was taped over. But you could still see the N. Big and blue.
next: 1108

node 1108 text
de: Paul: hab ein foto vom fenster aus. ziemlich unscharf aber
en: Paul: got a photo from my window. pretty blurry though
next: 1109

node 1109 textuser
de: Kannst du es mir schicken?
en: Can you send it to me?
next: 1110

node 1110 text
de: Paul: klar, später. muss erst zur uni
en: Paul: sure, later. got to get to uni first
next: 1111

node 1111 text
de: Okafor: Und schließen Sie ab, Kind. Zweimal.
en: Okafor: And lock your door, dear. Twice.
next: 1112

node 1112 chattype
switch_to: velna
next: 1020

# ---- The number plate (from node 1029, kennzeichen 1) ------------------------------------------

node 1115 textuser
de: Paul, bitte. Das Foto. Jetzt, wenn's irgendwie geht.
en: Paul, please. The photo. Now, if there's any way you can.
next: 1116

node 1116 delay
delay_busy: 45
busy.de: Warten auf Paul. Er meldet sich in %delay_countdown%.
busy.en: Waiting for Paul. He'll reply in %delay_countdown%.
next: 1117

node 1117 text
de: Paul: sorry, sekunde
en: Paul: sorry, one sec
next: 1118

node 1118 text
delay_writing: 1
de: Paul: LH NL 7… der rest ist matsch. aber LH NL ist sicher
en: Paul: LH NL 7… the rest is mush. but LH NL for sure
next: 1119

node 1119 text
delay_writing: 1
de: Lindqvist: NL. So sind alle Wagen von Nordlicht zugelassen. Ich kenne die noch aus dem Hafen.
en: Lindqvist: NL. That's how all of Nordlicht's vans are registered. I know them from my harbour days.
next: 1120

node 1120 textuser
de: Danke. Euch beiden.
en: Thank you. Both of you.
next: 1121

node 1121 chattype
switch_to: velna
next: 1030

# ---- The evening: the van is back (from node 1720) ---------------------------------------------

node 1125 text
delay_writing: 1
de: Paul: leute. der graue wagen ist wieder da. vor der 10, wie gestern
en: Paul: guys. the grey van's back. outside number 10, same as last night
next: 1126

node 1126 text
delay_writing: 1
de: Okafor: Ich sehe ihn. Da sitzt einer drin und raucht.
en: Okafor: I can see it. There's someone sitting in it, smoking.
next: 1127

node 1127 text
delay_writing: 1
de: Lindqvist: Ich geh runter und frag, ob er sich verfahren hat.
en: Lindqvist: I'm going down to ask him if he's lost.
next: 1128

node 1128 textuser
de: Herr Lindqvist, bitte nicht!
en: Mr Lindqvist, please don't!
next: 1129

node 1129 delay
delay_busy: 300
busy.de: In der Gruppe ist es still. Weiter geht es in %delay_countdown%.
busy.en: The group has gone quiet. It picks up again in %delay_countdown%.
next: 1130

node 1130 text
delay_writing: 1
de: Lindqvist: Weggefahren, als ich aus der Tür kam. Richtung Hafen.
en: Lindqvist: Drove off the second I stepped out. Towards the harbour.
next: 1131

node 1131 text
de: Okafor: Sie alter Sturkopf.
en: Okafor: You stubborn old man.
next: 1132

node 1132 text
delay_writing: 1
de: Lindqvist: Fünfzig Jahre auf See, Frau Okafor. Vor einem Lieferwagen hab ich keine Angst.
en: Lindqvist: Fifty years at sea, Mrs Okafor. I'm not afraid of a van.
next: 1133

node 1133 chattype
switch_to: velna
next: 1721
