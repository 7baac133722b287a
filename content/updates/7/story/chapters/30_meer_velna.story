# Chapter 4, Velna's own chat: what the sea keeps. Shipped as content update 7 (content/updates/7),
# it continues both endings of chapter 3: "Morgen am Kai" (node 2390, from 3000) and "Der erste Zug"
# (node 2590, from 3100). Both strands learn of Mira's hidden copy of the evidence and meet at 3200,
# the way to Opa's beach hut. It sets no new variables (an update that adds one needs a restart) and
# tests chapters 1–3's: courage, notebook, kennzeichen, police, trust, jonas, proof.
#
# Ids: 3000–3049 after "Morgen am Kai", 3100–3149 after "Der erste Zug", 3150–3199 the way back,
# 3200–3299 the hut, 3300–3399 the evening. Mira's chat is 31_meer_mira.story, Reuter's and Tom's
# 32_meer_andere.story.

chapter 4
title: Was das Meer behält

# ---- After "Morgen am Kai" (from node 2390) ---------------------------------------------------

node 3000 fadetext
de: Drei Tage später
en: Three days later
next: 3001

node 3001 text
online_status: 1
battery: high
de: %username%? Bist du noch da? Ich glaube, ich hab drei Tage lang geschlafen.
en: %username%? Are you still there? I think I slept for three days.
next: 3002

node 3002 text
de: Mira ist aus dem Krankenhaus raus. Sie wohnt jetzt bei mir auf dem Sofa und beschwert sich über die Federn.
en: Mira's out of hospital. She's staying on my sofa and complaining about the springs.
next: 3003

node 3003 text
de: Es ist schön, sie meckern zu hören.
en: It's nice to hear her grumble.
next: 3004

node 3004 text
de: Aber es ist nicht vorbei. Nordlicht sagt, in den Fässern war Reinigungsmittel. Alles legal, alles mit Papieren.
en: But it isn't over. Nordlicht says the drums held cleaning fluid. All legal, all with papers.
next: 3005

node 3005 text
de: Und die Fässer sind weg. Über Nacht, aus einer Halle, die Reuter versiegelt hatte.
en: And the drums are gone. Overnight, out of a warehouse Reuter had sealed.
next: 3006 3007

node 3006 condition
if: proof eq 1
next: 3008

node 3007 condition
if: proof ne 1
next: 3009

node 3008 text
de: Wir haben meine Fotos. Aber Nordlichts Anwalt sagt schon, die seien gestellt.
en: We've got my photos. But Nordlicht's lawyer is already saying they were staged.
next: 3010

node 3009 text
de: Fotos haben wir keine. Ich hatte in der Halle nur Augen für Mira.
en: We haven't got any photos. In the warehouse I only had eyes for Mira.
next: 3010

node 3010 text
de: Mira sagt, es gibt noch etwas. Etwas, das sie niemandem gezeigt hat.
en: Mira says there's something else. Something she hasn't shown anyone.
next: 3011 3012

node 3011 decision
de: Was denn?
en: What is it?
next: 3013

node 3012 decision
de: Warum erst jetzt?
en: Why only now?
next: 3014

node 3013 text
de: Sie sagt es mir nicht am Telefon. Nicht mal hier in der Wohnung. Sie schreibt es lieber.
en: She won't say it on the phone. Not even here in the flat. She'd rather write it.
next: 3015

node 3014 text
de: Weil jeder, dem sie davon erzählt hätte, in Gefahr gewesen wäre. Sagt sie. Sie hatte mit fast allem recht.
en: Because anyone she'd told would have been in danger. She says. She was right about almost everything.
next: 3015

node 3015 text
de: Ich lass dich mitlesen. Sie schreibt mir vom Sofa aus. Drei Meter weit weg. Typisch.
en: I'll let you read along. She's writing to me from the sofa. Three metres away. Typical.
next: 3016

node 3016 chattype
switch_to: mira
next: 3400

# Back from Mira's chat (3400–3409).

node 3020 text
de: Opas Hütte. Natürlich. Da hat sie früher auch ihr Tagebuch versteckt.
en: Opa's hut. Of course. She used to hide her diary there too.
next: 3021

node 3021 text
de: Mira kann mit dem Knie nicht mal die Treppe runter. Also geh ich.
en: Mira can't even get down the stairs with that knee. So I'm going.
next: 3150

# ---- After "Der erste Zug" (from node 2590) ---------------------------------------------------

node 3100 fadetext
de: Am nächsten Morgen
en: The next morning
next: 3101

node 3101 text
online_status: 1
battery: high
de: Guten Morgen, %username%. Falls es in Hamburg Morgen wird. Hier ist alles grau.
en: Good morning, %username%. If morning ever comes in Hamburg. Everything here is grey.
next: 3102

node 3102 text
de: Wir sind bei Jule, Miras Freundin aus dem Studium. Ein Zimmer, ein Fenster, dahinter eine Brandmauer.
en: We're at Jule's, Mira's friend from university. One room, one window, and a fire wall behind it.
next: 3103

node 3103 text
de: Mira hat nicht geschlafen. Sie sitzt am Fenster und schreibt Listen.
en: Mira didn't sleep. She's sitting at the window writing lists.
next: 3104

node 3104 text
de: In den Nachrichten: Brand in einer Lagerhalle im Lindhavener Hafen. Keine Verletzten.
en: On the news: a fire in a warehouse at Lindhaven harbour. Nobody hurt.
next: 3105

node 3105 text
de: Sie haben Halle 7 angezündet. Damit niemand mehr nachsehen kann.
en: They set fire to Warehouse 7. So nobody can look any more.
next: 3106 3107

node 3106 decision
de: Dann ist es vorbei?
en: So it's over?
next: 3108

node 3107 decision
de: Gibt es noch irgendeinen Beweis?
en: Is there any proof left at all?
next: 3109

node 3108 text
de: Das hab ich Mira auch gesagt. Und sie hat gelacht. Zum ersten Mal seit Tagen.
en: That's what I said to Mira. And she laughed. For the first time in days.
next: 3110

node 3109 text
de: Genau das hab ich Mira gefragt. Und sie hat gelacht. Zum ersten Mal seit Tagen.
en: That's exactly what I asked Mira. And she laughed. For the first time in days.
next: 3110

node 3110 text
de: Ich lass dich mitlesen. Sie schreibt mir, obwohl ich neben ihr sitze. So bleibt es aufgeschrieben, sagt sie.
en: I'll let you read along. She's writing to me although I'm sitting right next to her. That way it's written down, she says.
next: 3111

node 3111 chattype
switch_to: mira
next: 3420

# Back from Mira's chat (3420–3429).

node 3120 text
de: Sie hat recht, dass jemand hinmuss. Und unrecht damit, dass sie das sein soll.
en: She's right that someone has to go. And wrong that it should be her.
next: 3121

node 3121 text
de: Sie haben Miras Gesicht gesehen, nicht meins. In der Halle war es dunkel.
en: They saw Mira's face, not mine. It was dark in the warehouse.
next: 3122 3123

node 3122 decision
de: Nimm den nächsten Zug.
en: Take the next train.
next: 3124

node 3123 decision
de: Warte bis heute Abend, wenn es dunkel ist.
en: Wait till this evening, when it's dark.
next: 3125

node 3124 text
de: Okay. Der Regionalzug um zehn. Ich setz mich in den letzten Wagen.
en: Okay. The regional train at ten. I'll sit in the last carriage.
next: 3126

node 3125 text
de: Im Dunkeln sieht man am Strand gar nichts. Und bei Flut ist die Hütte kaum zu erreichen. Ich nehm den Zug um zehn.
en: In the dark you can't see a thing on the beach. And at high tide you can hardly reach the hut. I'm taking the ten o'clock train.
next: 3126

node 3126 text
de: Mira hat mir ihre Mütze aufgesetzt. Tarnung, sagt sie. Ich sehe aus wie ein Fischer.
en: Mira's put her hat on my head. Disguise, she says. I look like a fisherman.
next: 3127

node 3127 delay
delay_busy: 5000
online_status: 0
busy.de: Velna sitzt im Zug nach Lindhaven. Sie schreibt in %delay_countdown%.
busy.en: Velna is on the train to Lindhaven. She'll write in %delay_countdown%.
next: 3128

node 3128 text
online_status: 1
de: Lindhaven. Am Bahnhof hat mich niemand angesehen. Glaube ich.
en: Lindhaven. Nobody looked at me at the station. I think.
next: 3150

# ---- The way to the beach (both strands) -------------------------------------------------------

node 3150 text
de: Zur Hütte sind es zwei Kilometer. Entweder oben auf dem Deich oder unten durch die Dünen.
en: It's two kilometres to the hut. Either up on the dyke or down through the dunes.
next: 3151 3152

node 3151 decision
de: Nimm den Deich. Da siehst du jeden, der kommt.
en: Take the dyke. You'll see anyone coming.
next: 3153

node 3152 decision
de: Geh durch die Dünen. Da sieht dich keiner.
en: Go through the dunes. Nobody will see you there.
next: 3156

node 3153 text
de: Deich. Der Wind ist so stark, dass ich schräg laufe.
en: The dyke. The wind's so strong I'm walking at an angle.
next: 3154

node 3154 text
de: Schafe. Hunderte Schafe. Keins von ihnen arbeitet für Nordlicht, hoffe ich.
en: Sheep. Hundreds of sheep. None of them works for Nordlicht, I hope.
next: 3155

node 3155 text
de: Niemand hinter mir. Nur ein Radfahrer, und der hat es eilig.
en: Nobody behind me. Just a cyclist, and he's in a hurry.
next: 3159 3161

node 3156 text
de: Dünen. Sand in den Schuhen, Sand in den Haaren, Sand überall.
en: The dunes. Sand in my shoes, sand in my hair, sand everywhere.
next: 3157

node 3157 text
de: Hier haben Mira und ich Verstecken gespielt. Sie hat mich nie gefunden. Sie hat auch nie gesucht, hat sie später zugegeben.
en: Mira and I used to play hide-and-seek here. She never found me. She later admitted she never looked either.
next: 3158

node 3158 text
de: Hinter der letzten Düne sehe ich schon das Meer.
en: Behind the last dune I can already see the sea.
next: 3159 3161

node 3159 condition
if: courage gt 0
next: 3160

node 3161 condition
if: courage lt 1
next: 3162

node 3160 text
de: In der ersten Nacht wolltest du, dass ich rausgehe und Mira suche. Das war damals keine gute Idee. Heute ist es eine.
en: On the first night you wanted me to go out and look for Mira. It wasn't a good idea then. Today it is.
next: 3163

node 3162 text
de: In der ersten Nacht hast du gesagt: bleib drinnen. Du hattest recht. Heute kann ich nicht drinnen bleiben.
en: On the first night you told me to stay inside. You were right. Today I can't stay inside.
next: 3163

node 3163 sound
filename: moewen
loop: 1
fadein: 2
next: 3164

node 3164 text
de: Möwen. Überall Möwen. Früher haben wir ihnen Pommes geklaut. Oder sie uns.
en: Gulls. Gulls everywhere. We used to steal their chips. Or they stole ours.
next: 3165

node 3165 text
de: Ebbe. Das Watt glänzt bis zum Horizont.
en: Low tide. The mudflats shine all the way to the horizon.
next: 3200

# ---- Opa's hut --------------------------------------------------------------------------------

node 3200 image
filename: strandhuette
delay_writing: 4
text_busy: image_busy_1
next: 3201

node 3201 text
de: Opas Hütte. Vor dreißig Jahren blau gestrichen. Jetzt eher grau.
en: Opa's hut. Painted blue thirty years ago. Greyish now.
next: 3202

node 3202 text
de: An der Tür hängt ein Zahlenschloss. Vier Ziffern.
en: There's a combination lock on the door. Four digits.
next: 3203 3204

node 3203 condition
if: notebook eq 1
next: 3205

node 3204 condition
if: notebook ne 1
next: 3207

node 3205 text
de: Miras Notizbuch! Auf der letzten Seite steht eine Zahl, mit der ich nichts anfangen konnte: 1953. Das Jahr, in dem Opa die Hütte gebaut hat.
en: Mira's notebook! On the last page there's a number I couldn't make sense of: 1953. The year Opa built the hut.
next: 3206

node 3206 text
de: Das Schloss springt auf. Gut, dass du mich das Notizbuch hast mitnehmen lassen.
en: The lock springs open. Good thing you had me take the notebook.
next: 3220

node 3207 text
de: Ich hab keine Ahnung, welche Zahl. Miras Notizbuch liegt noch in ihrer Wohnung.
en: I've no idea which number. Mira's notebook is still in her flat.
next: 3208 3209

node 3208 decision
de: Probier das Jahr, in dem die Hütte gebaut wurde.
en: Try the year the hut was built.
next: 3210

node 3209 decision
add: courage 1
de: Brich das Fenster auf.
en: Force the window.
next: 3212

node 3210 text
de: Opa hat es jedem erzählt, der nicht schnell genug weglief. 1953. Eins, neun, fünf, drei.
en: Opa told everyone who didn't run away fast enough. 1953. One, nine, five, three.
next: 3211

node 3211 text
de: Es klickt. Ich kann nicht glauben, dass das geklappt hat.
en: It clicks. I can't believe that worked.
next: 3220

node 3212 text
de: Okay. Jacke um den Ellbogen und …
en: Okay. Jacket round my elbow and …
next: 3213

node 3213 sound
filename: tuer
loop: 0
fadein: 0
next: 3214

node 3214 text
de: Das Fenster war nicht mal verriegelt. In dieser Familie nehme nur ich Schlösser ernst.
en: The window wasn't even latched. I'm the only one in this family who takes locks seriously.
next: 3220

node 3220 text
de: Drinnen riecht es nach Teer und nach Sommer.
en: Inside it smells of tar and summer.
next: 3221

node 3221 text
de: Das Dielenbrett unter dem Fenster. Es wackelt noch genau wie früher.
en: The floorboard under the window. It still wobbles just like it used to.
next: 3222

node 3222 delay
delay_busy: 45
online_status: 0
busy.de: Velna hebelt das Dielenbrett hoch. Sie schreibt in %delay_countdown%.
busy.en: Velna is prising up the floorboard. She'll write in %delay_countdown%.
next: 3223

node 3223 text
online_status: 1
de: Muscheln. Eine alte Zigarrenkiste. Und darin, in einer Gefriertüte: eine Speicherkarte.
en: Shells. An old cigar box. And inside it, in a freezer bag: a memory card.
next: 3224

node 3224 text
de: Ich hab sie. %username%, ich hab sie!
en: I've got it. %username%, I've got it!
next: 3225

node 3225 soundoff
fadesound: 3163
fadeout: 2
next: 3226

node 3226 text
de: Warte.
en: Wait.
next: 3227

node 3227 sound
filename: schritte
loop: 0
fadein: 0
next: 3228

node 3228 text
de: Da ist jemand. Oben auf dem Parkplatz hinter dem Deich.
en: There's someone there. Up in the car park behind the dyke.
next: 3229

node 3229 text
de: Ein grauer Lieferwagen.
en: A grey van.
next: 3230 3231

node 3230 condition
if: kennzeichen eq 1
next: 3232

node 3231 condition
if: kennzeichen ne 1
next: 3233

node 3232 text
de: Ich hab Pauls Foto noch. LH NL 7 … Es ist derselbe Wagen. Der aus unserer Straße.
en: I've still got Paul's photo. LH NL 7 … It's the same van. The one from our street.
next: 3234

node 3233 text
de: Das Kennzeichen kann ich von hier nicht lesen. Aber ich kenne den Wagen. Der stand nachts vor unserem Haus.
en: I can't read the number plate from here. But I know that van. It stood outside our house at night.
next: 3234

node 3234 text
de: Zwei Männer steigen aus. Einer telefoniert und zeigt auf die Hütten.
en: Two men are getting out. One's on the phone, pointing at the huts.
next: 3235

node 3235 text
de: Was mach ich jetzt?
en: What do I do now?
next: 3236 3237 3238

node 3236 decision
de: Schreib Reuter. Sofort.
en: Text Reuter. Now.
next: 3240 3242

node 3237 decision
de: Versteck die Karte und bleib ruhig.
en: Hide the card and stay calm.
next: 3250

node 3238 decision
add: courage 1
de: Lauf übers Watt.
en: Run across the mudflats.
next: 3260

# -- Reuter

node 3240 condition
if: police eq 1
next: 3241

node 3242 condition
if: police ne 1
next: 3243

node 3241 text
de: Reuter hat gesagt, ich soll mich jederzeit melden. Jetzt ist jederzeit.
en: Reuter said to get in touch any time. Now's any time.
next: 3244

node 3243 text
de: Ich war nie bei Reuter. Ich hab nur ihre Nummer von Tom. Hoffentlich glaubt sie mir trotzdem.
en: I never went to Reuter. I've only got her number from Tom. I hope she believes me anyway.
next: 3244

node 3244 chattype
switch_to: reuter
next: 3440

# Back from Reuter's chat (3440–3449).

node 3245 text
de: Ich bleib drin. Auf dem Boden, unter dem Fenster. Die Karte in der Faust.
en: I'm staying in. On the floor, under the window. The card in my fist.
next: 3280

# -- Hiding

node 3250 text
de: Okay. Die Karte in die Socke. Die Kiste zurück, das Brett drauf.
en: Okay. The card into my sock. The box back, the board on top.
next: 3251

node 3251 text
de: Ich setz mich auf die Bank und tu so, als würde ich hier Urlaub machen. Im Oktober. Mit Muscheln.
en: I'm sitting on the bench pretending I'm on holiday here. In October. With shells.
next: 3252

node 3252 sound
filename: tuer
loop: 0
fadein: 0
next: 3253

node 3253 text
de: Er klopft. Er sagt, er will nur reden. Er kennt meinen Namen.
en: He's knocking. He says he only wants to talk. He knows my name.
next: 3254 3255

node 3254 condition
if: trust eq 1
next: 3256

node 3255 condition
if: trust ne 1
next: 3257

node 3256 text
de: In der ersten Nacht hast du gefragt, was passiert ist. Nicht, wer ich bin. Ich hör jetzt auf dich, nicht auf ihn.
en: On the first night you asked what had happened. Not who I was. I'm listening to you now, not to him.
next: 3258

node 3257 text
de: In der ersten Nacht hast du gedacht, das ist ein Scherz. Ich wünschte, du hättest recht gehabt.
en: On the first night you thought this was a joke. I wish you'd been right.
next: 3258

node 3258 text
de: Ich mach nicht auf. Ich ruf die Polizei. Laut, damit er es hört.
en: I'm not opening up. I'm calling the police. Loudly, so he can hear.
next: 3259

node 3259 text
de: Er ist weg. Aber der Wagen steht noch da.
en: He's gone. But the van's still there.
next: 3280

# -- The mudflats

node 3260 text
de: Das Watt ist trocken bis zur Sandbank. Ich renne.
en: The mudflats are dry out to the sandbank. I'm running.
next: 3261

node 3261 delay
delay_busy: 500
online_status: 0
busy.de: Velna rennt übers Watt. Sie schreibt in %delay_countdown%.
busy.en: Velna is running across the mudflats. She'll write in %delay_countdown%.
next: 3262

node 3262 text
online_status: 1
de: Ich bin an der Sandbank. Ein Schuh ist weg. Die Karte nicht.
en: I'm at the sandbank. One shoe's gone. The card isn't.
next: 3263

node 3263 text
de: Die beiden stehen am Ufer. Keiner von ihnen will in Lederschuhen ins Watt.
en: The two of them are standing on the shore. Neither of them wants to go into the mud in leather shoes.
next: 3264

node 3264 text
de: Aber die Flut kommt. Ich seh schon, wie sich die Priele füllen.
en: But the tide's coming in. I can already see the channels filling.
next: 3265 3266

node 3265 decision
de: Ruf die 112.
en: Call 112.
next: 3267

node 3266 decision
de: Lauf weiter zur Sandbank gegenüber.
en: Keep running to the next sandbank.
next: 3268

node 3267 text
de: Ich hab die 112 angerufen. Polizei und ein Boot. Peinlich. Aber lebendig.
en: I've called 112. Police and a boat. Embarrassing. But alive.
next: 3280

node 3268 gameover
next: 3269

# The story takes the player back to the choice after a game over.
node 3269 text
de: … nein. Das Wasser kam schneller, als ich rennen konnte. Ich steh wieder an der Sandbank. Noch mal.
en: … no. The water came faster than I could run. I'm back at the sandbank. Again.
next: 3265 3266

# ---- The police come -------------------------------------------------------------------------

node 3280 sound
filename: sirene
loop: 0
fadein: 1
next: 3281

node 3281 text
de: Sirenen. Vom Deich her.
en: Sirens. From the dyke.
next: 3282

node 3282 text
de: Die Männer springen in den Wagen. Zu spät. Ein Streifenwagen steht quer in der Ausfahrt.
en: The men jump into the van. Too late. A patrol car is parked across the exit.
next: 3283

node 3283 text
de: Reuter ist selbst gekommen. Mit Gummistiefeln. Ich hab sie noch nie so zufrieden gesehen.
en: Reuter came herself. In wellies. I've never seen her look so pleased.
next: 3284 3285

node 3284 condition
if: jonas gt 0
next: 3286

node 3285 condition
if: jonas eq 0
next: 3287

node 3286 text
de: Sie sagt, Jonas hat sich gestern bei ihr gemeldet und alles ausgesagt. Du hattest recht, ihm eine Chance zu geben.
en: She says Jonas came to her yesterday and told her everything. You were right to give him a chance.
next: 3288

node 3287 text
de: Sie sagt, Jonas hat sich gestern bei ihr gemeldet und alles ausgesagt. Wir haben ihm nie getraut. Vielleicht zu Unrecht.
en: She says Jonas came to her yesterday and told her everything. We never trusted him. Maybe we were wrong.
next: 3288

node 3288 text
de: Ich geb ihr die Karte. Sie hält sie gegen das Licht, als könnte sie die Daten sehen.
en: I give her the card. She holds it up to the light as if she could see the data.
next: 3289

node 3289 text
de: Sie sagt: Damit kriegen wir sie. Alle. Und dann will sie meine Aussage. Schon wieder.
en: She says: with this we'll get them. All of them. And then she wants my statement. Again.
next: 3290

node 3290 delay
delay_busy: 3000
online_status: 0
show_push: 1
busy.de: Velna sitzt bei Reuter im Auto und macht ihre Aussage. Sie schreibt in %delay_countdown%.
busy.en: Velna is in Reuter's car giving her statement. She'll write in %delay_countdown%.
next: 3300

# ---- The evening -----------------------------------------------------------------------------

node 3300 text
online_status: 1
de: Die Karte ist echt. Frachtlisten mit Unterschriften, Zollnummern, Fotos. Reuter hat sofort die Staatsanwaltschaft angerufen.
en: The card's genuine. Freight lists with signatures, customs numbers, photos. Reuter called the public prosecutor straight away.
next: 3301

node 3301 text
de: Und Mira hat Tom die Dateien geschickt. Er hat mir geschrieben.
en: And Mira sent Tom the files. He's written to me.
next: 3302

node 3302 chattype
switch_to: tom
next: 3460

# Back from Tom's chat (3460–3469).

node 3310 text
de: Morgen steht es im Boten. Erste Seite. Mira darf es selbst schreiben.
en: Tomorrow it'll be in the Bote. Front page. Mira gets to write it herself.
next: 3311

node 3311 text
de: Sie fragt, ob sie deinen Namen in den Dank schreiben darf.
en: She's asking if she can put your name in the thanks.
next: 3312 3313

node 3312 decision
de: Ja, schreib %username%.
en: Yes, put %username%.
next: 3314

node 3313 decision
de: Lieber nicht.
en: Better not.
next: 3315

node 3314 text
de: Dann steht da: Mit Dank an %username%, der geantwortet hat, als sonst niemand geantwortet hat.
en: Then it'll say: with thanks to %username%, who answered when nobody else did.
next: 3316

node 3315 text
de: Dann steht da: Mit Dank an jemanden, der geantwortet hat, als sonst niemand geantwortet hat.
en: Then it'll say: with thanks to someone who answered when nobody else did.
next: 3316

node 3316 fadetext
de: Am Abend
en: That evening
next: 3317

node 3317 bgsound
filename: loop
fadein: 2
fadeout: 2
next: 3318

node 3318 text
de: Wir sitzen auf dem Deich. Mira, ich, eine Tüte Pommes. Die Möwen beobachten uns.
en: We're sitting on the dyke. Mira, me, a bag of chips. The gulls are watching us.
next: 3319

node 3319 text
de: Mira ist doch noch gekommen, humpelnd und stolz. Sie sagt, das lässt sie sich nicht entgehen.
en: Mira turned up after all, limping and proud. She says she wasn't going to miss this.
next: 3320

node 3320 text
de: Sie will dir noch was sagen. Ich lass dich mitlesen.
en: She wants to tell you something. I'll let you read along.
next: 3321

node 3321 chattype
switch_to: mira
next: 3480

# Back from Mira's chat (3480–3489).

node 3330 text
de: Sie ist unmöglich. Und sie hat recht. Ich weiß auch nicht, wer du bist.
en: She's impossible. And she's right. I don't know who you are either.
next: 3331

node 3331 text
de: Aber ich weiß, dass du geantwortet hast. Das reicht mir.
en: But I know you answered. That's enough for me.
next: 3332

node 3332 text
de: Ich geh jetzt schlafen. Richtig schlafen. Ohne Wecker.
en: I'm going to sleep now. Properly. No alarm.
next: 3333

node 3333 text
de: Gute Nacht, %username%. Und danke.
en: Good night, %username%. And thank you.
next: 3334

node 3334 textstatus
online_status: 0
de: Ende – Was das Meer behält
en: The end – What the sea keeps
next: 3390

# The end of the story so far; it names the next chapter so that a later update can append to it.
node 3390 chapterend
next_chapter_id: 5
