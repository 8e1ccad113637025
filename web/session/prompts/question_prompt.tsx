// The agent's questions: pick options or write an own answer, move between the questions, check a
// review and send, or skip the whole request.
import { createEffect, createMemo, createSignal, For, Index, Show, type JSX } from 'solid-js'
import type { QuestionRequest } from '../../client/types'
import { Button, Icon } from '../../shell/ui'
import { useData } from '../data'
import { createReplySender } from './reply_sender'
import './prompts.css'

interface Question {
  question?: string
  header?: string
  options?: { label: string; description?: string }[]
  multiple?: boolean
}

export function QuestionPrompt(props: { request: QuestionRequest }): JSX.Element {
  const data = useData()
  const sender = createReplySender()
  const questions = () => (Array.isArray(props.request.questions) ? (props.request.questions as Question[]) : [])
  const [tab, setTab] = createSignal(0)
  const [answers, setAnswers] = createSignal<string[][]>([])
  const [custom, setCustom] = createSignal<string[]>([])
  const [editing, setEditing] = createSignal(false)

  const single = () => questions().length === 1 && questions()[0].multiple !== true
  const current = () => questions()[tab()] as Question | undefined
  const onReview = () => !single() && tab() === questions().length
  const options = () => current()?.options ?? []
  const multiple = () => current()?.multiple === true
  const answersAt = (index: number) => answers()[index] ?? []
  const customText = () => custom()[tab()] ?? ''
  const customPicked = () => customText() !== '' && answersAt(tab()).includes(customText())

  const setAnswersAt = (index: number, list: string[]) =>
    setAnswers((all) => {
      const next = [...all]
      next[index] = list
      return next
    })
  const setCustomAt = (index: number, text: string) =>
    setCustom((all) => {
      const next = [...all]
      next[index] = text
      return next
    })

  const reply = (all: string[][]) =>
    sender.send(data.replyToQuestion && (() => data.replyToQuestion({ requestID: props.request.id, answers: all })))
  const reject = () => sender.send(data.rejectQuestion && (() => data.rejectQuestion({ requestID: props.request.id })))
  const sendAll = () => reply(questions().map((_, index) => [...answersAt(index)]))

  const goTo = (index: number) => {
    setTab(index)
    setEditing(false)
  }

  const pick = (value: string, own: boolean) => {
    const at = tab()
    setAnswersAt(at, [value])
    if (own) setCustomAt(at, value)
    if (single()) return reply([[value]])
    setTab(Math.min(at + 1, questions().length))
  }

  const clickOption = (label: string) => {
    if (multiple()) {
      const list = answersAt(tab())
      setAnswersAt(tab(), list.includes(label) ? list.filter((answer) => answer !== label) : [...list, label])
      return
    }
    pick(label, false)
  }

  const submitOwn = (event: SubmitEvent) => {
    event.preventDefault()
    const text = customText().trim()
    if (!text) return setEditing(false)
    if (multiple()) {
      const list = answersAt(tab())
      if (!list.includes(text)) setAnswersAt(tab(), [...list, text])
      setEditing(false)
      return
    }
    pick(text, true)
    setEditing(false)
  }

  const busy = createMemo(() => sender.sending())

  return (
    <div data-component="question-prompt">
      <Show when={!single()}>
        <div data-slot="question-tabs">
          <Index each={questions()}>
            {(question, index) => (
              <button
                type="button"
                data-slot="question-tab"
                data-active={tab() === index ? 'true' : 'false'}
                data-answered={answersAt(index).length > 0 ? 'true' : 'false'}
                onClick={() => goTo(index)}
              >
                {question().header}
              </button>
            )}
          </Index>
          <button
            type="button"
            data-slot="question-tab"
            data-active={onReview() ? 'true' : 'false'}
            onClick={() => goTo(questions().length)}
          >
            Xác nhận
          </button>
        </div>
      </Show>

      <Show when={!onReview()}>
        <div data-slot="question-content">
          <div data-slot="question-text">
            {current()?.question}
            {multiple() ? ' (chọn tất cả phù hợp)' : ''}
          </div>
          <div data-slot="question-options">
            <For each={options()}>
              {(option) => {
                const picked = () => answersAt(tab()).includes(option.label)
                return (
                  <button
                    type="button"
                    data-slot="question-option"
                    data-picked={picked() ? 'true' : 'false'}
                    disabled={busy()}
                    onClick={() => clickOption(option.label)}
                  >
                    <span data-slot="option-label">{option.label}</span>
                    <Show when={option.description}>
                      <span data-slot="option-description">{option.description}</span>
                    </Show>
                    <Show when={picked()}>
                      <Icon name="check-small" size="normal" />
                    </Show>
                  </button>
                )
              }}
            </For>
            <button
              type="button"
              data-slot="question-option"
              data-picked={customPicked() ? 'true' : 'false'}
              disabled={busy()}
              onClick={() => setEditing(true)}
            >
              <span data-slot="option-label">Nhập câu trả lời khác</span>
              <Show when={!editing() && customText()}>
                <span data-slot="option-description">{customText()}</span>
              </Show>
              <Show when={customPicked()}>
                <Icon name="check-small" size="normal" />
              </Show>
            </button>
          </div>
          <Show when={editing()}>
            <OwnAnswerForm
              value={customText()}
              submitLabel={multiple() ? 'Thêm' : 'Gửi'}
              disabled={busy()}
              onInput={(text) => setCustomAt(tab(), text)}
              onSubmit={submitOwn}
              onCancel={() => setEditing(false)}
            />
          </Show>
        </div>
      </Show>

      <Show when={onReview()}>
        <div data-slot="question-review">
          <div data-slot="review-title">Xem lại câu trả lời</div>
          <Index each={questions()}>
            {(question, index) => (
              <div data-slot="review-item">
                <div data-slot="review-label">{question().question}</div>
                <div data-slot="review-value" data-answered={answersAt(index).length > 0 ? 'true' : 'false'}>
                  {answersAt(index).length > 0 ? answersAt(index).join(', ') : '(chưa trả lời)'}
                </div>
              </div>
            )}
          </Index>
        </div>
      </Show>

      <Show when={sender.error()}>
        {(message) => <div data-slot="question-error">Không gửi được câu trả lời: {message()}. Hãy thử lại.</div>}
      </Show>

      <div data-slot="question-actions">
        <Button variant="ghost" size="small" disabled={busy()} onClick={reject}>
          Bỏ qua
        </Button>
        <Show when={!single()}>
          <Show
            when={onReview()}
            fallback={
              <Show when={multiple()}>
                <Button variant="secondary" size="small" disabled={answersAt(tab()).length === 0} onClick={() => goTo(tab() + 1)}>
                  Tiếp
                </Button>
              </Show>
            }
          >
            <Button variant="primary" size="small" disabled={busy()} onClick={sendAll}>
              Gửi
            </Button>
          </Show>
        </Show>
      </div>
    </div>
  )
}

function OwnAnswerForm(props: {
  value: string
  submitLabel: string
  disabled: boolean
  onInput: (text: string) => void
  onSubmit: (event: SubmitEvent) => void
  onCancel: () => void
}): JSX.Element {
  let input!: HTMLInputElement
  createEffect(() => input.focus())
  return (
    <form data-slot="custom-input-form" onSubmit={props.onSubmit}>
      <input
        ref={input}
        data-slot="custom-input"
        placeholder="Nhập câu trả lời..."
        value={props.value}
        onInput={(event) => props.onInput(event.currentTarget.value)}
      />
      <Button type="submit" variant="primary" size="small" disabled={props.disabled}>
        {props.submitLabel}
      </Button>
      <Button type="button" variant="ghost" size="small" onClick={props.onCancel}>
        Hủy
      </Button>
    </form>
  )
}
