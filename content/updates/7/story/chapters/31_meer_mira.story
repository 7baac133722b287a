# Chapter 4, Mira's chat with Velna: text is Mira (left), textuser Velna (right). Four visits: the
# hidden copy after "Morgen am Kai" (3400) and after "Der erste Zug" (3420), and the evening (3480).

chapter 4

# ---- After "Morgen am Kai" (from node 3016) --------------------------------------------------

node 3400 text
de: Ich hab eine Kopie gemacht. Von allem. Frachtlisten, Zollnummern, die Fotos von meiner Quelle.
en: I made a copy. Of everything. Freight lists, customs numbers, the photos from my source.
next: 3401

node 3401 textuser
de: Wo?
en: Where?
next: 3402

node 3402 text
de: Auf einer Speicherkarte. In Opas Strandhütte. Unter dem Dielenbrett, wo wir früher die Muscheln versteckt haben.
en: On a memory card. In Opa's beach hut. Under the floorboard where we used to hide our shells.
next: 3403

node 3403 textuser
de: Die Hütte steht noch?
en: The hut's still standing?
next: 3404

node 3404 text
de: Seit siebzig Jahren. Die steht auch noch, wenn Nordlicht längst pleite ist.
en: For seventy years. It'll still be standing when Nordlicht's long gone bust.
next: 3405

node 3405 text
de: Aber geh nicht allein. Bitte.
en: But don't go alone. Please.
next: 3406

node 3406 textuser
de: Ich bin nicht allein. %username% ist dabei.
en: I won't be alone. %username%'s with me.
next: 3407

node 3407 chattype
switch_to: velna
next: 3020

# ---- After "Der erste Zug" (from node 3111) --------------------------------------------------

node 3420 text
de: Es gibt eine Kopie. Frachtlisten, Zollnummern, die Fotos, die mir meine Quelle gegeben hat.
en: There's a copy. Freight lists, customs numbers, the photos my source gave me.
next: 3421

node 3421 textuser
de: Und das sagst du erst jetzt?
en: And you're only telling me now?
next: 3422

node 3422 text
de: Ich hab sie versteckt, bevor ich zur Halle bin. Falls ich nicht zurückkomme.
en: I hid it before I went to the warehouse. In case I didn't come back.
next: 3423

node 3423 text
de: Auf einer Speicherkarte. In Opas Strandhütte in Lindhaven. Unter dem Dielenbrett mit den Muscheln.
en: On a memory card. In Opa's beach hut in Lindhaven. Under the floorboard with the shells.
next: 3424

node 3424 textuser
de: In Lindhaven. Wo sie uns suchen.
en: In Lindhaven. Where they're looking for us.
next: 3425

node 3425 text
de: Ich weiß. Deshalb geh ich.
en: I know. That's why I'm going.
next: 3426

node 3426 textuser
de: Du gehst nirgendwohin. Du kannst kaum laufen.
en: You're not going anywhere. You can hardly walk.
next: 3427

node 3427 chattype
switch_to: velna
next: 3120

# ---- The evening (from node 3321) ------------------------------------------------------------

node 3480 text
de: Hier ist Mira. Danke. Du hast meiner Schwester geantwortet, als ich es nicht konnte.
en: Mira here. Thank you. You answered my sister when I couldn't.
next: 3481

node 3481 text
de: Sie hat mir erzählt, wie sie auf deine Nummer gekommen ist. Der Zettel in meiner Manteltasche.
en: She told me how she came by your number. The note in my coat pocket.
next: 3482

node 3482 text
de: Den hat mir jemand am Kai in die Hand gedrückt. Für den Notfall, hieß es. Ich dachte, es wäre die Nummer meiner Quelle.
en: Someone pressed it into my hand at the quay. For emergencies, they said. I thought it was my source's number.
next: 3483

node 3483 text
de: War sie nicht. Jonas hat sie nie gesehen.
en: It wasn't. Jonas has never seen it.
next: 3484

node 3484 text
de: Ich weiß bis heute nicht, wer du bist.
en: I still don't know who you are.
next: 3485

node 3485 textuser
de: Mira. Hör auf, %username% Angst zu machen.
en: Mira. Stop scaring %username%.
next: 3486

node 3486 chattype
switch_to: velna
next: 3330
