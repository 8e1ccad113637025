// The HTML of a Markdown message is written by the model or by tools, so it is untrusted: only the
// markup that the Markdown parser, the maths renderer and the code highlighter produce (and the
// plain formatting tags people write by hand) is kept. Everything that runs script, loads something
// without the user asking, or can lay itself over the rest of the window is removed.
import DOMPurify, { type Config } from 'dompurify'
import { PLAIN_CLASS } from './markdown_budget'

const htmlTags = [
  'a',
  'abbr',
  'b',
  'blockquote',
  'br',
  'caption',
  'code',
  'col',
  'colgroup',
  'dd',
  'del',
  'details',
  'div',
  'dl',
  'dt',
  'em',
  'figcaption',
  'figure',
  'h1',
  'h2',
  'h3',
  'h4',
  'h5',
  'h6',
  'hr',
  'i',
  'img',
  'input',
  'ins',
  'kbd',
  'li',
  'mark',
  'ol',
  'p',
  'pre',
  'q',
  's',
  'samp',
  'small',
  'span',
  'strong',
  'sub',
  'summary',
  'sup',
  'table',
  'tbody',
  'td',
  'tfoot',
  'th',
  'thead',
  'tr',
  'u',
  'ul',
  'var',
]
// What the maths renderer draws stretchy symbols with.
const svgTags = ['svg', 'g', 'path', 'line', 'rect']
// The maths renderer's accessible copy of every formula.
const mathTags = [
  'math',
  'semantics',
  'annotation',
  'mrow',
  'mi',
  'mn',
  'mo',
  'ms',
  'mtext',
  'mspace',
  'msup',
  'msub',
  'msubsup',
  'mfrac',
  'msqrt',
  'mroot',
  'mover',
  'munder',
  'munderover',
  'mtable',
  'mtr',
  'mtd',
  'mlabeledtr',
  'mstyle',
  'mpadded',
  'mphantom',
  'menclose',
  'merror',
  'mmultiscripts',
  'mprescripts',
  'none',
]

const attributes = [
  'class',
  'style',
  'title',
  'href',
  'target',
  'rel',
  'src',
  'alt',
  'width',
  'height',
  'align',
  'start',
  'type',
  'checked',
  'disabled',
  'open',
  'colspan',
  'rowspan',
  'aria-hidden',
  // maths renderer, SVG
  'viewbox',
  'preserveaspectratio',
  'd',
  'x',
  'y',
  'x1',
  'y1',
  'x2',
  'y2',
  'rx',
  'ry',
  'stroke',
  'stroke-width',
  'fill',
  // maths renderer, MathML
  'xmlns',
  'encoding',
  'mathvariant',
  'mathcolor',
  'mathbackground',
  'display',
  'displaystyle',
  'scriptlevel',
  'stretchy',
  'fence',
  'separator',
  'lspace',
  'rspace',
  'minsize',
  'maxsize',
  'accent',
  'accentunder',
  'largeop',
  'movablelimits',
  'symmetric',
  'linethickness',
  'notation',
  'columnalign',
  'columnspacing',
  'columnlines',
  'rowalign',
  'rowspacing',
  'rowlines',
  'depth',
  'voffset',
  'columnspan',
  'framespacing',
]

/** Schemes a link may use; a relative address or an anchor is fine too. */
const allowedUri = /^(?:(?:https?|mailto|tel):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i

/**
 * Class names the renderers write. Any other class is dropped: the page's own utility classes
 * (fixed, inset-0, z-50, ...) would otherwise let a message cover the window.
 */
const katexClasses = new Set(
  (
    'accent-body accent-full amsrm angl anglpad arraycolsep boldsymbol boxpad brace-center brace-left brace-right ' +
    'cancel-lap cancel-pad cd-arrow-pad cd-label-left cd-label-right cd-vert-arrow clap delimcenter delimsizing ' +
    'eqn-num fbox fcolorbox fleqn fontsize-ensurer frac-line halfarrow-left halfarrow-right hide-tail large-op ' +
    'leqno llap mainrm mathbb mathbf mathboldfrak mathboldsf mathcal mathfrak mathit mathitsf mathnormal mathrm ' +
    'mathscr mathsf mathsfit mathtt mfrac mml-eqn-num mover mspace msupsub mtable mtr-glue mult munder ' +
    'nulldelimiter op-limits op-symbol overline-line pstrut reflectbox rlap small-op sqrt svg-align textbb textbf ' +
    'textboldfrak textboldsf textfrak textit textitsf textrm textscr textsf texttt underline-line ' +
    'vertical-separator vlist vlist-r vlist-s vlist-t vlist-t2 x-arrow x-arrow-pad ' +
    // atoms and plain text, unstyled but part of the renderer's structure
    'mord mbin mrel mopen mclose mpunct minner mop mtight text base strut accent root tag'
  ).split(' '),
)
const classPatterns = [/^katex(?:-[\w-]+)?$/, /^(?:reset-)?size\d+$/, /^delim-size\d+$/, /^col-align-[lcr]$/, /^language-[\w+#.-]+$/]
// The highlighter's, and the one of text shown plain past the page's budget.
const highlighterClasses = new Set(['shiki', 'Quenra', 'line', PLAIN_CLASS])

function allowedClass(name: string): boolean {
  return katexClasses.has(name) || highlighterClasses.has(name) || classPatterns.some((p) => p.test(name))
}

/** A remote image is never fetched on its own: the user asks for it. */
export function isRemoteImage(src: string): boolean {
  return /^(?:https?:)?\/\//i.test(src.trim())
}

/** A `data:` address that holds an image; any other `data:` address is removed. */
function isImageData(src: string): boolean {
  return /^data:image\/[a-z0-9.+-]+[;,]/i.test(src.trim())
}

const config: Config = {
  ALLOWED_TAGS: [...htmlTags, ...svgTags, ...mathTags],
  ALLOWED_ATTR: attributes,
  ALLOWED_URI_REGEXP: allowedUri,
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
  // Forms and form controls go: only a task list's read-only check box is kept (see the hooks).
  FORBID_TAGS: ['form', 'button', 'select', 'textarea', 'option', 'style', 'link', 'base', 'meta', 'use', 'foreignObject'],
  RETURN_DOM_FRAGMENT: true,
}

// What a style attribute must hold for `cleanStyle` to find anything; most (the maths layout's
// heights and margins) hold none of it and are passed over without being parsed. A backslash could
// spell any of these words in an escaped form, so it sends the attribute through as well.
const riskyStyle = /position|z-index|url|image|element|\\/i

function cleanStyle(element: Element) {
  const raw = element.getAttribute('style') ?? ''
  if (!riskyStyle.test(raw)) return
  const style = (element as HTMLElement).style
  if (!style) return
  for (const property of Array.from(style)) {
    const value = style.getPropertyValue(property)
    // A positioned element could be laid over the permission buttons; a url() would load something.
    if (property === 'position' || property === 'z-index' || /\b(?:url|image|image-set|element)\s*\(/i.test(value)) {
      style.removeProperty(property)
    }
  }
  if (!style.length) element.removeAttribute('style')
  // Written again as the engine read it, so no escaped form is left for anything to read otherwise.
  else if (raw.includes('\\')) element.setAttribute('style', style.cssText)
}

function cleanElement(element: Element) {
  const tag = element.localName
  const classes = element.getAttribute('class')
  if (classes !== null) {
    const kept = classes.split(/\s+/).filter((c) => c && allowedClass(c))
    if (kept.length) element.setAttribute('class', kept.join(' '))
    else element.removeAttribute('class')
  }
  if (element.hasAttribute('style')) cleanStyle(element)

  if (tag !== 'a') {
    element.removeAttribute('href')
    element.removeAttribute('target')
    element.removeAttribute('rel')
  } else if (element.hasAttribute('href')) {
    element.setAttribute('target', '_blank')
    element.setAttribute('rel', 'noopener noreferrer')
  }

  if (element.hasAttribute('src')) {
    const src = element.getAttribute('src') ?? ''
    if (tag !== 'img' || (src.trim().toLowerCase().startsWith('data:') && !isImageData(src))) element.removeAttribute('src')
  }

  if (tag === 'input') {
    if ((element.getAttribute('type') ?? '').toLowerCase() !== 'checkbox') element.remove()
    else element.setAttribute('disabled', '')
  }
}

const purifier = DOMPurify(window)
purifier.addHook('afterSanitizeAttributes', (node) => {
  if (node.nodeType === 1) cleanElement(node as Element)
})

// Markup is parsed the way it will be inserted: as the content of an element (the Markdown view's
// root), in a document that runs no script and loads nothing. Parsed as a whole document instead, a
// <frameset> anywhere before the first text would replace the body, and there would be nothing to
// return.
const inert = new DOMParser().parseFromString('<!doctype html><title></title>', 'text/html')

function parseAsContent(html: string): DocumentFragment {
  const holder = inert.createElement('div')
  holder.innerHTML = html
  const fragment = inert.createDocumentFragment()
  fragment.append(...Array.from(holder.childNodes))
  return fragment
}

/** The sanitized form of rendered Markdown, ready to insert: a fragment for every input, empty at worst. */
export function sanitizeMarkdown(html: string): DocumentFragment {
  let fragment: unknown
  try {
    fragment = purifier.sanitize(parseAsContent(html), config)
  } catch (error) {
    console.error('[Markdown] sanitizing failed:', error)
  }
  if (!(fragment instanceof DocumentFragment)) return document.createDocumentFragment()
  for (const img of Array.from(fragment.querySelectorAll('img'))) {
    const src = img.getAttribute('src') ?? ''
    if (isRemoteImage(src)) img.replaceWith(remoteImagePlaceholder(img, src))
  }
  return fragment
}

/** A button in place of a remote image; the image loads when the user presses it. */
function remoteImagePlaceholder(img: HTMLImageElement, src: string): HTMLElement {
  const button = img.ownerDocument.createElement('button')
  button.type = 'button'
  button.setAttribute('data-slot', 'markdown-remote-image')
  button.title = src
  const alt = img.getAttribute('alt')?.trim()
  button.textContent = alt ? `Show image: ${alt}` : 'Show image'
  remoteImages.set(button, { src, alt: alt ?? '', title: img.getAttribute('title') ?? '' })
  return button
}

const remoteImages = new WeakMap<Element, { src: string; alt: string; title: string }>()
const placeholderSelector = '[data-slot="markdown-remote-image"]'

/** A copy of sanitized nodes whose remote-image placeholders still work. */
export function cloneSanitized(fragment: DocumentFragment): DocumentFragment {
  const copy = fragment.cloneNode(true) as DocumentFragment
  const placeholders = fragment.querySelectorAll(placeholderSelector)
  if (placeholders.length) {
    const copies = copy.querySelectorAll(placeholderSelector)
    placeholders.forEach((placeholder, i) => {
      const image = remoteImages.get(placeholder)
      if (image) remoteImages.set(copies[i], image)
    })
  }
  return copy
}

/** Loads the remote image behind a placeholder the user pressed: the placeholder and the image in its place, or nothing. */
export function showRemoteImage(target: EventTarget | null): { placeholder: Element; image: HTMLImageElement } | undefined {
  const button = (target as Element | null)?.closest?.(placeholderSelector)
  const image = button && remoteImages.get(button)
  if (!button || !image) return undefined
  const img = button.ownerDocument.createElement('img')
  img.src = image.src
  img.alt = image.alt
  if (image.title) img.title = image.title
  button.replaceWith(img)
  return { placeholder: button, image: img }
}
