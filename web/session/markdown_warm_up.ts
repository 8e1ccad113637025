// The first message a parser renders pays for loading and compiling what renders it: the script
// engine runs the lexer's rules, the maths renderer and the sanitizer-bound HTML writers slowly until
// it has seen them run, and the highlighter loads its WebAssembly engine. On a busy machine that made
// the first long message take seconds. A sample that goes through the same rules, rendered a few
// times while the page is idle, pays it before anyone waits.
import type { Highlight, MarkdownBlock, MarkdownParser } from './markdown_parser'

/** A sample of what replies hold: every kind of block and inline rule, maths and a code block. */
export function warmUpSample(round: number): string {
  const fence = '```'
  const sections: string[] = []
  for (let i = 0; i < 20; i++) {
    const n = round * 10 + i
    sections.push(
      `## Section ${n}\n\nThe listing **${n}** in _Quận ${i + 1}_ costs \`${n}\` tỷ; see [the report](https://example.org/${n} "Report") ` +
        `or <https://example.org/${n}>, with ~~old~~ figures and a line  \nbreak.\n\n` +
        `- an item with $x_${i}^2 + y^2$\n  - nested, with *emphasis*\n- [x] done\n\n1. first\n2. second\n\n` +
        `> A quote with \\frac and a [reference][r${n}].\n\n[r${n}]: https://example.org/r${n}\n\n` +
        `| Mã | Giá | Diện tích |\n|---|---:|:---:|\n| L${n} | ${n} tỷ | ${n * 10} m² |\n| L${n + 1} | ${n + 1} tỷ | ${n * 11} m² |\n\n` +
        `$$\n\\sum_{k=1}^{${n}} \\frac{k^2}{\\sqrt{k + ${i}}} = \\int_0^1 f(t)\\,dt\n$$\n\n` +
        `${fence}\nconst area${n} = Math.PI * r ** 2\n${fence}\n\n---\n\n<b>bold ${n}</b> and &amp; an entity.`,
    )
  }
  return sections.join('\n\n')
}

/** Each pass a task of its own, so that a message that comes meanwhile is not held behind the rest. */
const PASSES = 3

/**
 * Renders the sample, each pass once `idle` resolves (so that a warm-up holds a message up for one
 * pass at most); its blocks, for the page to warm its sanitizer with.
 */
export async function warmUp(
  parser: MarkdownParser,
  highlight: Highlight,
  idle: () => Promise<void> = async () => {},
): Promise<MarkdownBlock[]> {
  await highlight('warm', 'text')
  let blocks: MarkdownBlock[] = []
  for (let round = 0; round < PASSES; round++) {
    await new Promise((resolve) => setTimeout(resolve, 0))
    await idle()
    blocks = await parser.render(warmUpSample(round))
  }
  return blocks
}
