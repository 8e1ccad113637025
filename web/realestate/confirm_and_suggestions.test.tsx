import { cleanup, fireEvent, render, screen, waitFor } from '@solidjs/testing-library'
import { createRoot, createSignal } from 'solid-js'
import { memoryPlatform } from '../client/test_platform'
import { createPrompt } from '../session/prompt'
import { afterEach, describe, expect, it, vi } from 'vitest'

const holder = vi.hoisted(() => ({ prompt: undefined as unknown }))
vi.mock('../session/prompt', async (original) => ({ ...(await original<object>()), usePrompt: () => holder.prompt }))
import { DialogProvider, useDialog } from '../shell/dialog'
import { ConfirmDeleteDialog } from './confirm_delete_dialog'
import { SuggestedPrompts } from './suggested_prompts'
import { customerSuggestions, listingSuggestions } from './suggestions'
import { deferred } from './test_mount'

afterEach(() => {
  cleanup()
  document.body.replaceChildren()
})

describe('suggestions', () => {
  it('fill in address and code as they are, also when the address is missing', () => {
    const [first, second, third, fourth] = listingSuggestions('', 'Q7-1001')
    expect(first).toEqual({ label: 'Tổng hợp thông tin về căn nhà ', message: 'Tổng hợp thông tin về căn nhà Q7-1001 ()' })
    expect(second.message).toBe('Tìm khách hàng phù hợp với căn nhà Q7-1001 ()')
    expect(third.message).toBe('So sánh căn nhà Q7-1001 với các căn tương tự trong khu vực')
    expect(fourth).toEqual({ label: 'Phân tích giá bán', message: 'Phân tích giá bán của căn nhà Q7-1001 so với thị trường' })
    expect(customerSuggestions('Chị <Lan>').map((s) => s.label)).toEqual([
      'Tổng hợp thông tin của Chị <Lan>',
      'Tìm BĐS phù hợp cho Chị <Lan>',
      'Đề xuất kịch bản tư vấn',
      'Phân tích lịch sử tương tác',
    ])
  })

  it('a click replaces the whole draft with the message, cursor at its end; a second click replaces it again', () => {
    const prompt = createRoot(() => createPrompt('/home/an/du-an', undefined, memoryPlatform() as never))
    holder.prompt = prompt
    prompt.set([
      { type: 'text', content: 'đang gõ dở', start: 0, end: 10 },
      { type: 'image', id: 'img', filename: 'nha.png', mime: 'image/png', dataUrl: 'data:image/png;base64,AA==' },
    ])
    render(() => <SuggestedPrompts suggestions={listingSuggestions('12 Lê Lợi', 'Q1-1')} />)
    fireEvent.click(screen.getByText('Phân tích giá bán'))
    fireEvent.click(screen.getByText('Tìm khách phù hợp với căn nhà này'))
    const message = 'Tìm khách hàng phù hợp với căn nhà Q1-1 (12 Lê Lợi)'
    expect(prompt.current()).toEqual([{ type: 'text', content: message, start: 0, end: message.length }])
    expect(prompt.cursor()).toBe(message.length)
  })
})

describe('ConfirmDeleteDialog', () => {
  async function open(onConfirm: () => Promise<unknown>, loading: () => boolean = () => false) {
    let dialog!: ReturnType<typeof useDialog>
    render(() => (
      <DialogProvider>
        {(() => {
          dialog = useDialog()
          return null
        })()}
      </DialogProvider>
    ))
    dialog.show(() => <ConfirmDeleteDialog title="Xoá tin đăng?" message="Bạn có chắc?" onConfirm={onConfirm} loading={loading()} />)
    return dialog
  }
  const confirmButton = () => document.querySelector('[data-slot="confirm-delete-button"]') as HTMLButtonElement

  it('is busy while its request runs, ignoring clicks, and does not close itself', async () => {
    const answer = deferred()
    const onConfirm = vi.fn(() => answer.promise)
    await open(onConfirm)
    fireEvent.click(confirmButton())
    expect(confirmButton().textContent).toBe('Đang xoá...')
    fireEvent.click(confirmButton())
    expect(onConfirm).toHaveBeenCalledTimes(1)
    answer.resolve(undefined)
    await waitFor(() => expect(confirmButton().textContent).toBe('Xoá'))
    expect(screen.getByText('Xoá tin đăng?')).toBeTruthy()
  })

  it('follows its caller\'s flag too, and "Huỷ" closes without confirming', async () => {
    const [loading, setLoading] = createSignal(true)
    const onConfirm = vi.fn(async () => {})
    await open(onConfirm, loading)
    expect(confirmButton().disabled).toBe(true)
    expect(confirmButton().textContent).toBe('Đang xoá...')
    setLoading(false)
    fireEvent.click(screen.getByText('Huỷ'))
    expect(screen.queryByText('Xoá tin đăng?')).toBeNull()
    expect(onConfirm).not.toHaveBeenCalled()
  })
})
