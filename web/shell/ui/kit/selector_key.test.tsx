import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { createSignal, ErrorBoundary } from 'solid-js'
import { afterEach, describe, expect, it } from 'vitest'
import { keyFromSelectorSafe, selectorSafeKey } from './selector_key'
import { Select } from './select'
import { Tabs } from './tabs'

afterEach(cleanup)

/** The element whose own text is exactly this, line feeds included. */
const byText = (text: string) =>
  screen.getByText((_content, element) => element?.firstChild?.nodeType === 3 && element.textContent === text)

// Keys as file names and stored data may hold them.
const HOSTILE = ['file://q"uote.txt', 'file://line\nfeed.txt', 'file://a]b.txt', 'file://back\\slash.txt', 'file://#hash.txt']

describe('keys handed to the headless components', () => {
  it.each([...HOSTILE, "it's", '100%', '%0022', 'tab\there', 'a b', '👍 \ud800 lone', 'plain-key_1.ts', ''])(
    '%j comes back unchanged and fits a selector as it is',
    (key) => {
      const safe = selectorSafeKey(key)
      expect(keyFromSelectorSafe(safe)).toBe(key)
      expect(() => document.querySelector(`[data-key="${safe}"]`)).not.toThrow()
      expect(safe).not.toMatch(/\s/)
    },
  )

  it('leaves an ordinary key readable', () => {
    expect(selectorSafeKey('file://src/a.ts')).toBe('file://src/a.ts')
  })
})

describe('a tab list keyed by hostile names', () => {
  it.each(HOSTILE)('selects, focuses and moves between tabs next to %j', async (hostile) => {
    const [value, setValue] = createSignal(hostile)
    const keys = ['review', hostile, 'file://next.txt']
    render(() => (
      <Tabs value={value()} onChange={setValue}>
        <Tabs.List>
          {keys.map((key) => (
            <Tabs.Trigger value={key}>{`trigger ${key}`}</Tabs.Trigger>
          ))}
        </Tabs.List>
        {keys.map((key) => (
          <Tabs.Content value={key}>{`body ${key}`}</Tabs.Content>
        ))}
      </Tabs>
    ))
    expect(byText(`body ${hostile}`)).toBeTruthy()
    const trigger = byText(`trigger ${hostile}`)
    // Focus and the arrow keys are where the tab list looks its tabs up by key.
    trigger.focus()
    fireEvent.focusIn(trigger)
    fireEvent.keyDown(trigger, { key: 'ArrowRight' })
    expect(value()).toBe('file://next.txt')
    fireEvent.keyDown(byText('trigger file://next.txt'), { key: 'ArrowLeft' })
    expect(value()).toBe(hostile)
    expect(byText(`body ${hostile}`)).toBeTruthy()
  })

  it('offers options keyed by hostile names', async () => {
    const [chosen, setChosen] = createSignal<string>()
    render(() => (
      <ErrorBoundary fallback={(error) => <p>failed: {String(error)}</p>}>
        <Select options={HOSTILE} current={chosen()} label={(o) => o.slice(7)} onSelect={setChosen} />
      </ErrorBoundary>
    ))
    const trigger = document.querySelector('[data-slot="select-select-trigger"]') as HTMLElement
    fireEvent.pointerDown(trigger, { pointerType: 'mouse', button: 0 })
    fireEvent.click(trigger)
    const row = (await screen.findByText('a]b.txt')).closest('[data-slot="select-select-item"]') as HTMLElement
    fireEvent.keyDown(row, { key: 'ArrowDown' })
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' })
    fireEvent.pointerUp(row, { pointerType: 'mouse', button: 0 })
    expect(screen.queryByText(/^failed/)).toBeNull()
    expect(chosen()).toBe('file://a]b.txt')
    expect(document.querySelector('[data-slot="select-select-trigger-value"]')!.textContent).toBe('a]b.txt')
  })
})
