# Chapter 3, the chat between Mira (left) and Velna (right) at the very end, three weeks later. Velna
# lets the player read along; Mira writes to the player through her sister. One visit per ending,
# each started from 20_halle_velna.story and ending with a switch back to Velna's own chat:
#   2900  "Morgen am Kai": the sisters are home, Nordlicht has fallen
#   2950  "Der erste Zug": the sisters are in Hamburg, Nordlicht carries on

chapter 3

# ---- Ending "Morgen am Kai" --------------------------------------------------------------------

node 2900 text
de: Ist %username% noch da? Dann lies mit, bitte.
en: Is %username% still there? Then read along, please.
next: 2901

node 2901 textuser
de: Liest mit.
en: Reading along.
next: 2902

node 2902 text
de: Ich habe dir einen Zettel unter die Tür geschoben: Vertrau niemandem, der dir schreibt. Und dann hast du ausgerechnet einer fremden Nummer vertraut.
en: I slipped a note under your door: don't trust anyone who writes to you. And then you went and trusted a stranger's number.
next: 2903

node 2903 text
de: Zum Glück.
en: Thank God you did.
next: 2904

node 2904 textuser
de: Sag das bloß nicht Mama.
en: Just don't tell Mum.
next: 2905

node 2905 text
de: Zu spät. Sie kommt Sonntag. Mit Kuchen. Mit sehr viel Kuchen.
en: Too late. She's coming on Sunday. With cake. With a lot of cake.
next: 2906

node 2906 text
de: Danke, %username%. Ohne dich hätte meine Schwester die Halle allein gestürmt. Ich kenne sie.
en: Thank you, %username%. Without you my sister would have stormed that warehouse on her own. I know her.
next: 2907

node 2907 chattype
switch_to: velna
next: 2360

# ---- Ending "Der erste Zug" --------------------------------------------------------------------

node 2950 text
de: Ich sitze zwei Meter neben dir, und du schreibst mit %username%.
en: I'm sitting two metres away from you, and you're writing to %username%.
next: 2951

node 2951 textuser
de: Du wolltest doch was sagen.
en: You wanted to say something.
next: 2952

node 2952 text
de: Stimmt. Dann lies mit, %username%.
en: True. Then read along, %username%.
next: 2953

node 2953 text
de: Wir haben nicht gewonnen. Die Halle ist leer, und Nordlicht macht weiter.
en: We didn't win. The warehouse is empty, and Nordlicht carries on.
next: 2954

node 2954 text
de: Aber wir sind beide hier. Das war in dieser Nacht nicht selbstverständlich.
en: But we're both here. That night, that wasn't a given.
next: 2955

node 2955 textuser
de: Und deine Geschichte?
en: And your story?
next: 2956

node 2956 text
de: Die schreibe ich zu Ende. Und diesmal sage ich dir vorher, wohin ich gehe.
en: I'll finish it. And this time I'll tell you where I'm going before I go.
next: 2957

node 2957 chattype
switch_to: velna
next: 2540
