import { render, screen } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { describe, expect, it, vi } from 'vitest'
import { overlayPanelTokens } from '../../shell/ui/theme/overlay_panel'
import { MapDrawingToolbar, overlayClasses } from './map_drawing_toolbar'
import type { DrawnShape } from './use_map_drawing'

const shape = (measurements: DrawnShape['measurements'], type = 'polygon'): DrawnShape => ({
  id: String(Math.random()),
  type,
  geometry: { type: 'Point', coordinates: [0, 0] },
  measurements,
  createdAt: 0,
})

function mount(shapes: DrawnShape[], initialized = true) {
  const onModeChange = vi.fn()
  const onClear = vi.fn()
  const [list, setList] = createSignal(shapes)
  const result = render(() => (
    <MapDrawingToolbar
      mode={() => 'circle'}
      shapes={list}
      isInitialized={() => initialized}
      onModeChange={onModeChange}
      onClear={onClear}
    />
  ))
  const lines = () => [...result.container.querySelectorAll('[data-slot="measurements"] > div')].map((el) => el.textContent)
  return { ...result, onModeChange, onClear, setList, lines }
}

describe('MapDrawingToolbar', () => {
  it('is absent until the drawing has started', () => {
    const { container } = mount([], false)
    expect(container.innerHTML).toBe('')
  })

  it('shows the five modes by digit, marks the current one and switches on a click', () => {
    const { container, onModeChange } = mount([])
    const buttons = [...container.querySelectorAll<HTMLButtonElement>('[data-slot="mode"]')]
    expect(buttons.map((b) => b.textContent)).toEqual(['1', '2', '3', '4', '5'])
    expect(buttons.map((b) => b.getAttribute('aria-pressed'))).toEqual(['false', 'false', 'true', 'false', 'false'])
    // A tooltip shows while its button has the keyboard focus.
    const labels = ['Di chuyển (1)', 'Hình chữ nhật (2)', 'Hình tròn (3)', 'Đa giác (4)', 'Đường thẳng (5)']
    labels.forEach((label, i) => {
      buttons[i].focus()
      expect(screen.getByText(label)).toBeTruthy()
    })
    buttons[3].click()
    expect(onModeChange).toHaveBeenCalledWith('polygon')
    expect(container.querySelector('[data-slot="shape-count"]')).toBeNull()
  })

  it('counts the shapes and shows the figures of the last one only', () => {
    const { container, lines, setList } = mount([shape({ area: 600, perimeter: 100 }), shape({ length: 999.96 }, 'linestring')])
    expect(container.querySelector('[data-slot="shape-count"]')?.textContent).toBe('2 hình vẽ')
    expect(lines()).toEqual(['Chiều dài: 1000.0 m'])
    setList([shape({ radius: 50, area: 7853.98, perimeter: 314.16 }, 'circle')])
    expect(lines()).toEqual(['Diện tích: 7854.0 m²', 'Chu vi: 314.2 m', 'Bán kính: 50.0 m'])
    setList((list) => [...list, shape({ area: 10000, perimeter: 400 })])
    expect(lines()).toEqual(['Diện tích: 1.00 ha', 'Chu vi: 400.0 m'])
  })

  it('clears on its button, whose tooltip names no key, and keeps the focus once the button is gone', () => {
    const { container, onClear, setList } = mount([shape({ length: 5 })])
    onClear.mockImplementation(() => setList([]))
    const clear = container.querySelector<HTMLButtonElement>('[data-slot="clear"]')!
    const tooltips = () => [...document.querySelectorAll('[data-component="tooltip"]')].map((t) => t.textContent)
    clear.focus()
    const shown = tooltips()
    expect(shown).toContain('Xóa tất cả')
    expect(shown.filter((t) => t?.includes('Escape'))).toEqual([])
    clear.click()
    expect(onClear).toHaveBeenCalledTimes(1)
    expect(container.querySelector('[data-slot="clear"]')).toBeNull()
    // On the toolbar itself, where no tooltip opens as it would on a mode button.
    expect((document.activeElement as HTMLElement | null)?.dataset.component).toBe('map-drawing-toolbar')
    expect(tooltips()).toEqual(shown.filter((t) => t !== 'Xóa tất cả'))
  })

  // The parcels' colours and numbers lie under the toolbar: it is drawn with exactly the tokens the
  // themes' contrast test checks, on an opaque surface, in no weak text.
  it('draws its text on the opaque overlay panel with the checked tokens', () => {
    const t = overlayPanelTokens
    expect(overlayClasses).toEqual({
      panel: `bg-${t.surface} text-${t.text}`,
      strong: `text-${t.strong}`,
      selected: `bg-${t.selected} text-${t.strong}`,
      idle: `text-${t.text} hover:bg-${t.hover}`,
    })
    const { container } = mount([shape({ area: 600, perimeter: 100 })])
    const classes = (css: string) => [...container.querySelectorAll(css)].map((el) => el.className)
    for (const slot of ['modes', 'shape-count', 'measurements']) expect(classes(`[data-slot="${slot}"]`)[0]).toContain(overlayClasses.panel)
    expect(classes('[data-slot="mode"]').map((c) => c.includes(overlayClasses.selected) || c.includes(overlayClasses.idle))).toEqual(
      Array(5).fill(true),
    )
    expect(container.innerHTML).not.toMatch(/text-text-weak|bg-surface-base[ "]/)
  })
})
