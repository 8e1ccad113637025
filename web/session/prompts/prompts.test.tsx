import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { QuestionRequest } from '../../client/types'
import { directoryStore, SessionHarness } from '../test_fixtures'
import { PermissionPrompt } from './permission_prompt'
import { QuestionPrompt } from './question_prompt'

afterEach(cleanup)

const button = (label: string) => screen.getByRole('button', { name: label }) as HTMLButtonElement

describe('permission prompt', { timeout: 20_000 }, () => {
  it.each([
    ['Deny', 'reject'],
    ['Allow always', 'always'],
    ['Allow once', 'once'],
  ])('%s sends %s once, however often it is clicked', async (label, response) => {
    const [store] = directoryStore()
    const respond = vi.fn(() => new Promise(() => {}))
    render(() => (
      <SessionHarness store={store} onPermissionRespond={respond}>
        <PermissionPrompt request={{ id: 'per1', sessionID: 's1', permission: 'edit' }} />
      </SessionHarness>
    ))
    fireEvent.click(button(label))
    fireEvent.click(button(label))
    await vi.waitFor(() => expect(respond).toHaveBeenCalledTimes(1))
    expect(respond).toHaveBeenCalledWith({ sessionID: 's1', permissionID: 'per1', response })
    expect(['Deny', 'Allow always', 'Allow once'].map((name) => button(name).disabled)).toEqual([true, true, true])
  })

  it('gives the buttons back and says so when the answer failed', async () => {
    const [store] = directoryStore()
    const respond = vi
      .fn()
      .mockRejectedValueOnce({ name: 'UnknownError', data: { message: 'Server is gone' } })
      .mockResolvedValue({})
    render(() => (
      <SessionHarness store={store} onPermissionRespond={respond}>
        <PermissionPrompt request={{ id: 'per1', sessionID: 's1', permission: 'edit' }} />
      </SessionHarness>
    ))
    fireEvent.click(button('Allow once'))
    await vi.waitFor(() => expect(screen.getByText(/Could not send the answer: Server is gone/)).toBeTruthy())
    expect(button('Allow once').disabled).toBe(false)
    fireEvent.click(button('Allow once'))
    await vi.waitFor(() => expect(respond).toHaveBeenCalledTimes(2))
    await vi.waitFor(() => expect(screen.queryByText(/Could not send/)).toBeNull())
  })
})

describe('question prompt', { timeout: 20_000 }, () => {
  const question = (over: Record<string, unknown> = {}) => ({
    question: 'Which?',
    header: 'Pick',
    options: [{ label: 'A', description: 'first' }, { label: 'B' }, { label: 'C' }],
    ...over,
  })
  const request = (questions: unknown[]): QuestionRequest => ({ id: 'que1', sessionID: 's1', questions })

  function renderPrompt(questions: unknown[]) {
    const [store] = directoryStore()
    const reply = vi.fn(() => Promise.resolve({}))
    const reject = vi.fn(() => Promise.resolve({}))
    render(() => (
      <SessionHarness store={store} onQuestionReply={reply} onQuestionReject={reject}>
        <QuestionPrompt request={request(questions)} />
      </SessionHarness>
    ))
    return { reply, reject }
  }
  const option = (label: string) =>
    screen.getAllByRole('button').find((b) => b.querySelector('[data-slot="option-label"]')?.textContent === label)!
  const tabs = () => Array.from(document.querySelectorAll('[data-slot="question-tab"]'), (t) => t.textContent)
  const review = () =>
    Array.from(document.querySelectorAll('[data-slot="review-value"]'), (v) => [v.textContent, v.getAttribute('data-answered')])

  it('single choice: no tabs, a click sends at once', async () => {
    const { reply } = renderPrompt([question()])
    expect(tabs()).toEqual([])
    fireEvent.click(option('B'))
    fireEvent.click(option('C'))
    await vi.waitFor(() => expect(reply).toHaveBeenCalledTimes(1))
    expect(reply).toHaveBeenCalledWith({ requestID: 'que1', answers: [['B']] })
  })

  it('single choice: an own answer is trimmed and sent; blanks pick nothing', async () => {
    const { reply } = renderPrompt([question()])
    fireEvent.click(option('Nhập câu trả lời khác'))
    const input = document.querySelector('[data-slot="custom-input"]') as HTMLInputElement
    expect(document.activeElement).toBe(input)
    fireEvent.input(input, { target: { value: '   ' } })
    fireEvent.submit(input.form!)
    expect(document.querySelector('[data-slot="custom-input"]')).toBeNull()
    fireEvent.click(option('Nhập câu trả lời khác'))
    fireEvent.input(document.querySelector('[data-slot="custom-input"]')!, { target: { value: '  mine  ' } })
    fireEvent.submit(document.querySelector('[data-slot="custom-input-form"]')!)
    await vi.waitFor(() => expect(reply).toHaveBeenCalledWith({ requestID: 'que1', answers: [['mine']] }))
  })

  it('multiple choice: picks toggle in order, "Tiếp" waits for one, the review sends them', async () => {
    const { reply } = renderPrompt([question({ multiple: true })])
    expect(tabs()).toEqual(['Pick', 'Xác nhận'])
    expect(document.querySelector('[data-slot="question-text"]')!.textContent).toBe('Which? (chọn tất cả phù hợp)')
    expect(button('Tiếp').disabled).toBe(true)
    fireEvent.click(option('C'))
    fireEvent.click(option('A'))
    fireEvent.click(option('B'))
    fireEvent.click(option('B'))
    expect(option('B').getAttribute('data-picked')).toBe('false')
    // The same own answer twice is added once; typing on afterwards keeps it but takes the check away.
    for (let i = 0; i < 2; i++) {
      fireEvent.click(option('Nhập câu trả lời khác'))
      fireEvent.input(document.querySelector('[data-slot="custom-input"]')!, { target: { value: 'own' } })
      fireEvent.click(button('Thêm'))
    }
    fireEvent.click(option('Nhập câu trả lời khác'))
    fireEvent.input(document.querySelector('[data-slot="custom-input"]')!, { target: { value: 'owner' } })
    fireEvent.click(button('Hủy'))
    expect(option('Nhập câu trả lời khác').getAttribute('data-picked')).toBe('false')
    expect(option('Nhập câu trả lời khác').querySelector('[data-slot="option-description"]')!.textContent).toBe('owner')
    fireEvent.click(button('Tiếp'))
    expect(review()).toEqual([['C, A, own', 'true']])
    fireEvent.click(button('Gửi'))
    await vi.waitFor(() => expect(reply).toHaveBeenCalledWith({ requestID: 'que1', answers: [['C', 'A', 'own']] }))
  })

  it('several questions: each pick moves on, an unanswered one is sent empty, tabs close the own-answer form', async () => {
    const { reply } = renderPrompt([
      question({ header: 'One' }),
      question({ header: 'Two', question: 'Second?' }),
      question({ header: 'Three' }),
    ])
    fireEvent.click(option('A'))
    expect(document.querySelector('[data-slot="question-text"]')!.textContent).toBe('Second?')
    fireEvent.click(option('Nhập câu trả lời khác'))
    fireEvent.click(screen.getByRole('button', { name: 'Three' }))
    expect(document.querySelector('[data-slot="custom-input-form"]')).toBeNull()
    fireEvent.click(option('C'))
    expect(review()).toEqual([
      ['A', 'true'],
      ['(chưa trả lời)', 'false'],
      ['C', 'true'],
    ])
    expect(document.querySelectorAll('[data-slot="question-tab"][data-answered="true"]')).toHaveLength(2)
    fireEvent.click(button('Gửi'))
    await vi.waitFor(() => expect(reply).toHaveBeenCalledWith({ requestID: 'que1', answers: [['A'], [], ['C']] }))
  })

  it('"Bỏ qua" rejects from the review too, and a question without options offers only an own answer', async () => {
    const { reject } = renderPrompt([question({ options: undefined, header: 'X' }), question({ header: 'Y' })])
    expect(document.querySelectorAll('[data-slot="question-option"]')).toHaveLength(1)
    fireEvent.click(screen.getByRole('button', { name: 'Xác nhận' }))
    fireEvent.click(button('Bỏ qua'))
    await vi.waitFor(() => expect(reject).toHaveBeenCalledWith({ requestID: 'que1' }))
  })
})
