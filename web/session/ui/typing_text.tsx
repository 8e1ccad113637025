// A text typed out character by character behind a cursor, as a working turn's title appears.
import { createEffect, createSignal, on, onCleanup, Show, splitProps, type JSX } from 'solid-js'
import { Dynamic } from 'solid-js/web'

export interface TypingTextProps {
  text?: string
  as?: string
  class?: string
  [attribute: string]: unknown
}

export const TYPING_START_MS = 200
export const CURSOR_LINGER_MS = 2000

/** The pause before the next character: mostly quick, now and then a hesitation. */
export function typingDelay(random: () => number = Math.random): number {
  const pick = random()
  const within = (low: number, high: number) => low + random() * (high - low)
  if (pick < 0.05) return within(150, 250)
  if (pick < 0.15) return within(80, 140)
  return within(30, 80)
}

export function TypingText(props: TypingTextProps): JSX.Element {
  const [local, rest] = splitProps(props, ['text', 'as', 'class'])
  const [shown, setShown] = createSignal('')
  const [typing, setTyping] = createSignal(false)
  const [cursor, setCursor] = createSignal(false)
  let timers: ReturnType<typeof setTimeout>[] = []
  const clear = () => {
    timers.forEach(clearTimeout)
    timers = []
  }
  const later = (ms: number, run: () => void) => timers.push(setTimeout(run, ms))

  createEffect(
    on(
      () => local.text,
      (text) => {
        // An empty title keeps what is shown, so a title that is cleared for a moment does not flash.
        if (!text) return
        clear()
        setTyping(true)
        setShown('')
        setCursor(true)
        const characters = Array.from(text)
        const step = (count: number) => {
          setShown(characters.slice(0, count).join(''))
          if (count < characters.length) {
            later(typingDelay(), () => step(count + 1))
            return
          }
          setTyping(false)
          later(CURSOR_LINGER_MS, () => setCursor(false))
        }
        later(TYPING_START_MS, () => step(1))
      },
    ),
  )
  onCleanup(clear)

  return (
    <Dynamic component={local.as ?? 'p'} class={local.class} {...rest}>
      {shown()}
      <Show when={cursor()}>
        <span classList={{ 'blinking-cursor': !typing() }}>│</span>
      </Show>
    </Dynamic>
  )
}
