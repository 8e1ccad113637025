// The header's side-panel toggle under the pointer: the icon follows the panel's side and the
// pointer, and the element a press lands on stays in the document until the click, which WebKit
// sends only then.
import { cleanup, fireEvent, render } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { afterEach, describe, expect, it } from 'vitest'
import { PanelToggle } from './panel_toggle'

afterEach(cleanup)

function renderToggle(open: boolean) {
  const [isOpen, setOpen] = createSignal(open)
  render(() => <PanelToggle open={isOpen()} onToggle={() => setOpen((was) => !was)} />)
  const button = document.querySelector<HTMLElement>('[data-slot="session-header-panel-toggle"]')!
  const shown = () =>
    [...button.querySelectorAll<HTMLElement>('[data-slot="session-header-panel-icon"][data-shown]')].map((icon) => icon.dataset.icon)
  /** A stroke of the icon shown now: where a press on the icon itself lands. */
  const stroke = () => button.querySelector('[data-slot="session-header-panel-icon"][data-shown] path')!
  return { button, shown, stroke, isOpen }
}

describe('the side-panel toggle', () => {
  it.each([
    [false, 'left'],
    [true, 'right'],
  ])('shows one icon, for the panel open %s, at rest, under the pointer and pressed', (open, side) => {
    const { button, shown, stroke } = renderToggle(open)
    const seen = [shown()]
    fireEvent.pointerEnter(button)
    seen.push(shown())
    fireEvent.pointerDown(stroke())
    seen.push(shown())
    fireEvent.pointerUp(stroke())
    seen.push(shown())
    fireEvent.pointerLeave(button)
    seen.push(shown())
    expect(seen).toEqual([
      [`layout-${side}`],
      [`layout-${side}-partial`],
      [`layout-${side}-full`],
      [`layout-${side}-partial`],
      [`layout-${side}`],
    ])
  })

  it('keeps the stroke a press landed on in the document through the press, and toggles on the click', () => {
    const { button, stroke, isOpen, shown } = renderToggle(false)
    fireEvent.pointerEnter(button)
    const pressed = stroke()
    fireEvent.pointerDown(pressed)
    fireEvent.mouseDown(pressed)
    expect(pressed.isConnected, 'the pressed stroke left the document').toBe(true)
    fireEvent.pointerUp(stroke())
    fireEvent.mouseUp(stroke())
    expect(pressed.isConnected, 'the pressed stroke left the document').toBe(true)
    fireEvent.click(pressed)
    expect([isOpen(), shown()]).toEqual([true, ['layout-right-partial']])
  })
})
