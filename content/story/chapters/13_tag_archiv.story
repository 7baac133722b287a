# Chapter 2, Mira's old chat with her source at the harbour, restored from her phone's backup on
# Velna's old phone. Here text is the source (left) and textuser is Mira (right). The source's test
# question ("ask me which quay") is what Velna may put to the unknown number later (node 1604).

chapter 2

node 1400 textstatus
de: Chat aus einer Sicherung wiederhergestellt
en: Chat restored from a backup
next: 1401

node 1401 fadetext
de: Vor drei Wochen
en: Three weeks ago
next: 1402

node 1402 text
de: Sie schreiben über Nordlicht?
en: You're writing about Nordlicht?
next: 1403

node 1403 textuser
de: Wer sind Sie? Woher haben Sie diese Nummer?
en: Who are you? Where did you get this number?
next: 1404

node 1404 text
delay_writing: 1
de: Von Ihrer Karte. Sie haben eine am Kai liegen lassen.
en: From your card. You left one lying on the quay.
next: 1405

node 1405 text
delay_writing: 1
de: Ich arbeite da. Nachtschicht, Kai 4. Meinen Namen brauchen Sie nicht.
en: I work there. Night shift, quay 4. You don't need my name.
next: 1406

node 1406 textuser
de: Was ist in Halle 7?
en: What's in Warehouse 7?
next: 1407

node 1407 text
de: Nichts, was auf einer Liste steht.
en: Nothing that's on any list.
next: 1408

node 1408 text
delay_writing: 1
de: Dienstags und donnerstags um zwei kommen Container. Ohne Papiere. Der Zoll sieht die nie.
en: Tuesdays and Thursdays at two, containers come in. No papers. Customs never sees them.
next: 1409

node 1409 textuser
de: Warum erzählen Sie mir das?
en: Why are you telling me this?
next: 1410

node 1410 text
delay_writing: 1
de: Letztes Jahr hat einer von uns Fragen gestellt. Jetzt arbeitet er nicht mehr da. Und in Lindhaven wohnt er auch nicht mehr.
en: Last year one of us asked questions. Now he doesn't work there any more. And he doesn't live in Lindhaven any more either.
next: 1411

node 1411 textuser
de: Ich brauche Beweise. Fotos. Frachtpapiere.
en: I need proof. Photos. Shipping papers.
next: 1412

node 1412 text
de: Geben Sie mir eine Woche.
en: Give me a week.
next: 1413

node 1413 fadetext
de: Vor vier Tagen
en: Four days ago
next: 1414

node 1414 text
delay_writing: 1
de: Die ahnen was. Jemand hat meinen Spind aufgebrochen.
en: They suspect something. Someone broke into my locker.
next: 1415

node 1415 text
delay_writing: 1
de: Schreiben Sie mir nicht mehr an diese Nummer. Ich melde mich von einer anderen.
en: Don't write to this number any more. I'll get in touch from another one.
next: 1416

node 1416 textuser
de: Und woran erkenne ich, dass Sie es sind?
en: And how will I know it's you?
next: 1417

node 1417 text
de: Fragen Sie mich, an welchem Kai ich arbeite.
en: Ask me which quay I work on.
next: 1418

node 1418 fadetext
de: Vorgestern, 23:48
en: The day before yesterday, 11:48 pm
next: 1419

# Mira's last message; it never reached him.
node 1419 textuser
zugestellt: "0"
de: Ich hab genug. Donnerstag geh ich selbst hin.
en: I've got enough. On Thursday I'm going there myself.
next: 1420

node 1420 chattype
switch_to: velna
next: 1440
