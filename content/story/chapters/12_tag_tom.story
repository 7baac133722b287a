# Chapter 2, Velna's chat with Tom Aydin, Mira's editor at the Lindhavener Bote, which Velna lets
# the player read (text = Tom, textuser = Velna). Two visits: after Mira's flat, and in the
# afternoon if Velna keeps away from the police (police 0) and asks to see the paper's archive.

chapter 2

# ---- After Mira's flat (from node 1264) --------------------------------------------------------

node 1300 textstatus
de: Velna hat dich zum Chat mit Tom hinzugefügt
en: Velna added you to her chat with Tom
next: 1301

node 1301 textuser
de: Tom, hier ist Velna. Miras Schwester. Hat sie sich bei dir gemeldet?
en: Tom, it's Velna. Mira's sister. Have you heard from her?
next: 1302

node 1302 delay
delay_busy: 180
busy.de: Warten auf Tom. Er antwortet in %delay_countdown%.
busy.en: Waiting for Tom. He'll answer in %delay_countdown%.
next: 1303

node 1303 text
de: Nein. Und das macht mir Sorgen.
en: No. And that worries me.
next: 1304

node 1304 text
delay_writing: 1
de: Heute Morgen war sie nicht in der Konferenz. In sechs Jahren hat sie keine einzige verpasst, ohne Bescheid zu sagen.
en: She didn't turn up to the morning meeting. In six years she's never missed one without letting me know.
next: 1305

node 1305 textuser
de: Jemand hat ihre Wohnung durchsucht. Ihr Laptop ist weg.
en: Someone's searched her flat. Her laptop's gone.
next: 1306

node 1306 text
de: Verdammt.
en: Damn.
next: 1307

node 1307 text
delay_writing: 1
de: Sie war kurz davor. Nordlicht Logistik, drei Monate Arbeit. Nächste Woche sollte es auf die Titelseite.
en: She was so close. Nordlicht Logistik, three months' work. It was going on the front page next week.
next: 1308

node 1308 text
delay_writing: 1
de: Vorgestern haben deren Anwälte angerufen. Zweimal. Die wussten, woran sie schreibt, bevor ich den Text überhaupt gesehen hatte.
en: Their lawyers rang the day before yesterday. Twice. They knew what she was writing before I'd even seen the piece.
next: 1309

node 1309 textuser
de: Wer hat es ihnen erzählt?
en: Who told them?
next: 1310

node 1310 text
delay_writing: 1
de: Wenn ich das wüsste. Sie hatte eine Quelle im Hafen. Den Namen hat sie mir nie gesagt, zu seinem Schutz.
en: I wish I knew. She had a source at the harbour. She never told me his name. To protect him.
next: 1311

node 1311 text
delay_writing: 1
de: Velna, ich hab eine kleine Zeitung und zwölf Leute, die davon leben. Wenn Nordlicht uns verklagt, sind wir erledigt.
en: Velna, I've got a small paper and twelve people who make their living from it. If Nordlicht sues us, we're finished.
next: 1312

node 1312 textuser
de: Es geht um Mira, Tom.
en: This is about Mira, Tom.
next: 1313

node 1313 text
de: Ich weiß. Entschuldige.
en: I know. I'm sorry.
next: 1314

node 1314 text
delay_writing: 1
de: Geh zur Polizei. Frag nach Rike Reuter. Sie ist anstrengend, aber sie lässt sich nicht kaufen.
en: Go to the police. Ask for Rike Reuter. She's hard work, but nobody can buy her.
next: 1315

node 1315 textuser
de: Und du?
en: And you?
next: 1316

node 1316 text
delay_writing: 1
de: Ich ruf die Anwälte zurück und hör mir an, was sie wollen. Schreib mir, wenn du was hörst. Egal, wann.
en: I'll call the lawyers back and hear what they want. Write to me if you hear anything. Any time.
next: 1317

node 1317 chattype
switch_to: velna
next: 1340

# ---- The paper's archive (from node 1672, police 0) --------------------------------------------

node 1320 textuser
delay_writing: 1
de: Darf ich in euer Archiv? Ich will wissen, was Mira über Nordlicht gefunden hat.
en: Can I look through your archive? I want to know what Mira found out about Nordlicht.
next: 1321

node 1321 text
delay_writing: 1
de: Komm vorbei, ich lass dich rein. Aber du warst nie hier.
en: Come over, I'll let you in. But you were never here.
next: 1322

node 1322 chattype
switch_to: velna
next: 1673
