import { fireEvent, render } from '@solidjs/testing-library'
import { describe, expect, it, vi } from 'vitest'
import { NewSessionView } from './new_session_view'

describe('NewSessionView', () => {
  it('offers the four requests in order and hands the clicked label over', () => {
    const onSuggestionClick = vi.fn()
    const view = render(() => <NewSessionView onSuggestionClick={onSuggestionClick} />)
    const buttons = view.container.querySelectorAll('[data-slot="new-session-suggestion"]')
    expect([...buttons].map((b) => b.textContent)).toEqual(['Thêm nhà', 'Thêm khách', 'Tìm nhà phù hợp cho khách', 'Báo cáo hôm nay'])
    fireEvent.click(buttons[2])
    expect(onSuggestionClick).toHaveBeenCalledWith('Tìm nhà phù hợp cho khách')
  })

  it('does nothing on a click without a handler', () => {
    const view = render(() => <NewSessionView />)
    expect(() => fireEvent.click(view.container.querySelector('[data-slot="new-session-suggestion"]')!)).not.toThrow()
  })
})
