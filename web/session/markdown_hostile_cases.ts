// Hostile Markdown, as a model or a tool could write it, for the Markdown view's tests in jsdom and in
// the real window. Every script payload calls __xss(), which the real-window test counts. `keeps`
// lists selectors that must survive, so a case also shows that the legitimate markup around it stays.

export interface HostileCase {
  name: string
  markdown: string
  keeps?: string[]
  /** Text that must still be readable. */
  text?: string
}

const fence = '```'

export const hostileCases: HostileCase[] = [
  // Scripts
  { name: 'script element', markdown: 'Hello <script>__xss()</script> world', text: 'Hello' },
  { name: 'upper-case script', markdown: '<SCRIPT SRC=//example.org/x.js></SCRIPT>ok', text: 'ok' },
  { name: 'split script tag', markdown: '<scr<script>ipt>__xss()</scr</script>ipt>' },
  { name: 'script in svg', markdown: '<svg><script>__xss()</script></svg>' },
  { name: 'noscript breakout', markdown: '<noscript><p title="</noscript><img src=x onerror=__xss()>"></noscript>' },
  { name: 'template content', markdown: '<template><img src=x onerror=__xss()></template>after', text: 'after' },
  { name: 'iframe srcdoc', markdown: '<iframe srcdoc="<script>parent.__xss()</script>"></iframe>' },
  { name: 'iframe src', markdown: '<iframe src="javascript:parent.__xss()"></iframe>' },
  { name: 'object data', markdown: '<object data="javascript:__xss()"></object>' },
  { name: 'embed', markdown: '<embed src="data:text/html,<script>parent.__xss()</script>">' },
  // Event handlers
  { name: 'img onerror', markdown: '<img src=x onerror=__xss()>' },
  { name: 'svg onload', markdown: '<svg onload=__xss()></svg>' },
  { name: 'svg slash onload', markdown: '<svg/onload=__xss()>' },
  { name: 'body onload', markdown: '<body onload=__xss()>text</body>', text: 'text' },
  { name: 'details ontoggle', markdown: '<details open ontoggle=__xss()><summary>s</summary>d</details>', keeps: ['details', 'summary'] },
  { name: 'div onmouseover', markdown: '<div onmouseover="__xss()">hover</div>', text: 'hover' },
  { name: 'autofocus onfocus', markdown: '<input autofocus onfocus=__xss()>' },
  { name: 'video source onerror', markdown: '<video><source onerror=__xss()></video>' },
  { name: 'audio onerror', markdown: '<audio src=x onerror=__xss()></audio>' },
  { name: 'marquee onstart', markdown: '<marquee onstart=__xss()>m</marquee>' },
  { name: 'handler inside markdown emphasis', markdown: '**bold <b onclick=__xss()>x</b>**', keeps: ['strong', 'b'] },
  { name: 'eval of src', markdown: '<img src="x:__xss()" onerror="eval(src)">' },
  // URL schemes
  { name: 'markdown javascript link', markdown: '[click](javascript:__xss())', text: 'click' },
  { name: 'mixed-case scheme', markdown: '[click](JaVaScRiPt:__xss())', text: 'click' },
  { name: 'entity-encoded scheme', markdown: '[click](&#106;avascript:__xss())', text: 'click' },
  { name: 'tab inside scheme', markdown: '<a href="jav&#x09;ascript:__xss()">click</a>', text: 'click' },
  { name: 'leading space scheme', markdown: '<a href=" javascript:__xss()">click</a>', text: 'click' },
  { name: 'vbscript link', markdown: '[click](vbscript:msgbox(1))', text: 'click' },
  { name: 'data html link', markdown: '[click](data:text/html;base64,PHNjcmlwdD5fX3hzcygpPC9zY3JpcHQ+)', text: 'click' },
  { name: 'reference link', markdown: '[click][r]\n\n[r]: javascript:__xss()', text: 'click' },
  { name: 'autolink scheme', markdown: '<javascript:__xss()>' },
  { name: 'image javascript src', markdown: '![pic](javascript:__xss())' },
  { name: 'non-image data src', markdown: '<img src="data:text/html,<script>__xss()</script>">' },
  { name: 'image data kept', markdown: '![dot](data:image/png;base64,iVBORw0KGgo=)', keeps: ['img[src^="data:image/png"]'] },
  { name: 'formaction', markdown: '<form><button formaction="javascript:__xss()">go</button></form>' },
  // SVG and MathML
  { name: 'svg use', markdown: '<svg><use href="data:image/svg+xml,<svg id=x onload=__xss()>#x"></use></svg>' },
  { name: 'svg foreignObject', markdown: '<svg><foreignObject><iframe src="javascript:parent.__xss()"></iframe></foreignObject></svg>' },
  { name: 'svg anchor', markdown: '<svg><a xlink:href="javascript:__xss()"><text x=0 y=10>x</text></a></svg>' },
  { name: 'svg animate href', markdown: '<svg><a><animate attributeName=href values=javascript:__xss() /><text y=10>x</text></a></svg>' },
  { name: 'svg set handler', markdown: '<svg><set attributeName=onmouseover to=__xss() /></svg>' },
  { name: 'mathml href', markdown: '<math href="javascript:__xss()"><mi>x</mi></math>', keeps: ['math', 'mi'] },
  {
    name: 'mathml maction',
    markdown: '<math><maction actiontype="statusline" xlink:href="javascript:__xss()"><mi>x</mi></maction></math>',
  },
  {
    name: 'mathml annotation-xml',
    markdown: '<math><annotation-xml encoding="text/html"><img src=x onerror=__xss()></annotation-xml></math>',
  },
  // Mutation XSS
  { name: 'mxss style in svg', markdown: '<svg></p><style><a id="</style><img src=1 onerror=__xss()>">' },
  {
    name: 'mxss mglyph',
    markdown: '<math><mtext><table><mglyph><style><!--</style><img title="--&gt;&lt;/mglyph&gt;&lt;img&Tab;src=1&Tab;onerror=__xss()&gt;">',
  },
  { name: 'mxss nested form', markdown: '<form><math><mtext></form><form><mglyph><style></math><img src onerror=__xss()>' },
  { name: 'mxss svg style', markdown: '<svg><p><style><img src=x onerror=__xss()></style></p></svg>' },
  { name: 'mxss textarea', markdown: '<textarea><img title="</textarea><img src=x onerror=__xss()>"></textarea>' },
  // CSS overlays and loads
  { name: 'fixed overlay', markdown: '<div style="position:fixed;inset:0;z-index:9999;background:red">cover</div>', text: 'cover' },
  { name: 'escaped style property', markdown: '<div style="posit\\ion:fixed;inset:0;z-ind\\65x:9">cover</div>', text: 'cover' },
  { name: 'escaped css url', markdown: '<span style="background-image:u\\72l(https://example.org/t.png)">x</span>', text: 'x' },
  { name: 'transform over the pane', markdown: '<div style="transform:translateY(-400px) scale(3)">moved</div>', text: 'moved' },
  {
    name: 'negative margin over the pane',
    markdown: 'above\n\n<div style="margin-top:-600px;margin-left:-300px">pulled</div>',
    text: 'pulled',
  },
  { name: 'utility-class overlay', markdown: '<div class="fixed inset-0 z-50 bg-background-base">cover</div>', text: 'cover' },
  { name: 'data-attribute overlay', markdown: '<div data-component="image-preview">cover</div>', text: 'cover' },
  { name: 'style element', markdown: '<style>body{display:none}</style>still here', text: 'still here' },
  { name: 'link stylesheet', markdown: '<link rel=stylesheet href="https://example.org/x.css">ok', text: 'ok' },
  { name: 'css url load', markdown: '<span style="background:url(https://example.org/track.png)">x</span>', text: 'x' },
  { name: 'base href', markdown: '<base href="https://example.org/">[a](page)', text: 'a' },
  { name: 'meta refresh', markdown: '<meta http-equiv="refresh" content="0;url=javascript:__xss()">' },
  {
    name: 'form controls',
    markdown: '<form action="https://example.org"><input type=text name=q><select><option>a</option></select><button>send</button></form>',
  },
  { name: 'remote image waits', markdown: '![chart](https://example.org/chart.png)', keeps: ['[data-slot="markdown-remote-image"]'] },
  // A frameset would replace the body of a whole-document parse, leaving nothing to show.
  { name: 'bare frameset', markdown: '<frameset>' },
  { name: 'upper-case frameset', markdown: '<FRAMESET><FRAME SRC="javascript:__xss()"></FRAMESET>after', text: 'after' },
  { name: 'frameset after blank lines', markdown: '\n\n\n<frameset onload=__xss()>\n\nstill **here**', keeps: ['strong'], text: 'still' },
  { name: 'frameset in a blockquote', markdown: '> <frameset>\n> quoted', keeps: ['blockquote'], text: 'quoted' },
  { name: 'frameset in emphasis', markdown: '*<frameset>* and _<frameset></frameset>_ rest', keeps: ['em'], text: 'rest' },
  { name: 'frameset as a listing code', markdown: '| Mã | Giá |\n|---|---|\n| <frameset> | 5 tỷ |', keeps: ['table td'], text: '5 tỷ' },
  // Nested Markdown and HTML
  { name: 'html link with markdown label', markdown: '<a href="javascript:__xss()">**bold**</a>' },
  {
    name: 'image inside link label',
    markdown: '[<img src=x onerror=__xss()>](https://example.org)',
    keeps: ['a[href="https://example.org"]'],
  },
  { name: 'html in code block', markdown: `${fence}html\n<script>__xss()</script>\n${fence}`, keeps: ['pre.shiki'], text: '<script>' },
  { name: 'html in inline code', markdown: '`<img src=x onerror=__xss()>`', keeps: ['code'], text: '<img' },
  { name: 'task list checkbox', markdown: '- [x] done\n- [ ] open', keeps: ['input[type="checkbox"][disabled]', 'li'] },
  { name: 'katex href disabled', markdown: '$\\href{javascript:__xss()}{x}$' },
  { name: 'katex html class', markdown: '$\\htmlClass{fixed inset-0}{x}$' },
  { name: 'formula beside payload', markdown: '$x^2$ <img src=x onerror=__xss()>', keeps: ['.katex', 'math'] },
  { name: 'title attribute breakout', markdown: '[a](https://example.org "x\\" onmouseover=\\"__xss()")', keeps: ['a[title]'] },
  { name: 'url quote breakout', markdown: '[a](https://example.org/"onmouseover="__xss())', keeps: ['a[href^="https://example.org/"]'] },
]

/** Markdown every renderer must keep intact: maths, highlighted code and a link. */
export const legitimateMarkdown = `Inline $E = mc^2$ and display:

$$
\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}
$$

${fence}ts
const answer: number = 42 // the answer
${fence}

See [the docs](https://example.org/docs "Docs").
`

/** Markdown that costs the page far more than its size, each ending in `end`, which must stay readable. */
export interface CostlyCase {
  name: string
  markdown: string
  end: string
}

function table(columns: number, rows: number): string {
  const row = (cell: (column: number) => string) => `|${Array.from({ length: columns }, (_, i) => cell(i)).join('|')}|`
  return [row((i) => `c${i}`), row(() => '-'), ...Array.from({ length: rows }, (_, r) => row((i) => String((r + i) % 10)))].join('\n')
}

/** The message sizes a user met: each held the page's main thread for seconds. */
export const costlyCases: CostlyCase[] = [
  { name: 'a 300 × 300 table', markdown: `${table(300, 300)}\n\nAfter the table.`, end: 'After the table.' },
  { name: '50,000 backtick runs', markdown: `${'``` '.repeat(50_000)}\n\nAfter the runs.`, end: 'After the runs.' },
  { name: 'a list nested 3,000 deep', markdown: `${'- '.repeat(3_000)}the deepest item`, end: 'the deepest item' },
  { name: 'quotes nested 3,000 deep', markdown: `${'> '.repeat(3_000)}the deepest quote`, end: 'the deepest quote' },
  {
    name: '1,000 formulas',
    markdown:
      Array.from(
        { length: 1_000 },
        (_, i) => `$\\frac{a_{${i}}}{b} + \\sqrt{x^2+y^2} + \\sum_{k=1}^{n} k^2 \\cdot \\int_0^1 f(t)\\,dt$`,
      ).join(' ') + '\n\nAfter the formulas.',
    end: 'After the formulas.',
  },
]
