// Markdown text shown as sanitized HTML.
import { createEffect, createRenderEffect, createSignal, ErrorBoundary, onCleanup, splitProps, type JSX } from 'solid-js'
import { failureMessage } from '../shell/format_error'
import { createBlockView, forgetRenderedText, rememberRenderedText, renderedText, type BlockView } from './markdown_block_view'
import { LONG_TEXT_CHARS, plainBlocks } from './markdown_budget'
import type { MarkdownBlock } from './markdown_parser'
import { useMarked } from './renderers'
import { showRemoteImage } from './sanitize_markdown'
import './markdown.css'

export interface MarkdownProps extends Omit<JSX.HTMLAttributes<HTMLDivElement>, 'class' | 'classList'> {
  text: string
  class?: string
  classList?: Record<string, boolean | undefined>
  [attribute: `data-${string}`]: unknown
}

/** A Markdown view that fails shows its failure in its own place; the rest of the page goes on. */
export function Markdown(props: MarkdownProps): JSX.Element {
  return (
    <ErrorBoundary
      fallback={(error) => {
        console.error('[Markdown] view failed:', error)
        return <MarkdownFailure error={error} text={props.text} class={props.class} classList={props.classList} />
      }}
    >
      <MarkdownView {...props} />
    </ErrorBoundary>
  )
}

function MarkdownView(props: MarkdownProps): JSX.Element {
  const marked = useMarked()
  const [local, others] = splitProps(props, ['text', 'class', 'classList'])
  let root!: HTMLDivElement
  let view: BlockView | undefined
  // A failure in work that finished outside the component's own updates (a parse's answer, a slice
  // of inserting) is thrown here, where the view's error boundary catches it.
  const [fault, setFault] = createSignal<{ error: unknown }>()
  createRenderEffect(() => {
    const failed = fault()
    if (failed) throw failed.error
  })
  let disposed = false
  // Every text change is numbered; what is shown is never older than what was shown before.
  let asked = 0
  let shownAt = 0
  let shownText: string | undefined
  let latest = ''
  // At most one parse per view at a time: texts that arrive meanwhile are superseded by the newest.
  let parsing = false

  function display(text: string, at: number, blocks: MarkdownBlock[] | { failed: true }) {
    if (disposed || !view || at <= shownAt) return
    shownAt = at
    if ('failed' in blocks) view.showText(text)
    else view.show(blocks)
    // The texts a streaming reply went through are of no further use.
    if (shownText !== undefined && shownText !== text) forgetRenderedText(shownText)
    shownText = text
  }

  function parse(text: string, at: number) {
    parsing = true
    const settle = () => {
      parsing = false
      if (!disposed && at < asked) show(latest, asked)
    }
    // While the parser still loads (the first texts after the page starts), or when the text is long,
    // an empty view shows its text as written at once, instead of nothing for seconds; the rendered
    // text replaces it whole.
    const asWritten = shownAt === 0 && (marked.loaded?.() === false || text.length > LONG_TEXT_CHARS)
    if (asWritten) view?.show(plainBlocks(text), true)
    // The first blocks of a long text, while the rest is parsed, unless a newer text came meanwhile
    // (or the text is shown as written: its first blocks would stand before the whole text).
    const first = (blocks: MarkdownBlock[]) => {
      if (!disposed && view && at === asked && at > shownAt && !asWritten) view.show(blocks, true)
    }
    marked
      .render(text, first)
      .then(
        (blocks) => {
          rememberRenderedText(text, blocks)
          display(text, at, blocks)
        },
        (error) => {
          console.error('[Markdown] parse failed:', error)
          // The text is still the user's to read, if only as plain text.
          display(text, at, { failed: true })
        },
      )
      .catch((error) => setFault({ error }))
      .finally(settle)
  }

  function show(text: string, at: number) {
    const known = renderedText(text)
    if (known) display(text, at, known)
    else if (!parsing) parse(text, at)
  }

  createEffect(() => {
    latest = local.text ?? ''
    const at = ++asked
    view ??= createBlockView(root, (error) => setFault({ error }))
    // Until the first result the element stays empty; while a newer text is parsed the older HTML stays.
    show(latest, at)
  })
  onCleanup(() => {
    disposed = true
    view?.dispose()
  })

  return (
    <div
      ref={root}
      {...others}
      data-component="markdown"
      class={local.class}
      classList={local.classList}
      onClick={(event) => {
        const shown = showRemoteImage(event.target)
        if (!shown) return
        event.preventDefault()
        view?.replaced(shown.placeholder, shown.image)
      }}
    />
  )
}

function MarkdownFailure(props: { error: unknown; text: string; class?: string; classList?: Record<string, boolean | undefined> }) {
  const reason = () => failureMessage(props.error)
  return (
    <div data-component="markdown" data-failed="true" class={props.class} classList={props.classList}>
      <p data-slot="markdown-error">This text could not be shown ({reason()}). Its source follows.</p>
      <pre data-slot="markdown-source">{props.text}</pre>
    </div>
  )
}
