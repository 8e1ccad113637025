// Markdown text shown as sanitized HTML.
import { createEffect, createSignal, splitProps, type JSX } from 'solid-js'
import { useMarked } from './renderers'
import { sanitizeMarkdown, showRemoteImage } from './sanitize_markdown'
import './markdown.css'

export interface MarkdownProps extends Omit<JSX.HTMLAttributes<HTMLDivElement>, 'class' | 'classList'> {
  text: string
  class?: string
  classList?: Record<string, boolean | undefined>
  [attribute: `data-${string}`]: unknown
}

export function Markdown(props: MarkdownProps): JSX.Element {
  const marked = useMarked()
  const [local, others] = splitProps(props, ['text', 'class', 'classList'])
  // Until the first result the element stays empty; while a newer text is parsed the older HTML stays.
  const [html, setHtml] = createSignal<{ html: string } | { failed: string }>()
  let latest = 0

  createEffect(() => {
    const text = local.text ?? ''
    const ticket = ++latest
    marked.parse(text).then(
      (result) => ticket === latest && setHtml({ html: result }),
      (error) => {
        console.error('[Markdown] parse failed:', error)
        // The text is still the user's to read, if only as plain text.
        if (ticket === latest) setHtml({ failed: text })
      },
    )
  })

  let root!: HTMLDivElement
  createEffect(() => {
    const result = html()
    if (!result) return
    if ('failed' in result) root.textContent = result.failed
    else root.replaceChildren(sanitizeMarkdown(result.html))
  })

  return (
    <div
      ref={root}
      {...others}
      data-component="markdown"
      class={local.class}
      classList={local.classList}
      onClick={(event) => {
        if (showRemoteImage(event.target)) event.preventDefault()
      }}
    />
  )
}
