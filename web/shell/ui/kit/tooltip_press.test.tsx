// A press on a tooltip's trigger: the tooltip waiting out its hover delay stays closed, so it neither
// covers what the press opened nor takes its Escape.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { Popover } from '@kobalte/core/popover'
import { createSignal } from 'solid-js'
import { KeybindTooltip, Tooltip } from './tooltip'

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})

describe('a tooltip whose trigger is pressed', () => {
  const shown = () => !!document.querySelector('[data-component="tooltip"][data-expanded]')

  /** The library keeps one warm state for every tooltip: a tooltip shown just before (by an earlier
   * test, too) makes the next open at once. A pointer that passes and moves on lets it cool down. */
  function coolDown(trigger: Element) {
    fireEvent.pointerEnter(trigger, { pointerType: 'mouse' })
    fireEvent.pointerLeave(trigger, { pointerType: 'mouse' })
    vi.advanceTimersByTime(1000)
  }

  it('leaves the Escape to the popover its trigger opened, however long the pointer rests on it', async () => {
    vi.useFakeTimers()
    const [open, setOpen] = createSignal(false)
    render(() => (
      <KeybindTooltip placement="top" title="Choose model" keybind="Ctrl+'">
        <Popover open={open()} onOpenChange={setOpen}>
          <Popover.Trigger as="div">
            <button>model</button>
          </Popover.Trigger>
          <Popover.Portal>
            <Popover.Content>
              <input placeholder="Search models" autofocus />
            </Popover.Content>
          </Popover.Portal>
        </Popover>
      </KeybindTooltip>
    ))
    const trigger = document.querySelector('[data-component="tooltip-trigger"]')!
    coolDown(trigger)
    fireEvent.pointerEnter(trigger, { pointerType: 'mouse' })
    fireEvent.pointerDown(screen.getByText('model'), { pointerType: 'mouse' })
    fireEvent.click(screen.getByText('model'))
    await vi.advanceTimersByTimeAsync(1000)
    expect([open(), shown()]).toEqual([true, false])
    fireEvent.keyDown(screen.getByPlaceholderText('Search models'), { key: 'Escape' })
    expect(open()).toBe(false)
  })

  it('stays closed after a press on its trigger, until the pointer leaves and rests on it again', () => {
    vi.useFakeTimers()
    render(() => (
      <Tooltip value="Later">
        <button>press me</button>
      </Tooltip>
    ))
    const trigger = document.querySelector('[data-component="tooltip-trigger"]') as HTMLElement
    coolDown(trigger)
    fireEvent.pointerEnter(trigger, { pointerType: 'mouse' })
    vi.advanceTimersByTime(300)
    fireEvent.pointerDown(screen.getByText('press me'), { pointerType: 'mouse' })
    fireEvent.click(screen.getByText('press me'))
    vi.advanceTimersByTime(1000)
    expect(shown()).toBe(false)
    fireEvent.pointerLeave(trigger, { pointerType: 'mouse' })
    fireEvent.pointerEnter(trigger, { pointerType: 'mouse' })
    vi.advanceTimersByTime(750)
    expect(shown()).toBe(true)
  })
})
