# Chapter 3, the chat between the unknown number (left: Jonas) and Velna (right), which Velna lets the
# player read. Three visits, each started from 20_halle_velna.story and ending with a switch back to
# Velna's own chat:
#   2700  at the fence: the number turns out to be Jonas, Mira's source; he offers to open the side door
#   2740  in the office, with photos: Jonas takes them to Reuter under his own name
#   2760  in the office, without photos: Jonas has nothing to show the police and tells them to run

chapter 3

# ---- At the fence ------------------------------------------------------------------------------

node 2700 textstatus
de: Velna hat dich zum Chat mit +49 160 4471203 hinzugefügt
en: Velna added you to her chat with +49 160 4471203
next: 2701

node 2701 text
de: Du bist gekommen.
en: You came.
next: 2702

node 2702 text
de: Ich sehe dich. Du stehst am Zaun. Dunkle Jacke, keine Mütze. Es regnet, Velna.
en: I can see you. You're at the fence. Dark jacket, no hat. It's raining, Velna.
next: 2703

node 2703 textuser
de: Wer bist du?
en: Who are you?
next: 2704

node 2704 text
de: Jonas. Ich arbeite hier, Nachtschicht im Lager. Ich war Miras Quelle.
en: Jonas. I work here, night shift in the warehouse. I was Mira's source.
next: 2705 2706

# How openly Velna answers depends on how far she trusted the number in chapter 2 (jonas 0, 1 or 2).
node 2705 condition
if: jonas gt 1
next: 2707

node 2706 condition
if: jonas lt 2
next: 2710

node 2707 textuser
de: Ich habe dir geglaubt. Bitte sag mir, dass das richtig war.
en: I believed you. Please tell me that was right.
next: 2708

node 2708 text
de: Es war richtig. Mira ist in der Halle, im Büro ganz hinten. Sie lebt.
en: It was. Mira is in the warehouse, in the office right at the back. She's alive.
next: 2715

node 2710 textuser
de: Warum sollte ich dir glauben? Du schreibst mir seit gestern, ich soll allein kommen.
en: Why should I believe you? You've been telling me to come alone since yesterday.
next: 2711

node 2711 text
de: Weil du allein vielleicht reinkommst. Bei Blaulicht ist alles weg, bevor der erste Wagen am Tor ist.
en: Because alone you might get in. With blue lights, everything would be gone before the first car reached the gate.
next: 2712

node 2712 text
de: Mira ist im Büro ganz hinten. Sie lebt. Beweisen kann ich dir das nicht.
en: Mira is in the office right at the back. She's alive. I can't prove it to you.
next: 2715

node 2715 text
de: Um zehn nach zwei macht der Wachmann seine Runde am Wasser. Dann mache ich dir die Seitentür auf.
en: At ten past two the guard does his round along the water. Then I'll open the side door for you.
next: 2716

node 2716 text
de: Nicht vorher. Geh nicht vorher rein, hörst du?
en: Not before. Don't go in before then, you hear me?
next: 2717

node 2717 textuser
de: Warum hilfst du mir?
en: Why are you helping me?
next: 2718

node 2718 text
de: Weil ich Mira das Zeug gezeigt habe. Und weil ich zu feige war, selbst zur Polizei zu gehen.
en: Because I'm the one who showed Mira the stuff. And because I was too much of a coward to go to the police myself.
next: 2719

node 2719 chattype
switch_to: velna
next: 2055

# ---- In the office, with photos ----------------------------------------------------------------

node 2740 textuser
de: Ich habe sie. Und Fotos von den Fässern. Neun Stück.
en: I've got her. And photos of the drums. Nine of them.
next: 2741

node 2741 text
de: Schick sie mir. Sofort.
en: Send them to me. Now.
next: 2742

node 2742 textstatus
de: Velna hat 9 Fotos gesendet
en: Velna sent 9 photos
next: 2743

node 2743 text
delay_writing: 6
de: Ich rufe Reuter an. Mit meinem Namen. Schluss mit anonym.
en: I'm calling Reuter. With my name. No more anonymous.
next: 2744

node 2744 text
de: Bleibt im Büro und macht das Licht aus. Ich stehe an der Tür.
en: Stay in the office and switch off the light. I'm at the door.
next: 2745

node 2745 chattype
switch_to: velna
next: 2166

# ---- In the office, without photos -------------------------------------------------------------

node 2760 textuser
de: Ich habe sie. Wir kommen raus.
en: I've got her. We're coming out.
next: 2761

node 2761 text
de: Nicht durch die Seitentür. Der Wachmann steht davor und telefoniert. Die holen den Transporter.
en: Not through the side door. The guard is standing right outside it, on the phone. They're bringing the van.
next: 2762

node 2762 textuser
de: Ruf die Polizei, Jonas.
en: Call the police, Jonas.
next: 2763

node 2763 text
delay_writing: 6
de: Und was soll ich denen zeigen? In einer Stunde ist die Halle leer, und ich bin der Spinner, den sie gefeuert haben.
en: And show them what? In an hour the warehouse will be empty, and I'll be the crank they fired.
next: 2764

node 2764 text
de: Hinten ist ein Fenster. Lauft. Ich halte ihn auf, so lange ich kann.
en: There's a window at the back. Run. I'll hold him off as long as I can.
next: 2765

node 2765 chattype
switch_to: velna
next: 2171
