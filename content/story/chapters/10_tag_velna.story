# Chapter 2, Velna's own chat: the day after the first night. Velna goes to Mira's flat, finds it
# searched and Mira's notebook hidden, hears from Tom and from Mira's backup, is written to by an
# unknown number, goes to the police or not, and sleeps a few hours before the night at the harbour.
#
# The visits to the other chats live in 11_tag_gruppe.story (neighbours), 12_tag_tom.story (Tom),
# 13_tag_archiv.story (Mira's restored chat with her source) and 14_tag_nummer.story (the unknown
# number). Each visit starts at a chattype node here and ends with a switch back to this chat.
#
# Node ids are permanent: add new nodes with new ids; never renumber or reuse one. Ids are grouped
# by scene with gaps for later insertions:
#   1000-1099 the morning          1200-1299 Mira's flat          1340-1399 after Tom, the backup
#   1440-1499 after the archive    1600-1699 the number, police   1700-1799 the evening and night

chapter 2
title: Der Tag danach

# Chapter 2's variables. Chapter 3 tests police, jonas and notebook: keep their meanings.

# 1 if Velna went to Rike Reuter at the police station, else 0.
variable 10 police
type: decision
value: 0

# How far Velna trusts the unknown number: 0 (not at all), 1 (wary), 2 (she believes him).
variable 11 jonas
type: decision
value: 0

# 1 if Velna took Mira's notebook with her, 0 if she left it hidden and kept photos.
variable 12 notebook
type: decision
value: 0

# The code typed at Mira's front door. Anything holding "0712" (Mira's birthday) opens it.
variable 13 doorcode
type: input
value: ""

# 1 if Velna got Paul's photo of the van's number plate before leaving in the morning.
variable 14 kennzeichen
type: decision
value: 0

# 1 if Velna put Mira's test question ("which quay?") to the unknown number.
variable 15 kai
type: decision
value: 0

# ---- The morning -------------------------------------------------------------------------------

node 1000 bgsound
filename: loop
fadein: 2
fadeout: 2
next: 1001

node 1001 bgchange
path: default
next: 1002

node 1002 text
online_status: 1
battery: high
de: Der Strom ist übrigens wieder da. Seit sechs Uhr.
en: The power's back, by the way. Since six.
next: 1003

node 1003 text
de: %username%, bist du noch da?
en: %username%, are you still there?
next: 1004

node 1004 text
delay_writing: 1
de: Ich hab Mira elfmal angerufen. Jedes Mal sofort die Mailbox.
en: I've called Mira eleven times. Straight to voicemail every time.
next: 1005 1006

node 1005 decision
de: Hast du eure Eltern gefragt?
en: Have you asked your parents?
next: 1007

node 1006 decision
de: Vielleicht ist sie bei einer Freundin.
en: Maybe she's staying with a friend.
next: 1008

node 1007 text
delay_writing: 1
de: Mama glaubt, Mira ist auf Recherche. Von heute Nacht hab ich ihr nichts erzählt.
en: Mum thinks Mira's off chasing a story. I didn't tell her about last night.
next: 1009

node 1008 text
delay_writing: 1
de: Ich hab alle durch, die ich kenne. Seit gestern hat keiner was von ihr gehört.
en: I've tried everyone I know. Nobody's heard from her since yesterday.
next: 1009

node 1009 text
delay_writing: 1
de: Ich hab noch ihren Ersatzschlüssel. Der liegt in meiner Küchenschublade, seit sie umgezogen ist.
en: I still have her spare key. It's been in my kitchen drawer since she moved.
next: 1010

node 1010 image
filename: schluessel
delay_writing: 4
text_busy: image_busy_1
next: 1011

node 1011 text
de: Auf dem Anhänger steht eine 7. Ich hab nie gefragt, warum.
en: The tag says 7. I never asked why.
next: 1012

node 1012 text
delay_writing: 1
de: Ihre Haustür hat seit dem Sommer ein Zahlenschloss. Den Code hat sie mir nie gesagt.
en: Her building's had a keypad on the front door since the summer. She never told me the code.
next: 1013

# The hint for the door code (0712) typed at node 1202.
node 1013 text
delay_writing: 1
de: Wahrscheinlich ihr Geburtstag. Siebter Dezember. Sie nimmt für alles ihren Geburtstag.
en: Probably her birthday. Seventh of December. She uses her birthday for everything.
next: 1014

node 1014 text
de: Ich hab ihr hundertmal gesagt, wie dumm das ist.
en: I've told her a hundred times how stupid that is.
next: 1015

node 1015 text
de: Moment. In der Hausgruppe ist was los.
en: Hang on. Something's going on in the house group.
next: 1016

node 1016 chattype
switch_to: gruppe
next: 1100

# Back from the neighbours (11_tag_gruppe.story, nodes 1100-1112).

node 1020 text
online_status: 1
de: Ein grauer Lieferwagen mit einem blauen N.
en: A grey van with a blue N.
next: 1021

node 1021 text
delay_writing: 1
de: Mira schreibt seit Monaten über eine Firma am Hafen. Nordlicht Logistik. Deren Logo ist ein blaues N.
en: Mira's been writing about a firm at the harbour for months. Nordlicht Logistik. Their logo is a blue N.
next: 1022 1023

node 1022 decision
de: Das kann Zufall sein.
en: That could be a coincidence.
next: 1024

node 1023 decision
de: Dann waren die wegen Mira hier.
en: Then they were here because of Mira.
next: 1025

node 1024 text
delay_writing: 1
de: Vielleicht. Aber seit dem Zettel glaube ich nicht mehr an Zufälle.
en: Maybe. But since the note I've stopped believing in coincidences.
next: 1026

node 1025 text
delay_writing: 1
de: Oder wegen mir. Der Gedanke geht mir nicht mehr aus dem Kopf.
en: Or because of me. I can't get that thought out of my head.
next: 1026

node 1026 text
delay_writing: 1
de: Ich fahr jetzt zu Mira. Soll ich Paul vorher noch wegen des Fotos nerven? Er muss gleich los.
en: I'm heading over to Mira's now. Should I bug Paul about the photo first? He's about to leave.
next: 1027 1028

node 1027 decision
set: kennzeichen 1
de: Ja, lass es dir gleich schicken.
en: Yes, get him to send it now.
next: 1029

node 1028 decision
set: kennzeichen 0
de: Nein, fahr los. Jede Minute zählt.
en: No, just go. Every minute counts.
next: 1032

node 1029 chattype
switch_to: gruppe
next: 1115

# Back from the neighbours with the number plate (nodes 1115-1121).

node 1030 text
online_status: 1
de: LH NL. Nordlicht. Das ist kein Zufall mehr.
en: LH NL. Nordlicht. That's no coincidence any more.
next: 1032

node 1032 text
de: Ich nehm die Straßenbahn. Zwanzig Minuten bis zum Fischmarkt.
en: I'm taking the tram. Twenty minutes to the fish market.
next: 1033

node 1033 delay
delay_busy: 1000
online_status: 0
battery: medium
busy.de: Velna ist unterwegs zu Mira. Sie ist in %delay_countdown% da.
busy.en: Velna is on her way to Mira's. She'll be there in %delay_countdown%.
next: 1200

# ---- Mira's flat -------------------------------------------------------------------------------

node 1200 text
online_status: 1
de: Bin da. Fischmarkt 3.
en: I'm here. Fischmarkt 3.
next: 1201

node 1201 text
de: Das Zahlenfeld blinkt mich an. Vier Ziffern.
en: The keypad's blinking at me. Four digits.
next: 1202

node 1202 input
input: doorcode
de: Welchen Code soll ich eingeben?
en: Which code should I try?
next: 1203 1204

# The door opens for anything that holds 0712. Siblings are tested in id order, so 1203 comes
# first and 1204 catches every other code. Node 1214 sets the code and comes back here.
node 1203 condition
if: doorcode like "0712"
next: 1206

node 1204 condition
if: doorcode ne "0712"
next: 1210

node 1206 sound
filename: tuer
loop: 0
fadein: 0
next: 1207

node 1207 text
de: Grün. Sie ist offen.
en: Green. It's open.
next: 1208

node 1208 text
de: Ihr Geburtstag. Ehrlich, Mira.
en: Her birthday. Honestly, Mira.
next: 1220

node 1210 text
de: %doorcode%. Rot. Das Ding piept mich an.
en: %doorcode%. Red. The thing's beeping at me.
next: 1211

node 1211 text
de: Da steht: noch zwei Versuche.
en: It says: two tries left.
next: 1212 1213

node 1212 decision
set: doorcode "0712"
de: Versuch Miras Geburtstag.
en: Try Mira's birthday.
next: 1214

node 1213 decision
de: Warte, bis jemand rauskommt.
en: Wait till someone comes out.
next: 1216

node 1214 text
de: Siebter Dezember. Null, sieben, eins, zwei.
en: Seventh of December. Zero, seven, one, two.
next: 1203 1204

node 1216 delay
delay_busy: 300
online_status: 0
busy.de: Velna wartet vor der Haustür. Sie schreibt in %delay_countdown%.
busy.en: Velna is waiting outside the front door. She'll write in %delay_countdown%.
next: 1217

node 1217 text
online_status: 1
delay_writing: 1
de: Ein Mann mit Hund kam raus. Er hat mir sogar die Tür aufgehalten.
en: A man with a dog came out. He even held the door for me.
next: 1218

node 1218 text
de: So viel zum Zahlenschloss.
en: So much for the keypad.
next: 1220

node 1220 sound
filename: schritte
loop: 0
fadein: 0
next: 1221

node 1221 text
de: Dritter Stock. Ich bin völlig außer Atem.
en: Third floor. I'm completely out of breath.
next: 1222

node 1222 text
de: %username%. Ihre Wohnungstür ist nur angelehnt.
en: %username%. Her door is ajar.
next: 1223

node 1223 text
de: Mira schließt immer zweimal ab. Immer.
en: Mira always double-locks. Always.
next: 1224 1225

node 1224 decision
de: Geh nicht rein. Ruf die Polizei.
en: Don't go in. Call the police.
next: 1226

node 1225 decision
de: Sei leise und sieh nach.
en: Go in quietly and have a look.
next: 1227

node 1226 text
delay_writing: 1
de: Und was sag ich denen? Dass eine Tür offen steht? Ich geh rein. Leise.
en: And tell them what? That a door's open? I'm going in. Quietly.
next: 1228

node 1227 text
de: Okay. Ganz leise.
en: Okay. Very quietly.
next: 1228

node 1228 delay
delay_busy: 120
online_status: 0
busy.de: Velna sieht sich in der Wohnung um. Sie schreibt in %delay_countdown%.
busy.en: Velna is looking round the flat. She'll write in %delay_countdown%.
next: 1229

node 1229 text
online_status: 1
de: Niemand da.
en: Nobody here.
next: 1230

node 1230 image
filename: mira_zimmer
delay_writing: 4
text_busy: image_busy_1
next: 1231

node 1231 text
delay_writing: 1
de: Jemand hat alles durchwühlt. Die Schubladen, das Bett, sogar die Sofakissen sind aufgeschlitzt.
en: Someone's been through everything. The drawers, the bed, they even slashed the sofa cushions.
next: 1232

node 1232 text
delay_writing: 1
de: Ihr Laptop ist weg. Das Ladekabel steckt noch in der Dose.
en: Her laptop's gone. The charger's still plugged in.
next: 1233

node 1233 text
delay_writing: 1
de: Die haben was gesucht. Und ich glaube, sie haben es nicht gefunden.
en: They were looking for something. And I don't think they found it.
next: 1234

node 1234 text
de: Am Kühlschrank hängt noch das hier.
en: This is still on the fridge.
next: 1235

node 1235 image
filename: mira_foto
delay_writing: 4
text_busy: image_busy_1
next: 1236

node 1236 text
delay_writing: 1
de: Wir zwei in Sankt Peter. Ich war acht, sie zwölf. An dem Tag hat sie mir das Schwimmen beigebracht.
en: The two of us at Sankt Peter. I was eight, she was twelve. She taught me to swim that day.
next: 1237

node 1237 text
delay_writing: 1
de: Als Kinder hatten wir ein Versteck. Eine lose Diele unter Miras Bett. Da kamen die Schätze rein.
en: When we were kids we had a hiding place. A loose floorboard under Mira's bed. That's where the treasures went.
next: 1238

node 1238 text
delay_writing: 1
de: Das Bett haben sie umgeworfen. Aber ob sie die Diele gefunden haben?
en: They've tipped the bed over. But did they find the floorboard?
next: 1239

node 1239 delay
delay_busy: 40
online_status: 0
busy.de: Velna kniet auf dem Boden. Sie schreibt in %delay_countdown%.
busy.en: Velna is on her knees on the floor. She'll write in %delay_countdown%.
next: 1240

node 1240 text
online_status: 1
de: Nein. Haben sie nicht.
en: No. They didn't.
next: 1241

node 1241 image
filename: notizbuch
delay_writing: 4
text_busy: image_busy_1
next: 1242

node 1242 text
delay_writing: 1
de: Ihr Notizbuch. Bei dieser Seite war die Ecke umgeknickt.
en: Her notebook. The corner of this page was folded down.
next: 1243

node 1243 text
delay_writing: 1
de: Donnerstag, zwei Uhr. Heute ist Mittwoch. Das heißt heute Nacht.
en: Thursday, two o'clock. Today's Wednesday. That means tonight.
next: 1244

node 1244 text
delay_writing: 1
de: Hinten drin ist eine Karte vom Hafen. Von Hand gezeichnet. Halle 7 ist eingekreist, dreimal.
en: There's a map of the harbour in the back. Hand-drawn. Warehouse 7 is circled three times.
next: 1245

node 1245 image
filename: karte
delay_writing: 4
text_busy: image_busy_1
next: 1246

node 1246 text
delay_writing: 1
de: Soll ich es mitnehmen? Wenn die zurückkommen, finden sie es vielleicht doch.
en: Should I take it with me? If they come back, they might find it after all.
next: 1247 1248

node 1247 decision
set: notebook 1
de: Nimm es mit.
en: Take it with you.
next: 1249

node 1248 decision
set: notebook 0
de: Lass es im Versteck. Fotografier die Seiten.
en: Leave it hidden. Take pictures of the pages.
next: 1250

node 1249 text
delay_writing: 1
de: Es steckt in meiner Jackentasche. Ich spür es bei jedem Schritt.
en: It's in my jacket pocket. I can feel it with every step.
next: 1252

node 1250 text
delay_writing: 1
de: Gut. Fotos gemacht, Diele wieder drauf. Da hat es bis jetzt keiner gefunden.
en: Okay. Photos taken, board back in place. Nobody's found it there so far.
next: 1252

node 1252 sound
filename: schritte
loop: 0
fadein: 0
next: 1253

node 1253 text
de: %username%. Da kommt jemand die Treppe hoch.
en: %username%. Someone's coming up the stairs.
next: 1254 1255

node 1254 decision
de: Versteck dich. Sofort.
en: Hide. Now.
next: 1256

node 1255 decision
de: Raus auf den Balkon.
en: Out onto the balcony.
next: 1257

node 1256 text
de: Bin im Bad. Licht aus.
en: In the bathroom. Light off.
next: 1258

node 1257 text
delay_writing: 1
de: Balkon. Es nieselt. Ich hocke hinter den Blumenkästen.
en: Balcony. It's drizzling. I'm crouched behind the flower boxes.
next: 1258

node 1258 delay
delay_busy: 240
online_status: 0
busy.de: Velna ist still. Sie meldet sich in %delay_countdown%.
busy.en: Velna has gone quiet. She'll be back in %delay_countdown%.
next: 1259

node 1259 sound
filename: tuer
loop: 0
fadein: 0
next: 1260

node 1260 text
online_status: 1
de: Eine Tür. Oben, im vierten Stock. Nicht Miras.
en: A door. Upstairs, on the fourth floor. Not Mira's.
next: 1261

node 1261 text
de: Mein Herz rast immer noch.
en: My heart's still racing.
next: 1262

node 1262 text
delay_writing: 1
de: Ich hau ab. Und ich schließ zweimal ab. So wie sie.
en: I'm getting out of here. And I'm double-locking it. The way she does.
next: 1263

node 1263 text
delay_writing: 1
de: Auf dem Weg schreib ich Tom. Miras Chef bei der Zeitung.
en: I'll write to Tom on the way. Mira's editor at the paper.
next: 1264

node 1264 chattype
switch_to: tom
next: 1300

# ---- After Tom: the backup (Tom's chat is 12_tag_tom.story, nodes 1300-1317) -------------------

node 1340 text
online_status: 1
de: Er hat Angst um seine Zeitung. Ich kann's ihm nicht mal übelnehmen.
en: He's scared for his paper. I can't even blame him.
next: 1341

node 1341 text
delay_writing: 1
de: Eine Quelle im Hafen. Wenn Mira ihm geschrieben hat, dann mit ihrem Handy.
en: A source at the harbour. If Mira wrote to him, it was on her phone.
next: 1342

node 1342 text
delay_writing: 1
de: Und ihr Handy macht jede Nacht ein Backup auf unser Familienkonto. Das hat Mama eingerichtet, nachdem Mira ihr altes ins Hafenbecken hat fallen lassen.
en: And her phone backs up to our family account every night. Mum set that up after Mira dropped her old one in the harbour.
next: 1343

node 1343 text
delay_writing: 1
de: Ich fahr nach Hause und spiel es auf mein altes Handy.
en: I'm going home to put it on my old phone.
next: 1344

node 1344 text
battery: low
de: Mein Akku ist schon wieder fast leer. Zu viele Fotos.
en: My battery's nearly dead again. Too many photos.
next: 1345

node 1345 delay
delay_busy: 2400
online_status: 0
show_push: 1
busy.de: Velna stellt das Backup wieder her. Fertig in %delay_countdown%.
busy.en: Velna is restoring the backup. Done in %delay_countdown%.
next: 1346

node 1346 text
online_status: 1
battery: high
de: Zu Hause. Mein Handy hängt am Kabel, das alte auch.
en: Home. My phone's on the charger, the old one too.
next: 1347

node 1347 text
delay_writing: 1
de: Das Backup ist da. Vierhundert Nachrichten von Mira an eine Nummer ohne Namen.
en: The backup's there. Four hundred messages from Mira to a number with no name.
next: 1348

node 1348 text
de: Ich zeig sie dir. Lies mit.
en: I'll show you. Read along with me.
next: 1349 1350

node 1349 decision
de: Zeig her.
en: Show me.
next: 1352

node 1350 decision
de: Willst du das wirklich lesen?
en: Are you sure you want to read this?
next: 1351

node 1351 text
de: Nein. Aber ich muss.
en: No. But I have to.
next: 1352

node 1352 chattype
switch_to: archiv
next: 1400

# ---- After the archive (13_tag_archiv.story, nodes 1400-1420) ----------------------------------

node 1440 text
online_status: 1
de: Das war ihre letzte Nachricht. Sie ist nie angekommen.
en: That was her last message. It never got through.
next: 1441

node 1441 text
de: Donnerstag. Das ist heute Nacht.
en: Thursday. That's tonight.
next: 1442

node 1442 text
de: Sie wollte allein hin. Natürlich wollte sie das.
en: She wanted to go alone. Of course she did.
next: 1443

node 1443 text
delay_writing: 1
de: Und ihre Quelle wollte sich von einer neuen Nummer melden.
en: And her source was going to get in touch from a new number.
next: 1444

node 1444 delay
delay_busy: 90
online_status: 0
busy.de: Velna liest die alten Nachrichten noch einmal. Sie schreibt in %delay_countdown%.
busy.en: Velna is reading the old messages again. She'll write in %delay_countdown%.
next: 1445

# Sent only if the player is not in the app when the number writes.
node 1445 notification
delay_notification: 60
de: Velna: %username%, bist du da? Mir hat jemand geschrieben.
en: Velna: %username%, are you there? Someone's written to me.
next: 1446

node 1446 text
online_status: 1
de: %username%. Eine Nummer, die ich nicht kenne, hat mir gerade geschrieben.
en: %username%. A number I don't know has just written to me.
next: 1447

node 1447 chattype
switch_to: nummer
next: 1500

# ---- The unknown number and the police (14_tag_nummer.story, nodes 1500-1506) -----------------

node 1600 text
online_status: 1
de: Keine Polizei. Natürlich.
en: No police. Of course.
next: 1601

node 1601 text
delay_writing: 1
de: Das kann ihre Quelle sein. Oder die Leute aus dem Lieferwagen.
en: It could be her source. Or the people from the van.
next: 1602

node 1602 text
delay_writing: 1
de: Vertrau niemandem, der dir schreibt. Das stand auf dem Zettel.
en: Don't trust anyone who writes to you. That's what the note said.
next: 1603

node 1603 text
de: Was mach ich, %username%?
en: What do I do, %username%?
next: 1604 1605

# Asking the test question from Mira's archive ("ask me which quay") is the only way to trust
# the number fully (jonas 2); not answering leaves jonas at 0.
node 1604 decision
set: kai 1
de: Stell ihm Miras Frage: Welcher Kai?
en: Ask him Mira's question: which quay?
next: 1606

node 1605 decision
set: kai 0
set: jonas 0
de: Antworte nicht. Das ist eine Falle.
en: Don't answer. It's a trap.
next: 1620

node 1606 text
de: Gute Idee. Das weiß nur ihre Quelle.
en: Good idea. Only her source would know that.
next: 1607

node 1607 chattype
switch_to: nummer
next: 1510

# Back from the test question (nodes 1510-1516).

node 1610 text
online_status: 1
de: Kai 4. Er wusste es. Und er heißt Jonas.
en: Quay 4. He knew. And his name's Jonas.
next: 1611

node 1611 text
delay_writing: 1
de: Aber wenn die Miras Handy haben, dann haben die den Chat auch gelesen.
en: But if they've got Mira's phone, they've read that chat too.
next: 1612 1613

node 1612 decision
set: jonas 2
de: Ich glaube, er ist echt.
en: I think he's for real.
next: 1614

node 1613 decision
set: jonas 1
de: Das beweist noch gar nichts.
en: That doesn't prove a thing.
next: 1615

node 1614 text
de: Ich auch. Ich will es jedenfalls glauben.
en: So do I. Or I want to, anyway.
next: 1630

node 1615 text
de: Nein. Tut es nicht. Ich behalt ihn im Auge.
en: No. It doesn't. I'll keep an eye on him.
next: 1630

node 1620 text
de: Du hast recht. Soll er schmoren.
en: You're right. Let him sweat.
next: 1621

node 1621 text
delay_writing: 1
de: Dich hat auch keiner gebeten, mir zu antworten. Du hast es einfach getan. Das ist was anderes.
en: Nobody asked you to answer me either. You just did. That's different.
next: 1630

node 1630 text
delay_writing: 1
de: Und die Polizei? Tom sagt, Reuter lässt sich nicht kaufen.
en: And the police? Tom says nobody can buy Reuter.
next: 1631

node 1631 text
delay_writing: 1
de: Aber wenn der recht hat und ich Mira damit in Gefahr bringe …
en: But if he's right and going to them puts Mira in danger …
next: 1632 1633

node 1632 decision
set: police 1
de: Geh zu Reuter. Jetzt.
en: Go to Reuter. Now.
next: 1640

node 1633 decision
set: police 0
de: Keine Polizei. Noch nicht.
en: No police. Not yet.
next: 1670

# -- Velna goes to the police (police 1).

node 1640 text
delay_writing: 1
de: Okay. Ich fahr zur Wache. Gleich beim Rathaus.
en: Okay. I'm going to the police station. It's right by the town hall.
next: 1641

node 1641 text
delay_writing: 1
de: Wenn ich heute Abend nicht zurück bin … Nein. Ich bin zurück.
en: If I'm not back by tonight … No. I'll be back.
next: 1642

node 1642 delay
delay_busy: 6000
online_status: 0
show_push: 1
busy.de: Velna ist auf der Polizeiwache. Zurück in %delay_countdown%.
busy.en: Velna is at the police station. Back in %delay_countdown%.
next: 1643

node 1643 text
online_status: 1
delay_writing: 1
de: Zwei Stunden. Eine davon im Flur, auf einem Stuhl, der am Boden festgeschraubt ist.
en: Two hours. One of them in a corridor, on a chair bolted to the floor.
next: 1644

node 1644 text
delay_writing: 1
de: Dann Kommissarin Reuter. Kurze Haare, kalter Kaffee. Hört zu, ohne ein einziges Mal zu nicken.
en: Then Inspector Reuter. Short hair, cold coffee. Listens without nodding once.
next: 1645 1646

node 1645 condition
if: notebook eq 1
next: 1647

node 1646 condition
if: notebook ne 1
next: 1648

node 1647 text
delay_writing: 1
de: Ich hab ihr das Notizbuch gezeigt. Sie hat die Seite über Halle 7 kopiert und lange auf die Karte gestarrt.
en: I showed her the notebook. She copied the page about Warehouse 7 and stared at the map for a long time.
next: 1649 1650

node 1648 text
delay_writing: 1
de: Ich hatte nur die Fotos vom Notizbuch. Ein Foto von einer Notiz ist kein Beweis, meint sie.
en: All I had were the photos of the notebook. A photo of a note isn't evidence, she says.
next: 1649 1650

node 1649 condition
if: kennzeichen eq 1
next: 1651

node 1650 condition
if: kennzeichen ne 1
next: 1652

node 1651 text
delay_writing: 1
de: Beim Kennzeichen hat sie kurz aufgeschaut. LH NL. Sie hat es aufgeschrieben und zweimal unterstrichen.
en: At the number plate she looked up for a second. LH NL. She wrote it down and underlined it twice.
next: 1653

node 1652 text
delay_writing: 1
de: Den Lieferwagen hat sie notiert. Ohne Kennzeichen ist ein grauer Wagen eben ein grauer Wagen, sagt sie.
en: She noted down the van. Without a plate, a grey van is just a grey van, she says.
next: 1653

node 1653 text
delay_writing: 1
de: Dann kam der Satz, auf den ich die ganze Zeit gewartet hab: Eine erwachsene Frau, einen Tag nicht erreichbar, ist noch keine Vermisste.
en: Then came the line I'd been waiting for all along: a grown woman who's been out of reach for a day isn't a missing person yet.
next: 1654

node 1654 text
de: Sie kann nichts tun. Nicht heute.
en: She can't do anything. Not today.
next: 1655 1656

node 1655 condition
if: jonas eq 2
next: 1657

node 1656 condition
if: jonas ne 2
next: 1658

node 1657 text
delay_writing: 1
de: Von der Nummer hab ich ihr nichts erzählt. Jonas hat keine Polizei gesagt, und ich glaub ihm.
en: I didn't tell her about the number. Jonas said no police, and I believe him.
next: 1659

node 1658 text
delay_writing: 1
de: Ich hab ihr die Nachricht von der Nummer gezeigt. Sie hat die Nummer abgeschrieben und kein Wort dazu gesagt.
en: I showed her the message from the number. She copied the number down and didn't say a word.
next: 1659

node 1659 popup
title.de: Visitenkarte
title.en: Business card
de: Kommissarin Rike Reuter · Kriminalpolizei Lindhaven · Tag und Nacht erreichbar
en: Detective Inspector Rike Reuter · Lindhaven CID · Available day and night
next: 1660

node 1660 text
delay_writing: 1
de: Die hat sie mir mitgegeben. Hinten drauf hat sie mit Kuli ihre Handynummer geschrieben.
en: She gave me this. She's written her mobile number on the back. In biro.
next: 1661

node 1661 text
delay_writing: 1
de: „Wenn Ihnen jemand schreibt, rufen Sie mich an. Nicht hingehen. Anrufen.“
en: "If anyone writes to you, call me. Don't go. Call."
next: 1700

# -- Velna keeps the police out of it (police 0) and reads the paper's archive instead.

node 1670 text
de: Okay. Dann mach ich es ohne sie.
en: Okay. Then I'll do it without them.
next: 1671

node 1671 text
delay_writing: 1
de: Tom hat gesagt, ich soll mich melden. Ich frag ihn, ob ich ins Archiv vom Boten darf.
en: Tom said to get in touch. I'll ask him if I can go through the Bote's archive.
next: 1672

node 1672 chattype
switch_to: tom
next: 1320

# Back from Tom (nodes 1320-1322).

node 1673 delay
delay_busy: 4500
online_status: 0
show_push: 1
busy.de: Velna ist im Archiv des Lindhavener Boten. Zurück in %delay_countdown%.
busy.en: Velna is in the Lindhavener Bote's archive. Back in %delay_countdown%.
next: 1674

node 1674 text
online_status: 1
delay_writing: 1
de: Anderthalb Stunden zwischen alten Zeitungen. Meine Finger sind schwarz.
en: An hour and a half among old newspapers. My fingers are black.
next: 1675

node 1675 text
delay_writing: 1
de: Vor einem Jahr: „Hafenarbeiter aus Lindhaven vermisst.“ Elf Zeilen auf Seite neun. Danach nie wieder ein Wort.
en: A year ago: "Lindhaven dock worker missing." Eleven lines on page nine. Never another word after that.
next: 1676

node 1676 text
delay_writing: 1
de: Er hat bei Nordlicht gearbeitet. Das ist der, von dem Miras Quelle geschrieben hat.
en: He worked for Nordlicht. He's the one Mira's source wrote about.
next: 1677 1678

node 1677 condition
if: notebook eq 1
next: 1679

node 1678 condition
if: notebook ne 1
next: 1680

node 1679 text
delay_writing: 1
de: Sein Name steht auch in Miras Notizbuch. Auf der letzten Seite, mit einem Fragezeichen.
en: His name's in Mira's notebook too. On the last page, with a question mark.
next: 1681

node 1680 text
delay_writing: 1
de: Ich glaube, sein Name stand in Miras Notizbuch. Die letzte Seite hab ich nicht fotografiert. Mist.
en: I think his name was in Mira's notebook. I didn't take a picture of the last page. Damn.
next: 1681

node 1681 text
delay_writing: 1
de: Tom hat mich hinten rausgelassen. Er hat sich dreimal umgesehen.
en: Tom let me out the back way. He looked round three times.
next: 1700

# ---- The evening and the night -----------------------------------------------------------------

node 1700 bgchange
path: stadt
next: 1701

node 1701 text
battery: medium
de: Ich sitz in der Bahn nach Hause. Es ist schon dunkel.
en: I'm on the tram home. It's dark already.
next: 1702

node 1702 image
filename: strassenbahn
delay_writing: 4
text_busy: image_busy_1
next: 1703

node 1703 text
delay_writing: 1
de: Haltestelle Hafen. Von hier sind es zehn Minuten zu Fuß bis zur Halle 7.
en: The Harbour stop. From here it's ten minutes' walk to Warehouse 7.
next: 1704

node 1704 text
de: Ich bin nicht ausgestiegen.
en: I didn't get off.
next: 1705

node 1705 delay
delay_busy: 900
online_status: 0
busy.de: Velna ist auf dem Heimweg. Sie ist in %delay_countdown% zu Hause.
busy.en: Velna is on her way home. She'll be home in %delay_countdown%.
next: 1706

node 1706 text
online_status: 1
delay_writing: 1
de: Zu Hause. Zweimal abgeschlossen. Frau Okafor hat mir Suppe vor die Tür gestellt.
en: Home. Double-locked. Mrs Okafor left some soup outside my door.
next: 1707

node 1707 text
de: Und die Nummer schreibt wieder.
en: And the number's writing again.
next: 1708

node 1708 chattype
switch_to: nummer
next: 1540

# Back from the number's second message (nodes 1540-1554).

node 1710 text
online_status: 1
de: Heute Nacht. Zwei Uhr.
en: Tonight. Two o'clock.
next: 1711 1712

node 1711 condition
if: police eq 1
next: 1713

node 1712 condition
if: police ne 1
next: 1714

node 1713 text
delay_writing: 1
de: Er weiß, dass ich bei der Polizei war. Woher weiß er das?
en: He knows I went to the police. How does he know that?
next: 1715 1716

node 1714 text
delay_writing: 1
de: Keine Polizei, hat er gesagt. Also bin ich nicht hin. Ob das klug war, weiß ich nicht.
en: No police, he said. So I stayed away. I don't know if that was smart.
next: 1715 1716

node 1715 condition
if: kai eq 1
next: 1717

node 1716 condition
if: kai ne 1
next: 1718

node 1717 text
delay_writing: 1
de: Er wusste, welcher Kai. Das muss doch was heißen. Oder?
en: He knew which quay. That has to mean something. Doesn't it?
next: 1719

node 1718 text
delay_writing: 1
de: Ich hab ihn nie nach dem Kai gefragt. Jetzt weiß ich nicht mal, wer da schreibt.
en: I never asked him about the quay. Now I don't even know who's writing.
next: 1719

node 1719 text
de: Moment. Die Hausgruppe.
en: Hang on. The house group.
next: 1720

node 1720 chattype
switch_to: gruppe
next: 1125

# Back from the neighbours' evening (nodes 1125-1133).

node 1721 text
online_status: 1
de: Richtung Hafen. Natürlich.
en: Towards the harbour. Of course.
next: 1722

node 1722 text
de: %username%, ich muss dich was fragen.
en: %username%, I need to ask you something.
next: 1723

node 1723 text
delay_writing: 1
de: Wenn ich heute Nacht hingehe. Bleibst du bei mir? Hier im Chat?
en: If I go there tonight. Will you stay with me? Here in the chat?
next: 1724 1725

node 1724 decision
de: Ich bin da. Versprochen.
en: I'll be here. I promise.
next: 1726

node 1725 decision
de: Du solltest gar nicht hingehen.
en: You shouldn't go at all.
next: 1727

node 1726 text
de: Danke. Das ist mehr, als die meisten sagen würden.
en: Thank you. That's more than most people would say.
next: 1728

node 1727 text
delay_writing: 1
de: Ich weiß. Aber es ist Mira. Ich geh trotzdem. Mit dir oder ohne dich.
en: I know. But it's Mira. I'm going anyway. With you or without you.
next: 1728

node 1728 text
delay_writing: 1
de: Aber vorher muss ich schlafen. Ich hab seit zwei Tagen kaum ein Auge zugemacht.
en: But I have to sleep first. I've barely closed my eyes in two days.
next: 1729

node 1729 text
delay_writing: 1
de: Ich stell den Wecker auf eins. Um zwei muss ich am Hafen sein.
en: I'm setting the alarm for one. I have to be at the harbour by two.
next: 1730

node 1730 payment
next: 1731

# Reminds the player when Velna wakes, if the app is closed by then.
node 1731 notification
delay_notification: 25200
de: Velna: Der Wecker hat geklingelt, %username%.
en: Velna: The alarm's gone off, %username%.
next: 1732

# The night: the story holds here until the player is back in the app.
node 1732 delay
delay_busy: 21000
is_stop: 1
online_status: 0
bg_brightness: 0.4
busy.de: Velna schläft. Sie meldet sich in %delay_countdown%.
busy.en: Velna is asleep. She'll be back in %delay_countdown%.
next: 1733

node 1733 fadetext
de: Kurz nach eins in der Nacht
en: Just after one in the morning
next: 1734

node 1734 text
online_status: 1
de: Bist du da, %username%?
en: Are you there, %username%?
next: 1735

node 1735 text
delay_writing: 1
de: Ich hab von Sankt Peter geträumt. Mira hat mich ins Wasser gezogen und gelacht.
en: I dreamt about Sankt Peter. Mira pulled me into the water, laughing.
next: 1736 1737

node 1736 condition
if: notebook eq 1
next: 1738

node 1737 condition
if: notebook ne 1
next: 1739

node 1738 text
de: Notizbuch in die Innentasche. Die Karte liegt obenauf.
en: Notebook in my inside pocket. The map on top.
next: 1740 1741

node 1739 text
delay_writing: 1
de: Die Fotos von der Karte hab ich auf dem Handy. Das muss reichen.
en: I've got the photos of the map on my phone. That'll have to do.
next: 1740 1741

node 1740 condition
if: police eq 1
next: 1742

node 1741 condition
if: police ne 1
next: 1743

node 1742 text
de: Reuters Karte steckt in meiner Handyhülle. Für alle Fälle.
en: Reuter's card is tucked in my phone case. Just in case.
next: 1744

node 1743 text
de: Niemand weiß, wo ich heute Nacht bin. Außer dir.
en: Nobody knows where I'll be tonight. Except you.
next: 1744

node 1744 text
battery: high
de: Jacke. Schuhe an der Tür. Das Handy hängt noch am Ladekabel.
en: Jacket. Shoes by the door. The phone's still on the charger.
next: 1745

node 1745 text
de: Gleich geht's los, %username%. Bleib wach.
en: Nearly time, %username%. Stay awake.
next: 1746

# The end of chapter 2; chapter 3 starts at node 2000.
node 1746 chapterend
next_chapter_id: 3
next: 2000
