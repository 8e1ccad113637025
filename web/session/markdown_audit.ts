// What rendered Markdown must never hold, checked on the live elements. Self-contained (no imports,
// nothing from outside the function), so the end-to-end test can run the same function inside the
// real window from its source text.

/** The problems found under `root`; empty when the HTML is clean. */
export function auditMarkdown(root: Element): string[] {
  const allowed = new Set(
    (
      'a abbr b blockquote br caption code col colgroup dd del details div dl dt em figcaption figure h1 h2 h3 h4 h5 h6 ' +
      'hr i img input ins kbd li mark ol p pre q s samp small span strong sub summary sup table tbody td tfoot th ' +
      'thead tr u ul var svg g path line rect math semantics annotation mrow mi mn mo ms mtext mspace msup msub ' +
      'msubsup mfrac msqrt mroot mover munder munderover mtable mtr mtd mlabeledtr mstyle mpadded mphantom menclose ' +
      'merror mmultiscripts mprescripts none'
    ).split(' '),
  )
  const problems: string[] = []
  const scriptUrl = /^[\s\u0000-\u001f]*(?:j\s*a\s*v\s*a\s*s\s*c\s*r\s*i\s*p\s*t|v\s*b\s*s\s*c\s*r\s*i\s*p\s*t|d\s*a\s*t\s*a)\s*:/i
  const overlayClass = /^(?:fixed|absolute|sticky|relative|inset-|z-|top-|left-|right-|bottom-|w-screen|h-screen)/
  for (const element of Array.from(root.querySelectorAll('*'))) {
    const tag = element.localName
    const where = `<${tag}>`
    const placeholder = tag === 'button' && element.getAttribute('data-slot') === 'markdown-remote-image'
    if (!allowed.has(tag) && !placeholder) problems.push(`element ${where} is not allowed`)
    for (const attribute of Array.from(element.attributes)) {
      const name = attribute.name.toLowerCase()
      const value = attribute.value
      if (name.startsWith('on')) problems.push(`${where} has handler ${name}`)
      if (name.startsWith('data-') && !(placeholder && name === 'data-slot')) problems.push(`${where} has ${name}`)
      if (/(?:^|:)(?:href|src|action|formaction|xlink:href|srcdoc)$/.test(name)) {
        const imageData = tag === 'img' && name === 'src' && /^data:image\//i.test(value.trim())
        if (scriptUrl.test(value) && !imageData) problems.push(`${where} ${name} runs or embeds: ${value}`)
      }
      // A backslash could spell either in an escaped form; nothing the renderers write has one.
      if (name === 'style' && /(?<![\w-])(?:position|z-index)\s*:|url\s*\(|\\/i.test(value)) problems.push(`${where} style ${value}`)
      if (name === 'class') {
        for (const c of value.split(/\s+/)) if (c && overlayClass.test(c)) problems.push(`${where} class ${c}`)
      }
    }
    if (tag === 'img' && /^(?:https?:)?\/\//i.test((element.getAttribute('src') ?? '').trim()))
      problems.push('a remote image loads on its own')
    if (tag === 'a' && element.hasAttribute('href')) {
      const rel = (element.getAttribute('rel') ?? '').split(/\s+/)
      if (element.getAttribute('target') !== '_blank' || !rel.includes('noopener') || !rel.includes('noreferrer')) {
        problems.push(`link ${element.getAttribute('href')} does not open outside with noopener noreferrer`)
      }
    }
    if (tag === 'input' && (element.getAttribute('type') !== 'checkbox' || !element.hasAttribute('disabled'))) {
      problems.push('an input other than a read-only check box')
    }
  }
  return problems
}
