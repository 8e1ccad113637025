import { it } from 'vitest'
import { createMarkdownParser } from './markdown_parser'
import { Marked } from 'marked'
import markedKatex from 'marked-katex-extension'
const fence = '```'
const samples: Record<string, (i: number) => string> = {
  ts: (i) => `export function area${i}(radius: number): number {\n  // the area of circle ${i}\n  return Math.PI * radius ** 2\n}\n`,
  python: (i) => `def area_${i}(radius: float) -> float:\n    """The area of circle ${i}."""\n    return 3.14159 * radius ** 2\n`,
  rust: (i) => `fn area_${i}(radius: f64) -> f64 {\n    // the area of circle ${i}\n    std::f64::consts::PI * radius * radius\n}\n`,
  go: (i) => `func Area${i}(radius float64) float64 {\n\t// the area of circle ${i}\n\treturn math.Pi * radius * radius\n}\n`,
  sql: (i) => `SELECT id, price, area FROM listings -- batch ${i}\nWHERE area > ${i * 10} AND district = 'Thủ Đức'\nORDER BY price DESC;\n`,
}
const formulas = ['x^2 + y^2 = r^2', '\\frac{a+b}{c}', '\\sqrt{\\pi}', '\\sum_{i=1}^{n} i', '\\int_0^1 x\\,dx', 'e^{i\\pi} + 1 = 0']
function msg(round: number) {
  const languages = Object.keys(samples)
  const parts: string[] = []
  for (let i = 0; i < 30; i++) {
    const formula = formulas[i % formulas.length]
    parts.push(i % 2 ? `Inline, $${formula}$, within a sentence.` : `$$\n${formula}\n$$`)
    if (i < 20) {
      const language = languages[i % languages.length]
      parts.push(`${fence}${language}\n${samples[language](i + round * 100).repeat(3)}${fence}`)
    }
  }
  const prose =
    'The listing in **Quận 1** was compared with three others nearby; the _price per square metre_ is within the range of the district, and [the report](https://example.org/report) has the details. '
  let text = `# Round ${round}\n\n` + parts.join('\n\n')
  let p = 0
  while (text.length < 100_000) text += `\n\n${p++ % 7 === 0 ? '## Section ' + p + '\n\n' : ''}${prose.repeat(4)}`
  return text
}
it('perf', async () => {
  const parser = createMarkdownParser()
  await parser.render(msg(0))
  for (let r = 1; r < 4; r++) {
    const t = performance.now()
    const b = await parser.render(msg(r))
    console.log('render', (performance.now() - t).toFixed(0), b.length)
  }
  const noHl = createMarkdownParser(async (code) => `<pre>${code}</pre>`)
  for (let r = 4; r < 6; r++) {
    const t = performance.now()
    await noHl.render(msg(r))
    console.log('no highlight', (performance.now() - t).toFixed(0))
  }
  const m = new Marked()
  m.use(markedKatex({ throwOnError: false }))
  for (let r = 6; r < 8; r++) {
    let t = performance.now()
    const toks = m.lexer(msg(r))
    console.log('lex', (performance.now() - t).toFixed(0))
    t = performance.now()
    m.parser(toks)
    console.log('parse', (performance.now() - t).toFixed(0))
  }
  const plain = new Marked()
  for (let r = 8; r < 10; r++) {
    const t = performance.now()
    plain.parse(msg(r))
    console.log('plain marked', (performance.now() - t).toFixed(0))
  }
})
