import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import '../test_fixtures'
import { Accordion, Card, Checkbox, DiffChanges, RadioGroup, StickyAccordionHeader, TypingText } from '.'

afterEach(() => {
  cleanup()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('DiffChanges', { timeout: 20_000 }, () => {
  it('shows nothing for no change as numbers, five neutral bars as bars', () => {
    render(() => <DiffChanges changes={{ additions: 0, deletions: 0 }} />)
    expect(document.querySelector('[data-component="diff-changes"]')).toBeNull()
    cleanup()
    render(() => <DiffChanges variant="bars" changes={[]} />)
    expect(Array.from(document.querySelectorAll('rect'), (r) => [r.getAttribute('x'), r.getAttribute('fill')])).toEqual(
      [0, 4, 8, 12, 16].map((x) => [String(x), 'var(--icon-weak-base)']),
    )
  })

  it('sums a list', () => {
    render(() => <DiffChanges changes={[{ additions: 1 }, { additions: 2 }, { additions: 3 }]} />)
    expect(document.querySelector('[data-component="diff-changes"]')!.textContent).toBe('+6-0')
    cleanup()
    render(() => <DiffChanges variant="bars" changes={[{ additions: 1 }, { additions: 2 }, { additions: 3 }]} />)
    expect(Array.from(document.querySelectorAll('rect'), (r) => r.getAttribute('fill'))).toEqual([
      'var(--icon-diff-add-base)',
      'var(--icon-diff-add-base)',
      'var(--icon-weak-base)',
      'var(--icon-weak-base)',
      'var(--icon-weak-base)',
    ])
  })
})

describe('TypingText', { timeout: 20_000 }, () => {
  it('types after 200 ms, blinks when done, drops the cursor 2 s later, restarts on a new text and keeps the old on an empty one', () => {
    vi.useFakeTimers()
    vi.spyOn(Math, 'random').mockReturnValue(0.5)
    const [text, setText] = createSignal('abc')
    render(() => <TypingText as="h1" text={text()} data-slot="typed" />)
    const heading = () => document.querySelector('h1[data-slot="typed"]')!
    const cursor = () => heading().querySelector('span')
    expect(heading().textContent).toBe('│')
    vi.advanceTimersByTime(200)
    expect(heading().textContent).toBe('a│')
    expect(cursor()!.classList.contains('blinking-cursor')).toBe(false)
    vi.advanceTimersByTime(200)
    expect(heading().textContent).toBe('abc│')
    expect(cursor()!.classList.contains('blinking-cursor')).toBe(true)
    vi.advanceTimersByTime(2000)
    expect(cursor()).toBeNull()
    setText('')
    expect(heading().textContent).toBe('abc')
    setText('xy')
    expect(heading().textContent).toBe('│')
    vi.advanceTimersByTime(200)
    expect(heading().textContent).toBe('x│')
  })
})

describe('Card and Checkbox', { timeout: 20_000 }, () => {
  it('a card is normal unless told otherwise; a read-only checked box shows its mark and ignores clicks', () => {
    const onChange = vi.fn()
    render(() => (
      <>
        <Card>x</Card>
        <Checkbox checked readOnly onChange={onChange}>
          label
        </Checkbox>
      </>
    ))
    expect(document.querySelector('[data-component="card"]')!.getAttribute('data-variant')).toBe('normal')
    const box = document.querySelector('[data-component="checkbox"]')!
    expect(box.hasAttribute('data-checked')).toBe(true)
    expect(box.querySelector('[data-slot="checkbox-checkbox-indicator"] path')!.getAttribute('d')).toBe('M3 7.17905L5.02703 8.85135L9 3.5')
    fireEvent.click(screen.getByText('label'))
    expect(onChange).not.toHaveBeenCalled()
    expect(box.hasAttribute('data-checked')).toBe(true)
  })
})

describe('Accordion', { timeout: 20_000 }, () => {
  it("keeps its own slots over the caller's, and with several open reports the whole list", () => {
    const onChange = vi.fn()
    render(() => (
      <Accordion multiple defaultValue={['a']} onChange={onChange}>
        {['a', 'b'].map((value) => (
          <Accordion.Item value={value} data-slot="mine">
            <StickyAccordionHeader>
              <Accordion.Trigger>{value}</Accordion.Trigger>
            </StickyAccordionHeader>
            <Accordion.Content data-slot="mine">content {value}</Accordion.Content>
          </Accordion.Item>
        ))}
      </Accordion>
    ))
    expect(document.querySelectorAll('[data-slot="mine"]')).toHaveLength(0)
    expect(document.querySelectorAll('[data-slot="accordion-item"]')).toHaveLength(2)
    expect(document.querySelector('[data-component="sticky-accordion-header"]')!.getAttribute('data-slot')).toBe('accordion-header')
    fireEvent.click(screen.getByText('b'))
    expect(onChange).toHaveBeenCalledWith(['a', 'b'])
    expect(screen.getByText('content a')).toBeTruthy()
    expect(screen.getByText('content b')).toBeTruthy()
  })
})

describe('RadioGroup', { timeout: 20_000 }, () => {
  it('maps options to keys both ways, with the size and nothing chosen when nothing is given', () => {
    const onSelect = vi.fn()
    const options = [
      { id: 1, name: 'One' },
      { id: 2, name: 'Two' },
    ]
    render(() => <RadioGroup options={options} value={(o) => String(o.id)} label={(o) => o.name} onSelect={onSelect} size="small" />)
    const root = document.querySelector('[data-component="radio-group"]')!
    expect(root.getAttribute('data-size')).toBe('small')
    expect(root.getAttribute('role')).toBe('radiogroup')
    expect(document.querySelectorAll('[data-slot="radio-group-item-input"][data-checked]')).toHaveLength(0)
    fireEvent.click(screen.getByText('Two'))
    expect(onSelect).toHaveBeenCalledWith(options[1])
  })
})
