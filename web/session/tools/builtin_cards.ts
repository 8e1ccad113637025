// The agent's built-in tools each get a card of their own, registered when this module loads.
import { EditCard, WriteCard } from './file_change_cards'
import { BashCard, GlobCard, GrepCard, ListCard, ReadCard, WebfetchCard } from './search_cards'
import { TaskCard } from './task_card'
import { QuestionCard, TodoCard } from './todo_question_cards'
import { ToolRegistry } from './tool_registry'

const builtInCards = {
  read: ReadCard,
  list: ListCard,
  glob: GlobCard,
  grep: GrepCard,
  webfetch: WebfetchCard,
  bash: BashCard,
  edit: EditCard,
  write: WriteCard,
  todowrite: TodoCard,
  question: QuestionCard,
  task: TaskCard,
}

for (const [name, render] of Object.entries(builtInCards)) ToolRegistry.register({ name, render })
