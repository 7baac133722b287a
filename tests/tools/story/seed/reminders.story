# Reminder texts, sent as local notifications while the player is away. The first pool (new)
# serves the first three reminders, the second (old) the later ones. The first text of each pool
# is the one sent when no name is known, so it holds no %username%.

text reminder_new_1
de: Ich bin wieder da. Bist du noch wach?
en: I'm back. Are you still awake?

text reminder_new_2
de: %username%? Ich bin zurück.
en: %username%? I'm back.

text reminder_new_3
de: Da bin ich wieder. Es ist etwas passiert.
en: Here I am again. Something happened.

text reminder_new_4
de: Hey, %username%, hast du einen Moment?
en: Hey %username%, do you have a moment?

text reminder_new_5
de: Ich habe dir geschrieben. Schau bitte nach.
en: I wrote to you. Please have a look.

text reminder_new_6
de: Bin wieder online, %username%. Bist du da?
en: Back online, %username%. Are you there?

text reminder_new_7
de: %username%, ich brauche deinen Rat.
en: %username%, I need your advice.

text reminder_new_8
de: Ich konnte nicht schlafen. Schreibst du mir?
en: I couldn't sleep. Will you write to me?

text reminder_new_9
de: Es regnet immer noch. Ich bin wieder da.
en: It's still raining. I'm back.

text reminder_new_10
de: Ich habe Neuigkeiten, %username%.
en: I have news, %username%.

text reminder_new_11
de: Sorry, das hat gedauert. Jetzt bin ich da.
en: Sorry, that took a while. I'm here now.

text reminder_new_12
de: Hörst du mich? Ich bin zurück.
en: Can you hear me? I'm back, %username%.

text reminder_new_13
de: Ich bin zurück und habe etwas gefunden.
en: I'm back and I found something.

text reminder_new_14
de: %username%, bist du noch bei mir?
en: %username%, are you still with me?

text reminder_new_15
de: Die Tür ist wieder zu. Ich kann schreiben.
en: The door is shut again. I can write.

text reminder_new_16
de: Ich habe nachgedacht. Lass uns reden.
en: I've been thinking. Let's talk.

text reminder_new_17
de: Ich sitze wieder am Fenster. Schreib mir.
en: I'm back at the window. Write to me.

text reminder_new_18
de: Danke, dass du wartest, %username%.
en: Thanks for waiting, %username%.

text reminder_new_19
de: Mein Akku hält noch. Bist du da?
en: My battery is holding up. Are you there?

text reminder_new_20
de: Es ist so still hier. Antworte mir.
en: It's so quiet here. Answer me.

text reminder_new_21
de: %username%, ich bin wieder erreichbar.
en: %username%, you can reach me again.

text reminder_new_22
de: Ich bin zurück. Bitte lass mich nicht allein.
en: I'm back. Please don't leave me alone.

text reminder_new_23
de: Kurze Pause vorbei. Wo waren wir?
en: Short break over. Where were we?

text reminder_new_24
de: Ich habe etwas gehört. Schreibst du zurück?
en: I heard something. Will you write back?

text reminder_new_25
de: Bin wieder da, %username%. Alles okay bei dir?
en: Back again, %username%. Are you okay?

text reminder_new_26
de: Ich muss dir etwas zeigen.
en: I have to show you something.

text reminder_new_27
de: Ich bin da. Hast du meine Nachricht gesehen?
en: I'm here. Did you see my message?

text reminder_old_1
de: Wo bist du? Ich warte auf dich.
en: Where are you? I'm waiting for you.

text reminder_old_2
de: %username%, hast du mich vergessen?
en: %username%, have you forgotten me?

text reminder_old_3
de: Es ist lange still. Bitte melde dich.
en: It's been quiet for so long. Please get in touch.

text reminder_old_4
de: %username%, ich brauche dich immer noch.
en: %username%, I still need you.

text reminder_old_5
de: Ich schreibe ins Leere. Bist du noch da?
en: I'm writing into nothing. Are you still there?

text reminder_old_6
de: Bitte antworte mir, %username%.
en: Please answer me, %username%.

text reminder_old_7
de: %username%, ich habe Angst, allein weiterzumachen.
en: %username%, I'm scared to go on alone.

text reminder_old_8
de: %username%? Nur ein Wort, bitte.
en: %username%? Just one word, please.

text reminder_old_9
de: Ich warte noch. Ich warte immer noch.
en: I'm still waiting. I'm still waiting.

text reminder_old_10
de: Du fehlst mir, %username%.
en: I miss you, %username%.

text reminder_old_11
de: Kommst du zurück? Ich halte durch.
en: Will you come back? I'm holding on.

text reminder_old_12
de: %username%, die Geschichte ist noch nicht zu Ende.
en: %username%, the story isn't over yet.
