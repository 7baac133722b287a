# Chapter 3, Velna's own chat: the second night at the harbour, Warehouse 7, and the morning after.
#
# The chapter begins at node 2000 (the chapterend of chapter 2 leads here) and ends in one of two
# chapterends without children: 2390 "Morgen am Kai / Morning at the quay" and 2590 "Der erste Zug /
# The first train". The other chats of this chapter live in 21_halle_nummer.story (Jonas),
# 22_halle_reuter.story (Reuter) and 23_halle_mira.story (Mira, at the very end).
#
# Which ending a run reaches (decided at nodes 2146-2162):
#   - Reuter comes in the night when Velna told her where she was (backup 1) and Reuter already knew
#     her from the station (police 1, chapter 2).
#   - Otherwise Jonas can still bring the police, but only with something to show them: Velna must
#     have let him help (helper 1) and photographed the drums (proof 1).
#   - Every other run ends with the sisters on the first train out of Lindhaven.
#
# Node ids are permanent: players' databases and content updates refer to them. Add new nodes with
# new ids; never renumber or reuse one.

chapter 3
title: Halle 7

# 1 once Velna has told Reuter where she is going (at home, 2012, or at the door, 2094).
variable 20 backup
type: decision
value: 0

# 1 if Velna waits for Jonas to open the side door (2063) instead of finding her own way in.
variable 21 helper
type: decision
value: 0

# 1 if Velna photographs the drums in the containers (2108).
variable 22 proof
type: decision
value: 0

# The word the player gives Velna to send when she is safe (2031).
variable 23 codewort
type: input
value: ""

# ---- At home: the message ---------------------------------------------------------------------

node 2000 fadetext
de: Die zweite Nacht
en: The second night
next: 2001

node 2001 text
online_status: 1
battery: medium
de: %username%? Bist du noch wach?
en: %username%? Are you still awake?
next: 2002

node 2002 text
de: Eben hat mein Handy gebrummt.
en: My phone just buzzed.
next: 2003

node 2003 text
de: Die Nummer wieder. Halle 7. Heute Nacht, zwei Uhr. Komm allein.
en: That number again. Warehouse 7. Tonight, two o'clock. Come alone.
next: 2004

node 2004 text
de: Es ist zehn nach eins.
en: It's ten past one.
next: 2005 2006

# Whether Velna took Mira's notebook along in chapter 2.
node 2005 condition
if: notebook eq 1
next: 2007

node 2006 condition
if: notebook ne 1
next: 2009

node 2007 text
de: Miras Notizbuch liegt neben mir auf dem Bett. Di/Do 2 Uhr. Heute ist Donnerstag.
en: Mira's notebook is lying next to me on the bed. Tue/Thu 2 a.m. Today is Thursday.
next: 2008

node 2008 text
de: Das ist kein Zufall.
en: That's no coincidence.
next: 2011

node 2009 text
de: Ich hätte Miras Notizbuch mitnehmen sollen. Es liegt noch in ihrer Wohnung.
en: I should have taken Mira's notebook with me. It's still in her flat.
next: 2010

node 2010 text
de: Aber die Seite habe ich im Kopf. Dienstag und Donnerstag, zwei Uhr. Heute ist Donnerstag.
en: But I remember that page. Tuesdays and Thursdays, two o'clock. Today is Thursday.
next: 2011

node 2011 text
de: Ich gehe hin. Ich kann nicht noch eine Nacht hier sitzen und die Tür anstarren.
en: I'm going. I can't sit here staring at the door for another night.
next: 2012 2013 2014

node 2012 decision
set: backup 1
de: Dann sag vorher Reuter Bescheid.
en: Then tell Reuter first.
next: 2020

node 2013 decision
de: Geh nicht. Das ist eine Falle.
en: Don't go. It's a trap.
next: 2015

node 2014 decision
de: Ich bleibe die ganze Zeit bei dir.
en: I'll stay with you the whole time.
next: 2017

node 2015 text
de: Vielleicht. Aber wenn Mira da ist und ich zu Hause bleibe, verzeihe ich mir das nie.
en: Maybe. But if Mira is there and I stay at home, I'll never forgive myself.
next: 2016

node 2016 text
de: Ich gehe. Aber ich schreibe dir den ganzen Weg.
en: I'm going. But I'll write to you the whole way.
next: 2030

node 2017 text
de: Danke. Das ist mehr, als ich von einer fremden Nummer verlangen kann.
en: Thank you. That's more than I can ask of a stranger's number.
next: 2018

node 2018 text
de: Obwohl du inzwischen gar nicht mehr so fremd bist.
en: Although you're not much of a stranger any more.
next: 2030

# Telling Reuter. Where Velna has her number from depends on whether she went to the station in
# chapter 2; the chat itself (2800) answers differently for the same reason.
node 2020 text
de: Okay. Du hast recht.
en: Okay. You're right.
next: 2021 2022

node 2021 condition
if: police eq 1
next: 2023

node 2022 condition
if: police ne 1
next: 2024

node 2023 text
de: Reuter hat mir auf der Wache ihre Karte gegeben. Mit Handynummer, für den Notfall.
en: Reuter gave me her card at the station. With her mobile number, for emergencies.
next: 2026

node 2024 text
de: Ich war nie bei der Polizei. Aber in Miras Backup ist eine Nummer gespeichert: R. Reuter, Kripo.
en: I never went to the police. But there's a number saved in Mira's backup: R. Reuter, CID.
next: 2025

node 2025 text
de: Wenn das kein Notfall ist, weiß ich auch nicht.
en: If this isn't an emergency, I don't know what is.
next: 2026

node 2026 chattype
switch_to: reuter
next: 2800

# Back from the first chat with Reuter (22_halle_reuter.story).

node 2027 text
de: Sie sagt, ich soll zu Hause bleiben und abschließen.
en: She says I should stay at home and lock the door.
next: 2028

node 2028 text
de: Das habe ich in der ersten Nacht auch gemacht. Es hat nichts geholfen.
en: That's what I did the first night. It didn't help.
next: 2030

# ---- The way to the harbour -------------------------------------------------------------------

node 2030 text
de: Ich ziehe mich an. Dunkle Jacke, Turnschuhe, die Taschenlampe aus der Küchenschublade.
en: I'm getting dressed. Dark jacket, trainers, the torch from the kitchen drawer.
next: 2031

node 2031 input
input: codewort
de: Gib mir ein Wort. Wenn ich es dir schicke, geht es mir gut. Wenn nicht, ruf die Polizei.
en: Give me a word. If I send it to you, I'm okay. If I don't, call the police.
next: 2032

node 2032 text
de: %codewort%. Gut. Das vergesse ich nicht.
en: %codewort%. Good. I won't forget it.
next: 2033

node 2033 text
de: Die letzte Bahn zum Hafen fährt gleich. Ich renne.
en: The last tram to the harbour is about to leave. I'm running.
next: 2034

node 2034 delay
delay_busy: 1500
online_status: 0
busy.de: Velna ist unterwegs zum Hafen. Sie schreibt in %delay_countdown%.
busy.en: Velna is on her way to the harbour. She'll write in %delay_countdown%.
next: 2035

node 2035 image
filename: strassenbahn
online_status: 1
delay_writing: 4
text_busy: image_busy_1
next: 2036

node 2036 text
de: Endstation Hafen. Ich bin als Einzige ausgestiegen.
en: Last stop, Harbour. I was the only one who got off.
next: 2037

node 2037 text
de: Der Fahrer hat mich angeschaut, als wollte er etwas sagen. Dann ist er einfach weitergefahren.
en: The driver looked at me as if he wanted to say something. Then he just drove on.
next: 2038

node 2038 bgchange
path: kai
next: 2039

node 2039 bgsound
filename: loop_nacht
fadein: 3
fadeout: 3
next: 2040

# The waves go on under everything until Velna is inside the warehouse (2100).
node 2040 sound
filename: wellen
loop: 1
fadein: 2
next: 2041

node 2041 image
filename: hafen
delay_writing: 5
text_busy: image_busy_2
next: 2042

node 2042 text
de: Es regnet quer. Der Wind kommt direkt vom Wasser.
en: The rain is coming in sideways. The wind blows straight off the water.
next: 2043

node 2043 text
battery: low
de: Und mein Akku hat nur noch achtzehn Prozent. Das Ladekabel war locker, die ganze Nacht. Natürlich.
en: And my battery's down to eighteen percent. The charger was loose all night. Of course.
next: 2044

node 2044 text
de: Halle 7 muss ganz am Ende vom Kai sein. Hinter den Kränen.
en: Warehouse 7 must be at the very end of the quay. Behind the cranes.
next: 2880 2881

# What the player told her on the first night (courage, node 61) comes back at the quay.
node 2880 condition
if: courage gt 0
next: 2882

node 2881 condition
if: courage lt 1
next: 2883

node 2882 text
de: In der ersten Nacht wolltest du, dass ich rausgehe. Jetzt bin ich draußen. Zufrieden?
en: On the first night you wanted me to go out. Well, now I'm out. Happy?
next: 2045

node 2883 text
de: In der ersten Nacht hast du mich drinnen gehalten. Heute Nacht geht das nicht.
en: On the first night you kept me indoors. Tonight that won't work.
next: 2045

node 2045 delay
delay_busy: 300
online_status: 0
busy.de: Velna läuft am Kai entlang. Sie schreibt in %delay_countdown%.
busy.en: Velna is walking along the quay. She'll write in %delay_countdown%.
next: 2046

node 2046 image
filename: schild
online_status: 1
delay_writing: 4
text_busy: image_busy_1
next: 2047

node 2047 text
de: Da ist es.
en: There it is.
next: 2048

node 2048 text
de: Zutritt verboten. Wie einladend.
en: No entry. How welcoming.
next: 2049

node 2049 text
de: Im Zaun ist ein Loch, gleich neben dem Tor. Als hätte jemand gewusst, dass ich komme.
en: There's a hole in the fence, right next to the gate. As if someone knew I was coming.
next: 2050

node 2050 text
de: Moment. Die Nummer schreibt mir. Jetzt gerade.
en: Hold on. The number is writing to me. Right now.
next: 2051

node 2051 chattype
switch_to: nummer
next: 2700

# Back from the chat with Jonas (21_halle_nummer.story).

node 2055 text
de: Jonas. Er heißt Jonas. Und er sieht mich gerade.
en: Jonas. His name is Jonas. And he can see me right now.
next: 2056

# Mira's phone was off since the night she vanished; now it is on again somewhere close by, and the
# voice message she recorded that night finally goes out.
node 2056 anruf
filename: anruf2
de: Mira – Sprachnachricht von Dienstagnacht
en: Mira – voice message from Tuesday night
next: 2057

node 2057 text
de: Das war Mira. Aufgenommen in der Nacht, in der sie verschwunden ist. Die Nachricht kommt erst jetzt an.
en: That was Mira. Recorded the night she disappeared. It's only just come through.
next: 2058

node 2058 text
de: Ihr Handy war seit Dienstag aus. Jetzt ist es wieder an. Irgendwo hier.
en: Her phone has been off since Tuesday. Now it's back on. Somewhere close by.
next: 2059

node 2059 text
de: Sie sagt, ich soll nicht zum Hafen kommen. Zu spät, Mira.
en: She says I shouldn't come to the harbour. Too late, Mira.
next: 2060

node 2060 image
filename: lagerhalle
delay_writing: 4
text_busy: image_busy_2
next: 2061

node 2061 text
de: Die Tür vorne ist nur angelehnt. Drinnen brennt Licht.
en: The front door is only pulled to. There's a light on inside.
next: 2062

node 2062 text
de: Jonas will um zehn nach zwei die Seitentür aufmachen. Es ist acht vor zwei.
en: Jonas wants to open the side door at ten past two. It's eight minutes to two.
next: 2063 2064 2065

node 2063 decision
set: helper 1
de: Warte auf Jonas.
en: Wait for Jonas.
next: 2070

node 2064 decision
set: helper 0
de: Trau ihm nicht. Such einen anderen Weg.
en: Don't trust him. Find another way.
next: 2080

node 2065 decision
de: Geh jetzt rein, solange es ruhig ist.
en: Go in now, while it's quiet.
next: 2066

# Walking in alone and unprepared is a game over; the story takes it back to the choice at 2062.
node 2066 text
de: Okay. Kein Warten mehr. Ich gehe rein.
en: Okay. No more waiting. I'm going in.
next: 2067

node 2067 sound
filename: schritte
loop: 0
next: 2068

node 2068 text
de: Da ist jemand. Direkt hinter mir. %username%, da ist –
en: There's someone. Right behind me. %username%, there's –
next: 2069

node 2069 gameover
next: 2078

node 2078 text
de: … nein. So machen wir das nicht. Ich stehe noch am Zaun, und der Regen läuft mir in den Kragen. Noch mal.
en: … no. Let's not do it like that. I'm still at the fence, with the rain running down my collar. Again.
next: 2063 2064 2065

node 2070 text
de: Okay. Ich warte hinter einem Container. Im Regen. Sehr glamourös.
en: Okay. I'm waiting behind a container. In the rain. Very glamorous.
next: 2071

node 2071 notification
delay_notification: 1080
de: Velna: Die Tür geht auf. Bist du da?
en: Velna: The door's opening. Are you there?
next: 2072

node 2072 delay
delay_busy: 900
online_status: 0
show_push: 1
bg_brightness: -0.4
busy.de: Velna wartet auf Jonas' Zeichen. Sie schreibt in %delay_countdown%.
busy.en: Velna is waiting for Jonas's signal. She'll write in %delay_countdown%.
next: 2073

node 2073 sound
filename: tuer
loop: 0
next: 2074

node 2074 text
online_status: 1
de: Die Seitentür ist offen. Jonas hat kurz gewinkt und ist wieder weg.
en: The side door is open. Jonas waved once, and now he's gone again.
next: 2090 2091

node 2080 text
de: Okay. Ich gehe einmal um die Halle herum.
en: Okay. I'll walk once round the warehouse.
next: 2081

node 2081 delay
delay_busy: 420
online_status: 0
busy.de: Velna sucht einen anderen Eingang. Sie schreibt in %delay_countdown%.
busy.en: Velna is looking for another way in. She'll write in %delay_countdown%.
next: 2082

node 2082 text
online_status: 1
de: Hinten ist ein Fenster, einen Spalt offen. Wenn ich auf die Mülltonne klettere, komme ich ran.
en: There's a window at the back, open a crack. If I climb onto the bin, I can reach it.
next: 2083

node 2083 text
de: Elegant wird das nicht.
en: This won't be elegant.
next: 2090 2091

# Reuter may already know (chosen at 2012); if not, Velna gets a second chance at the door.
node 2090 condition
if: backup eq 1
next: 2092

node 2091 condition
if: backup ne 1
next: 2093

node 2092 text
de: Ich habe Reuter meinen Standort geschickt. Das beruhigt mich mehr, als ich zugeben will.
en: I've sent Reuter my location. That calms me down more than I'd like to admit.
next: 2100

node 2093 text
de: Bevor ich reingehe: Soll ich Reuter doch noch schreiben?
en: Before I go in: should I write to Reuter after all?
next: 2094 2095

node 2094 decision
set: backup 1
de: Ja. Schreib ihr jetzt.
en: Yes. Write to her now.
next: 2096

node 2095 decision
de: Nein. Dafür ist keine Zeit.
en: No. There's no time for that.
next: 2098

node 2096 text
de: Okay. Ganz kurz.
en: Okay. Just quickly.
next: 2097

node 2097 chattype
switch_to: reuter
next: 2840

node 2098 text
de: Dann nur du und ich.
en: Then it's just you and me.
next: 2100

# Back from the second chat with Reuter (22_halle_reuter.story).
node 2099 text
de: Sie schickt jemanden. Ich warte trotzdem nicht. Wenn die um zwei etwas wegbringen, dann vielleicht auch Mira.
en: She's sending someone. I'm still not waiting. If they're moving something out at two, they might be moving Mira too.
next: 2100

# ---- Inside Warehouse 7 -----------------------------------------------------------------------

node 2100 soundoff
fadesound: 2040
fadeout: 2
next: 2101

node 2101 text
de: Ich bin drin.
en: I'm in.
next: 2102

node 2102 text
de: Es riecht nach Diesel und nassem Holz. Und nach etwas Süßlichem, das ich nicht kenne.
en: It smells of diesel and wet wood. And of something sweetish I don't recognise.
next: 2103

node 2103 image
filename: taschenlampe
delay_writing: 4
text_busy: image_busy_1
next: 2104

node 2104 text
de: Meine Taschenlampe reicht ungefähr drei Meter weit. Dahinter ist alles schwarz.
en: My torch reaches about three metres. Beyond that everything is black.
next: 2105

node 2105 text
de: Kisten. Hunderte. Und ganz hinten die Container, Reihe drei.
en: Crates. Hundreds of them. And right at the back, the containers. Row three.
next: 2106

node 2106 text
de: Einer steht offen. Da drin sind Fässer. Die Etiketten sind abgekratzt, aber das Zeichen darunter kenne ich aus dem Labor.
en: One of them is open. There are drums inside. The labels have been scraped off, but I know the symbol underneath from the lab.
next: 2107

node 2107 text
de: Das ist Giftmüll, %username%. Dienstags und donnerstags um zwei bringen die das raus aufs Meer.
en: It's toxic waste, %username%. Tuesdays and Thursdays at two, they take it out to sea.
next: 2108 2109

node 2108 decision
set: proof 1
de: Mach Fotos. Ohne Blitz.
en: Take photos. No flash.
next: 2110

node 2109 decision
set: proof 0
de: Vergiss die Fässer. Such Mira.
en: Forget the drums. Find Mira.
next: 2115

node 2110 text
de: Okay. Das Handy zittert in meiner Hand. Oder meine Hand zittert.
en: Okay. The phone is shaking in my hand. Or my hand is shaking.
next: 2111

node 2111 delay
delay_busy: 90
online_status: 0
busy.de: Velna fotografiert die Fässer. Fertig in %delay_countdown%.
busy.en: Velna is photographing the drums. Done in %delay_countdown%.
next: 2112

node 2112 text
online_status: 1
de: Neun Fotos. Man kann die Nummern auf den Deckeln lesen. Mein Akku sagt elf Prozent.
en: Nine photos. You can read the numbers on the lids. My battery says eleven percent.
next: 2120

node 2115 text
de: Du hast recht. Erst Mira. Alles andere später.
en: You're right. Mira first. Everything else later.
next: 2120

node 2120 sound
filename: schritte
loop: 0
next: 2121

node 2121 text
de: Schritte. Oben auf der Galerie.
en: Footsteps. Up on the gallery.
next: 2122

node 2122 text
de: Ich mache die Lampe aus.
en: I'm switching the torch off.
next: 2123

node 2123 delay
delay_busy: 240
online_status: 0
busy.de: Velna versteckt sich zwischen den Kisten. Sie schreibt in %delay_countdown%.
busy.en: Velna is hiding between the crates. She'll write in %delay_countdown%.
next: 2124 2125

# With Jonas helping (2063) the guard is lured away; without him he passes right by Velna.
node 2124 condition
if: helper eq 1
next: 2126

node 2125 condition
if: helper ne 1
next: 2128

node 2126 text
online_status: 1
de: Das war der Wachmann. Jonas hat ihn von draußen gerufen, irgendwas mit dem Tor. Er ist runtergegangen.
en: That was the guard. Jonas called him from outside, something about the gate. He went down.
next: 2130

node 2128 text
online_status: 1
de: Der Wachmann ist direkt an mir vorbeigegangen. Einen Meter von mir entfernt. Ich habe aufgehört zu atmen.
en: The guard walked right past me. One metre away. I stopped breathing.
next: 2129

node 2129 text
de: Jetzt ist er am anderen Ende der Halle. Ich höre ihn telefonieren.
en: Now he's at the other end of the warehouse. I can hear him on the phone.
next: 2130

node 2130 text
de: Hinten ist ein Büro. Durch die Scheibe fällt Licht.
en: There's an office at the back. Light is coming through the glass.
next: 2131

node 2131 text
de: Die Tür ist abgeschlossen. Von außen.
en: The door is locked. From the outside.
next: 2132

node 2132 text
de: %username%. Da drin sitzt jemand.
en: %username%. There's someone sitting in there.
next: 2133 2134

node 2133 decision
de: Klopf leise.
en: Knock quietly.
next: 2135

node 2134 decision
de: Flüster ihren Namen.
en: Whisper her name.
next: 2137

node 2135 text
de: Ich habe geklopft. Zweimal kurz, einmal lang. Wie früher, als wir Kinder waren und sie nachts zu mir ins Zimmer wollte.
en: I knocked. Twice short, once long. Like when we were kids and she wanted to come into my room at night.
next: 2139

node 2137 text
de: Ich habe ihren Namen geflüstert. Ganz leise. Drinnen hat sich etwas bewegt.
en: I whispered her name. Very quietly. Something moved inside.
next: 2139

node 2139 text
de: Sie ist es. %username%, sie ist es.
en: It's her. %username%, it's her.
next: 2140

node 2140 text
de: Der Schlüssel hängt an einem Haken neben der Tür. Mit Besuch haben die wirklich nicht gerechnet.
en: The key is hanging on a hook next to the door. They really weren't expecting visitors.
next: 2141

node 2141 sound
filename: tuer
loop: 0
next: 2142

node 2142 text
de: Sie lebt. Sie ist blass und wütend und lebt.
en: She's alive. She's pale and furious and alive.
next: 2143

node 2143 text
de: Das Erste, was sie gesagt hat: Du solltest doch nicht kommen.
en: The first thing she said was: You weren't supposed to come.
next: 2144

node 2144 text
de: Ich habe gesagt: Und du solltest nicht verschwinden.
en: I said: And you weren't supposed to disappear.
next: 2145

node 2145 text
de: %codewort%. Das ist für dich. Mir geht es gut. Uns geht es gut.
en: %codewort%. That's for you. I'm okay. We're okay.
next: 2146 2147

# Which ending. Reuter comes herself only if she was told tonight (backup) and already knew Velna from
# the station (police, chapter 2); otherwise the sisters have to get out on their own (2150).
node 2146 condition
if: backup eq 1
next: 2148

node 2147 condition
if: backup ne 1
next: 2150

node 2148 text
de: Warte. Hörst du das?
en: Wait. Can you hear that?
next: 2152 2153

node 2152 condition
if: police eq 1
next: 2200

node 2153 condition
if: police ne 1
next: 2155

node 2155 text
de: Nein. Nichts. Nur der Regen. Von Reuter keine Spur.
en: No. Nothing. Just the rain. No sign of Reuter.
next: 2150

node 2150 text
de: Wir müssen hier raus. Jetzt, bevor er zurückkommt.
en: We have to get out of here. Now, before he comes back.
next: 2156 2157

# Without Jonas (helper 0) the sisters are on their own: the first train.
node 2156 condition
if: helper eq 1
next: 2160

node 2157 condition
if: helper ne 1
next: 2400

node 2160 text
de: Jonas schreibt mir.
en: Jonas is writing to me.
next: 2161 2162

# Jonas can bring the police only with something to show them: Velna's photos (2108).
node 2161 condition
if: proof eq 1
next: 2165

node 2162 condition
if: proof ne 1
next: 2170

node 2165 chattype
switch_to: nummer
next: 2740

node 2166 text
de: Er hat die Fotos an Reuter geschickt. Mit seinem Namen darunter.
en: He's sent the photos to Reuter. With his name under them.
next: 2167

node 2167 text
de: Er sagt, allein hätte ihm keiner geglaubt. Mit Bildern schon.
en: He says nobody would have believed him on his own. With pictures they will.
next: 2200

node 2170 chattype
switch_to: nummer
next: 2760

node 2171 text
de: Er hat recht. Ohne Beweise steht sein Wort gegen das von Nordlicht.
en: He's right. Without proof it's his word against Nordlicht's.
next: 2400

# ---- Ending "Morgen am Kai": the night -------------------------------------------------------

node 2200 sound
filename: sirene
loop: 0
fadein: 1
next: 2201

node 2201 text
de: Eine Sirene. Sie kommt näher.
en: A siren. It's getting closer.
next: 2202

node 2202 text
de: Blaulicht am Tor. Zwei Wagen. Und Reuter im Regenmantel, als wäre es zwei Uhr nachmittags.
en: Blue lights at the gate. Two cars. And Reuter in a raincoat, as if it were two in the afternoon.
next: 2203

node 2203 text
de: Der Wachmann ist einfach stehen geblieben und hat die Hände gehoben.
en: The guard just stood still and put his hands up.
next: 2204

node 2204 text
de: Ich glaube, ich muss mich kurz hinsetzen.
en: I think I need to sit down for a minute.
next: 2205

node 2205 text
de: Mein Akku ist bei vier Prozent. Ich melde mich, wenn ich wieder Strom habe. Geh nicht weg.
en: My battery is at four percent. I'll write when I've got power again. Don't go anywhere.
next: 2206

node 2206 notification
delay_notification: 14400
de: Velna: Ich bin wieder da, %username%. Die Sonne auch.
en: Velna: I'm back, %username%. So is the sun.
next: 2207

# The night ends: the background brightens again while Velna is away.
node 2207 delay
delay_busy: 12000
is_stop: 1
online_status: 0
bg_brightness: 0
busy.de: Velna ist bei der Polizei und schläft irgendwann auf einem Stuhl ein. Zurück in %delay_countdown%.
busy.en: Velna is at the police station and at some point falls asleep on a chair. Back in %delay_countdown%.
next: 2300

# ---- Ending "Morgen am Kai": the morning ------------------------------------------------------

node 2300 text
online_status: 1
battery: high
de: Guten Morgen, %username%.
en: Good morning, %username%.
next: 2301

node 2301 image
filename: morgen
delay_writing: 5
text_busy: image_busy_2
next: 2302

node 2302 text
de: Ich stehe am Kai. Genau da, wo ich heute Nacht im Regen stand.
en: I'm standing on the quay. Exactly where I stood in the rain last night.
next: 2303

node 2303 text
de: Jetzt ist da Absperrband, und ein Taucher holt Fässer aus dem Hafenbecken.
en: Now there's police tape, and a diver is bringing drums up out of the harbour basin.
next: 2304 2305

# Who brought the police: Velna's message to Reuter (police and backup both 1) or Jonas's call.
node 2304 condition
if: police eq 1
next: 2306 2307

node 2305 condition
if: police ne 1
next: 2312

node 2306 condition
if: backup eq 1
next: 2310

node 2307 condition
if: backup ne 1
next: 2312

node 2310 text
de: Reuter hat gesagt, ohne meine Nachricht wären sie frühestens Montag gekommen. Mit Papieren.
en: Reuter said that without my message they wouldn't have come before Monday. With paperwork.
next: 2314

node 2312 text
de: Reuter hat gesagt, Jonas hätte sie mitten in der Nacht aus dem Bett geklingelt. Mit neun Fotos und seinem vollen Namen.
en: Reuter said Jonas got her out of bed in the middle of the night. With nine photos and his full name.
next: 2314

node 2314 text
de: Der Kapitän vom Nordlicht-Kutter hat um sechs schon geredet. Er will nicht allein untergehen.
en: The skipper of Nordlicht's boat was already talking by six. He doesn't want to go down alone.
next: 2315

node 2315 text
de: Mira wird im Krankenhaus durchgecheckt. Sie hat mir zwei Nachrichten geschrieben, beide ungefähr: Hol mich hier raus.
en: Mira is being checked over at the hospital. She's sent me two messages, both roughly: Get me out of here.
next: 2316

node 2316 text
de: Ich glaube, das heißt, es geht ihr gut.
en: I think that means she's fine.
next: 2317 2318

node 2317 decision
de: Und wie geht es dir?
en: And how are you?
next: 2320

node 2318 decision
de: Du warst unglaublich mutig.
en: You were incredibly brave.
next: 2322

node 2320 text
de: Mir ist kalt, ich bin müde und habe seit gestern nichts gegessen. Und ich bin so erleichtert, dass ich heulen könnte.
en: I'm cold, I'm tired and I haven't eaten since yesterday. And I'm so relieved I could cry.
next: 2325

node 2322 text
de: Nein. Ich hatte nur jemanden, der mir geschrieben hat.
en: No. I just had someone writing to me.
next: 2325

node 2325 text
de: Ich fahre jetzt zu ihr. Danach schlafe ich zwei Tage.
en: I'm going to see her now. After that I'm sleeping for two days.
next: 2326

node 2326 textstatus
online_status: 0
de: Velna ist offline
en: Velna is offline
next: 2330

node 2330 bgchange
path: default
next: 2331

node 2331 bgsound
filename: loop
fadein: 3
fadeout: 3
next: 2332

node 2332 fadetext
de: Drei Wochen später
en: Three weeks later
next: 2333

node 2333 popup
title.de: Lindhavener Bote
title.en: Lindhavener Bote
de: Giftmüll in der Nordsee: Razzia bei Nordlicht Logistik. Drei Festnahmen im Hafen.
en: Toxic waste in the North Sea: police raid Nordlicht Logistik. Three arrests at the harbour.
next: 2334

node 2334 text
online_status: 1
de: Hast du die Zeitung gesehen? Seite eins. Miras Name steht drüber.
en: Have you seen the paper? Front page. Mira's name is on it.
next: 2335 2336

node 2335 condition
if: proof eq 1
next: 2337

node 2336 condition
if: proof ne 1
next: 2338

node 2337 text
de: Und mein Foto von den Fässern. Unscharf, aber auf Seite eins.
en: And my photo of the drums. Blurry, but on the front page.
next: 2340

node 2338 text
de: Die Taucher haben über hundert Fässer aus dem Hafenbecken geholt. Die Bilder davon sind auf Seite drei.
en: The divers brought up more than a hundred drums from the harbour basin. The pictures are on page three.
next: 2340

node 2340 text
de: Tom hat die ganze Nacht gedruckt und sieht aus wie ein glücklicher Zombie.
en: Tom was printing all night and looks like a happy zombie.
next: 2341

node 2341 text
de: Jonas hat seine Kündigung bekommen und zwei Jobangebote. Er sagt, er nimmt das mit dem Boot.
en: Jonas got fired and got two job offers. He says he's taking the one with the boat.
next: 2342

node 2342 text
de: Und ich bin wieder an der Uni. Wir untersuchen jetzt Wasserproben aus dem Hafen. Rate mal, wessen Idee das war.
en: And I'm back at uni. We're testing water samples from the harbour now. Guess whose idea that was.
next: 2343 2344

# The first answer of chapter 1 still counts: did the player ask what had happened (trust)?
node 2343 condition
if: trust eq 1
next: 2345

node 2344 condition
if: trust ne 1
next: 2346

node 2345 text
de: Weißt du noch? In der ersten Nacht hast du gefragt, was passiert ist. Nicht, wer ich bin. Nur, was passiert ist.
en: Do you remember? On the first night you asked what had happened. Not who I was. Just what had happened.
next: 2347

node 2346 text
de: Weißt du noch? In der ersten Nacht hast du gefragt, ob das ein Scherz ist. Und bist trotzdem geblieben.
en: Do you remember? On the first night you asked if it was a joke. And you stayed anyway.
next: 2347

node 2347 text
de: Auf dem Zettel stand, ich soll niemandem trauen, der mir schreibt. Mira hatte fast recht.
en: The note said not to trust anyone who writes to me. Mira was almost right.
next: 2348

node 2348 text
de: Danke, %username%. Für alles.
en: Thank you, %username%. For everything.
next: 2349

node 2349 text
de: Mira will dir auch noch was sagen. Ich lasse dich mitlesen.
en: Mira wants to tell you something too. I'll let you read along.
next: 2350

node 2350 chattype
switch_to: mira
next: 2900

# Back from Mira's last message (23_halle_mira.story).

node 2360 text
de: Sie übertreibt. Ein bisschen.
en: She's exaggerating. A little.
next: 2361

node 2361 text
de: Ich muss los. Wir gehen an den Strand, wie früher. Schreib mir, ja?
en: I have to go. We're going to the beach, like we used to. Write to me, okay?
next: 2362

node 2362 textstatus
online_status: 0
de: Ende – Morgen am Kai
en: The end – Morning at the quay
next: 2390

# The end of the story on this path. It already names a next chapter, so that a content update can
# append one to it.
node 2390 chapterend
next_chapter_id: 4

# ---- Ending "Der erste Zug": the night -------------------------------------------------------

node 2400 text
de: Durchs Fenster hinten. Mira zuerst, dann ich.
en: Out through the back window. Mira first, then me.
next: 2401

node 2401 sound
filename: schritte
loop: 0
next: 2402

node 2402 text
de: Er hat uns gehört. Er ruft irgendwas. Wir rennen.
en: He heard us. He's shouting something. We're running.
next: 2403

# Outside again: the waves come back until the sisters are hiding in the shed (2413).
node 2403 sound
filename: wellen
loop: 1
fadein: 1
next: 2404

node 2404 delay
delay_busy: 180
online_status: 0
busy.de: Velna und Mira rennen den Kai entlang. Velna schreibt in %delay_countdown%.
busy.en: Velna and Mira are running along the quay. Velna will write in %delay_countdown%.
next: 2405

node 2405 text
online_status: 1
de: Wir sind in einem Bootsschuppen. Mira hält mir den Mund zu, als wäre ich wieder sieben.
en: We're in a boat shed. Mira has her hand over my mouth as if I were seven again.
next: 2406

node 2406 text
de: Draußen fährt ein Transporter vor. Grau. Der aus unserer Straße.
en: A van is pulling up outside. Grey. The one from our street.
next: 2407

node 2407 text
de: Mira sagt, die räumen die Halle. Noch heute Nacht. Bis morgen früh ist da nichts mehr.
en: Mira says they're clearing out the warehouse. Tonight. By morning there'll be nothing left.
next: 2408 2409

node 2408 decision
de: Ruf jetzt die Polizei.
en: Call the police now.
next: 2410

node 2409 decision
de: Bleibt versteckt, bis sie weg sind.
en: Stay hidden until they're gone.
next: 2412

node 2410 text
de: Mira sagt nein. Der Polizeichef segelt jeden Sonntag mit dem Chef von Nordlicht. Sie hat die beiden gesehen.
en: Mira says no. The police chief goes sailing with Nordlicht's boss every Sunday. She's seen them together.
next: 2411

node 2411 text
de: Deshalb stand auf dem Zettel: Vertrau niemandem. Sie meinte nicht nur fremde Nummern.
en: That's why the note said: trust no one. She didn't just mean strange numbers.
next: 2412

node 2412 text
de: Mein Akku ist fast leer. Wir bleiben hier, bis es hell wird. Ich schreibe dir vom Bahnhof.
en: My battery is almost dead. We're staying here until it gets light. I'll write to you from the station.
next: 2413

node 2413 soundoff
fadesound: 2403
fadeout: 3
next: 2414

node 2414 notification
delay_notification: 10800
de: Velna: Wir sind am Bahnhof, %username%.
en: Velna: We're at the station, %username%.
next: 2415

# The night ends: the background brightens again while Velna is away.
node 2415 delay
delay_busy: 9000
is_stop: 1
online_status: 0
bg_brightness: 0
busy.de: Velnas Akku ist leer. Sie meldet sich in %delay_countdown%.
busy.en: Velna's battery is dead. She'll be back in %delay_countdown%.
next: 2500

# ---- Ending "Der erste Zug": the morning ------------------------------------------------------

node 2500 image
filename: bahnhof
online_status: 1
delay_writing: 5
text_busy: image_busy_1
next: 2501

node 2501 text
battery: medium
de: Bahnhof Lindhaven. Hier gibt es genau eine Steckdose, und die gehört jetzt mir.
en: Lindhaven station. There's exactly one socket here, and it's mine now.
next: 2502

node 2502 text
de: Der erste Zug fährt um 6:10. Nach Hamburg. Mira hat da eine Freundin.
en: The first train leaves at 6:10. To Hamburg. Mira has a friend there.
next: 2503

node 2503 text
de: Sie sitzt neben mir auf der Bank und schläft im Sitzen. Sie hat seit Tagen kaum geschlafen.
en: She's sitting next to me on the bench, asleep sitting up. She's hardly slept for days.
next: 2504 2505

node 2504 condition
if: proof eq 1
next: 2506

node 2505 condition
if: proof ne 1
next: 2508

node 2506 text
de: Ich habe ihr die Fotos gezeigt. Sie hat gesagt: Das ist ein Anfang. Noch keine Geschichte.
en: I showed her the photos. She said: That's a start. It's not a story yet.
next: 2510

node 2508 text
de: Sie hat gefragt, ob ich Fotos gemacht habe. Ich habe nein gesagt. Sie hat nur genickt.
en: She asked if I'd taken any photos. I said no. She just nodded.
next: 2510

node 2510 text
de: Paul aus unserem Haus kam eben von einer Party und ist am Hafen vorbeigeradelt. Halle 7 steht offen und ist leer, schreibt er. Besenrein.
en: Paul from our building was cycling home from a party past the harbour just now. Warehouse 7 is standing open and empty, he says. Swept clean.
next: 2511

node 2511 text
de: Der Zug kommt.
en: The train's coming.
next: 2512 2513

node 2512 decision
de: Kommt ihr zurück?
en: Will you come back?
next: 2515

node 2513 decision
de: Passt auf euch auf.
en: Look after each other.
next: 2517

node 2515 text
de: Irgendwann. Wenn wir etwas in der Hand haben, das sie nicht wegräumen können.
en: Some day. When we have something in our hands they can't clear away.
next: 2520

node 2517 text
de: Machen wir. Sie passt auf mich auf, ich passe auf sie auf. Das war schon immer so.
en: We will. She looks after me, I look after her. It's always been like that.
next: 2520

node 2520 textstatus
online_status: 0
de: Velna ist offline
en: Velna is offline
next: 2521

node 2521 bgchange
path: default
next: 2522

node 2522 bgsound
filename: loop
fadein: 3
fadeout: 3
next: 2523

node 2523 fadetext
de: Drei Wochen später
en: Three weeks later
next: 2524

node 2524 popup
title.de: Lindhavener Bote
title.en: Lindhavener Bote
de: Nordlicht Logistik weist alle Vorwürfe zurück. „Reine Verleumdung“, sagt die Geschäftsführung.
en: Nordlicht Logistik rejects all allegations. "Pure slander," says the management.
next: 2525

node 2525 text
online_status: 1
de: Das ist der einzige Artikel, den der Bote über Nordlicht gebracht hat. Tom hat sich bei Mira entschuldigt.
en: That's the only article the Bote has run about Nordlicht. Tom apologised to Mira.
next: 2526

node 2526 text
de: Wir wohnen jetzt in Hamburg, bei Miras Freundin. Zu dritt in zwei Zimmern.
en: We live in Hamburg now, at Mira's friend's. Three of us in two rooms.
next: 2527

node 2527 text
de: Mira schreibt die Geschichte trotzdem. Für eine Zeitung hier, die keine Angst vor Anwälten hat.
en: Mira is writing the story anyway. For a paper here that isn't afraid of lawyers.
next: 2528

node 2528 text
de: Und Jonas hat gestern geschrieben. Er hat eine Kopie der Frachtlisten. Er weiß nur noch nicht, wem er sie geben soll.
en: And Jonas wrote yesterday. He has a copy of the cargo lists. He just doesn't know who to give them to yet.
next: 2529

node 2529 text
de: Ich wüsste da jemanden. Aber das ist eine andere Geschichte.
en: I might know someone. But that's another story.
next: 2530 2531

# The first answer of chapter 1 still counts: did the player ask what had happened (trust)?
node 2530 condition
if: trust eq 1
next: 2532

node 2531 condition
if: trust ne 1
next: 2533

node 2532 text
de: In der ersten Nacht hast du gefragt, was passiert ist. Ich glaube, deshalb habe ich dir alles erzählt.
en: On the first night you asked what had happened. I think that's why I told you everything.
next: 2535

node 2533 text
de: In der ersten Nacht dachtest du, ich mache Witze. Danke, dass du trotzdem geblieben bist.
en: On the first night you thought I was joking. Thank you for staying anyway.
next: 2535

node 2535 text
de: Ich vermisse das Meer. Hier gibt es nur die Elbe, und die riecht nach Schiff.
en: I miss the sea. All there is here is the Elbe, and it smells of ships.
next: 2536

node 2536 text
de: Mira will dir auch noch was schreiben. Ich lasse dich mitlesen.
en: Mira wants to write something to you too. I'll let you read along.
next: 2537

node 2537 chattype
switch_to: mira
next: 2950

# Back from Mira's last message (23_halle_mira.story).

node 2540 text
de: Sie ist unmöglich. Ich hab sie lieb.
en: She's impossible. I love her.
next: 2541

node 2541 text
de: Gute Nacht, %username%. Diesmal schlafe ich wirklich.
en: Good night, %username%. This time I really am going to sleep.
next: 2542

node 2542 textstatus
online_status: 0
de: Ende – Der erste Zug
en: The end – The first train
next: 2590

# The end of the story on this path. It already names a next chapter, so that a content update can
# append one to it.
node 2590 chapterend
next_chapter_id: 4
