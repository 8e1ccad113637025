import { afterEach, describe, expect, it, vi } from 'vitest'
import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { Dialog } from '@kobalte/core/dialog'
import { createSignal, Show } from 'solid-js'
import { Accordion, StickyAccordionHeader } from './accordion'
import { Card } from './card'
import { Checkbox } from './checkbox'
import { createHighlightPreview, groupOptions } from './highlight_preview'
import { RadioGroup } from './radio_group'
import { clampSize, rawSize, shouldCollapse } from './resize_drag'
import { ResizeHandle } from './resize_handle'
import { Select } from './select'
import { Switch } from './switch'
import { TextField } from './text_field'
import { KeybindTooltip, Tooltip } from './tooltip'

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})

describe('Select highlight preview', () => {
  it('previews each option once, cleaning up the previous one first', () => {
    const log: string[] = []
    const preview = createHighlightPreview<string>(
      (o) => o,
      (o) => {
        log.push(`show ${o}`)
        return () => log.push(`end ${o}`)
      },
    )
    preview.highlight('a')
    preview.highlight('a')
    preview.highlight('b')
    preview.clear()
    preview.clear()
    expect(log).toEqual(['show a', 'end a', 'show b', 'end b'])
  })

  it('does nothing without a preview hook', () => {
    const preview = createHighlightPreview<string>((o) => o)
    expect(() => {
      preview.highlight('a')
      preview.clear()
    }).not.toThrow()
  })

  it('groups options in order of first appearance', () => {
    const options = ['a1', 'b1', 'a2', 'c1', 'b2']
    expect(groupOptions(options, (o) => o[0])).toEqual([
      { name: 'a', options: ['a1', 'a2'] },
      { name: 'b', options: ['b1', 'b2'] },
      { name: 'c', options: ['c1'] },
    ])
    expect(groupOptions(options)).toEqual([{ name: '', options }])
  })

  it.each([
    ['a current outside the options', 'zz', 'pick', 'zz'],
    ['no current', undefined, 'pick', 'pick'],
    ['an empty key', '', 'pick', 'pick'],
    ['no current and no placeholder', undefined, undefined, ''],
  ])('shows the right trigger text for %s', (_, current, placeholder, text) => {
    render(() => <Select options={['a', 'b']} current={current} placeholder={placeholder} />)
    expect(document.querySelector('[data-slot="select-select-trigger-value"]')!.textContent).toBe(text)
    expect(document.querySelector('[data-slot="select-select-trigger"]')!.getAttribute('data-component')).toBe('button')
  })

  it('commits through onSelect before the preview ends', async () => {
    const log: string[] = []
    render(() => (
      <Select
        options={['one', 'two']}
        current="one"
        onSelect={(o) => log.push(`select ${o}`)}
        onHighlight={(o) => {
          log.push(`show ${o}`)
          return () => log.push(`end ${o}`)
        }}
      />
    ))
    const trigger = document.querySelector('[data-slot="select-select-trigger"]') as HTMLElement
    fireEvent.pointerDown(trigger, { pointerType: 'mouse', button: 0 })
    fireEvent.click(trigger)
    const item = (await screen.findAllByText('two')).find((n) => n.closest('[data-slot="select-select-item"]'))!
    const row = item.closest('[data-slot="select-select-item"]') as HTMLElement
    fireEvent.pointerEnter(row)
    fireEvent.pointerMove(row)
    fireEvent.pointerUp(row, { pointerType: 'mouse', button: 0 })
    // Opening focuses the selected option, which previews it; repeated moves over "two" preview it once.
    expect(log).toEqual(['show one', 'end one', 'show two', 'select two', 'end two'])
  })
})

describe('Tooltip', () => {
  const shown = () => !!document.querySelector('[data-component="tooltip"][data-expanded]')

  it('opens at once on keyboard focus and closes on blur', () => {
    render(() => (
      <Tooltip value="Hint">
        <button>target</button>
      </Tooltip>
    ))
    expect(shown()).toBe(false)
    screen.getByText('target').focus()
    expect(shown()).toBe(true)
    screen.getByText('target').blur()
    expect(shown()).toBe(false)
    expect(document.querySelector('[data-component="tooltip-trigger"]')!.contains(screen.getByText('target'))).toBe(true)
  })

  it('opens after resting 700 ms on the trigger and closes 300 ms after leaving', () => {
    vi.useFakeTimers()
    render(() => (
      <Tooltip value="Later">
        <span>hover me</span>
      </Tooltip>
    ))
    const trigger = document.querySelector('[data-component="tooltip-trigger"]') as HTMLElement
    fireEvent.pointerEnter(trigger, { pointerType: 'mouse' })
    vi.advanceTimersByTime(650)
    expect(shown()).toBe(false)
    vi.advanceTimersByTime(100)
    expect(shown()).toBe(true)
    fireEvent.pointerLeave(trigger, { pointerType: 'mouse' })
    vi.advanceTimersByTime(250)
    expect(shown()).toBe(true)
    vi.advanceTimersByTime(100)
    expect(shown()).toBe(false)
  })

  it('leaves Escape to a dialog that opened before it mounted', () => {
    const [open, setOpen] = createSignal(true)
    const [toolbar, setToolbar] = createSignal(false)
    render(() => (
      <>
        <Dialog open={open()} onOpenChange={setOpen}>
          <Dialog.Portal>
            <Dialog.Content>
              <button>inside</button>
            </Dialog.Content>
          </Dialog.Portal>
        </Dialog>
        <Show when={toolbar()}>
          <Tooltip value="Hint">
            <button>later</button>
          </Tooltip>
        </Show>
      </>
    ))
    setToolbar(true)
    fireEvent.keyDown(screen.getByText('inside'), { key: 'Escape' })
    expect(open()).toBe(false)
  })

  it('renders exactly its children when inactive', () => {
    render(() => (
      <div data-testid="host">
        <Tooltip value="x" inactive>
          <b>plain</b>
        </Tooltip>
      </div>
    ))
    expect(screen.getByTestId('host').innerHTML).toBe('<b>plain</b>')
  })

  it('KeybindTooltip keeps an empty key span', () => {
    render(() => (
      <KeybindTooltip title="Open" keybind="">
        <button>k</button>
      </KeybindTooltip>
    ))
    screen.getByText('k').focus()
    expect(document.querySelector('[data-slot="tooltip-keybind-key"]')!.textContent).toBe('')
  })
})

describe('TextField', () => {
  it('copies the value and shows Copied for two seconds, not prolonged by a second copy', async () => {
    vi.useFakeTimers()
    const writeText = vi.fn().mockResolvedValue(undefined)
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true })
    render(() => <TextField copyable defaultValue="abc" data-slot="mine" />)
    expect(document.querySelector('input')!.getAttribute('data-slot')).toBe('input-input')
    const button = document.querySelector('[data-slot="input-copy-button"]') as HTMLElement
    fireEvent.click(button)
    await vi.advanceTimersByTimeAsync(0)
    expect(writeText).toHaveBeenCalledWith('abc')
    expect(document.querySelector('[data-slot="input-copy-button"] [data-slot="icon-svg"]')!.innerHTML).toContain('M4.5 10.5')
    await vi.advanceTimersByTimeAsync(1500)
    fireEvent.click(document.querySelector('[data-slot="input"]') ?? document.querySelector('[data-component="input"]')!)
    await vi.advanceTimersByTimeAsync(600)
    button.focus()
    expect(document.querySelector('[data-component="tooltip"]')!.textContent).toBe('Copy to clipboard')
  })

  it('copies the empty text without a value and stays quiet when the clipboard refuses', async () => {
    const writeText = vi.fn().mockRejectedValue(new Error('denied'))
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true })
    render(() => <TextField copyable />)
    fireEvent.click(document.querySelector('[data-component="input"]')!)
    await Promise.resolve()
    await Promise.resolve()
    expect(writeText).toHaveBeenCalledWith('')
    ;(document.querySelector('[data-slot="input-copy-button"]') as HTMLElement).focus()
    expect(document.querySelector('[data-component="tooltip"]')!.textContent).toBe('Copy to clipboard')
  })

  it('shows the error only while invalid', () => {
    render(() => <TextField label="Name" error="Required" />)
    expect(screen.queryByText('Required')).toBeNull()
    cleanup()
    render(() => <TextField label="Name" error="Required" validationState="invalid" />)
    expect(screen.getByText('Required').getAttribute('data-slot')).toBe('input-error')
    expect(document.querySelector('[data-component="input"]')!.getAttribute('data-variant')).toBe('normal')
  })
})

describe('Switch', () => {
  it('toggles from its label and keeps its state while disabled', () => {
    const onChange = vi.fn()
    render(() => <Switch onChange={onChange}>Notify</Switch>)
    fireEvent.click(screen.getByText('Notify'))
    expect(onChange).toHaveBeenCalledWith(true)
    expect(document.querySelector('[data-component="switch"]')!.hasAttribute('data-checked')).toBe(true)
    cleanup()
    const off = vi.fn()
    render(() => (
      <Switch disabled onChange={off}>
        Off
      </Switch>
    ))
    fireEvent.click(screen.getByText('Off'))
    expect(off).not.toHaveBeenCalled()
  })
})

describe('ResizeHandle', () => {
  it.each([
    ['horizontal', 200, 100, 130, 230],
    ['vertical', 200, 100, 130, 170],
  ] as const)('%s drag from %d', (direction, start, from, to, expected) => {
    expect(rawSize(direction, start, from, to)).toBe(expected)
  })

  it.each([
    [50, 100, 400, 100],
    [500, 100, 400, 400],
    [250, 300, 200, 200],
  ])('clamps %d to [%d, %d] as %d', (raw, min, max, expected) => expect(clampSize(raw, min, max)).toBe(expected))

  it.each([
    [40, 50, true],
    [60, 50, false],
    [-100, 0, false],
    [-100, undefined, false],
  ])('raw %d with threshold %s collapses: %s', (raw, threshold, expected) => expect(shouldCollapse(raw, threshold)).toBe(expected))

  it('reports every move within limits and collapses on the raw size at mouse up', () => {
    const onResize = vi.fn()
    const onCollapse = vi.fn()
    render(() => (
      <ResizeHandle
        direction="vertical"
        size={200}
        min={100}
        max={300}
        onResize={onResize}
        onCollapse={onCollapse}
        collapseThreshold={50}
      />
    ))
    const handle = document.querySelector('[data-component="resize-handle"]') as HTMLElement
    expect(handle.dataset.direction).toBe('vertical')
    fireEvent.mouseDown(handle, { clientY: 500 })
    expect(document.body.style.userSelect).toBe('none')
    fireEvent.mouseMove(document, { clientY: 530 })
    fireEvent.mouseMove(document, { clientY: 530 })
    fireEvent.mouseMove(document, { clientY: 680 })
    expect(onResize.mock.calls.map((c) => c[0])).toEqual([170, 170, 100])
    fireEvent.mouseUp(document)
    expect(onCollapse).toHaveBeenCalledOnce()
    expect(document.body.style.userSelect).toBe('')
    fireEvent.mouseMove(document, { clientY: 400 })
    expect(onResize).toHaveBeenCalledTimes(3)
  })

  it('a click without moving reports nothing and collapses only below the threshold', () => {
    const onResize = vi.fn()
    const onCollapse = vi.fn()
    render(() => (
      <ResizeHandle direction="horizontal" size={40} min={0} max={300} onResize={onResize} onCollapse={onCollapse} collapseThreshold={50} />
    ))
    const handle = document.querySelector('[data-component="resize-handle"]') as HTMLElement
    fireEvent.mouseDown(handle, { clientX: 10 })
    fireEvent.mouseUp(document)
    expect(onResize).not.toHaveBeenCalled()
    expect(onCollapse).toHaveBeenCalledOnce()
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
  // The segmented control measures its items; jsdom has no layout to observe.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver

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
