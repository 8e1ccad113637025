// The prompt being composed for the working directory or session, with its caret and the context
// items that go along with it. It is persisted, so an unsent prompt survives a restart.
import { useParams } from '@solidjs/router'
import { batch } from 'solid-js'
import { createStore, produce } from 'solid-js/store'
import { useSDK } from '../client/contexts'
import { createPersistedStore, StoreKey } from '../client/persisted_store'
import { defineContext } from '../shell/define_context'
import { clonePrompt, contextItemKey, emptyPrompt, samePrompt, type PromptContextItem, type PromptPart } from './prompt_types'

interface Draft {
  prompt: PromptPart[]
  cursor?: number
  context: { activeTab: boolean; items: PromptContextItem[] }
}

/** Where an earlier version kept the draft: directory + "/prompt" (+ "/" + session id) + ".v2". */
export function legacyPromptKey(directory: string, sessionID?: string): string {
  return `${directory}/prompt${sessionID ? `/${sessionID}` : ''}.v2`
}

export function createPrompt(directory: string, sessionID: string | undefined, platform?: Parameters<typeof createPersistedStore>[2]) {
  const defaults: Draft = { prompt: clonePrompt(emptyPrompt), cursor: undefined, context: { activeTab: true, items: [] } }
  const [draft, setDraft, , ready] = createPersistedStore(
    StoreKey.scoped(directory, sessionID, 'prompt', [legacyPromptKey(directory, sessionID)]),
    createStore<Draft>(defaults),
    platform,
  )

  return {
    ready,
    current: () => draft.prompt,
    cursor: () => draft.cursor,
    dirty: () => !samePrompt(draft.prompt, emptyPrompt),
    set(parts: readonly PromptPart[], cursor?: number) {
      batch(() => {
        setDraft('prompt', clonePrompt(parts))
        if (cursor !== undefined) setDraft('cursor', cursor)
      })
    },
    reset() {
      batch(() => {
        setDraft('prompt', clonePrompt(emptyPrompt))
        setDraft('cursor', 0)
      })
    },
    context: {
      activeTab: () => draft.context.activeTab,
      items: () => draft.context.items,
      addActive: () => setDraft('context', 'activeTab', true),
      removeActive: () => setDraft('context', 'activeTab', false),
      add(item: Omit<PromptContextItem, 'key'>) {
        const key = contextItemKey(item)
        if (draft.context.items.some((existing) => existing.key === key)) return
        const copy = item.selection ? { ...item, selection: { ...item.selection } } : { ...item }
        setDraft(
          'context',
          'items',
          produce((items) => void items.push({ key, ...copy })),
        )
      },
      remove(key: string) {
        setDraft('context', 'items', (items) => items.filter((item) => item.key !== key))
      },
    },
  }
}

export type Prompt = ReturnType<typeof createPrompt>

const PromptContext = defineContext({
  name: 'Prompt',
  // The directory and session are read once: the draft keeps its store while the route stays.
  init: () => createPrompt(useSDK().directory, useParams<{ id?: string }>().id),
})

export const PromptProvider = PromptContext.provider
export const usePrompt = PromptContext.use
