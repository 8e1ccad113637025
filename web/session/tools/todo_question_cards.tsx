// The to-do list and the questions the agent asked, with their answers.
import { For, Show, untrack, type JSX } from 'solid-js'
import { Checkbox } from '../../shell/ui'
import { passThrough } from './search_cards'
import { ToolCard } from './tool_card'
import type { ToolRenderProps } from './tool_registry'

interface Todo {
  content?: string
  status?: string
}

export function TodoCard(props: ToolRenderProps): JSX.Element {
  const todos = (): Todo[] =>
    Array.isArray(props.metadata.todos) ? props.metadata.todos : Array.isArray(props.input.todos) ? props.input.todos : []
  const done = () => todos().filter((todo) => todo?.status === 'completed').length
  return (
    <ToolCard
      {...passThrough(props)}
      defaultOpen
      icon="checklist"
      trigger={{ title: 'To-dos', subtitle: todos().length ? `${done()}/${todos().length}` : '' }}
    >
      <Show when={todos().length > 0}>
        <div data-component="todos">
          <For each={todos()}>
            {(todo) => (
              <Checkbox readOnly checked={todo?.status === 'completed'}>
                <span data-slot="message-part-todo-content" data-completed={todo?.status === 'completed' ? 'true' : 'false'}>
                  {todo?.content}
                </span>
              </Checkbox>
            )}
          </For>
        </div>
      </Show>
    </ToolCard>
  )
}

export function QuestionCard(props: ToolRenderProps): JSX.Element {
  const questions = (): { question?: string }[] => (Array.isArray(props.input.questions) ? props.input.questions : [])
  const answers = (): unknown[] => (Array.isArray(props.metadata.answers) ? props.metadata.answers : [])
  const answered = () => answers().length > 0
  const subtitle = () => (questions().length === 0 ? '' : `${questions().length} ${answered() ? 'đã trả lời' : 'câu hỏi'}`)
  const answerOf = (index: number): string[] => {
    const list = answers()[index]
    return Array.isArray(list) ? list.map(String) : []
  }
  return (
    <ToolCard {...passThrough(props)} defaultOpen={untrack(answered)} icon="bubble-5" trigger={{ title: 'Câu hỏi', subtitle: subtitle() }}>
      <Show when={questions().length > 0}>
        <div data-component="question-answers">
          <For each={questions()}>
            {(question, index) => (
              <div data-slot="question-answer-item">
                <div data-slot="question-text">{question?.question}</div>
                <Show
                  when={answerOf(index()).length > 0}
                  fallback={
                    <div data-slot="answer-text" data-pending="true">
                      (chờ trả lời)
                    </div>
                  }
                >
                  <div data-slot="answer-text">{answerOf(index()).join(', ')}</div>
                </Show>
              </div>
            )}
          </For>
        </div>
      </Show>
    </ToolCard>
  )
}
