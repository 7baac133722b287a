# Joins chapter 4 to chapter 3's two endings, applied to every story file of the released story: each
# ending gains its first node of chapter 4, and the lines before them now close chapter 3.
/^node 2390 chapterend$/,/^$/ s/^next_chapter_id: 4$/next_chapter_id: 4\nnext: 3000/
/^node 2590 chapterend$/,/^$/ s/^next_chapter_id: 4$/next_chapter_id: 4\nnext: 3100/
s/^de: Ende – Morgen am Kai$/de: Ende von Kapitel 3 – Morgen am Kai/
s/^en: The end – Morning at the quay$/en: End of chapter 3 – Morning at the quay/
s/^de: Ende – Der erste Zug$/de: Ende von Kapitel 3 – Der erste Zug/
s/^en: The end – The first train$/en: End of chapter 3 – The first train/
