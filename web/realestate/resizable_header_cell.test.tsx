import { cleanup, fireEvent, render } from '@solidjs/testing-library'
import { afterEach, describe, expect, it } from 'vitest'
import { ResizableHeaderCell } from './resizable_header_cell'

function table(cells: () => unknown) {
  render(() => (
    <table>
      <thead>
        <tr>{cells() as never}</tr>
      </thead>
    </table>
  ))
  return [...document.querySelectorAll('th')] as HTMLTableCellElement[]
}
const grip = (cell: HTMLElement) => cell.querySelector('[data-slot="resize-grip"]') as HTMLElement
const drag = (cell: HTMLElement, from: number, to: number) => {
  fireEvent.mouseDown(grip(cell), { clientX: from })
  fireEvent.mouseMove(document, { clientX: to })
}

afterEach(() => {
  cleanup()
  document.body.style.cursor = ''
  document.body.style.userSelect = ''
})

describe('ResizableHeaderCell', () => {
  it('starts at its initial width and follows a drag, never below its minimum', () => {
    const [code] = table(() => (
      <ResizableHeaderCell initialWidth={96} minWidth={60}>
        Code
      </ResizableHeaderCell>
    ))
    expect(code.style.width).toBe('96px')
    code.getBoundingClientRect = () => ({ width: 96 }) as DOMRect
    drag(code, 200, 240)
    expect(code.style.width).toBe('136px')
    expect(code.style.minWidth).toBe('136px')
    expect(document.body.style.cursor).toBe('col-resize')
    expect(document.body.style.userSelect).toBe('none')
    fireEvent.mouseMove(document, { clientX: 0 })
    expect(code.style.width).toBe('60px')
  })

  it('sizes itself automatically until dragged, then starts from its rendered width; 50 px without a minimum', () => {
    const [address] = table(() => <ResizableHeaderCell>Địa chỉ</ResizableHeaderCell>)
    expect(address.getAttribute('style')).toBeNull()
    address.getBoundingClientRect = () => ({ width: 180 }) as DOMRect
    drag(address, 100, 120)
    expect(address.style.width).toBe('200px')
    fireEvent.mouseMove(document, { clientX: -500 })
    expect(address.style.width).toBe('50px')
  })

  it('ends a drag released anywhere; moving afterwards changes nothing', () => {
    const [cell] = table(() => <ResizableHeaderCell initialWidth={80}>Giá</ResizableHeaderCell>)
    cell.getBoundingClientRect = () => ({ width: 80 }) as DOMRect
    drag(cell, 10, 30)
    fireEvent.mouseUp(document.body)
    expect(document.body.style.cursor).toBe('')
    expect(document.body.style.userSelect).toBe('')
    fireEvent.mouseMove(document, { clientX: 300 })
    expect(cell.style.width).toBe('100px')
  })

  it('has no grip when not resizable, and a removed table leaves the window out of resize mode', () => {
    const [fixed, other] = table(() => (
      <>
        <ResizableHeaderCell resizable={false}>Trạng thái</ResizableHeaderCell>
        <ResizableHeaderCell initialWidth={64}>DT</ResizableHeaderCell>
      </>
    ))
    expect(grip(fixed)).toBeNull()
    drag(other, 0, 10)
    cleanup()
    expect(document.body.style.cursor).toBe('')
  })
})
