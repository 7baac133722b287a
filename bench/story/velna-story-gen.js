// The generated bench story in the game's own source format: the same knots, lines, delays,
// condition and answers as ink-story-gen.js, drawn with the same generator in the same order, so
// that both engines play the same story.
//   node velna-story-gen.js N L > knots.story
// N knots of L heroine lines each. Every line carries its delay as delay_writing. After the lines a
// branch of two conditions on trust (the ink side's "trust > X" and its complement) leads either
// through the line "I trust you a bit more now." or straight to the two or three answers; each answer
// adds c-1 to trust and 1 to flags and leads on one to three knots, or to the end of the story.
const N = +process.argv[2] || 2000, L = +process.argv[3] || 10;
let seed = 42; const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;

// Ids: 1 the start, 2 the end of the story, knot i from 100 + 20 i: its lines, then the two
// conditions, the trust line and the answers.
const START = 1, END = 2, STRIDE = 20;
const base = (i) => 100 + STRIDE * i;
if (L > STRIDE - 6) throw new Error(`at most ${STRIDE - 6} lines per knot`);
const out = [];
const text = (t) => `de: ${t}\nen: ${t}\n`;
out.push('# Generated bench story: ' + N + ' knots of ' + L + ' lines.\n');
out.push('variable 90 name\ntype: input\nvalue: "Alex"\n');
out.push('variable 91 flags\ntype: decision\nvalue: 0\n');
out.push('chapter 1\n');
out.push(`node ${START} start\n${text('Bench story')}next: ${base(0)}\n`);
out.push(`node ${END} chapterend\nnext_chapter_id: 2\n`);
for (let i = 0; i < N; i++) {
  const b = base(i), condYes = b + L, condNo = b + L + 1, trustLine = b + L + 2, answer0 = b + L + 3;
  for (let j = 0; j < L; j++) {
    const delay = 1 + Math.floor(rnd() * 5);
    const next = j + 1 < L ? `${b + j + 1}` : `${condYes} ${condNo}`;
    out.push(`node ${b + j} text\ndelay_writing: ${delay}\n` +
             text(`Message ${i}.${j}, %name%, I am thinking about what happened today and it is late.`) +
             `next: ${next}\n`);
  }
  const x = Math.floor(rnd() * 5);
  const nc = 2 + Math.floor(rnd() * 2);
  const answers = [];
  for (let c = 0; c < nc; c++) answers.push(answer0 + c);
  out.push(`node ${condYes} condition\nif: trust gt ${x}\nnext: ${trustLine}\n`);
  out.push(`node ${condNo} condition\nif: trust lt ${x + 1}\nnext: ${answers.join(' ')}\n`);
  out.push(`node ${trustLine} text\n${text('I trust you a bit more now.')}next: ${answers.join(' ')}\n`);
  for (let c = 0; c < nc; c++) {
    const t = i + 1 + Math.floor(rnd() * 3);
    const target = t >= N ? END : base(t);
    out.push(`node ${answers[c]} decision\nadd: trust ${c - 1}\nadd: flags 1\n` +
             text(`Reply ${c} to message ${i}`) + `next: ${target}\n`);
  }
}
process.stdout.write(out.join('\n'));
