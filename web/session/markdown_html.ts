// Text written into the HTML that the Markdown renderers make.

export const escapes: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => escapes[c])
}

/** Elements that never hold content, so a tag of one opens nothing. */
export const voidElements = new Set('area base br col embed hr img input link meta param source track wbr'.split(' '))

/** Each tag of the HTML, in order: whether it closes, its name, its attributes' text and whether it closes itself. */
export function* htmlTags(html: string): Generator<{ closing: boolean; name: string; attributes: string; selfClosing: boolean }> {
  for (const [, closing, name, attributes, selfClosing] of html.matchAll(/<(\/?)([a-zA-Z][\w-]*)((?:[^>"']|"[^"]*"|'[^']*')*?)(\/?)>/g)) {
    yield { closing: closing === '/', name, attributes, selfClosing: selfClosing === '/' }
  }
}
